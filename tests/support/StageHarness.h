#pragma once

#include "engine/context/ConversionContext.h"

#include <QImage>
#include <QRect>
#include <QStringList>

#include <algorithm>

namespace qrvn::test {

// What a page stage needs to run outside the driver: a snapshot to fill in, an empty job
// table, a status that collects the log, and the long-lived environment.
struct StageHarness
{
    ConversionSnapshot snapshot;
    JobTable table;
    JobStatus status;
    EngineEnvironment env;

    // The context of a stage call in the form of the driver `profile` names. The snapshot's
    // choices are parsed from its captions first, as populatesettings does, so a test sets
    // captions only.
    RunContext context(const ConversionProfile& profile = ConversionProfile::live())
    {
        parseChoices(snapshot);
        return RunContext{snapshot, table, status, env, nullptr, profile};
    }
};

// A snapshot for whole runs of the conversion driver: `dpi` and `compression` as given,
// no zoom, resizing "As Is", two-digit page numbers in "{filename} {pageno}", JPEG quality
// 80 in colour, and "All.tif" as the multipage name.
inline ConversionSnapshot runSnapshot(qint64 dpi, TiffCompression compression)
{
    ConversionSnapshot snapshot;
    snapshot.mdotperinch = Resolution(dpi);
    snapshot.mzoomfactor = 1;
    snapshot.mzeropadding = 2;
    snapshot.mquality = 80;
    snapshot.mtiffcompression = compression;
    snapshot.mresizingmethod = QStringLiteral("As Is");
    snapshot.msinglenameformat = QStringLiteral("{filename} {pageno}");
    snapshot.mjpegcolorspace = QStringLiteral("Color");
    snapshot.mcombinefilename = QStringLiteral("All.tif");
    snapshot.mmultitiffilename = QStringLiteral("All.tif");
    return snapshot;
}

// A job-table row as the list makes it for `fileName` in `folder`: `pageCount` pages, the
// page range "1" or "1-" + count unless one is given, no base folder, not tiled.
inline QStringList jobRow(const QString& fileName, int pageCount, const QString& folder,
                          const QString& pageRange = QString())
{
    QStringList cells;
    for (int c = 0; c < JobTable::ConversionColumns; ++c)
        cells.append(QString());
    cells[JobTable::FileName] = fileName;
    cells[JobTable::PageCount] = QString::number(pageCount);
    cells[JobTable::PageRange] = !pageRange.isEmpty() ? pageRange
                                 : pageCount <= 1     ? QStringLiteral("1")
                                                      : QStringLiteral("1-%1").arg(pageCount);
    cells[JobTable::Folder] = folder;
    cells[JobTable::BaseFolder] = JobTable::NoBaseFolder;
    cells[JobTable::Tiled] = QStringLiteral("tiled~no");
    return cells;
}

// The InputState of `row` as the driver starts it: the row's name, folder, password and
// tiled flag (what the loader fills is left at its defaults).
inline InputState inputFor(const JobTable& table, qint64 row)
{
    InputState input;
    input.row = row;
    input.fileName = table.cell(row, JobTable::FileName);
    input.folderPath = table.cell(row, JobTable::Folder);
    input.password = table.cell(row, JobTable::Password);
    input.tiledFlag = table.cell(row, JobTable::Tiled);
    return input;
}

// The smallest rectangle holding every pixel that differs from `background`; empty when
// there is none.
inline QRect inkBounds(const QImage& image, QRgb background = qRgb(255, 255, 255))
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int left = rgb.width(), top = rgb.height(), right = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((row[x] & 0xffffff) != (background & 0xffffff)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A page of the given size and format filled with one colour.
inline QImage solidPage(int width, int height, QColor fill = Qt::white,
                        QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image.convertToFormat(format);
}

}  // namespace qrvn::test
