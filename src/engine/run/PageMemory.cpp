#include "engine/run/PageMemory.h"

#include "engine/run/ConversionContext.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/system/PhysicalMemory.h"

#include <algorithm>
#include <cmath>

namespace qrvn {

qint64 defaultMemoryBudget()
{
    return platform::defaultWorkingMemory();
}

qint64 estimatedPageBytes(const ConversionSnapshot& snapshot, const InputState& input)
{
    if (!input.ispdf)
        return 2 * pictureBytes(input.image);
    // The loader renders the first page at 72 dpi: one pixel a point.
    const double scale = double(std::max<qint64>(1, snapshot.mzoomfactor)) *
                         double(snapshot.mdotperinch.forPdfRendering()) / 72.0;
    const double width = std::round(input.image.width() * scale);
    const double height = std::round(input.image.height() * scale);
    // Fax-coded pages too are drawn in colour before they become bits.
    const bool core = platform::PdfDocument::colourFormat() != QImage::Format_RGB32;
    const double bytesPerPixel = core ? 3.0 : 4.0;
    return 2 * qint64(width * height * bytesPerPixel);
}

}  // namespace qrvn
