#pragma once

// One processallpdf job for the benchmarks: `mode` over `files` (path and page count, all
// its pages in order) into `out`, "As Is", no caption, watermark or passwords, compression
// level 1, on all cores.

#include "engine/context/ConversionSnapshot.h"
#include "inputlist/JobTable.h"
#include "jobs/JobStatus.h"
#include "pdf/modes/PdfOutputDriver.h"

#include <QFileInfo>
#include <QList>
#include <QThread>

#include <utility>

namespace qrvn::bench {

inline void runPdfMode(const QString& mode, const QList<std::pair<QString, int>>& files,
                       const QString& out)
{
    ConversionSnapshot snapshot;
    snapshot.mimageformat = mode;
    snapshot.msavein = out + QLatin1Char('/');
    snapshot.mcombinefilename = QStringLiteral("All.pdf");
    snapshot.mresizingmethod = QStringLiteral("As Is");
    snapshot.mtextalignment = QStringLiteral("None");
    snapshot.mwatermarkalignment = QStringLiteral("None");
    snapshot.mpdfpasswordoptions = QStringLiteral("None");
    snapshot.msinglenameformat = QStringLiteral("{Filename} {PageNo}");
    snapshot.mpdfcompressionlevel = QStringLiteral("1");
    parseChoices(snapshot);
    JobTable table;
    for (const auto& [file, pages] : files) {
        const QFileInfo info(file);
        QStringList cells(JobTable::ConversionColumns);
        cells[JobTable::FileName] = info.fileName();
        cells[JobTable::PageCount] = QString::number(pages);
        cells[JobTable::PageRange] = QStringLiteral("1-%1").arg(pages);
        cells[JobTable::Folder] = info.absolutePath();
        cells[JobTable::BaseFolder] = JobTable::NoBaseFolder;
        table.appendRow(cells);
    }
    JobStatus status;
    EngineEnvironment env;
    processallpdf(snapshot, table, status, env, QThread::idealThreadCount());
}

}  // namespace qrvn::bench
