// What "Include metadata" costs a conversion run: qrvn-run converts the same small
// pictures to single-page JPEG files with the option off and on, in turn, and the median
// wall times of the two are compared (and the processor time of the runs beside them). The
// pictures are 160 x 120 JPEG files: bare; with the EXIF and XMP tags of a camera picture
// (added with exiftool); with those and what a camera
// adds besides (a thumbnail, GPS, an interoperability index), with and without maker notes;
// and the last two at a camera's full size (4000 x 3000). With the option on every output gets
// the source's tags copied and the run's texts written over them.
//
//   ninja -C build bench qrvn-run && build/bin/metadata_bench [pictures [runs [threads [sets]]]]
//
// Defaults: 500 pictures, 3 runs of each setting, qrvn-run's own thread count, every set
// ("sets" picks some by their first letters: b bare, c camera tags, g GPS and thumbnail,
// m maker notes too, h and f full size without and with maker notes; n and N small and full
// size with the maker notes of five makers' cameras in turn, each maker's own directory as
// Exiv2 writes it, the tests' fixtures). qrvn-run is taken from the folder of this program.
#include "BenchTiming.h"
#include "support/MakerNoteFixtures.h"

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

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

const QString Exiftool = QStringLiteral("/usr/bin/exiftool");

struct PictureSet
{
    char letter;
    const char* name;
    int width = 160;
    int height = 120;
    bool tagged = false;
    bool cameraExtras = false;  // a thumbnail, GPS and an interoperability index
    bool makerNotes = false;
    bool cameraMakerNotes = false;  // each maker's own maker note, the makers in turn
};

// A small maker-note directory of the camera maker the pictures name, in the byte order of
// the EXIF block exiftool writes: four entries whose values sit in the entries themselves,
// so the block holds no offsets.
QByteArray makerNoteBlock()
{
    QByteArray block;
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            block += char((value >> (8 * (bytes - 1 - i))) & 0xFF);
    };
    const struct
    {
        quint16 tag;
        quint16 type;
        quint32 value;
    } entries[] = {{0x0006, 2, 0x454F5300},
                   {0x0008, 4, 123456},
                   {0x000C, 4, 987654321},
                   {0x0010, 4, 0x80000213}};
    put(std::size(entries), 2);
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.type == 2 ? 4 : 1, 4);
        put(e.value, 4);
    }
    put(0, 4);
    return block;
}

QImage drawing(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    QPainter painter(&image);
    painter.fillRect(width / 8, height / 6, width / 3, height / 3, QColor(230, 200, 60));
    painter.end();
    return image;
}

bool runExiftool(const QStringList& arguments)
{
    QProcess tag;
    tag.start(Exiftool,
              QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} + arguments);
    return tag.waitForFinished(60000) && tag.exitCode() == 0;
}

// One picture of `set`, copied `count` times into `folder`.
QStringList makePictures(const QString& folder, int count, const PictureSet& set)
{
    const QString first = folder + QStringLiteral("/picture-0001.jpg");
    if (!drawing(set.width, set.height).save(first, "JPEG", 90))
        return {};
    QStringList camera = {QStringLiteral("-Make=Canon"), QStringLiteral("-Model=Canon EOS 5D")};
    if (set.cameraMakerNotes)
        camera.clear();  // the maker's Make and Model come with its note
    if (set.tagged &&
        !runExiftool(camera + QStringList{QStringLiteral("-Artist=A Photographer"),
                                          QStringLiteral("-Copyright=(c) A Photographer"),
                                          QStringLiteral("-DateTimeOriginal=2024:05:06 07:08:09"),
                                          QStringLiteral("-ExposureTime=1/125"),
                                          QStringLiteral("-FNumber=5.6"),
                                          QStringLiteral("-ISO=200"),
                                          QStringLiteral("-XMP-dc:Title=A picture"),
                                          QStringLiteral("-XMP-dc:Subject=bench"), first}))
        return {};
    if (set.cameraExtras) {
        const QString thumbnail = folder + QStringLiteral("/thumbnail.jpeg");
        if (!drawing(160, 120).save(thumbnail, "JPEG", 80) ||
            !runExiftool({QStringLiteral("-ThumbnailImage<=") + thumbnail,
                          QStringLiteral("-GPSLatitude=48.5"), QStringLiteral("-GPSLatitudeRef=N"),
                          QStringLiteral("-GPSLongitude=2.25"),
                          QStringLiteral("-GPSLongitudeRef=E"), QStringLiteral("-GPSAltitude=35"),
                          QStringLiteral("-InteropIndex=R98"), first}))
            return {};
        QFile::remove(thumbnail);
    }
    if (set.makerNotes) {
        const QString block = folder + QStringLiteral("/makernotes.bin");
        QFile file(block);
        if (!file.open(QIODevice::WriteOnly) || file.write(makerNoteBlock()) < 0)
            return {};
        file.close();
        if (!runExiftool({QStringLiteral("-MakerNotes<=") + block, first}))
            return {};
        QFile::remove(block);
    }
    // One picture of each maker, the makers in turn.
    QStringList originals{first};
    if (set.cameraMakerNotes) {
        originals.clear();
        for (const qrvn::test::CameraMakerNote& note : qrvn::test::cameraMakerNotes()) {
            const QString path = folder + QStringLiteral("/%1.jpeg").arg(QLatin1String(note.maker));
            if (!QFile::copy(first, path) || !qrvn::test::writeMakerNote(path, note))
                return {};
            originals << path;
        }
        QFile::remove(first);
    }
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        const QString path =
            folder + QStringLiteral("/picture-%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        const QString& original = originals[(i - 1) % originals.size()];
        if (path != original && !QFile::copy(original, path))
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

// The processor time of the finished child processes so far (user and system), in ms: what
// a run costs the machine, which the wall time of a loaded machine hides.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pictures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int threads = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    const QString chosen = argc > 4 ? QString::fromLatin1(argv[4]) : QStringLiteral("bcgmfnN");
    const QString qrvnRun = QCoreApplication::applicationDirPath() + QStringLiteral("/qrvn-run");
    if (!QFile::exists(qrvnRun) || !QFile::exists(Exiftool)) {
        std::fprintf(stderr, "metadata_bench needs %s and %s\n", qPrintable(qrvnRun),
                     qPrintable(Exiftool));
        return 2;
    }
    std::printf("%d pictures to JPEG, %s threads, median of %d runs\n", pictures,
                threads > 0 ? qPrintable(QString::number(threads)) : "default", runs);
    const PictureSet sets[] = {
        {'b', "bare"},
        {'c', "camera tags", 160, 120, true},
        {'g', "+GPS, thumb", 160, 120, true, true},
        {'m', "+makernotes", 160, 120, true, true, true},
        {'h', "full, +GPS", 4000, 3000, true, true},
        {'f', "full size", 4000, 3000, true, true, true},
        {'n', "makers' notes", 160, 120, true, true, false, true},
        {'N', "full, makers'", 4000, 3000, true, true, false, true},
    };
    for (const PictureSet& set : sets) {
        if (!chosen.contains(QLatin1Char(set.letter)))
            continue;
        QTemporaryDir work;
        const QString in = work.filePath(QStringLiteral("in"));
        const QString out = work.filePath(QStringLiteral("out"));
        QDir().mkpath(in);
        const QStringList files = makePictures(in, pictures, set);
        if (files.size() != pictures) {
            std::fprintf(stderr, "metadata_bench: cannot make the pictures\n");
            return 2;
        }
        const QString without = writeJob(work.path(), out, files, false);
        const QString with = writeJob(work.path(), out, files, true);

        // The settings alternate, so a change in the machine's load touches both alike.
        std::vector<qint64> off, on;
        std::vector<qint64> cpuOff, cpuOn;  // in ms
        for (int i = 0; i < runs; ++i) {
            for (const bool include : {false, true}) {
                const double cpuBefore = childrenCpuMs();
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
                (include ? cpuOn : cpuOff).push_back(qint64(childrenCpuMs() - cpuBefore));
            }
        }
        const double offMs = qrvn::bench::medianMs(off);
        const double onMs = qrvn::bench::medianMs(on);
        const auto median = [](std::vector<qint64> v) {
            std::sort(v.begin(), v.end());
            return double(v[v.size() / 2]);
        };
        const double cpuOffMs = median(cpuOff);
        const double cpuOnMs = median(cpuOn);
        std::printf("  %-12s metadata off %7.0f ms, on %7.0f ms: %5.2fx; processor time off "
                    "%7.0f ms, on %7.0f ms: %5.2fx\n",
                    set.name, offMs, onMs, onMs / offMs, cpuOffMs, cpuOnMs, cpuOnMs / cpuOffMs);
        std::fflush(stdout);
    }
    return 0;
}
