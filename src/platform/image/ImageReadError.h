#pragma once

#include "platform/image/ImageFormatSniffer.h"

#include <QImage>
#include <QString>

namespace qrvn::platform {

// Why a picture reader returned no picture. Shared by the JPEG and PNG readers so that the
// loader can treat both alike.
enum class ImageReadError {
    None,
    CannotOpen,   // the file is missing or unreadable
    EmptyFile,    // zero bytes
    WrongFormat,  // the content is another format (or none); the result says which
    Truncated,    // the data ends before the picture does
    Corrupt,      // the decoder rejected the data
    Unsupported,  // a valid file of a kind this reader does not decode
    TooLarge,     // the decoded picture would exceed the memory limit
};

// What a reader of the `Expected` format gives: the headers' `Info` and the picture. The
// reader's alias says which layouts its pictures have.
template <typename Info, ImageFormatSniffer::Format Expected> struct ImageReadResult
{
    ImageReadError error = ImageReadError::None;
    QString message;  // a short English reason when error != None
    // What the bytes hold; differs from Expected only with WrongFormat.
    ImageFormatSniffer::Format detectedFormat = Expected;
    Info info;     // filled as far as the headers were read
    QImage image;  // null unless ok()

    bool ok() const { return error == ImageReadError::None; }
};

}  // namespace qrvn::platform
