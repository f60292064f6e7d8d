#pragma once

#include "engine/outputs/PageWriter.h"
#include "engine/stages/PageStages.h"
#include "mainwindow/OutputModes.h"
#include "platform/system/FileDates.h"
#include "support/StageHarness.h"
#include "support/TestSupport.h"

#include <QDir>

namespace qrvn::test {

// One run of the naming and writer stages outside the driver: a harness, the run's state,
// a folder for the sources and the save-in folder. write() names a page and writes it, in
// the driver's order; the test fills the snapshot first.
struct WriterHarness
{
    StageHarness h;
    RunState state;
    TempDir in;
    TempDir out;

    WriterHarness()
    {
        h.env.softwareText = QStringLiteral("Quorvane v5.1.9");
        h.snapshot.msavein = out.path() + QLatin1Char('/');
        h.snapshot.msinglenameformat = QStringLiteral("{Filename} {PageNo}");
        h.snapshot.mzeropadding = 1;
        h.snapshot.mquality = 80;
        h.snapshot.mjpegcolorspace = QStringLiteral("Color");
        h.snapshot.mmultitiffilename = QStringLiteral("Combine.tif");
        h.snapshot.mcombinefilename = QStringLiteral("Combine.tif");
    }

    RunContext run() { return h.context(); }

    // Lists `fileName` (in the source folder) and starts its input; the dates are those of
    // the file when the test has made it.
    InputState addInput(const QString& fileName, int pages = 1)
    {
        h.table.appendRow(jobRow(fileName, pages, in.path()));
        InputState input = inputFor(h.table, h.table.llistcount());
        const platform::FileDates dates = platform::FileDates::read(in.file(fileName));
        input.created = dates.created;
        input.modified = dates.modified;
        return input;
    }

    // Names and writes one page of `input`: entry `position` of a page list of `listed`.
    PageState write(InputState& input, const QImage& image, qint64 dpi = 150, bool colour = true,
                    qint64 position = 1, qint64 listed = 1)
    {
        PageState page;
        page.position = position;
        page.listedCount = listed;
        page.pageNumber = position;
        page.image = image;
        page.dpi = dpi;
        page.ispdfcolor = colour;
        const RunContext context = run();
        nameOutput(context, input, page, state);
        writePage(context, input, page, state);
        return page;
    }

    void finish(InputState& input)
    {
        const RunContext context = run();
        finishInput(context, input, state);
    }

    void closeRun()
    {
        const RunContext context = run();
        closeMergedFile(context, state);
    }

    QString log() const { return h.status.texttoadd(); }
    QString output(const QString& name) const { return out.file(name); }
};

}  // namespace qrvn::test
