#pragma once

#include <QString>

#include <optional>

namespace qrvn::platform {

// The describing tags of a TIFF's first page, as the conversion list shows them.
struct TiffDescription
{
    QString documentName;      // the DocumentName tag, empty when missing
    QString imageDescription;  // the ImageDescription tag, empty when missing
};

// Reads them from the TIFF at `path`; std::nullopt when it cannot be opened. libtiff's
// messages stay on its handle. Safe from any thread.
std::optional<TiffDescription> readTiffDescription(const QString& path);

}  // namespace qrvn::platform
