/*
 * Carries out the page's preview, case change and renaming over the rename list. A start passes
 * its checks, refreshes the new names unless the list's are to be kept, and copies the rows into a
 * table that the worker reads instead of the list. The worker hands back how many rows were not
 * renamed through a shared counter. The end step uses it for the closing line and moves the
 * running number on. The work function sees just its table, counter and status, so controls and
 * list stay out of the worker's reach.
 */
#include "rename/RenameController.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/LeadingNumber.h"
#include "platform/system/RenameFolder.h"
#include "rename/NamePattern.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace qrvn {

namespace cn = controlname;

// The job table starts as an empty vector, not null, because thelist() dereferences it even before
// the first run.
RenameController::RenameController(ControlModel& controls, QObject* parent)
    : PageJobController(controls, cn::statustext2, parent), m_list(controls),
      m_thelist(std::make_shared<std::vector<RenameJobRow>>())
{
    connect(&controls.checkBox(cn::dontmesswiththelist), &CheckBoxControl::checkedChanged, this,
            [&controls](bool checked) {
                CheckBoxControl& caseOnly = controls.checkBox(cn::justcheckthefilecase);
                if (!checked)
                    caseOnly.setChecked(false);
                caseOnly.setEnabled(checked);
            });
    const auto preset = [this, &controls](const QString& popup, const QString& field) {
        PopupControl& presets = controls.popup(popup);
        // `field` is captured by value because the string passed to `preset` may be gone when the
        // signal fires.
        connect(&presets, &PopupControl::selectedIndexChanged, this,
                [&controls, &presets, field](int index) {
                    // A negative index picks no preset, and the format then keeps its text.
                    if (index >= 0)
                        controls.text(field).setText(presets.selectedText());
                });
    };
    preset(cn::preformatdate, cn::dateformat);
    preset(cn::preformatdate2, cn::dateformat2);
}

void RenameController::dopreview()
{
    ListControl& list = m_list.list();
    const NamePattern pattern(NamePattern::fromControls(controls()));
    // Consecutive rows of one folder share its descriptor.
    std::unique_ptr<platform::RenameFolder> folder;
    QString openFolder;
    for (int r = 0; r < list.rowCount(); ++r) {
        const QFileInfo info(list.cell(r, RenameList::FilePath));
        // Only the last folder is kept open: rows in folders a, a, b, a open a twice and b once.
        if (!folder || openFolder != info.path()) {
            openFolder = info.path();
            folder = std::make_unique<platform::RenameFolder>(QFile::encodeName(openFolder));
        }
        const platform::EntryDates dates = folder->dates(QFile::encodeName(info.fileName()));
        const NamePattern::File file{info.fileName(), dates.created, dates.modified,
                                     dates.accessed};
        // The row index is added to the start number, so a row that moves gets another number at
        // the next preview.
        list.setCell(r, RenameList::NewName, pattern.newName(file, r));
    }
    m_list.setIsdirty(false);
}

void RenameController::changecaseonly()
{
    ListControl& list = m_list.list();
    const FileCase fileCase = fileCaseOf(controls().popup(cn::filecase).selectedText());
    for (int r = 0; r < list.rowCount(); ++r) {
        QString name = list.cell(r, RenameList::NewName);
        // Saves the name before its case changes: "My Photo.jpg" put in upper case can come back
        // through a later "As Is". The flag is cleared only after the loop, because every row
        // tests it.
        if (m_list.isdirty())
            list.setCell(r, RenameList::SavedName, name);
        if (fileCase == FileCase::AsIs) {
            const QString saved = list.cell(r, RenameList::SavedName);
            if (!saved.trimmed().isEmpty())
                name = saved;
        } else {
            name = NamePattern::applyCase(name, fileCase);
        }
        list.setCell(r, RenameList::NewName, name);
    }
    m_list.setIsdirty(false);
}

void RenameController::previewNewFilenames()
{
    const bool keep = controls().checkBox(cn::dontmesswiththelist).isChecked();
    if (keep && controls().checkBox(cn::justcheckthefilecase).isChecked())
        changecaseonly();
    else if (keep)
        Q_EMIT messageBox(QStringLiteral("All Done"), QString());
    else if (m_list.list().rowCount() > 0)
        dopreview();
    else
        Q_EMIT messageBox(QStringLiteral("Nothing to Process"), QString());
}

bool renameStartAllowed(ControlModel& controls, const StartRefusal& refuse)
{
    if (!listHasRows(controls, cn::Listbox3, refuse))
        return false;
    // Trimmed as in fromControls, so the check sees the same pattern the names are built from.
    if (!controls.checkBox(cn::dontmesswiththelist).isChecked() &&
        !NamePattern::namesFilesApart(controls.text(cn::filenameformat).text().trimmed())) {
        refuse(QStringLiteral("The Filenames would need to be unique or else they will be "
                              "overwritten by the last file"),
               QString());
        controls.text(cn::statustext2)
            .prependLines({QStringLiteral("The Filename Format need to contain unique strings "
                                          "such as the Filename, Running No or Date")});
        return false;
    }
    return true;
}

void RenameController::start()
{
    if (beginStart(QString(), renameStartAllowed))
        processnamechange();
}

void RenameController::processnamechange()
{
    // Checked here as well, since this public method can be called without start().
    if (runActive())
        return;
    const bool keep = controls().checkBox(cn::dontmesswiththelist).isChecked();
    if (!keep)
        dopreview();
    else if (controls().checkBox(cn::justcheckthefilecase).isChecked())
        changecaseonly();
    m_therunningno = leadingNumber(controls().text(cn::startno).text());

    const ListControl& list = m_list.list();
    // Each run gets its own table. The work function holds a share of it, as RenameJob keeps only
    // a reference, so replacing m_thelist later cannot free rows still in use.
    auto table = std::make_shared<std::vector<RenameJobRow>>();
    table->reserve(size_t(list.rowCount()));
    for (int r = 0; r < list.rowCount(); ++r)
        table->push_back({list.cell(r, RenameList::OldName), list.cell(r, RenameList::NewName),
                          list.cell(r, RenameList::FilePath)});
    m_thelist = table;

    // The run's log starts from the page's log as it stands.
    JobStatus& status = host().status();
    status.setTexttoadd(controls().text(cn::statustext2).text());
    status.setNowvalue(0);
    status.addLine(QStringLiteral("Starting the Name Changing Engine"));
    controls().control(cn::ProgressWheel1).setVisible(true);

    // Shared because it must outlive this call, atomic because the worker writes it and the end
    // step reads it.
    auto notRenamed = std::make_shared<std::atomic<qint64>>(0);
    const qint64 rows = qint64(table->size());
    std::shared_ptr<const std::vector<RenameJobRow>> job = table;
    JobHost::Run run;
    run.work = [job, notRenamed](JobStatus& s) {
        notRenamed->store(RenameJob(*job, s).DoNameChange());
    };
    run.threadName = QStringLiteral("progressthread");
    run.progressMaximum = rows;
    run.endStep = [this, rows, notRenamed] { endOfRun(rows, notRenamed->load()); };
    // Emitted before the host starts, so directly connected slots have run before the work begins.
    Q_EMIT runStarted();
    host().start(std::move(run));
}

void RenameController::endOfRun(qint64 rows, qint64 notRenamed)
{
    controls().control(cn::ProgressWheel1).setVisible(false);
    // Rows that were not renamed count too: start 5 with three rows gives 8, which goes into the
    // start field when the box is ticked.
    m_therunningno += rows;
    if (controls().checkBox(cn::restartnumber).isChecked())
        controls().text(cn::startno).setText(QString::number(m_therunningno));
    // The closing line, then an empty line before the older log.
    m_list.log({RenameJob::closingLine(notRenamed) + QLatin1Char('\n')});
}

}  // namespace qrvn
