/*
 * Drives readWithQpdf over small PDFs made here and over randomly damaged copies of them. seeds
 * builds the files and returns their bytes, mutate makes one change in place, and the test first
 * checks that each seed opens and gives the expected image count, then runs the damaged copies one
 * after another. One random generator serves all seeds, so adding a seed or changing the number of
 * iterations also changes the damage done to the seeds after it.
 */
#include "fuzz/QpdfReadingFuzz.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace qrvn::fuzz {
namespace {

using test::TempDir;

// Gives no bytes when the file cannot be opened, which the test reports through its check for an
// empty seed.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Small made files, one for each reading path.
QList<QPair<QString, QByteArray>> seeds(const TempDir& dir)
{
    QList<QPair<QString, QByteArray>> made;
    // The name serves as the trace text and as the corpus file name, and the test looks for
    // "images" to know how many pictures to expect.
    auto add = [&](const QString& name, const QString& path) {
        made.append({name, bytesOf(path)});
    };
    add(QStringLiteral("text"), test::makePdf(dir.file(QStringLiteral("text.pdf")), 2));
    add(QStringLiteral("tree"), test::makePageTreePdf(dir.file(QStringLiteral("tree.pdf")), 3, 3));
    add(QStringLiteral("listed"),
        test::makePageTreePdf(dir.file(QStringLiteral("listed.pdf")), 1, 4, true));
    add(QStringLiteral("info"),
        test::makeInfoPdf(dir.file(QStringLiteral("info.pdf")), 2,
                          {{"Title", QStringLiteral("T")}, {"Author", QStringLiteral("A")}}));
    add(QStringLiteral("cropped"),
        test::makeCroppedPdf(dir.file(QStringLiteral("cropped.pdf")), QRectF(0, 0, 200, 100),
                             QRectF(10, 10, 50, 50), "0 0 1 rg 10 10 20 20 re f", true));
    // Pictures: a raw gray one, a Flate RGB one, an inline one and a CMYK one with a decode
    // array, each drawn by the page.
    const QByteArray gray(64, '\x80');
    // qCompress puts a four-byte length before the zlib data, which FlateDecode does not expect,
    // so it is cut off. The 48 bytes are 4 x 4 pixels of three components.
    const QByteArray rgb = qCompress(QByteArray(48, '\x40')).mid(4);
    const QByteArray cmyk(64, '\x10');
    // The inline picture has 4 x 4 gray pixels, so 16 bytes of data. That is enough for the
    // minimum of 16 that readWithQpdf passes to externalizeInlineImages; a smaller one might stay
    // inline and change the expected count.
    const QByteArray content = "q 50 0 0 50 0 0 cm /G Do Q q 50 0 0 50 50 0 cm /C Do Q "
                               "q 50 0 0 50 100 0 cm /K Do Q "
                               "q 10 0 0 10 0 60 cm BI /W 4 /H 4 /CS /G /BPC 8 ID " +
                               QByteArray(16, '\x20') + " EI Q";
    // The references count objects by their place in this list, from 1: the page is 3, its content
    // 4, the pictures 5 to 7, the outline 8 and 9. An object added in the middle means renumbering
    // the references after it.
    add(QStringLiteral("images"),
        test::makeRawPdf(
            dir.file(QStringLiteral("images.pdf")),
            {"<< /Type /Catalog /Pages 2 0 R /Outlines 8 0 R >>",
             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 90 /Contents 4 0 R "
             "/Resources << /XObject << /G 5 0 R /C 6 0 R /K 7 0 R >> >> >>",
             "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                 "\nendstream",
             "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
             "/BitsPerComponent 8 /Length 64 >>\nstream\n" +
                 gray + "\nendstream",
             "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
             "/BitsPerComponent 8 /Filter /FlateDecode /Length " +
                 QByteArray::number(rgb.size()) + " >>\nstream\n" + rgb + "\nendstream",
             "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceCMYK "
             "/BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0] /Length 64 >>\nstream\n" +
                 cmyk + "\nendstream",
             "<< /Type /Outlines /First 9 0 R /Last 9 0 R /Count 1 >>",
             "<< /Title (One) /Parent 8 0 R /Dest [3 0 R /Fit] >>"}));
    // Nesting far deeper than libqpdf's parser takes.
    add(QStringLiteral("nested"),
        test::makeRawPdf(dir.file(QStringLiteral("nested.pdf")),
                         {"<< /Type /Catalog /Pages 2 0 R >>",
                          "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Deep " +
                              QByteArray(20000, '[') + QByteArray(20000, ']') + " >>"}));
    return made;
}

// One small change of `bytes`, as fuzzers make them.
void mutate(QByteArray& bytes, std::mt19937& random)
{
    // Pieces of PDF syntax that upset the structure rather than single bytes: unmatched brackets,
    // false counts and lengths, and numbers such as 99999999999, which does not fit in 32 bits.
    static const char* const tokens[] = {
        "[",          "]",         "<<",    ">>",          " 0 R ", "/Kids [",
        "/Count 0",   "/Parent",   "/Type", "99999999999", "-1",    "stream\n",
        "endobj",     "/Length 0", "(",     "%%EOF",       "/W 0",  "/Filter /FlateDecode",
        "/Rotate 45", "1e308"};
    // A random index into size bytes, or 0 when there are none, because the distribution needs a
    // range that is not empty.
    auto at = [&](qsizetype size) {
        return size <= 0 ? 0
                         : qsizetype(std::uniform_int_distribution<qsizetype>(0, size - 1)(random));
    };
    switch (random() % 6) {
    case 0:
        if (!bytes.isEmpty())
            bytes[at(bytes.size())] ^= char(1 << (random() % 8));
        break;
    case 1:
        if (!bytes.isEmpty())
            bytes[at(bytes.size())] = "0 <>[]/()\n%R"[random() % 12];
        break;
    case 2:
        // Removes 1 to 64 bytes; QByteArray stops at the end when fewer are left.
        bytes.remove(at(bytes.size()), qsizetype(1 + random() % 64));
        break;
    case 3: {
        const qsizetype from = at(bytes.size());
        // Repeats a piece of up to 128 bytes at another place, which can double whole objects or
        // keys.
        bytes.insert(at(bytes.size()), bytes.mid(from, qsizetype(1 + random() % 128)));
        break;
    }
    case 4:
        bytes.insert(at(bytes.size()), tokens[random() % std::size(tokens)]);
        break;
    default:
        // Keeps at least the first byte, and the whole input when the last index is drawn. Empty
        // input stays empty.
        bytes.truncate(at(bytes.size()) + 1);
        break;
    }
}

int iterations()
{
    // Gives 0 when the variable is unset or no number, so these cases and negative values fall
    // back to 300.
    const int asked = qEnvironmentVariableIntValue("QRVN_FUZZ_ITERATIONS");
    return asked > 0 ? asked : 300;
}

// The made files and their mutations run through the reading paths: any crash, hang or
// sanitizer report ends the program, so passing is getting through them all. With
// QRVN_FUZZ_SEEDS set, the seeds are also written into that folder, as a fuzzer's corpus.
TEST(QpdfReadingFuzz, ReadsMadeFilesAndTheirMutations)
{
    TempDir dir;
    const QString corpus = qEnvironmentVariable("QRVN_FUZZ_SEEDS");
    // The fixed seed makes a failing run repeatable with the same standard library; the
    // distributions may give other values in another one.
    std::mt19937 random(30);
    for (const auto& [name, seed] : seeds(dir)) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(seed.isEmpty());
        if (!corpus.isEmpty()) {
            QDir().mkpath(corpus);
            test::writeFile(QDir(corpus).filePath(name + QStringLiteral(".pdf")), seed);
        }
        // Each seed takes the reading paths whole.
        QString message;
        // Opened here as well for the error text, since readWithQpdf only returns -1.
        auto document = platform::QpdfDocument::openData(seed, {}, nullptr, &message);
        ASSERT_TRUE(document) << message.toStdString();
        EXPECT_GT(document->pageCount(), 0);
        // The inline picture too, once it is an image of the page.
        EXPECT_EQ(readWithQpdf(seed), name == QLatin1String("images") ? 4 : 0);
        for (int i = 0; i < iterations(); ++i) {
            // Each round starts again from the seed, so damage does not pile up beyond the one to
            // four changes made here.
            QByteArray input = seed;
            for (int changes = 1 + int(random() % 4); changes > 0; --changes)
                mutate(input, random);
            // The result is not checked: a damaged file may open or be refused.
            readWithQpdf(input);
        }
    }
}

}  // namespace
}  // namespace qrvn::fuzz
