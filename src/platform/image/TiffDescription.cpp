/*
 * Opens a TIFF for reading and copies two text tags from its first directory; the local handle
 * closes the file on return.
 */
#include "platform/image/TiffDescription.h"

#include "platform/image/TiffHandle.h"

#include <tiffio.h>

namespace qrvn::platform {

namespace {

QString asciiTag(TIFF* tif, ttag_t tag)
{
    const char* text = nullptr;
    // `text` points into memory that libtiff owns, so it is copied before the handle closes.
    if (TIFFGetField(tif, tag, &text) != 1 || !text)
        return {};
    return QString::fromUtf8(text);
}

}  // namespace

std::optional<TiffDescription> readTiffDescription(const QString& path)
{
    TiffHandle handle;
    if (!handle.open(path, "r"))
        return std::nullopt;
    return TiffDescription{asciiTag(handle.get(), TIFFTAG_DOCUMENTNAME),
                           asciiTag(handle.get(), TIFFTAG_IMAGEDESCRIPTION)};
}

}  // namespace qrvn::platform
