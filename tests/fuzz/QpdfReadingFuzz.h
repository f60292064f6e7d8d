#pragma once

// The libqpdf reading paths run on one untrusted input, shared by the fuzz driver test and
// the libFuzzer target: opening (the page tree), page sizes, page copies and drawings of
// pages into a new document, bookmarks and metadata, inline images, image recompression,
// and writing what came of it. Bounded work for any input: at most kPages pages are used.

#include "platform/pdf/QpdfDocument.h"

#include <QByteArray>

#include <algorithm>
#include <optional>

namespace qrvn::fuzz {

inline constexpr int kPages = 8;

// Returns the count of images recompressed, -1 when the input does not open.
inline int readWithQpdf(const QByteArray& data)
{
    using platform::PdfImage;
    using platform::QpdfDocument;
    std::unique_ptr<QpdfDocument> source = QpdfDocument::openData(data);
    if (!source)
        return -1;
    std::unique_ptr<QpdfDocument> built = QpdfDocument::create();
    const int pages = std::min(source->pageCount(), kPages);
    for (int index = 0; index < pages; ++index) {
        source->mediaBox(index);
        source->rotation(index);
        const QSizeF shown = source->displayedSize(index);
        built->appendPageFrom(*source, index);
        platform::PdfPageDrawing drawing;
        drawing.size = shown.isValid() ? shown.boundedTo(QSizeF(14400, 14400)) : QSizeF(72, 72);
        drawing.source = source.get();
        drawing.sourceIndex = index;
        drawing.texts.push_back(
            {QStringLiteral("1"), QStringLiteral("Helvetica"), 10, Qt::black, QPointF(1, 1)});
        built->appendPage(drawing);
    }
    built->copyOutlinesFrom(*source);
    built->copyMetadataFrom(*source);
    built->toData();

    source->externalizeInlineImages(16);
    const int rewritten = source->rewriteImages(
        [](const QpdfDocument::ImageSamples& samples) -> std::optional<PdfImage> {
            samples.decode();
            samples.decodeRows([](const uchar*) {});
            PdfImage image;
            image.data = samples.decodeSamples();
            if (image.data.isEmpty())
                return std::nullopt;
            image.width = samples.width;
            image.height = samples.height;
            image.colourSpace = samples.components == 1   ? PdfImage::ColourSpace::Gray
                                : samples.components == 4 ? PdfImage::ColourSpace::Cmyk
                                                          : PdfImage::ColourSpace::Rgb;
            return image;
        },
        QpdfDocument::ImageSelection::Every);
    platform::QpdfWriteOptions options;
    options.recompressFlate = true;
    options.objectStreams = true;
    const QByteArray written = source->toData(options);
    // What was written opens again.
    if (!written.isEmpty()) {
        if (std::unique_ptr<QpdfDocument> again = QpdfDocument::openData(written))
            again->pageCount();
    }
    return rewritten;
}

}  // namespace qrvn::fuzz
