// Pictures with transparency are pages on white paper: composed on white when they are
// acquired, so every output shows the drawing, not a black page.
#include "picture/WhitePaper.h"

#include "engine/stages/PageStages.h"
#include "mainwindow/OutputModes.h"
#include "platform/image/HeicWriter.h"
#include "platform/image/TiffReader.h"
#include "support/TestSupport.h"
#include "support/WriterHarness.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <libheif/heif.h>

namespace qrvn {
namespace {

// A 60 x 40 drawing on a transparent background: a black square over (10..29, 10..29) and a
// half-transparent red bar over (40..49, 10..29).
QImage drawing()
{
    QImage image(60, 40, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha, so an output that merely drops the alpha gets a
    // black background.
    image.fill(Qt::transparent);
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 30; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 255));
        for (int x = 40; x < 50; ++x)
            image.setPixel(x, y, qRgba(255, 0, 0, 128));
    }
    return image;
}

// The drawing as a palette picture whose first entry is transparent.
QImage indexedDrawing()
{
    const QImage argb = drawing();
    QImage image(argb.size(), QImage::Format_Indexed8);
    // The table has to be in place before the loop: on an indexed picture setPixel takes an index
    // and rejects one the table does not hold.
    image.setColorTable({qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 255), qRgba(255, 0, 0, 128)});
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = argb.pixel(x, y);
            image.setPixel(x, y, qAlpha(c) == 0 ? 0 : qAlpha(c) == 255 ? 1 : 2);
        }
    }
    return image;
}

bool near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

TEST(WhitePaper, TransparentPixelsShowThePaper)
{
    struct Case
    {
        const char* label;
        QImage picture;
        QImage::Format composed;
    };
    const QImage argb = drawing();
    // Sources with 8 bits a channel, and the palette, are expected as RGB32, while 16-bit ones go
    // to RGBX64, so composing must not cost them depth. The premultiplied rows catch a colour
    // multiplied by its alpha twice: the bar's red would come out near 191 instead of 255.
    const Case cases[] = {
        {"ARGB32", argb, QImage::Format_RGB32},
        {"ARGB32 premultiplied", argb.convertToFormat(QImage::Format_ARGB32_Premultiplied),
         QImage::Format_RGB32},
        {"RGBA8888", argb.convertToFormat(QImage::Format_RGBA8888), QImage::Format_RGB32},
        {"RGBA8888 premultiplied", argb.convertToFormat(QImage::Format_RGBA8888_Premultiplied),
         QImage::Format_RGB32},
        {"RGBA64", argb.convertToFormat(QImage::Format_RGBA64), QImage::Format_RGBX64},
        {"RGBA64 premultiplied", argb.convertToFormat(QImage::Format_RGBA64_Premultiplied),
         QImage::Format_RGBX64},
        {"palette with a transparent entry", indexedDrawing(), QImage::Format_RGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QImage picture = c.picture;
        // 11811 dots a metre is about 300 an inch; a newly made picture would not carry it unless
        // the function copied it across.
        picture.setDotsPerMeterX(11811);
        picture.setDotsPerMeterY(11811);
        const QImage paper = onWhitePaper(picture);
        EXPECT_EQ(paper.format(), c.composed);
        EXPECT_EQ(paper.size(), picture.size());
        EXPECT_EQ(paper.dotsPerMeterX(), 11811);
        EXPECT_EQ(paper.pixel(2, 2), qRgb(255, 255, 255));
        EXPECT_EQ(paper.pixel(20, 20), qRgb(0, 0, 0));
        // Half the red over white: (255, 127, 127), give or take the rounding of alpha.
        EXPECT_TRUE(near(paper.pixel(45, 20), qRgb(255, 127, 127), 1))
            << std::hex << paper.pixel(45, 20);
    }
}

TEST(WhitePaper, OpaquePicturesAreLeftAsTheyAre)
{
    QImage opaque = drawing();
    // The fill replaces every pixel, alpha included, so what follows is opaque although the format
    // still has an alpha channel.
    opaque.fill(QColor(10, 200, 30));
    // The first two formats can hold alpha but here hold none below full, so a choice made on the
    // format alone would convert them and fail.
    const QImage cases[] = {
        opaque.convertToFormat(QImage::Format_RGBA8888),
        opaque.convertToFormat(QImage::Format_RGBA64),
        opaque.convertToFormat(QImage::Format_RGB888),
        opaque.convertToFormat(QImage::Format_Grayscale16),
        opaque.convertToFormat(QImage::Format_Mono),
    };
    for (const QImage& picture : cases) {
        SCOPED_TRACE(picture.format());
        const QImage paper = onWhitePaper(picture);
        EXPECT_EQ(paper.format(), picture.format());
        // Equal cache keys mean both pictures share one pixel buffer; a copy with identical pixels
        // would have a key of its own.
        EXPECT_EQ(paper.cacheKey(), picture.cacheKey());
    }
}

// An output file read back by its own library.
QImage readBack(const QString& path)
{
    // The suffixes are matched in upper case, as written; a file with another suffix goes to Qt's
    // own loader. A file that cannot be read comes back as a null picture, whose 0 x 0 size stops
    // the calling test at its size check.
    if (path.endsWith(QLatin1String(".TIF"))) {
        platform::TiffReader reader;
        if (!reader.open(path))
            return {};
        return reader.readImage().value_or(QImage());
    }
    if (!path.endsWith(QLatin1String(".HEIC")))
        return QImage(path);
    QImage picture;
    heif_context* ctx = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_file(ctx, QFile::encodeName(path).constData(), nullptr).code ==
            heif_error_Ok &&
        heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
                .code == heif_error_Ok) {
        int stride = 0;
        const uint8_t* data =
            heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        // This constructor only wraps the decoder's buffer, with stride because rows may be padded
        // beyond three bytes a pixel. The copy gives picture pixels of its own before the release
        // below frees that buffer.
        picture = QImage(data, heif_image_get_width(image, heif_channel_interleaved),
                         heif_image_get_height(image, heif_channel_interleaved), stride,
                         QImage::Format_RGB888)
                      .copy();
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(ctx);
    return picture;
}

TEST(TransparentInputs, EveryOutputShowsTheDrawingOnWhitePaper)
{
    struct Source
    {
        const char* name;
        std::function<void(const QString& path)> make;
    };
    const Source sources[] = {
        {"logo.png", [](const QString& path) { drawing().save(path, "PNG"); }},
        {"deep.png",
         [](const QString& path) {
             drawing().convertToFormat(QImage::Format_RGBA64).save(path, "PNG");
         }},
        {"logo.tif", [](const QString& path) { test::makeRgbaTiff(path, drawing()); }},
    };
    struct Output
    {
        const char* label;
        const QString& mode;
        TiffCompression compression;
        const char* colourSpace;
    };
    using C = TiffCompression;
    const Output outputs[] = {
        {"JPEG", outputmode::SinglePageJpeg, C::None, "Color"},
        {"gray JPEG", outputmode::SinglePageJpeg, C::None, "Grayscale"},
        {"PNG", outputmode::SinglePagePng, C::None, "Color"},
        {"gray PNG", outputmode::SinglePagePng, C::None, "Grayscale"},
        {"TIFF", outputmode::SinglePageTiff, C::None, "Color"},
        {"CCITT G4 TIFF", outputmode::SinglePageTiff, C::CcittG4, "Color"},
        {"LZW Grayscale TIFF", outputmode::SinglePageTiff, C::LzwGrayscale, "Color"},
        {"HEIC", outputmode::SinglePageHeic, C::None, "Color"},
    };
    for (const Source& source : sources) {
        for (const Output& output : outputs) {
            SCOPED_TRACE(std::string(source.name) + " to " + output.label);
            // Without a HEIC encoder only this pair is passed over; the loop goes on with the
            // other outputs.
            if (output.mode == outputmode::SinglePageHeic &&
                !platform::HeicWriter::encoderAvailable())
                continue;
            // A new harness for each pair keeps outputs apart, which the check for exactly one
            // file below relies on.
            test::WriterHarness w;
            w.h.snapshot.mimageformat = output.mode;
            w.h.snapshot.mtiffcompression = output.compression;
            w.h.snapshot.mjpegcolorspace = QString::fromLatin1(output.colourSpace);
            source.make(w.in.file(QString::fromLatin1(source.name)));
            InputState input = w.addInput(QString::fromLatin1(source.name));
            // The order matters: page takes its image from input, which loadpicture has to fill
            // first, and acquirePage is where transparency meets the paper, so write must get
            // page.image after it rather than input.image.
            loadpicture(w.run(), input);
            PageState page;
            page.pageNumber = 1;
            page.image = input.image;
            ASSERT_EQ(acquirePage(w.run(), input, page), Acquisition::Ok);
            w.write(input, page.image);

            const QStringList files = QDir(w.out.path()).entryList(QDir::Files);
            ASSERT_EQ(files.size(), 1) << w.log().toStdString();
            const QImage written = readBack(w.output(files.front()));
            ASSERT_EQ(written.size(), QSize(60, 40));
            // The bounds leave room for lossy JPEG and HEIC. With 8 x 8 JPEG blocks, (20, 20) sits
            // in the block from 16 to 23, wholly inside the square, and both paper samples sit in
            // blocks without ink, so ringing at the edges stays away from them. The bar is not
            // sampled, since a bilevel file can hold it only as black or white.
            EXPECT_GE(qGray(written.pixel(2, 2)), 240);
            EXPECT_GE(qGray(written.pixel(57, 37)), 240);
            EXPECT_LE(qGray(written.pixel(20, 20)), 40);
        }
    }
}

}  // namespace
}  // namespace qrvn
