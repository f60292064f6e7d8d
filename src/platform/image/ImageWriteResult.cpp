#include "platform/image/ImageWriteResult.h"

#include <QSaveFile>

namespace qrvn::platform {

ImageWriteResult ImageWriteResult::failure(Status status, const QString& message)
{
    ImageWriteResult result;
    result.status = status;
    result.message = message;
    return result;
}

ImageWriteResult writeFileAtomically(const QString& path,
                                     const std::function<ImageWriteResult(QIODevice&)>& encode)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return ImageWriteResult::failure(
            ImageWriteResult::Status::CannotCreate,
            QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    ImageWriteResult result = encode(file);
    if (!result.ok()) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
        return ImageWriteResult::failure(
            ImageWriteResult::Status::CannotCommit,
            QStringLiteral("cannot save %1: %2").arg(path, file.errorString()));
    return result;
}

} // namespace qrvn::platform
