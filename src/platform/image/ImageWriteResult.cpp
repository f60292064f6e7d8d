/*
 * Builds write outcomes and runs an encoder against a temporary file that replaces the target only
 * after success. The order is open, encode, commit, and each stage has its own failure status.
 */
#include "platform/image/ImageWriteResult.h"

#include "platform/system/AtomicReplace.h"

#include <QFile>
#include <QImage>

namespace qrvn::platform {

ImageWriteResult ImageWriteResult::failure(Status status, const QString& message)
{
    ImageWriteResult result;
    result.status = status;
    result.message = message;
    return result;
}

std::optional<ImageWriteResult> nullPictureRefusal(const QImage& image)
{
    if (!image.isNull())
        return std::nullopt;
    return ImageWriteResult::failure(ImageWriteResult::Status::InvalidImage,
                                     QStringLiteral("no picture to write"));
}

ImageWriteResult writeFileAtomically(const QString& path,
                                     const std::function<ImageWriteResult(QIODevice&)>& encode)
{
    AtomicReplace file(path);
    if (!file.open())
        return ImageWriteResult::failure(
            ImageWriteResult::Status::CannotCreate,
            QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    // The encoder's own failure is handed back unchanged, so callers can still tell EncodeFailed
    // from WriteFailed.
    ImageWriteResult result = encode(file.file());
    if (!result.ok())
        return result;  // the temporary file goes with `file`
    // Reached only after a successful encode, so a partly written picture never takes the target's
    // place.
    if (!file.commit())
        return ImageWriteResult::failure(
            ImageWriteResult::Status::CannotCommit,
            QStringLiteral("cannot save %1: %2").arg(path, file.errorString()));
    return result;
}

}  // namespace qrvn::platform
