/*
 * Sorts the pages of a file into colour and monochrome, with the file type deciding how much has
 * to be read. A JPEG or PNG is probed and counts as one page, while a TIFF or PDF is walked page
 * by page through a reader borrowed from the worker's resources. A failure on a later page drops
 * the tally gathered so far, so the caller gets a complete count or nothing.
 */
#include "audit/ColorCount.h"

#include "audit/AuditFileType.h"
#include "engine/context/WorkerResources.h"
#include "pdf/pages/PdfPageColour.h"
#include "platform/image/JpegReader.h"
#include "platform/image/PngReader.h"
#include "platform/image/TiffReader.h"

namespace qrvn {

namespace {

colorcount onePage(bool colour)
{
    colorcount count;
    (colour ? count.cmyk : count.gray) = 1;
    return count;
}

}  // namespace

std::optional<colorcount> getfilecolorcount(const QString& path, const QString& password,
                                            WorkerResources& resources)
{
    switch (auditFileType(path)) {
    case AuditFileType::Jpeg: {
        const platform::JpegReadResult probe = platform::JpegReader::probe(path);
        if (probe.error != platform::ImageReadError::None)
            return std::nullopt;
        return onePage(probe.info.colourSpace != platform::JpegInfo::ColourSpace::Gray);
    }
    case AuditFileType::Png: {
        const platform::PngReadResult probe = platform::PngReader::probe(path);
        if (probe.error != platform::ImageReadError::None)
            return std::nullopt;
        return onePage(probe.info.colourType != platform::PngInfo::ColourType::Gray);
    }
    case AuditFileType::Tiff: {
        platform::TiffReader* reader = resources.tiff(path);
        if (!reader)
            return std::nullopt;
        // Selecting the directory comes before reading its photometric value. Three pages with
        // values 1, 2 and 0 give gray 2 and cmyk 1.
        colorcount count;
        for (int page = 0; page < reader->directoryCount(); ++page) {
            if (!reader->setDirectory(page))
                return std::nullopt;
            (reader->page().photometric > 1 ? count.cmyk : count.gray) += 1;
        }
        return count;
    }
    case AuditFileType::Pdf: {
        const platform::PdfDocument* document = resources.pdf(path, password);
        if (!document)
            return std::nullopt;
        colorcount count;
        for (int page = 0; page < document->pageCount(); ++page) {
            const PageColour colour = PDFisColor(*document, page);
            if (!colour.ok())
                return std::nullopt;
            (colour.colour ? count.cmyk : count.gray) += 1;
        }
        return count;
    }
    case AuditFileType::Unknown:
        break;
    }
    // An unknown type yields a present count of zeros, not an empty result, so the audit still
    // writes a row for it.
    return colorcount();
}

}  // namespace qrvn
