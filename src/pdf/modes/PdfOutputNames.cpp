/*
 * Turns a row, or one page of a row, into a path that no input and no earlier output of the run
 * holds. The three output methods each compose a name, see to its folder and end in claim, which
 * settles on a free form and records it. That record lasts for the whole run, so the order of
 * calls decides which output keeps the plain name, and asking twice for the same output gives two
 * different paths.
 */
#include "pdf/modes/PdfOutputNames.h"

#include "engine/context/OutputModeHelpers.h"
#include "engine/stages/NamePattern.h"
#include "engine/stages/OutputPathKeys.h"

#include <QDir>
#include <QFileInfo>

namespace qrvn {

PdfOutputNames::PdfOutputNames(const ConversionSnapshot& snapshot, const JobTable& table, Log log)
    : m_snapshot(snapshot), m_table(table), m_log(std::move(log)), m_inputs(inputPathKeysOf(table))
{
    // The bound is inclusive: llistcount() is taken as the index of the last row, not as a number
    // of rows.
    for (qint64 r = 0; r <= table.llistcount(); ++r) {
        if (table.cell(r, JobTable::FileName)
                .compare(snapshot.mcombinefilename, Qt::CaseInsensitive) == 0)
            m_clash = true;
    }
}

QString PdfOutputNames::mergeOutput()
{
    const QString prefix = m_clash ? QStringLiteral("n_") : QString();
    const QString name =
        m_snapshot.musefirstname
            ? changeext(prefix + m_table.cell(0, JobTable::FileName), OutputMode::MergePdf)
            : prefix + m_snapshot.mcombinefilename;
    ensureFolder(m_snapshot.msavein);
    return claim(m_snapshot.msavein, safePathComponent(name));
}

QString PdfOutputNames::oneFileOutput(qint64 row)
{
    const QString base = baseNameOf(m_table.cell(row, JobTable::FileName));
    return claim(rowFolder(row), safePathComponent(base + QStringLiteral(".pdf")));
}

QString PdfOutputNames::pageOutput(qint64 row, qint64 pageNumber, qint64 running)
{
    const QString base = baseNameOf(m_table.cell(row, JobTable::FileName));
    QString folder = rowFolder(row);
    if (m_snapshot.monefileonefolder) {
        folder = QDir(folder).filePath(safePathComponent(base));
        ensureFolder(folder);
    }
    const QString name = expandNamePattern(m_snapshot.msinglenameformat, base, pageNumber, running,
                                           m_snapshot.mzeropadding);
    return claim(folder, safePathComponent(name + QStringLiteral(".pdf")));
}

QString PdfOutputNames::rowFolder(qint64 row)
{
    const QString saveIn = m_snapshot.msavein;
    const QString base = m_table.cell(row, JobTable::BaseFolder);
    QString folder = saveIn;
    if (m_snapshot.mkeeptree &&
        base.trimmed().compare(JobTable::NoBaseFolder, Qt::CaseInsensitive) != 0) {
        // With base folder /in and input folder /in/a/b, relative is a/b, so the output goes to
        // a/b under the save-in folder.
        const QString relative =
            QDir(QDir::cleanPath(base))
                .relativeFilePath(QDir::cleanPath(m_table.cell(row, JobTable::Folder)));
        // The result stays absolute when no relative path exists, as between two Windows drives.
        // Only a whole ".." component counts as leaving the base, so a folder named "..x" is still
        // mirrored.
        if (QDir::isAbsolutePath(relative) || relative == QLatin1String("..") ||
            relative.startsWith(QLatin1String("../"))) {
            m_log(QStringLiteral("The folder ") + m_table.cell(row, JobTable::Folder) +
                  QStringLiteral(" is outside its base folder; the output goes to ") + saveIn);
        } else {
            folder = QDir::cleanPath(QDir(saveIn).filePath(relative));
        }
    }
    ensureFolder(folder);
    return folder;
}

QString PdfOutputNames::claim(const QString& folder, const QString& name)
{
    QString free = name;
    // Both sets are tested again after each suffix, because the suffixed name may be taken as
    // well.
    while (replacesInput(folder, free, m_inputs) || replacesInput(folder, free, m_outputs))
        free = withNewSuffix(free);
    addPathKeys(folder, free, m_outputs);
    return QDir(folder).filePath(free);
}

void PdfOutputNames::ensureFolder(const QString& path)
{
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return;
    m_log(QStringLiteral("Unable to Create Folder ") + path);
}

}  // namespace qrvn
