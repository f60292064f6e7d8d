#pragma once

#include "platform/pdf/PdfDocument.h"

#include <QImage>

namespace qrvn {

// The answer of the page colour test; `colour` is meaningful only when ok().
struct PageColour
{
    bool colour = false;
    platform::PdfError error = platform::PdfError::None;

    bool ok() const { return error == platform::PdfError::None; }
};

// Whether page `pageIndex` (0-based) of `document` is a colour page. The page is rendered
// whole (media box, so content outside a crop box counts) at 72 dpi on white paper with
// smoothing on, whatever resolution the caller converts at; it is a colour page when some
// pixel's red, green and blue values differ, with no tolerance: gray, black-and-white and
// all-black pages are not, faintly tinted paper is. Colour that the 72-dpi rendering loses
// or blends into gray does not count. A page that cannot be rendered gives the renderer's
// error (PdfError::Locked, NoSuchPage, RenderFailed).
// Runs on the caller's thread with the caller's document; keeps no state.
PageColour PDFisColor(const platform::PdfDocument& document, int pageIndex);

// The same test on a picture of any format: true when some pixel's red, green and blue
// values differ (16-bit pictures are compared at 16 bits). A fully transparent pixel shows
// nothing and does not count; other alpha is not looked at. A null picture is not colour.
bool isColourImage(const QImage& picture);

}  // namespace qrvn
