#pragma once

#include <QImage>
#include <QString>

namespace qrvn {

// The picture the "Control Center" preview and the "Full Page View" window show for one
// page of a listed file, chosen by the name's extension (ignoring case): a JPEG file (as a
// thumbnail in the preview), a TIFF page reduced to a longest side, a PNG file whole, a
// PDF page (unlocked with `password` when locked) rendered on white in a lent helper
// (LentHelpers). Any thread; each call opens the file itself.
class PreviewLoader
{
public:
    enum class Result { Ok, TiffUnreadable, Failed };
    struct Page
    {
        Result result = Result::Failed;
        QImage image;  // set when Ok
    };

    struct Sizes
    {
        int jpegMaximum = 0;  // longest side of a JPEG picture; 0 for its full size
        int tiffMaximum = 5000;
        double pdfResolution = 288;
    };
    // The preview pane's: a JPEG thumbnail of `thumbnailSide`, TIFF pages within 5000
    // pixels, PDF pages at 288 dpi.
    static Sizes pane(int thumbnailSide) { return {thumbnailSide, 5000, 288}; }
    // The "Full Page View" window's: JPEG files at full size, TIFF pages within 20000
    // pixels, PDF pages at 144 dpi.
    static Sizes fullPage() { return {0, 20000, 144}; }

    // `page` is 1-based.
    static Page load(const QString& path, int page, const QString& password, const Sizes& sizes);
};

}  // namespace qrvn
