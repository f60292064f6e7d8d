/*
 * Holds the JPEG, PNG, HEIC and TIFF writers to one contract by running the same parameterised
 * tests over a table of backends. A WriterBackend row hides each writer's own options behind
 * common functions and pairs it with a decoder that reduces the result to a Decoded. fileWriters()
 * adapts those rows, adds a multipage TIFF writer, and feeds the tests on links, modes and long
 * names of output files. Tests skip a backend that cannot encode on this machine or lacks the
 * ability in question. The last part checks what only JPEG or PNG has, such as markers, densities
 * and channel layouts.
 */
#include "platform/image/HeicWriter.h"
#include "platform/image/JpegReader.h"
#include "platform/image/JpegWriter.h"
#include "platform/image/PngReader.h"
#include "platform/image/PngWriter.h"
#include "platform/image/TiffReader.h"
#include "platform/image/TiffWriter.h"

#include "support/FileChecks.h"
#include "support/ImageFixtures.h"
#include "support/ScopedUmask.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <vector>

namespace qrvn::platform {
namespace {

using test::TempDir;
using Status = ImageWriteResult::Status;

// The three channels differ widely, so exchanged red and blue would be off by 150, far beyond the
// tolerance of the round trip.
const QColor kFill(200, 100, 50);

// `kFill` (white for one-bit formats, which would dither it) with a black block over the
// top-left quarter, in `format`.
QImage pagePicture(QSize size, QImage::Format format)
{
    const bool oneBit = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    // Painting is done in RGB32 and converted afterwards, so one drawing serves every format,
    // including those QPainter cannot draw on.
    QImage rgb(size, QImage::Format_RGB32);
    rgb.fill(oneBit ? QColor(Qt::white) : kFill);
    // The temporary painter ends with this statement, before the picture is converted. Halves
    // round down: 33 x 17 gets a block of 16 x 8, and a single pixel gets none and stays the fill
    // colour.
    QPainter(&rgb).fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::black);
    return rgb.convertToFormat(format);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so callers compare contents or decode them to
    // notice.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every name under `folder`, hidden ones included: what a failed write must not change.
QStringList everything(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    // Directory order is arbitrary. Sorting lets two listings be compared directly with ==.
    names.sort();
    return names;
}

// --- the backends ---------------------------------------------------------------------

struct Decoded
{
    QString error;  // empty when decoded
    QSize size;
    bool gray = false;
    QImage rgb;  // RGB32

    static Decoded failed(const QString& why)
    {
        Decoded d;
        d.error = why.isEmpty() ? QStringLiteral("error") : why;
        return d;
    }
};

// Runs the bytes through JpegReader. The picture counts as gray when the reader delivers it as
// Grayscale8, and it is converted to RGB32 so that pixels compare alike for every backend.
Decoded decodeJpeg(const QByteArray& bytes)
{
    // QBuffer wants a pointer to a modifiable array. The copy shares its data with `bytes` until
    // one is changed, so it costs little.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const JpegReadResult r = JpegReader::read(buffer);
    if (!r.ok())
        return Decoded::failed(r.message);
    return {{},
            r.image.size(),
            r.image.format() == QImage::Format_Grayscale8,
            r.image.convertToFormat(QImage::Format_RGB32)};
}

Decoded decodePng(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const PngReadResult r = PngReader::read(buffer);
    if (!r.ok())
        return Decoded::failed(r.message);
    // Gray is judged from the colour type in the file's header, not from the format of the decoded
    // QImage.
    return {{}, r.image.size(), !r.info.isRgb(), r.image.convertToFormat(QImage::Format_RGB32)};
}

// Decoded by libheif itself, independently of the writer.
Decoded decodeHeic(const QByteArray& bytes)
{
    std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(),
                                                               heif_context_free);
    // The context refers to the caller's bytes without copying them, which works because it is
    // gone when this function returns.
    heif_error err = heif_context_read_from_memory_without_copy(ctx.get(), bytes.constData(),
                                                                size_t(bytes.size()), nullptr);
    if (err.code != heif_error_Ok)
        return Decoded::failed(QString::fromUtf8(err.message));
    heif_image_handle* rawHandle = nullptr;
    err = heif_context_get_primary_image_handle(ctx.get(), &rawHandle);
    // Ownership is taken before the error check, so each later return releases the handle without
    // further code.
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
        rawHandle, heif_image_handle_release);
    if (err.code != heif_error_Ok)
        return Decoded::failed(QString::fromUtf8(err.message));
    // An alpha channel counts as a decoding failure, which makes each test that decodes HEIC also
    // check that the writer left alpha out.
    if (heif_image_handle_has_alpha_channel(handle.get()))
        return Decoded::failed(QStringLiteral("unexpected alpha channel"));
    heif_image* rawImage = nullptr;
    err = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                            heif_chroma_interleaved_RGB, nullptr);
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
    if (err.code != heif_error_Ok)
        return Decoded::failed(QString::fromUtf8(err.message));
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // This QImage is only a view of memory owned by `image`, and `stride` is passed because rows
    // may be padded. The conversion to RGB32 below makes pixels of its own, so the result survives
    // the release of `image`.
    const QImage view(plane, w, h, stride, QImage::Format_RGB888);
    return {{}, QSize(w, h), false, view.convertToFormat(QImage::Format_RGB32)};
}

// Decoded by libtiff, through TiffReader, which reads files by name.
Decoded decodeTiff(const QByteArray& bytes)
{
    QTemporaryFile file;
    // The flush matters: the reader opens the file by name and would not see bytes still held in
    // this object's buffer. The temporary file is declared before the reader and so outlasts it.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return Decoded::failed(file.errorString());
    TiffReader reader;
    if (!reader.open(file.fileName()))
        return Decoded::failed(reader.errorString());
    const std::optional<QImage> image = reader.readImage();
    if (!image)
        return Decoded::failed(reader.errorString());
    // The gray flag comes from the page's samples per pixel, so it reflects what is stored and not
    // how the reader presents it.
    return {{},
            image->size(),
            reader.page().samplesPerPixel == 1,
            image->convertToFormat(QImage::Format_RGB32)};
}

// One writer under test, seen through a uniform interface. The tests ask `available` before
// encoding, and they read `writesGray`, `toDevice` and `unencodable` to decide whether a case
// applies.
struct WriterBackend
{
    const char* name;
    bool writesGray;  // can write one-channel gray files
    std::function<bool()> available;
    // Writes to a path with the backend's fixed test options. A backend that cannot write gray
    // ignores the flag and writes colour.
    std::function<ImageWriteResult(const QImage&, const QString&, bool gray)> toFile;
    // Null for a writer of files only.
    std::function<ImageWriteResult(const QImage&, QIODevice&, bool gray)> toDevice;
    // Turns the encoded bytes back into a picture, with a reason in `error` when they are not a
    // readable file of this kind.
    std::function<Decoded(const QByteArray&)> decode;
    std::function<QImage()> unencodable;  // a picture the codec refuses; null when none is known
};

// Rows print by name in test listings.
void PrintTo(const WriterBackend& row, std::ostream* os)
{
    *os << row.name;
}

JpegWriteOptions jpegOptions(bool gray)
{
    JpegWriteOptions o;
    o.quality = 90;
    o.grayscale = gray;
    o.dpi = 200;
    return o;
}

PngWriteOptions pngOptions(bool gray)
{
    PngWriteOptions o;
    o.colour = gray ? PngWriteOptions::Colour::Gray : PngWriteOptions::Colour::Rgb;
    o.dpi = 200;
    return o;
}

TiffPageOptions tiffOptions(bool gray)
{
    TiffPageOptions o;
    o.compression = gray ? 55 : 1;  // LZW gray, else uncompressed RGB
    o.dpi = 200;
    return o;
}

// The rows differ in three abilities: HEIC writes no gray, TIFF has no device writer, and only
// JPEG and PNG have a picture known to be refused. The oversized pictures for those two are left
// unfilled, since it is their width that gets them refused. The array has static storage, which
// matters because fileWriters() keeps references to its elements.
const WriterBackend kBackends[] = {
    {"Jpeg", true, [] { return true; },
     [](const QImage& i, const QString& p, bool g) {
         return JpegWriter::write(i, p, jpegOptions(g));
     },
     [](const QImage& i, QIODevice& d, bool g) { return JpegWriter::write(i, d, jpegOptions(g)); },
     decodeJpeg,
     // Wider than the format's 65500 pixels.
     [] { return QImage(70000, 1, QImage::Format_RGB32); }},
    {"Png", true, [] { return true; },
     [](const QImage& i, const QString& p, bool g) {
         return PngWriter::write(i, p, pngOptions(g));
     },
     [](const QImage& i, QIODevice& d, bool g) { return PngWriter::write(i, d, pngOptions(g)); },
     decodePng,
     // Wider than libpng's limit of a million pixels.
     [] { return QImage(1000001, 1, QImage::Format_RGB888); }},
    {"Heic", false, [] { return HeicWriter::encoderAvailable(); },
     [](const QImage& i, const QString& p, bool) { return HeicWriter::write(i, p); },
     [](const QImage& i, QIODevice& d, bool) { return HeicWriter::write(i, d); }, decodeHeic,
     [] { return QImage(); }},
    // libtiff goes back over the file to write each page's directory and its offsets, so
    // TiffWriter writes files only; its full disk is in
    // TiffWriter.AFailingDeviceLeavesNothingBehind. Uncompressed and LZW TIFF take any picture Qt
    // holds: TIFF's refusals come from its options (an unknown compression code, in the same test),
    // never from the picture.
    {"Tiff", true, [] { return true; },
     [](const QImage& i, const QString& p, bool g) {
         return TiffWriter::writeFile(p, i, tiffOptions(g));
     },
     nullptr, decodeTiff, [] { return QImage(); }},
};

std::string backendName(const WriterBackend& b)
{
    // The name becomes part of a test name, so it has to be unique in the table and made of
    // characters googletest accepts there.
    return b.name;
}

// This is a macro because GTEST_SKIP returns from the function it stands in; a helper function
// would end only itself and the test would go on. It needs just `available` and `name`, so it
// takes a WriterBackend or a FileWriter. The caller supplies the closing semicolon.
#define SKIP_UNLESS_AVAILABLE(backend)                                                             \
    if (!(backend).available())                                                                    \
    GTEST_SKIP() << (backend).name << " encoding is not available here"

// --- gray from colour ----------------------------------------------------------------

class ImageWriterGray : public testing::TestWithParam<WriterBackend>
{
};

// One colour picture asked for in gray comes out with the same grays whatever the format of
// its pixels: pure red, green and blue, a mixed colour and a gray.
TEST_P(ImageWriterGray, IsOneRuleForEveryColourFormat)
{
    const WriterBackend& backend = GetParam();
    SKIP_UNLESS_AVAILABLE(backend);
    if (!backend.writesGray)
        GTEST_SKIP() << backend.name << " writes no gray files";
    // Five bands of 8 pixels fill the 40 pixels of width, and each covers exactly one 8 x 8 JPEG
    // block. A lossy gray file therefore has no block in which two bands mix.
    QImage colours(40, 8, QImage::Format_RGB32);
    const QColor bands[] = {Qt::red, Qt::green, Qt::blue, kFill, QColor(128, 128, 128)};
    for (int i = 0; i < 5; ++i)
        QPainter(&colours).fillRect(8 * i, 0, 8, 8, bands[i]);

    TempDir dir;
    // The first format's output is the reference for the others of the same backend. Equality is
    // exact even for JPEG: if the grays going in are the same, the decoded pixels are the same
    // too. Backends are not compared with one another.
    QImage first;
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_RGBX8888,
          QImage::Format_RGBX64, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(format);
        const QString path = dir.file(QStringLiteral("out%1").arg(int(format)));
        ASSERT_TRUE(backend.toFile(colours.convertToFormat(format), path, true).ok());
        const Decoded d = backend.decode(readAll(path));
        ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        // Fatal, because a colour file would make the comparison of grays below meaningless.
        ASSERT_TRUE(d.gray);
        if (first.isNull())
            first = d.rgb;
        EXPECT_EQ(d.rgb, first);
    }
}

INSTANTIATE_TEST_SUITE_P(Contract, ImageWriterGray, testing::ValuesIn(kBackends),
                         [](const auto& info) { return backendName(info.param); });

// --- round trip -----------------------------------------------------------------------

struct RoundTripCase
{
    const char* name;
    // The sizes cover an ordinary page, odd dimensions and a single pixel, where the halves and
    // eighths used for the checks round down to zero.
    QSize size;
    QImage::Format format;
    bool gray;
};

// Rows print by name in test listings.
void PrintTo(const RoundTripCase& row, std::ostream* os)
{
    *os << row.name;
}

class ImageWriterRoundTrip : public testing::TestWithParam<std::tuple<WriterBackend, RoundTripCase>>
{
};

int channelDistance(QRgb a, QRgb b)
{
    // The largest difference of the three channels counts, not their sum: (200, 100, 50) against
    // (190, 104, 50) gives 10. Alpha is ignored.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

TEST_P(ImageWriterRoundTrip, ReadsBackWithSizeAndColourKind)
{
    const auto& [backend, c] = GetParam();
    SKIP_UNLESS_AVAILABLE(backend);
    // A backend without gray files writes the colour picture whatever is asked.
    const bool grayOut = c.gray && backend.writesGray;
    TempDir dir;
    const QString path = dir.file("out");
    const QImage source = pagePicture(c.size, c.format);
    const ImageWriteResult result = backend.toFile(source, path, c.gray);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(everything(dir.path()), QStringList{path});  // no temporary file left

    const Decoded d = backend.decode(readAll(path));
    ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
    // Size and colour kind are compared exactly; only the pixel values below get a tolerance.
    EXPECT_EQ(d.size, c.size);
    EXPECT_EQ(d.gray, grayOut);

    // Lossy codecs: a flat area keeps its colour within a few levels.
    const QRgb fill =
        source.convertToFormat(QImage::Format_RGB32).pixel(c.size.width() - 1, c.size.height() - 1);
    // The fill is read from the source rather than taken from `kFill`, because the one-bit source
    // is white and the gray ones already hold a gray. For (200, 100, 50), qGray computes (200 * 11
    // + 100 * 16 + 50 * 5) / 32 = 126, so all three channels are expected near 126.
    const QRgb expectedFill = grayOut ? qRgb(qGray(fill), qGray(fill), qGray(fill)) : fill;
    // Three quarters across and down lies in the unpainted part, away from the edges of the block
    // where lossy codecs ring: (48, 36) for 64 x 48, with the block ending at (32, 24). For a
    // single pixel it is (0, 0).
    EXPECT_LE(
        channelDistance(d.rgb.pixel(3 * c.size.width() / 4, 3 * c.size.height() / 4), expectedFill),
        12);
    // A tiny picture may have no black block to sample. At 33 x 17 the point is (4, 2), well
    // inside the 16 x 8 block, while the 1 x 1 picture is all fill and would fail this check.
    if (c.size.width() >= 16 && c.size.height() >= 16) {
        EXPECT_LE(
            channelDistance(d.rgb.pixel(c.size.width() / 8, c.size.height() / 8), qRgb(0, 0, 0)),
            12);
    }
}

// Combine pairs each of the 4 backends with each of the 11 cases, 44 tests in all. Unavailable
// backends are listed too and skip when run.
INSTANTIATE_TEST_SUITE_P(
    Contract, ImageWriterRoundTrip,
    testing::Combine(
        testing::ValuesIn(kBackends),
        testing::Values(
            RoundTripCase{"Rgb32", {64, 48}, QImage::Format_RGB32, false},
            RoundTripCase{
                "Argb32Premultiplied", {64, 48}, QImage::Format_ARGB32_Premultiplied, false},
            RoundTripCase{"Rgb888", {64, 48}, QImage::Format_RGB888, false},
            RoundTripCase{"Grayscale8ToColour", {64, 48}, QImage::Format_Grayscale8, false},
            RoundTripCase{"Rgba64", {64, 48}, QImage::Format_RGBA64, false},
            RoundTripCase{"Mono", {64, 48}, QImage::Format_Mono, false},
            RoundTripCase{"OddSize", {33, 17}, QImage::Format_RGB32, false},
            RoundTripCase{"SinglePixel", {1, 1}, QImage::Format_RGB32, false},
            RoundTripCase{"GrayFromRgb32", {64, 48}, QImage::Format_RGB32, true},
            RoundTripCase{"GrayFromGrayscale8", {64, 48}, QImage::Format_Grayscale8, true},
            RoundTripCase{"GrayFromGrayscale16", {64, 48}, QImage::Format_Grayscale16, true})),
    [](const auto& info) {
        // Both parts are needed for a unique name, for example Jpeg_OddSize.
        return backendName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

// --- failing targets ------------------------------------------------------------------

struct TargetCase
{
    const char* name;
    std::function<QString(const TempDir&)> target;  // prepares the folder, returns the path
    // The status is the same for all backends, so callers can tell a bad target from a failed
    // encoding without knowing the format.
    Status status;
};

// Rows print by name in test listings.
void PrintTo(const TargetCase& row, std::ostream* os)
{
    *os << row.name;
}

class ImageWriterFailingTarget
    : public testing::TestWithParam<std::tuple<WriterBackend, TargetCase>>
{
};

TEST_P(ImageWriterFailingTarget, IsAnErrorAndLeavesNothingBehind)
{
    const auto& [backend, c] = GetParam();
    SKIP_UNLESS_AVAILABLE(backend);
    TempDir dir;
    // The target is prepared before the listing is taken, so the file or folder that a case itself
    // creates is not mistaken for something the writer left.
    const QString path = c.target(dir);
    const QStringList before = everything(dir.path());
    // The picture is one that each backend can encode, which leaves the target as the reason for
    // the failure.
    const ImageWriteResult result =
        backend.toFile(pagePicture({32, 24}, QImage::Format_RGB32), path, false);
    EXPECT_EQ(result.status, c.status) << result.message.toStdString();
    EXPECT_FALSE(result.message.isEmpty());
    // The whole folder is compared, hidden names included, so a forgotten temporary file would
    // show as well as a half-written output.
    EXPECT_EQ(everything(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Contract, ImageWriterFailingTarget,
    testing::Combine(
        testing::ValuesIn(kBackends),
        testing::Values(TargetCase{"MissingFolder",
                                   [](const TempDir& d) { return d.file("missing/out"); },
                                   Status::CannotCreate},
                        // Tests run as root, where permissions stop nothing: a "folder" that is a
                        // regular file cannot hold anything.
                        TargetCase{"FolderIsAFile",
                                   [](const TempDir& d) {
                                       // writeFile() returns the path it wrote, so the target
                                       // becomes `plain/out`, a name below a regular file.
                                       return test::writeFile(d.file("plain"), "x") + "/out";
                                   },
                                   Status::CannotCreate},
                        TargetCase{"TargetIsAFolder",
                                   [](const TempDir& d) {
                                       // The folder carries the very name the writer is asked to
                                       // produce, so the target exists but cannot be replaced by a
                                       // file.
                                       QDir(d.path()).mkdir("out");
                                       return d.file("out");
                                   },
                                   Status::CannotCreate})),
    [](const auto& info) {
        return backendName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

// --- failing device, existing targets, no picture -------------------------------------

class ImageWriterContract : public testing::TestWithParam<WriterBackend>
{
};

TEST_P(ImageWriterContract, DeviceThatFillsUpIsAWriteError)
{
    const WriterBackend& backend = GetParam();
    SKIP_UNLESS_AVAILABLE(backend);
    // An empty std::function converts to false. That is how the TIFF row says it has no device
    // writer.
    if (!backend.toDevice)
        GTEST_SKIP() << backend.name << " writes files only";
    // Noise, so the encoded stream is larger than any internal buffer.
    QImage picture(300, 200, QImage::Format_RGB32);
    // The fixed seed gives the same noise in each run, so the encoded size and the capacities
    // derived from it stay comparable.
    QRandomGenerator random(7);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, random.generate() | 0xFF000000u);
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    // A first encoding into a buffer that grows freely gives the full size, from which the failing
    // capacities are taken.
    ASSERT_TRUE(backend.toDevice(picture, whole, false).ok());
    const qint64 size = whole.size();
    // The capacities place the failure at the first byte, near the start, halfway and at the very
    // last byte. With `size - 1` only the final write can fail, so a writer that ignored errors
    // while finishing its stream would wrongly report success.
    for (const qint64 capacity : {qint64(0), qint64(100), size / 2, size - 1}) {
        SCOPED_TRACE(capacity);
        test::FailingDevice device(capacity);
        const ImageWriteResult result = backend.toDevice(picture, device, false);
        EXPECT_EQ(result.status, Status::WriteFailed) << result.message.toStdString();
    }
}

TEST_P(ImageWriterContract, ReplacesAnExistingFile)
{
    const WriterBackend& backend = GetParam();
    SKIP_UNLESS_AVAILABLE(backend);
    TempDir dir;
    const QString path = test::writeFile(dir.file("out"), "old contents");
    ASSERT_TRUE(backend.toFile(pagePicture({32, 24}, QImage::Format_RGB32), path, false).ok());
    // The old text is not a picture, so successful decoding shows that the new contents took its
    // place.
    EXPECT_TRUE(backend.decode(readAll(path)).error.isEmpty());
    EXPECT_EQ(everything(dir.path()), QStringList{path});
}

TEST_P(ImageWriterContract, RefusedPictureLeavesTheExistingFileAlone)
{
    const WriterBackend& backend = GetParam();
    SKIP_UNLESS_AVAILABLE(backend);
    // A null picture here means that no refusal is known for the backend. Passing it on would test
    // InvalidImage instead, which has its own test.
    const QImage refused = backend.unencodable();
    if (refused.isNull())
        GTEST_SKIP() << "no picture known that " << backend.name << " refuses";
    TempDir dir;
    const QString path = test::writeFile(dir.file("out"), "old contents");
    const ImageWriteResult result = backend.toFile(refused, path, false);
    // The picture is valid in itself and the target can be written, so the status has to name the
    // encoding. The checks below then make sure that the earlier file was not truncated before the
    // refusal.
    EXPECT_EQ(result.status, Status::EncodeFailed) << result.message.toStdString();
    EXPECT_EQ(readAll(path), "old contents");
    EXPECT_EQ(everything(dir.path()), QStringList{path});
}

TEST_P(ImageWriterContract, NullPictureIsInvalidAndWritesNothing)
{
    // There is no availability check here: a null picture must be reported as InvalidImage even on
    // a machine without an HEVC encoder, where other writes give NoEncoder.
    const WriterBackend& backend = GetParam();
    TempDir dir;
    const ImageWriteResult result = backend.toFile(QImage(), dir.file("out"), false);
    EXPECT_EQ(result.status, Status::InvalidImage);
    EXPECT_TRUE(everything(dir.path()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Contract, ImageWriterContract, testing::ValuesIn(kBackends),
                         [](const auto& info) { return backendName(info.param); });

// --- the output file, for every writer (the TIFF ones too) ---------------------------

struct FileWriter
{
    // The output file tests use only these four members, so a writer with several calls, such as
    // the multipage one, fits in beside the simple backends.
    const char* name;
    std::function<bool()> available;
    // Writes a picture at the path; false, with the reason, when nothing was written.
    std::function<bool(const QImage&, const QString&, QString& error)> write;
    std::function<bool(const QString&)> readsBack;  // the file reads back as the writer's kind
};

// Rows print by name in test listings.
void PrintTo(const FileWriter& row, std::ostream* os)
{
    *os << row.name;
}

std::function<bool(const QString&)> readsAsTiff(int pages)
{
    // `pages` is captured by value because the returned function outlives this call. Only the
    // number of directories is checked; the pages are not decoded.
    return [pages](const QString& path) {
        TiffReader reader;
        return reader.open(path) && reader.directoryCount() == pages;
    };
}

// Builds the parameter list for ImageWriterOutputFile: an adapter for each backend, then a TIFF of
// two pages written by separate calls on TiffWriter.
std::vector<FileWriter> fileWriters()
{
    std::vector<FileWriter> writers;
    // `b` refers to an element of the static array and not to a copy, so the lambdas that capture
    // it by reference stay valid after the loop.
    for (const WriterBackend& b : kBackends)
        writers.push_back(
            {b.name, b.available,
             [&b](const QImage& image, const QString& path, QString& error) {
                 const ImageWriteResult result = b.toFile(image, path, false);
                 // The message is copied whatever the outcome; callers look at it only when the
                 // write returns false.
                 error = result.message;
                 return result.ok();
             },
             [&b](const QString& path) { return b.decode(readAll(path)).error.isEmpty(); }});
    writers.push_back({"MultipageTiff", [] { return true; },
                       [](const QImage& image, const QString& path, QString& error) {
                           TiffWriter writer;
                           // The && chain stops at the first failing step, and close() is part of
                           // it because a document that could not be completed is not a success.
                           // Two identical pages match the count given to readsAsTiff() below.
                           const bool ok = writer.open(path, true).ok() &&
                                           writer.appendPage(image, {}).ok() &&
                                           writer.appendPage(image, {}).ok() && writer.close().ok();
                           error = writer.errorString();
                           return ok;
                       },
                       readsAsTiff(2)});
    return writers;
}

class ImageWriterOutputFile : public testing::TestWithParam<FileWriter>
{
};

// An existing output that is a symbolic link is replaced by a new file of its own: what the
// link points to, outside the folder, is never written.
TEST_P(ImageWriterOutputFile, ReplacesALinkNeverWhatItPointsTo)
{
    const FileWriter& writer = GetParam();
    SKIP_UNLESS_AVAILABLE(writer);
    // The three kinds of target fail differently if a writer follows the link: a file would be
    // overwritten, a missing one created, and a folder could not be opened for writing.
    enum class Pointee { File, Missing, Folder };
    const std::pair<const char*, Pointee> cases[] = {{"a file", Pointee::File},
                                                     {"a missing file", Pointee::Missing},
                                                     {"a folder", Pointee::Folder}};
    for (const auto& [label, pointee] : cases) {
        SCOPED_TRACE(label);
        // The link and what it points to live in separate folders, so each can be listed for stray
        // files by itself.
        TempDir dir, elsewhere;
        const QString target = elsewhere.file("pointee");
        if (pointee == Pointee::File)
            test::writeFile(target, "outside");
        if (pointee == Pointee::Folder)
            QDir(elsewhere.path()).mkdir("pointee");
        const QString path = dir.file("out");
        // A symbolic link can be made whether or not its target exists, which the missing-file
        // case relies on.
        ASSERT_TRUE(QFile::link(target, path));
        // Set after the pointee exists, so it affects just the output. A new file gets 0666 & ~027
        // = 0640, the mode checked below.
        const test::ScopedUmask umask(027);
        QString error;
        ASSERT_TRUE(writer.write(pagePicture({32, 24}, QImage::Format_RGB32), path, error))
            << error.toStdString();

        // The writer has to put a regular file in place of the link. Had it written through the
        // link, the link would still be here.
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_TRUE(writer.readsBack(path));
        EXPECT_EQ(test::fileMode(path), 0640);  // a new file's
        EXPECT_EQ(everything(dir.path()), QStringList{path});
        // When the pointee was missing the other folder must stay empty, since opening the link
        // for writing would have created the file there.
        EXPECT_EQ(everything(elsewhere.path()),
                  pointee == Pointee::Missing ? QStringList() : QStringList{target});
        if (pointee == Pointee::File) {
            EXPECT_EQ(readAll(target), "outside");
        }
    }
}

// A new output gets the mode of any new file (0666 less the umask); a file it replaces
// keeps its own.
TEST_P(ImageWriterOutputFile, ModeIsANewFilesOrThatOfTheFileReplaced)
{
    const FileWriter& writer = GetParam();
    SKIP_UNLESS_AVAILABLE(writer);
    struct Case
    {
        const char* name;
        mode_t umask;
        int existingMode;  // -1: no file there yet
        int mode;
    };
    // With umask 027 a new file gets 0666 & ~027 = 0640. The last case sets the old mode and the
    // umask apart: under 022 a new file would be 0644, so finding 0604 shows that the mode was
    // carried over from the replaced file.
    const Case cases[] = {
        {"umask 027", 027, -1, 0640},
        {"umask 002", 002, -1, 0664},
        {"umask 077", 077, -1, 0600},
        {"replacing a file of mode 0604", 022, 0604, 0604},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.file("out");
        if (c.existingMode >= 0) {
            test::writeFile(path, "old contents");
            // chmod sets the mode exactly, whereas a mode given when a file is created would be
            // reduced by the current umask.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.existingMode)), 0);
        }
        // Lives for one case only, and starts after the old file has been made so that it governs
        // just the writer.
        const test::ScopedUmask umask(c.umask);
        QString error;
        ASSERT_TRUE(writer.write(pagePicture({32, 24}, QImage::Format_RGB32), path, error))
            << error.toStdString();
        EXPECT_EQ(test::fileMode(path), c.mode);
        EXPECT_TRUE(writer.readsBack(path));
    }
}

TEST_P(ImageWriterOutputFile, TakesANameOfTheLongestLength)
{
    const FileWriter& writer = GetParam();
    SKIP_UNLESS_AVAILABLE(writer);
    TempDir dir;
    // 255 bytes of UTF-8, the longest name a Linux file system takes.
    const QString name = QString(125, QChar(0xE9)) + QStringLiteral("x.out");
    ASSERT_EQ(QFile::encodeName(name).size(), 255);
    const QString path = dir.file(name);
    // The first pass creates the file and the second replaces it, since both use the same path and
    // folder.
    for (const char* pass : {"new", "replacing"}) {
        SCOPED_TRACE(pass);
        QString error;
        ASSERT_TRUE(writer.write(pagePicture({32, 24}, QImage::Format_RGB32), path, error))
            << error.toStdString();
        EXPECT_TRUE(writer.readsBack(path));
        EXPECT_EQ(everything(dir.path()), QStringList{path});
    }
}

// The multipage writer takes part here along with the table's backends, so its output obeys the
// same rules on links, modes and names.
INSTANTIATE_TEST_SUITE_P(Contract, ImageWriterOutputFile, testing::ValuesIn(fileWriters()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- JPEG specifics -------------------------------------------------------------------

QByteArray encodeJpeg(const QImage& image, const JpegWriteOptions& options)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const ImageWriteResult result = JpegWriter::write(image, buffer, options);
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. After a failure the caller gets whatever the buffer holds.
    EXPECT_TRUE(result.ok()) << result.message.toStdString();
    return buffer.data();
}

TEST(JpegWriterFrame, IsBaselineWithOptimisedHuffmanTablesAndNoMetadata)
{
    // The DC luminance code lengths of the example tables in the JPEG standard, which
    // libjpeg uses unless it optimises.
    const QByteArray standardDcBits(
        "\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00", 16);
    // The lowest quality is the hard case for baseline: scaled that far, quantisation values would
    // exceed 255 and need 16 bits unless they are limited.
    for (const int quality : {0, 10, 50, 100}) {
        for (const bool gray : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "quality " << quality << (gray ? " gray" : " colour"));
            JpegWriteOptions options;
            options.quality = quality;
            options.grayscale = gray;
            const auto segments = test::jpegSegments(
                encodeJpeg(pagePicture({64, 48}, QImage::Format_RGB32), options));
            ASSERT_FALSE(segments.isEmpty());
            int frames = 0;
            bool sawDcTable = false;
            for (const test::JpegSegment& s : segments) {
                // Markers 0xC0 to 0xCF start a frame, except 0xC4 (Huffman tables), 0xC8
                // (reserved) and 0xCC (arithmetic conditioning). Of the frame types, 0xC0 is
                // baseline.
                const bool isFrame = s.marker >= 0xC0 && s.marker <= 0xCF && s.marker != 0xC4 &&
                                     s.marker != 0xC8 && s.marker != 0xCC;
                if (isFrame) {
                    ++frames;
                    EXPECT_EQ(s.marker, 0xC0) << "frame marker " << std::hex << s.marker;
                    // A frame header holds the precision in byte 0, height and width in two bytes
                    // each, and the component count in byte 5.
                    EXPECT_EQ(int(uchar(s.data[0])), 8);             // sample precision
                    EXPECT_EQ(int(uchar(s.data[5])), gray ? 1 : 3);  // components
                }
                if (s.marker == 0xDB) {
                    // The high four bits of a quantisation table's first byte give its precision,
                    // 0 for 8 bits; the low four give the table number.
                    EXPECT_EQ(uchar(s.data[0]) >> 4, 0);  // 8-bit quantisation values
                }
                // The first byte holds the class in its high half and the table number in its low
                // half, so 0x00 is DC table 0. The 16 counts of codes per length follow, which is
                // the part compared.
                if (s.marker == 0xC4 && uchar(s.data[0]) == 0x00) {  // DC table 0
                    sawDcTable = true;
                    EXPECT_NE(s.data.mid(1, 16), standardDcBits);
                }
                // APP0 is left out of the range because it carries the JFIF header. The others are
                // where Exif, ICC profiles and the like would be.
                EXPECT_FALSE(s.marker >= 0xE1 && s.marker <= 0xEF) << "APP" << (s.marker - 0xE0);
            }
            EXPECT_EQ(frames, 1);
            // Without this, a stream in which no DC table 0 was found would pass without the
            // comparison having run.
            EXPECT_TRUE(sawDcTable);
        }
    }
}

TEST(JpegWriterDensity, WritesJfifDotsPerInch)
{
    struct Row
    {
        const char* name;
        int dpi;
        int unit;
        int density;
    };
    // With no positive resolution the unit is 0 and the density 1, which states just a pixel
    // aspect ratio. JFIF stores densities in 16 bits, so 70000 is limited to 65535.
    const Row rows[] = {
        {"None", 0, 0, 1},     {"Negative", -5, 0, 1},       {"Screen", 72, 1, 72},
        {"Scan", 300, 1, 300}, {"Clamped", 70000, 1, 65535},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        JpegWriteOptions options;
        options.dpi = row.dpi;
        QByteArray bytes = encodeJpeg(pagePicture({16, 16}, QImage::Format_RGB32), options);
        // The buffer works directly on `bytes`, which therefore has to be modifiable and to
        // outlive it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const JpegReadResult r = JpegReader::probe(buffer);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.info.jfifUnit, row.unit);
        EXPECT_EQ(r.info.jfifXDensity, row.density);
        EXPECT_EQ(r.info.jfifYDensity, row.density);
        // A density with unit 0 is a ratio and not a resolution, so the reader must not report it
        // as known.
        EXPECT_EQ(r.info.resolution.isKnown(), row.unit == 1);
    }
}

TEST(JpegWriterQuality, ChangesTheFileSize)
{
    QImage picture(256, 256, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x, y, int(random.bounded(256))));
    const auto sizeAt = [&](int quality) {
        JpegWriteOptions options;
        options.quality = quality;
        return encodeJpeg(picture, options).size();
    };
    // Strict comparisons show that the setting reaches the encoder; if it were ignored, the sizes
    // would be equal.
    EXPECT_LT(sizeAt(10), sizeAt(50));
    EXPECT_LT(sizeAt(50), sizeAt(90));
    // Out-of-range values are clamped.
    EXPECT_EQ(sizeAt(150), sizeAt(100));
    EXPECT_EQ(sizeAt(-20), sizeAt(0));
}

// --- PNG specifics --------------------------------------------------------------------

PngReadResult encodeAndReadPng(const QImage& image, const PngWriteOptions& options)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    const ImageWriteResult result = PngWriter::write(image, buffer, options);
    EXPECT_TRUE(result.ok()) << result.message.toStdString();
    // Writing leaves the position at the end, so the reader would find nothing without going back.
    buffer.seek(0);
    return PngReader::read(buffer);
}

TEST(PngWriterPhys, StoresDotsPerInchAsPixelsPerMetre)
{
    // PNG stores whole pixels per metre: 150 / 0.0254 is 5905.5, stored as 5906, and 300 / 0.0254
    // is 11811.02, stored as 11811. Zero and negative resolutions have to read back as 0.
    for (const auto& [dpi, pixelsPerMetre] :
         {std::pair{0, 0}, std::pair{-1, 0}, std::pair{150, 5906}, std::pair{300, 11811},
          std::pair{600, 23622}}) {
        SCOPED_TRACE(dpi);
        PngWriteOptions options;
        options.dpi = dpi;
        const PngReadResult r =
            encodeAndReadPng(pagePicture({8, 8}, QImage::Format_RGB32), options);
        ASSERT_TRUE(r.ok());
        // Dividing by 0.0254 turns the reader's dots per inch back into pixels per metre, and
        // rounding removes the floating-point error of the two conversions.
        EXPECT_EQ(qRound(r.info.xDpi / 0.0254), pixelsPerMetre);
        EXPECT_EQ(qRound(r.info.yDpi / 0.0254), pixelsPerMetre);
    }
}

TEST(PngWriterLayout, WritesTheChosenChannelsLosslessly)
{
    QImage source(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(40 * x, 70 * y, 200 - 10 * x, 60 + 40 * x));
    struct Row
    {
        const char* name;
        PngWriteOptions::Colour colour;
        PngInfo::ColourType type;
    };
    const Row rows[] = {{"Rgb", PngWriteOptions::Colour::Rgb, PngInfo::ColourType::Rgb},
                        {"Rgba", PngWriteOptions::Colour::Rgba, PngInfo::ColourType::RgbAlpha},
                        {"Gray", PngWriteOptions::Colour::Gray, PngInfo::ColourType::Gray}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PngWriteOptions options;
        options.colour = row.colour;
        const PngReadResult r = encodeAndReadPng(source, options);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.info.colourType, row.type);
        EXPECT_EQ(r.info.bitDepth, 8);
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const QRgb in = source.pixel(x, y);
                const QRgb out = r.image.pixel(x, y);
                switch (row.colour) {
                case PngWriteOptions::Colour::Rgb:
                    // Alpha is dropped without blending over a background: (0, 0, 200) with alpha
                    // 60 has to come back as the same colour, opaque.
                    EXPECT_EQ(out, in | 0xFF000000u);
                    break;
                case PngWriteOptions::Colour::Rgba:
                    // Exact equality also rules out a detour through premultiplied colours, which
                    // would round the channels at low alpha.
                    EXPECT_EQ(out, in);
                    break;
                case PngWriteOptions::Colour::Gray:
                    // The reference is Qt's own conversion of the same source to 8-bit gray, and
                    // the writer has to match it exactly.
                    EXPECT_EQ(
                        out, QImage(source).convertToFormat(QImage::Format_Grayscale8).pixel(x, y));
                    break;
                }
            }
        }
    }
}

TEST(JpegWriterSamples, EncodesGrayRgbAndCmykRowsAsTheyAre)
{
    struct Row
    {
        const char* name;
        int components;
        bool grayscale;
        JpegInfo::ColourSpace space;
        int jpegComponents;
        // Defaults to false, so only the rows that ask for YCCK have to name it.
        bool ycck = false;
    };
    // The last row asks for YCCK with three components and still expects YCbCr, so the option
    // matters only for CMYK input.
    const Row rows[] = {
        {"gray", 1, false, JpegInfo::ColourSpace::Gray, 1},
        {"RGB", 3, false, JpegInfo::ColourSpace::YCbCr, 3},
        {"RGB as gray", 3, true, JpegInfo::ColourSpace::Gray, 1},
        {"CMYK", 4, false, JpegInfo::ColourSpace::Cmyk, 4},
        {"CMYK as YCCK", 4, false, JpegInfo::ColourSpace::Ycck, 4, true},
        {"RGB, YCCK asked", 3, false, JpegInfo::ColourSpace::YCbCr, 3, true},
    };
    const int width = 40;
    const int height = 24;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every pixel the same: gray 200, RGB (200, 100, 50), CMYK (200, 100, 50, 0).
        const char pixel[] = {char(200), char(100), char(50), char(0)};
        QByteArray samples;
        for (int i = 0; i < width * height; ++i)
            samples.append(pixel, row.components);
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        JpegWriteOptions options;
        options.grayscale = row.grayscale;
        options.ycck = row.ycck;
        ASSERT_TRUE(
            JpegWriter::writeSamples(samples, width, height, row.components, buffer, options).ok());
        buffer.seek(0);
        const JpegReadResult r = JpegReader::read(buffer);
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        EXPECT_EQ(r.info.width, width);
        EXPECT_EQ(r.info.height, height);
        EXPECT_EQ(r.info.components, row.jpegComponents);
        EXPECT_EQ(r.info.colourSpace, row.space);
        // CMYK goes under the Adobe marker, never JFIF.
        EXPECT_EQ(r.info.adobeMarker, row.components == 4);
        // A jfifUnit of -1 is how the reader's info shows that there was no JFIF header.
        EXPECT_EQ(r.info.jfifUnit == -1, row.components == 4);
        // For CMYK only the header is checked, as its colours on screen depend on how the reader
        // converts them.
        if (row.components == 4)
            continue;
        const QRgb shown = r.image.pixel(width / 2, height / 2);
        const QRgb expected =
            row.components == 1 ? qRgb(200, 200, 200)
            : row.grayscale ? qRgb(qGray(200, 100, 50), qGray(200, 100, 50), qGray(200, 100, 50))
                            : qRgb(200, 100, 50);
        // The codec is lossy, but a uniform picture loses little beyond rounding, so 3 levels are
        // enough.
        EXPECT_NEAR(qRed(shown), qRed(expected), 3);
        EXPECT_NEAR(qGreen(shown), qGreen(expected), 3);
        EXPECT_NEAR(qBlue(shown), qBlue(expected), 3);
    }
}

TEST(JpegWriterSamples, RefusesSamplesThatDoNotFillThePicture)
{
    // In each row a single thing is wrong. 10 * 10 * 3 needs 300 bytes and gets 299; two
    // components get the 200 bytes they would need, so the count itself is refused; a width of 0
    // is refused though there are bytes to read.
    const struct
    {
        const char* name;
        int width;
        int height;
        int components;
        int bytes;
    } rows[] = {
        {"one byte short", 10, 10, 3, 299},
        {"two components", 10, 10, 2, 200},
        {"no width", 0, 10, 1, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const ImageWriteResult result = JpegWriter::writeSamples(
            QByteArray(row.bytes, char(128)), row.width, row.height, row.components, buffer, {});
        EXPECT_EQ(result.status, ImageWriteResult::Status::InvalidImage);
        // The samples have to be checked before encoding starts, since even a header written to
        // the device would show here.
        EXPECT_TRUE(buffer.data().isEmpty());
    }
}

}  // namespace
}  // namespace qrvn::platform
