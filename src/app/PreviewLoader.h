#pragma once

#include <QImage>
#include <QString>

namespace qrvn {

// The picture the "Control Center" preview shows for one page of a listed file, chosen by
// the name's extension (ignoring case): a JPEG file as a thumbnail whose longer side is
// `thumbnailSide`, a TIFF page reduced so that neither side exceeds 5000 pixels, a PNG
// file whole, a PDF page (unlocked with `password` when locked) rendered at 288 dpi on
// white. Any thread; each call opens the file itself.
class PreviewLoader
{
public:
    enum class Result { Ok, TiffUnreadable, Failed };
    struct Page
    {
        Result result = Result::Failed;
        QImage image;  // set when Ok
    };

    static constexpr int TiffMaximum = 5000;
    static constexpr double PdfResolution = 288;

    // `page` is 1-based.
    static Page load(const QString& path, int page, const QString& password, int thumbnailSide);
};

}  // namespace qrvn
