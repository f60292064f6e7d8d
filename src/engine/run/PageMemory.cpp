#include "engine/run/PageMemory.h"

#include "engine/context/ConversionContext.h"
#include "engine/stages/PageSizeLimit.h"
#include "engine/stages/TextRecognition.h"
#include "platform/pdf/PdfDocument.h"

#include <algorithm>
#include <cmath>

namespace qrvn {

qint64 estimatedPageBytes(const ConversionSnapshot& snapshot, const InputState& input,
                          QSizeF points)
{
    if (!input.ispdf)
        return 2 * pictureBytes(input.image);
    // The loader renders the first page at 72 dpi (one pixel a point), or lower for a large
    // page: its picture's resolution says, rounded to whole dots a metre.
    if (!points.isValid() || points.isEmpty()) {
        const double dpi = input.image.dotsPerMeterX() * 0.0254;
        const bool reduced = dpi > 0 && dpi < 71.5;
        points = QSizeF(input.image.size()) * (reduced ? 72.0 / dpi : 1.0);
    }
    const bool text = snapshot.outputMode == OutputMode::TextFiles;
    double dpi = double(std::max<qint64>(1, snapshot.mzoomfactor)) *
                 double(snapshot.mdotperinch.forPdfRendering());
    if (text)
        dpi = pdfRecognitionDpi(dpi);
    double scale = dpi / 72.0;
    // A page beyond the limits is drawn at the resolution that brings it within them.
    const double longer = std::max(points.width(), points.height());
    if (longer * scale > double(ConversionPageLimit))
        scale = double(ConversionPageLimit) / longer;
    const double pixels = points.width() * points.height() * scale * scale;
    const auto maxPixels = double(platform::PdfDocument::kDefaultMaxRenderPixels);
    if (pixels > maxPixels)
        scale *= std::sqrt(maxPixels / pixels);
    const double width = std::round(points.width() * scale);
    const double height = std::round(points.height() * scale);
    // Fax-coded pages too are drawn in colour before they become bits; pages read for their
    // text are drawn in 32-bit pixels.
    const bool core = platform::PdfDocument::colourFormat() != QImage::Format_RGB32;
    const double bytesPerPixel = core && !text ? 3.0 : 4.0;
    return 2 * qint64(width * height * bytesPerPixel);
}

}  // namespace qrvn
