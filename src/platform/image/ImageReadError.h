#pragma once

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

}  // namespace qrvn::platform
