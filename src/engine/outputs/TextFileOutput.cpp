/*
 * Saves an input's gathered text once, either when its last listed page arrives or, if that page
 * never got here, when the input ends. Both ways lead to writeDocument, and the flag textFinished
 * in the shared InputState keeps the second from repeating the first.
 */
#include "engine/outputs/TextFileOutput.h"

#include "engine/context/ConversionContext.h"
#include "engine/outputs/KeepDates.h"
#include "engine/outputs/PageWriter.h"
#include "platform/system/AtomicReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qrvn {

namespace {

void writeDocument(const RunContext& run, InputState& input)
{
    // Set before anything can fail, so a blank document or a failed save is not tried again by
    // finishTextInput.
    input.textFinished = true;
    if (input.documentText.trimmed().isEmpty()) {
        run.status.addLine(QStringLiteral("No Text Found"));
        return;
    }
    const QString path = QDir(input.textFolder).filePath(input.textName);
    platform::AtomicReplace file(path);
    const QByteArray bytes = input.documentText.toUtf8();
    if (!file.open() || file.file().write(bytes) != bytes.size() || !file.commit()) {
        run.status.addLine(unableToSaveLine(input.textName, file.errorString()));
        return;
    }
    if (keepsDates(run))
        keepSourceDates(path, input.created, input.modified);
    if (QFileInfo::exists(path))
        run.status.addLine(
            savedLine(run.profile.textSavedName == ConversionProfile::TextSavedName::FullPath
                          ? QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())
                          : QFileInfo(path).fileName()));
}

}  // namespace

void writeTextPage(const RunContext& run, InputState& input, const PageState& page)
{
    input.textFolder = page.outputFolder;
    input.textName = page.outputName;
    // Position counts listed pages, not page numbers: with pages 2, 5 and 9 listed, the write
    // happens at position 3.
    if (page.position == page.listedCount)
        writeDocument(run, input);
}

void finishTextInput(const RunContext& run, InputState& input)
{
    if (!input.textFinished && !input.textName.isEmpty())
        writeDocument(run, input);
}

}  // namespace qrvn
