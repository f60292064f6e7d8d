/*
 * Checks the memory planned for a page before it is drawn, and the default budget for such pages.
 * Each table row becomes a snapshot and a loaded input, and the estimate must equal twice the
 * picture's bytes exactly. A PDF's loaded picture only gives the page's size, scaled up from 72
 * dpi, while for other inputs it is the picture that is counted.
 */
#include "engine/run/PageMemory.h"

#include "engine/context/ConversionContext.h"
#include "engine/context/WorkerResources.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/system/PhysicalMemory.h"

#include <gtest/gtest.h>

namespace qrvn {
namespace {

TEST(PageMemory, APageIsEstimatedFromWhatTheLoaderKnows)
{
    constexpr qint64 rgb32 = 4;
    // What the renderer draws in, fax pages too: its colour pictures.
    const bool core = platform::PdfDocument::colourFormat() == QImage::Format_RGB888;
    // Bytes a pixel, asked of the renderer at run time, so that the expected sizes follow the
    // format in use.
    const qint64 rendered = core ? 3 : 4;
    const struct
    {
        const char* name;
        bool pdf;
        QImage loaded;  // the loader's picture: a PDF's first page at 72 dpi
        // A default value means As Is, which depends on the mode: 612 pixels at 72 dpi become 612
        // * 600 / 72 = 5100 for a picture, but 2550 at the 300 dpi of text.
        Resolution resolution;
        qint64 zoom;
        // Lines count with their padding to 32 bits: 1000 one-bit pixels take 128 bytes, not 125.
        qint64 bytes;  // the picture and one working copy
        OutputMode mode = OutputMode::SinglePageTiff;
        TiffCompression compression = TiffCompression::Lzw;
    } rows[] = {
        {"Letter PDF, As Is: 600 dpi", true, QImage(612, 792, QImage::Format_RGB32), Resolution(),
         1, 2 * 5100 * 6600 * rendered},
        {"Letter PDF, 300 dpi zoomed twice", true, QImage(612, 792, QImage::Format_RGB32),
         Resolution(300), 2, 2 * 5100 * 6600 * rendered},
        {"A6 PDF, 150 dpi, rounded", true, QImage(298, 420, QImage::Format_RGB32), Resolution(150),
         1, 2 * 621 * 875 * rendered},
        {"zoom 0 counts as 1", true, QImage(100, 100, QImage::Format_RGB32), Resolution(72), 0,
         2 * 100 * 100 * rendered},
        {"Letter PDF to G4 TIFF, 300 dpi", true, QImage(612, 792, QImage::Format_RGB32),
         Resolution(300), 1, 2 * 2550 * 3300 * rendered, OutputMode::SinglePageTiff,
         TiffCompression::CcittG4},
        {"Letter PDF to text, As Is: read at 300 dpi, in 32-bit pixels", true,
         QImage(612, 792, QImage::Format_RGB32), Resolution(), 1, 2 * 2550 * 3300 * rgb32,
         OutputMode::TextFiles},
        {"Letter PDF to text, 150 dpi: read at 300 dpi", true,
         QImage(612, 792, QImage::Format_RGB32), Resolution(150), 1, 2 * 2550 * 3300 * rgb32,
         OutputMode::TextFiles},
        {"Letter PDF to text, 400 dpi: its own", true, QImage(612, 792, QImage::Format_RGB32),
         Resolution(400), 1, 2 * 3400 * 4400 * rgb32, OutputMode::TextFiles},
        {"colour TIFF: its own picture", false, QImage(1000, 800, QImage::Format_RGB32),
         Resolution(), 1, 2 * 1000 * 800 * rgb32},
        {"bilevel TIFF: its bits", false, QImage(1000, 800, QImage::Format_Mono), Resolution(300),
         1, 2 * 128 * 800},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ConversionSnapshot snapshot;
        snapshot.mdotperinch = row.resolution;
        snapshot.mzoomfactor = row.zoom;
        snapshot.outputMode = row.mode;
        snapshot.mtiffcompression = row.compression;
        InputState input;
        input.ispdf = row.pdf;
        input.image = row.loaded;
        EXPECT_EQ(estimatedPageBytes(snapshot, input), row.bytes);
    }
}

TEST(PageMemory, TheDefaultBudgetIsAGibibyteOrAQuarterOfTheMachine)
{
    const qint64 budget = defaultMemoryBudget();
    EXPECT_GT(budget, 0);
    // Both limits apply at once: with 2 GiB of memory the quarter, 512 MiB, is the tighter one;
    // above 4 GiB it is this one.
    EXPECT_LE(budget, qint64(1) << 30);
    const qint64 machine = platform::physicalMemoryBytes();
    ASSERT_GT(machine, 0);
    EXPECT_LE(budget, machine / 4);
}

}  // namespace
}  // namespace qrvn
