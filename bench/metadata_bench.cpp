// What "Include metadata" costs a conversion run: qrvn-run converts the same small
// pictures to single-page JPEG files with the option off and on, in turn, and the median
// wall times of the two are compared. The pictures are 160 x 120 JPEG files, once bare
// and once carrying the EXIF and XMP tags of a camera picture (added with exiftool); with
// the option on every output gets the source's tags copied and the run's texts written
// over them.
//
//   ninja -C build bench qrvn-run && build/bin/metadata_bench [pictures [runs [threads]]]
//
// Defaults: 500 pictures, 3 runs of each setting, qrvn-run's own thread count. qrvn-run
// is taken from the folder of this program.
#include "BenchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

const QString Exiftool = QStringLiteral("/usr/bin/exiftool");

// One picture, with a camera's tags when `tagged`, copied `count` times into `folder`.
QStringList makePictures(const QString& folder, int count, bool tagged)
{
    const QString first = folder + QStringLiteral("/picture-0001.jpg");
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    QPainter painter(&image);
    painter.fillRect(20, 20, 60, 40, QColor(230, 200, 60));
    painter.end();
    if (!image.save(first, "JPEG", 90))
        return {};
    if (tagged) {
        QProcess tag;
        tag.start(Exiftool, {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                             QStringLiteral("-Make=Bench Camera"), QStringLiteral("-Model=Model 1"),
                             QStringLiteral("-Artist=A Photographer"),
                             QStringLiteral("-Copyright=(c) A Photographer"),
                             QStringLiteral("-DateTimeOriginal=2024:05:06 07:08:09"),
                             QStringLiteral("-ExposureTime=1/125"), QStringLiteral("-FNumber=5.6"),
                             QStringLiteral("-ISO=200"), QStringLiteral("-XMP-dc:Title=A picture"),
                             QStringLiteral("-XMP-dc:Subject=bench"), first});
        if (!tag.waitForFinished(60000) || tag.exitCode() != 0)
            return {};
    }
    QStringList files{first};
    for (int i = 2; i <= count; ++i) {
        const QString path =
            folder + QStringLiteral("/picture-%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::copy(first, path))
            return {};
        files << path;
    }
    return files;
}

QString writeJob(const QString& folder, const QString& saveIn, const QStringList& files,
                 bool includeMetadata)
{
    const QJsonObject controls{
        {"imageformat", "Extract to Multiple Single Page JPEG"},
        {"savein", saveIn + QLatin1Char('/')},
        {"singlenameformat", "{Filename} Page {PageNo}"},
        {"zeropadding", "1"},
        {"zoomfactor", "1"},
        {"dotperinch", "150"},
        {"resizingmethod", "As Is"},
        {"jpegcolorspace", "Color"},
        {"qualityslider", 80},
        {"includeexif", includeMetadata},
        {"pdftitle", "Bench title"},
        {"pdfauthorname", "Bench author"},
        {"pdfsubject", "Bench subject"},
        {"pdfkeywords", "bench, metadata"},
    };
    const QString path =
        folder + (includeMetadata ? QStringLiteral("/with.json") : QStringLiteral("/without.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(QJsonDocument(QJsonObject{{"controls", controls},
                                         {"files", QJsonArray::fromStringList(files)}})
                   .toJson());
    return path;
}

// One run into a fresh save-in folder; true when every picture was saved.
bool runJob(const QString& qrvnRun, const QString& job, const QString& saveIn, const QString& home,
            int threads, int pictures)
{
    QDir(saveIn).removeRecursively();
    QDir().mkpath(saveIn);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    process.setProcessEnvironment(env);
    QStringList arguments;
    if (threads > 0)
        arguments << QStringLiteral("--threads") << QString::number(threads);
    process.start(qrvnRun, arguments << job);
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return false;
    const QString log = QString::fromUtf8(process.readAllStandardOutput());
    return log.count(QStringLiteral(" has been Saved")) == pictures &&
           QDir(saveIn).entryList(QDir::Files).size() == pictures;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pictures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int threads = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    const QString qrvnRun = QCoreApplication::applicationDirPath() + QStringLiteral("/qrvn-run");
    if (!QFile::exists(qrvnRun) || !QFile::exists(Exiftool)) {
        std::fprintf(stderr, "metadata_bench needs %s and %s\n", qPrintable(qrvnRun),
                     qPrintable(Exiftool));
        return 2;
    }
    std::printf("%d pictures to JPEG, %s threads, median of %d runs\n", pictures,
                threads > 0 ? qPrintable(QString::number(threads)) : "default", runs);
    for (const bool tagged : {false, true}) {
        QTemporaryDir work;
        const QString in = work.filePath(QStringLiteral("in"));
        const QString out = work.filePath(QStringLiteral("out"));
        QDir().mkpath(in);
        const QStringList files = makePictures(in, pictures, tagged);
        if (files.size() != pictures) {
            std::fprintf(stderr, "metadata_bench: cannot make the pictures\n");
            return 2;
        }
        const QString without = writeJob(work.path(), out, files, false);
        const QString with = writeJob(work.path(), out, files, true);

        // The settings alternate, so a change in the machine's load touches both alike.
        std::vector<qint64> off, on;
        for (int i = 0; i < runs; ++i) {
            for (const bool include : {false, true}) {
                const std::vector<qint64> ns = qrvn::bench::timeRuns(1, [&] {
                    return runJob(qrvnRun, include ? with : without, out, work.path(), threads,
                                  pictures);
                });
                if (ns.empty()) {
                    std::fprintf(stderr, "metadata_bench: a run with metadata %s failed\n",
                                 include ? "on" : "off");
                    return 1;
                }
                (include ? on : off).push_back(ns.front());
            }
        }
        const double offMs = qrvn::bench::medianMs(off);
        const double onMs = qrvn::bench::medianMs(on);
        std::printf("  %-12s metadata off %7.0f ms, on %7.0f ms: %+5.0f%%\n",
                    tagged ? "camera tags" : "bare", offMs, onMs, (onMs / offMs - 1) * 100);
    }
    return 0;
}
