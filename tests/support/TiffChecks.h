#pragma once

#include <QList>
#include <QSize>
#include <QString>

namespace qrvn::test {

// The tags of one TIFF directory as libtiff reads them back; -1 or "" for a tag that is
// not there.
struct TiffDirectory
{
    QSize size;
    int compression = -1;
    int photometric = -1;
    int samplesPerPixel = -1;
    int bitsPerSample = -1;
    int resolutionUnit = -1;
    double xResolution = -1;
    double yResolution = -1;
    QString software;
    QString copyright;
    QString documentName;
    QString imageDescription;
    QString dateTime;
    bool hasCopyright = false;
};

// Every directory of the TIFF at `path`, in file order; empty when it cannot be opened.
QList<TiffDirectory> tiffDirectories(const QString& path);

} // namespace qrvn::test
