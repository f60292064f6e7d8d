/*
 * Turns a job-table row or the job-wide settings into texts and writes them into an image already
 * on disk. The run-level updatenotesnew builds the texts with metadataTexts, takes its exiftool
 * from exiftoolFor and passes both to the path-level one. That one checks for a link and for disk
 * room first, then tries one route chosen by format, and falls back to a plain list of exiftool
 * tags when the route fails. Nothing is kept between calls.
 */
#include "engine/outputs/MetadataWriter.h"

#include "engine/context/ConversionContext.h"
#include "engine/context/ConversionSnapshot.h"
#include "engine/context/WorkerResources.h"
#include "inputlist/JobTable.h"
#include "platform/metadata/XmpFile.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn {

namespace {

// Tests the trimmed text but returns the text as it came: " A " keeps its spaces, while "" and "
// " both become one space.
QString orSpace(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral(" ") : text;
}

// Sets every value in the opened packet and writes them together with one commit at the end. The
// first value the toolkit refuses ends the route with NotWritten before that commit, which sends
// the caller on to exiftool; NoRoom does not.
MetadataRoute writeThroughXmp(const QString& path, const MetadataTexts& t)
{
    using Ns = platform::XmpFile::Namespace;
    platform::XmpFile xmp(path);
    if (!xmp.isOpen())
        return xmp.lacksRoom() ? MetadataRoute::NoRoom : MetadataRoute::NotWritten;
    // tiff:Copyright and xmp:Description stand for the language alternatives dc:rights and
    // dc:description; the toolkit refuses a plain text under them once the packet holds
    // them (as a copy of the source's tags or a TIFF copyright tag leaves it), so they are
    // set as what they are.
    const struct
    {
        Ns ns;
        const char* name;
        // Refers into `t`, which outlives this table, so the texts are not copied.
        const QString& value;
        bool localized;
    } properties[] = {
        {Ns::Tiff, "XResolution", t.resolution, false},
        {Ns::Tiff, "YResolution", t.resolution, false},
        {Ns::Tiff, "Artist", t.author, false},
        {Ns::Tiff, "Keywords", t.keywords, false},
        {Ns::DublinCore, "rights", t.copyright, true},
        {Ns::Tiff, "Description", t.subject, false},
        {Ns::DublinCore, "description", t.subject, true},
        {Ns::Tiff, "Software", t.software, false},
    };
    for (const auto& p : properties) {
        const QString name = QLatin1String(p.name);
        // The flag picks the setter: the two Dublin Core entries are language alternatives, the
        // Tiff ones plain properties.
        if (!(p.localized ? xmp.setLocalizedText(p.ns, name, p.value)
                          : xmp.setProperty(p.ns, name, p.value)))
            return MetadataRoute::NotWritten;
    }
    // tiff:Keywords is no standard property and the toolkit drops it from JPEG and TIFF;
    // dc:subject is where keywords are read from.
    if (!xmp.setArray(Ns::DublinCore, QStringLiteral("subject"), {t.keywords}))
        return MetadataRoute::NotWritten;
    return xmp.commit() ? MetadataRoute::Xmp : MetadataRoute::NotWritten;
}

platform::Exiftool::Result writeHeic(const QString& path, const MetadataTexts& t,
                                     const platform::Exiftool& exiftool)
{
    return exiftool.writeTags(path, {
                                        QStringLiteral("-EXIF:Artist=") + t.author,
                                        QStringLiteral("-XMP-dc:Rights=") + t.copyright,
                                        QStringLiteral("-EXIF:Copyright=") + t.copyright,
                                        QStringLiteral("-EXIF:ImageDescription=") + t.title,
                                        QStringLiteral("-EXIF:XResolution=") + t.resolution,
                                        QStringLiteral("-EXIF:YResolution=") + t.resolution,
                                        QStringLiteral("-XMP-dc:Subject=") + t.keywords,
                                        QStringLiteral("-EXIF:Software=") + t.software,
                                    });
}

// Also the second try for a HEIC whose own tag list failed. Tags without a group name leave it to
// exiftool to choose the place by file format. Unlike writeHeic it carries both title and subject,
// and its software text is fixed instead of taken from `t`.
platform::Exiftool::Result writeFallback(const QString& path, const MetadataTexts& t,
                                         const platform::Exiftool& exiftool)
{
    return exiftool.writeTags(path, {
                                        QStringLiteral("-artist=") + t.author,
                                        QStringLiteral("-copyright=") + t.copyright,
                                        QStringLiteral("-xmp:title=") + t.title,
                                        QStringLiteral("-keywords=") + t.keywords,
                                        QStringLiteral("-xmp:description=") + t.subject,
                                        QStringLiteral("-XResolution=") + t.resolution,
                                        QStringLiteral("-YResolution=") + t.resolution,
                                        QStringLiteral("-software=Quorvane"),
                                    });
}

}  // namespace

MetadataTexts metadataTexts(const ConversionSnapshot& snapshot, const JobTable& table, qint64 row,
                            const QString& ocopyright, qint64 dpi, const QString& softwareText)
{
    MetadataTexts texts;
    // Row 0 is a real row. The merged multipage file passes -1 to get the job-wide texts, which,
    // unlike the cells below, are not trimmed.
    if (row >= 0 && !snapshot.museforallmeta) {
        texts.title = orSpace(table.cell(row, JobTable::Title).trimmed());
        texts.subject = orSpace(table.cell(row, JobTable::Subject).trimmed());
        texts.keywords = orSpace(table.cell(row, JobTable::Keywords).trimmed());
        texts.author = orSpace(table.cell(row, JobTable::Author).trimmed());
    } else {
        texts.title = orSpace(snapshot.mpdftitle);
        texts.subject = orSpace(snapshot.mpdfsubject);
        texts.keywords = orSpace(snapshot.mpdfkeywords);
        texts.author = orSpace(snapshot.mpdfauthorname);
    }
    // The setting is tested trimmed but used as typed. `ocopyright` is tested only for being
    // empty, so a " " from the caller passes through unchanged.
    texts.copyright = !snapshot.mcopyrighttag.trimmed().isEmpty() ? snapshot.mcopyrighttag
                      : ocopyright.isEmpty()                      ? QStringLiteral(" ")
                                                                  : ocopyright;
    // 0, 71 and 72 all give "72"; 300 gives "300".
    texts.resolution = dpi > 71 ? QString::number(dpi) : QStringLiteral("72");
    texts.software = softwareText;
    return texts;
}

MetadataRoute updatenotesnew(const QString& fileName, const QString& folderPath,
                             const QString& format, const MetadataTexts& texts,
                             const platform::Exiftool& exiftool)
{
    const QString path = QDir(folderPath).filePath(fileName);
    // An output is a file just written here; through a link the edit would land elsewhere.
    if (QFileInfo(path).isSymLink())
        return MetadataRoute::Refused;
    // An empty answer means there is room. Asked ahead of both routes, because the exiftool calls
    // below report only whether they wrote.
    if (!platform::XmpFile::roomShortage(path).isEmpty())
        return MetadataRoute::NoRoom;
    // A HEIC never goes through the toolkit: when its own tag list fails, control drops to the
    // fallback at the end.
    if (format.compare(QLatin1String("heic"), Qt::CaseInsensitive) == 0) {
        if (writeHeic(path, texts, exiftool).written())
            return MetadataRoute::Heic;
    } else if (const MetadataRoute route = writeThroughXmp(path, texts);
               route != MetadataRoute::NotWritten) {
        // Xmp and NoRoom are both final here; only NotWritten goes on to the fallback.
        return route;
    }
    return writeFallback(path, texts, exiftool).written() ? MetadataRoute::Exiftool
                                                          : MetadataRoute::NotWritten;
}

platform::Exiftool exiftoolFor(const RunContext& run)
{
    // A run may have no resources, so the pointer is tested before its sessions are used.
    return run.resources ? platform::Exiftool(run.resources->exiftool()) : platform::Exiftool();
}

MetadataRoute updatenotesnew(const RunContext& run, const QString& ocopyright,
                             const QString& fileName, const QString& folderPath, qint64 row,
                             const QString& format, qint64 dpi)
{
    // The texts are built before the file is touched, so a row outside the table throws with the
    // image unchanged.
    const MetadataTexts texts =
        metadataTexts(run.snapshot, run.table, row, ocopyright, dpi, run.env.softwareText);
    return updatenotesnew(fileName, folderPath, format, texts, exiftoolFor(run));
}

}  // namespace qrvn
