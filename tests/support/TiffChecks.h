#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <map>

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

// True when the file at `path` starts with a BigTIFF header (version 43).
bool isBigTiff(const QString& path);

// While it lives, a TIFF file opened by TiffWriter stays classic only up to `bytes`, so a
// test reaches BigTIFF with small pages.
class ClassicTiffLimit
{
public:
    explicit ClassicTiffLimit(qint64 bytes);
    ~ClassicTiffLimit();
    ClassicTiffLimit(const ClassicTiffLimit&) = delete;
    ClassicTiffLimit& operator=(const ClassicTiffLimit&) = delete;

private:
    qint64 m_old;
};

// A fingerprint of an output file that ignores what legitimately differs between two runs:
// the time at which a TIFF was written. TIFF files (".tif", any case) are compared
// directory by directory through their decoded pixels, everything else byte for byte.
QByteArray outputFingerprint(const QString& path);
// The fingerprint of every file below `folder` (hidden ones included), by relative path.
std::map<QString, QByteArray> folderFingerprints(const QString& folder);

}  // namespace qrvn::test
