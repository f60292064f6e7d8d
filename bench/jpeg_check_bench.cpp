// What the check before a JPEG's data is embedded as it is costs (`JpegReader::check`:
// every scan decoded at an eighth of the size into one row), against reading the headers
// only and decoding the whole picture, on 6 photos of 3000 x 2000 at quality 92; and a PDF
// page made of each photo ("As Is", the check included). Each figure is the fastest of the
// repetitions, for all photos together; asserts nothing.
//   jpeg_check_bench [repetitions]
#include "BenchPhotos.h"
#include "BenchTiming.h"
#include "pdf/pages/PageSources.h"
#include "platform/image/JpegReader.h"
#include "platform/pdf/QpdfDocument.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using qrvn::platform::JpegReader;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    qint64 bytes = 0;
    const QStringList photos = qrvn::bench::makePhotoJpegs(dir.path(), 20'000'000, &bytes);

    auto fastest = [&](const std::function<bool(const QString&)>& step) {
        double best = 1e9;
        for (int i = 0; i < repetitions; ++i) {
            const double s = qrvn::bench::seconds(
                [&] { return std::all_of(photos.cbegin(), photos.cend(), step); });
            if (s < 0)
                return -1.0;
            best = std::min(best, s);
        }
        return best;
    };
    const double probe = fastest([](const QString& f) { return JpegReader::probe(f).ok(); });
    const double check = fastest([](const QString& f) { return JpegReader::check(f).ok(); });
    const double read = fastest([](const QString& f) { return JpegReader::read(f).ok(); });
    const double pages = fastest([](const QString& f) {
        auto document = qrvn::platform::QpdfDocument::create();
        return qrvn::getresizedpagefrompic(*document, f, 1, {}).ok();
    });
    std::printf("%lld photos, %.1f MB\n", qlonglong(photos.size()), bytes / 1e6);
    std::printf("| step | s (all photos) | ms a photo |\n| --- | ---: | ---: |\n");
    const struct
    {
        const char* name;
        double s;
    } rows[] = {{"headers (probe)", probe},
                {"check", check},
                {"whole decode (read)", read},
                {"PDF page, As Is", pages}};
    for (const auto& row : rows)
        std::printf("| %s | %.3f | %.1f |\n", row.name, row.s, row.s * 1000 / photos.size());
    return 0;
}
