#pragma once

#include "choices/StampPosition.h"
#include "pdf/pages/PageSources.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace qrvn {

// Stamping captions and watermark pictures on PDF pages. The stamp is drawn with QPainter
// into a transparent picture laid over the page at one pixel per point of the page as
// shown (its rotation applied), and embedded with its transparency as a soft mask; only the
// part of the picture that the stamp can cover is kept, so a stamp costs memory by its own
// size (at most 2^25 pixels, drawn coarser beyond that), not by the page's. The page's own
// content stays as it is (its text stays text): page `index` of `document` is replaced by
// a new upright page of the same shown size that draws the old one as a form XObject with
// the stamp over it. Positions are in points from the top-left corner of the page as shown,
// x to the right, y downwards; xpad and ypad move the stamp right and down. Any thread, with
// the caller's document; a failure leaves the page as it was and says why.

struct PdfCaptionStamp
{
    StampPosition position = StampPosition::Unlisted;  // the grid or Diagonal; else (0, 0)
    QString caption;                                   // line ends break lines
    QColor colour = Qt::black;
    qint64 size = 12;         // points
    QString fontFamily;       // as for captions on pictures (captionFontFamily)
    qint64 transparency = 0;  // percent: 0 opaque, 100 invisible
    qint64 xpad = 0;
    qint64 ypad = 0;
};

// Places the caption by the width tw and height th of its text (hh = th / 2), values cut to
// whole points: x is 5 at the left, (W - tw) / 2 in the middle, W - tw - 5 at the right; the
// first line's baseline is at hh x 1.3 at the top, (H - hh) / 2 in the centre, H - hh x 0.3
// - 1 at the bottom; Diagonal turns the text 45 degrees, rising to the right, centred on
// (W / 2, H / 2) moved by the offsets.
PageResult PDFAddCaption(platform::QpdfDocument& document, int index, const PdfCaptionStamp& stamp);

// The size a picture stamp is drawn at, from a `watermarkresizeto` row: "As Is"; "Not More
// than N% of the Page" (N = 10, 20 ... 90), a Share: shrunk by getaspectpic when it is
// larger than that share of the page's whole points; "Same Size As Page": the page's whole
// points, proportions lost. watermarkFitOf trims the text and ignores case; another text is
// AsIs. Pure function, any thread.
struct WatermarkFit
{
    enum class Kind { AsIs, Share, PageSize };
    Kind kind = Kind::AsIs;
    qint64 percent = 0;  // of a Share

    friend bool operator==(const WatermarkFit&, const WatermarkFit&) = default;
};
WatermarkFit watermarkFitOf(const QString& rowText);

struct PdfPictureStamp
{
    StampPosition position = StampPosition::Unlisted;  // the grid; else (Diagonal too) (0, 0)
    QImage picture;
    qint64 transparency = 0;  // percent
    qint64 xpad = 0;
    qint64 ypad = 0;
    WatermarkFit fit;
};

// Places the picture's top-left corner 5 points from the left, right and bottom edges and 1
// point from the top edge, centred on the middle column and row.
PageResult PDFAddPic(platform::QpdfDocument& document, int index, const PdfPictureStamp& stamp);

// The most memory a stamp (caption or picture) takes while it is made on a page shown at
// `shown` points: its overlay within the pixel bound, in ARGB, the unpremultiplied copy, the
// colour samples and mask, and the picture scaled for it. An invalid size: that of the
// largest overlay.
qint64 stampWorkingBytes(QSizeF shown);

}  // namespace qrvn
