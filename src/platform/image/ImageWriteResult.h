#pragma once

#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class QImage;

namespace qrvn::platform {

// The outcome of writing one picture file. Shared by the JPEG, PNG, HEIC and TIFF writers.
struct ImageWriteResult
{
    enum class Status {
        Ok,
        InvalidImage,  // a null or empty picture
        NoEncoder,     // the codec library has no encoder for the format
        CannotCreate,  // the temporary file beside the target cannot be made
        EncodeFailed,  // the codec rejected the picture or its settings
        WriteFailed,   // the device refused bytes (disk full, I/O error)
        CannotCommit,  // the finished file could not replace the target
    };

    Status status = Status::Ok;
    QString message;  // a short English reason when status != Ok

    bool ok() const { return status == Status::Ok; }
    static ImageWriteResult failure(Status status, const QString& message);
};

// Writes `path` atomically through AtomicReplace: `encode` writes into a temporary file in
// the target's folder, which then replaces `path` (an existing file, or a link there rather
// than what it points to). When `encode` or the rename fails, the temporary file is removed
// and `path` is left as it was. Any thread.
ImageWriteResult writeFileAtomically(const QString& path,
                                     const std::function<ImageWriteResult(QIODevice&)>& encode);

// How every writer refuses a null picture (InvalidImage); none for a picture.
std::optional<ImageWriteResult> nullPictureRefusal(const QImage& image);

}  // namespace qrvn::platform
