#pragma once

#include "engine/stages/PageSizeLimit.h"

#include <QImage>
#include <QString>

namespace qrvn {

// One page of a TIFF file as a picture whose longer side is at most `maximum` pixels: a
// page that fits is decoded as it is stored, a larger one is read strip by strip and
// reduced on the fly so that its longer side equals `maximum` (the full-size page is never
// held in memory and no scratch file is written). `page` is 1-based.
struct LargeTiffPage
{
    enum class Result { Ok, NoSuchPage, Failed };
    Result result = Result::Failed;
    QImage image;     // set when result is Ok
    QString message;  // why it failed
};

// Runs on the calling thread with a reader of its own.
LargeTiffPage loadtiff(const QString& path, qint64 maximum, qint64 page);

}  // namespace qrvn
