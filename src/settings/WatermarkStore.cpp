/*
 * Keeps one picture at one fixed path, with no state between calls. A candidate is decoded in
 * memory before that path is touched, and load() later decodes what was written there.
 */
#include "settings/WatermarkStore.h"

#include "platform/image/PngReader.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/WorkingFolder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace qrvn {

QString WatermarkStore::path()
{
    return platform::WorkingFolder::file(QStringLiteral("thewatermark.png"));
}

QImage WatermarkStore::load()
{
    const QString file = path();
    // No stored file is the ordinary case without a watermark, so it ends here before the decoder.
    if (!QFileInfo(file).isFile())
        return QImage();
    const platform::PngReadResult png = platform::PngReader::read(file);
    return png.ok() ? png.image : QImage();
}

QImage WatermarkStore::store(const QString& file, QString& error)
{
    QFile source(file);
    if (!QFileInfo(file).isFile() || !source.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 cannot be read").arg(file);
        return QImage();
    }
    // One read serves both the decoding and the copy: what is written is what was tested, even if
    // the chosen file changes meanwhile.
    const QByteArray bytes = source.readAll();
    source.close();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const platform::PngReadResult png = platform::PngReader::read(buffer);
    if (!png.ok()) {
        error = QStringLiteral("%1 is not a PNG picture: %2").arg(file, png.message);
        return QImage();
    }
    if (platform::WorkingFolder::ensure().isEmpty()) {
        error = QStringLiteral("the working folder cannot be created");
        return QImage();
    }
    platform::AtomicReplace stored(path());
    // A short write ends the chain before commit(), so a partial copy never replaces the picture.
    if (!stored.open() || stored.file().write(bytes) != bytes.size() || !stored.commit()) {
        error = stored.errorString();
        return QImage();
    }
    return png.image;
}

bool WatermarkStore::acceptsDrop(const QString& file)
{
    const QFileInfo info(file);
    // Only the last suffix counts: "a.b.PNG" passes, "a.png.txt" does not.
    return info.isFile() && info.isReadable() && info.suffix().toLower() == QLatin1String("png");
}

bool WatermarkStore::clear(QString& error)
{
    platform::WorkingFolder::ensure();
    QFile stored(path());
    // Nothing stored counts as cleared, with `error` untouched.
    if (!stored.exists() || stored.remove())
        return true;
    error = stored.errorString();
    return false;
}

}  // namespace qrvn
