/*
 * Encodes synthetic 1-bit pictures with G4StripCoder and compares the bytes with what
 * CcittG4Encoder makes of the same rows. The picture builders feed coded(), which drives one coder
 * through beginStrip(), an add() per row and endStrip(), then collects the bytes and length of
 * each strip. One test codes each picture as a single strip; the other cuts a picture into strips
 * and compares each with a separate encoding of just those rows. The random pictures use fixed
 * seeds, so a failure repeats.
 */
#include "platform/image/G4StripCoder.h"

#include "platform/image/CcittG4Encoder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace qrvn::platform {
namespace {

// A 1-bit picture, index 1 black, whose pixel (x, y) is black where `black` says so.
QImage picture(int width, int height, const std::function<bool(int, int)>& black)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // A new QImage has undefined pixels. Index 0 makes them white, so the loop has to set only the
    // black ones.
    image.fill(0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (black(x, y))
                image.setPixel(x, y, 1);
    return image;
}

// Rows of runs of random colours and lengths from 1 to `longest`: every code of both tables,
// make-up codes past 2560 included once rows are long enough.
QImage runs(int width, int height, unsigned seed, int longest)
{
    QImage image = picture(width, height, [](int, int) { return false; });
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        bool black = random() & 1;
        for (int x = 0; x < width;) {
            // Adding 1 rules out an empty run: with `longest` 12 the lengths go from 1 to 12. The
            // loop below cuts the last run at the right edge.
            const int run = 1 + int(random() % unsigned(longest));
            for (int i = x; i < std::min(width, x + run); ++i)
                image.setPixel(i, y, black ? 1 : 0);
            x += run;
            black = !black;
        }
    }
    return image;
}

// A row below another much like it, as text and rules make them: the vertical and pass
// codes.
QImage shifted(int width, int height, unsigned seed)
{
    // copy() past the single source row fills the rest with index 0, which gives a full-size
    // picture whose first row alone has runs.
    QImage image = runs(width, 1, seed, 40).copy(0, 0, width, height);
    std::mt19937 random(seed);
    for (int y = 1; y < height; ++y) {
        // Shifts go from -4 to 4, one more than the three pixels a vertical code can reach, so
        // some edges need another mode.
        const int shift = int(random() % 9) - 4;
        for (int x = 0; x < width; ++x) {
            const int from = std::clamp(x + shift, 0, width - 1);
            image.setPixel(x, y, image.pixelIndex(from, y - 1) ^ int(random() % 50 == 0));
        }
    }
    return image;
}

QByteArray coded(const QImage& image, int rowsPerStrip, std::vector<size_t>* strips)
{
    G4StripCoder coder(image.width());
    QByteArray all;
    for (int y0 = 0; y0 < image.height(); y0 += rowsPerStrip) {
        coder.beginStrip();
        for (int y = y0; y < std::min(image.height(), y0 + rowsPerStrip); ++y)
            coder.add(image.constScanLine(y));
        coder.endStrip();
        // The strip's length and bytes are taken before the next beginStrip(), since one coder
        // serves all the strips.
        strips->push_back(coder.size());
        all.append(reinterpret_cast<const char*>(coder.data()), qsizetype(coder.size()));
    }
    return all;
}

TEST(G4StripCoder, CodesEveryStripAsLibtiffDoes)
{
    struct Case
    {
        std::string name;
        QImage image;
    };
    // Widths such as 1, 7, 65 and 1001 leave unused bits in a row's last byte, while 64 and 6000
    // fill it exactly.
    const Case cases[] = {
        {"white", picture(2550, 30, [](int, int) { return false; })},
        {"black", picture(2550, 30, [](int, int) { return true; })},
        {"one pixel", picture(1, 1, [](int, int) { return true; })},
        {"narrow noise", picture(7, 40, [](int x, int y) { return (x * 7 + y * 13) % 3 == 0; })},
        {"checker", picture(65, 64, [](int x, int y) { return (x + y) % 2 == 0; })},
        {"stripes", picture(64, 20, [](int x, int) { return x % 5 < 2; })},
        {"edge runs", picture(130, 9, [](int x, int y) { return x == 0 || x == 129 - y; })},
        {"short runs", runs(2550, 60, 1, 12)},
        {"long runs", runs(6000, 40, 2, 3000)},
        {"every run length", runs(4099, 80, 3, 300)},
        {"rows much alike", shifted(2550, 120, 4)},
        {"rows much alike, odd width", shifted(1001, 90, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<QByteArray> expected = CcittG4Encoder::encode(c.image, &error);
        ASSERT_TRUE(expected) << error.toStdString();
        std::vector<size_t> strips;
        EXPECT_EQ(coded(c.image, c.image.height(), &strips), *expected);
    }
}

TEST(G4StripCoder, CodesEachStripAloneAgainstWhite)
{
    const QImage image = shifted(700, 75, 6);
    // For 75 rows these give 75 strips, ten of 7 plus one of 5, three equal ones, and 74 plus a
    // single row.
    for (const int rows : {1, 7, 25, 74}) {
        SCOPED_TRACE(rows);
        std::vector<size_t> strips;
        const QByteArray all = coded(image, rows, &strips);
        qsizetype at = 0;
        for (size_t s = 0; s < strips.size(); ++s) {
            const int y0 = int(s) * rows;
            const QImage part =
                image.copy(0, y0, image.width(), std::min(rows, image.height() - y0));
            const std::optional<QByteArray> expected = CcittG4Encoder::encode(part);
            ASSERT_TRUE(expected);
            EXPECT_EQ(all.mid(at, qsizetype(strips[s])), *expected) << "strip " << s;
            at += qsizetype(strips[s]);
        }
    }
}

}  // namespace
}  // namespace qrvn::platform
