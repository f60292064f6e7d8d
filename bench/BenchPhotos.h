#pragma once

// Photo-like JPEG inputs shared by the benchmarks.

#include "platform/image/JpegWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QStringList>

namespace qrvn::bench {

// A photo-like picture: smooth gradients with grain, which JPEG cannot shrink much.
inline QImage photo(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random.bounded(48));
            row[x] = qRgb((x * 255 / width + grain) & 255, (y * 255 / height + grain) & 255,
                          ((x + y) * 127 / (width + height) + grain) & 255);
        }
    }
    return image;
}

// 3000 x 2000 photos at quality 92 written into `dir` as photo0.jpg, photo1.jpg, ... until
// they hold `bytes` in all; their paths, and their size in *total.
inline QStringList makePhotoJpegs(const QString& dir, qint64 bytes, qint64* total)
{
    QStringList photos;
    *total = 0;
    for (quint32 i = 0; *total < bytes; ++i) {
        const QString path = QDir(dir).filePath(QStringLiteral("photo%1.jpg").arg(i));
        platform::JpegWriteOptions options;
        options.quality = 92;
        platform::JpegWriter::write(photo(3000, 2000, i), path, options);
        photos << path;
        *total += QFileInfo(path).size();
    }
    return photos;
}

}  // namespace qrvn::bench
