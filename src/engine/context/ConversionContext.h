#pragma once

#include "engine/context/ConversionProfile.h"
#include "engine/context/ConversionSnapshot.h"
#include "engine/context/PageWriterKind.h"
#include "inputlist/JobTable.h"
#include "jobs/JobStatus.h"

#include <QDateTime>
#include <QImage>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>

namespace qrvn {

class MultipageTiffOutput;
class WorkerResources;

// Long-lived values a conversion worker reads besides the snapshot and the job table.
// Copied on the main thread when the run starts, so a later change (a new watermark,
// another caption colour) does not reach a run already under way.
struct EngineEnvironment
{
    QString workingFolder;  // created when missing
    QString softwareText;   // "Quorvane v5.1.9"
    int textRed = 0;        // caption colour, 0..255 each
    int textGreen = 0;
    int textBlue = 0;
    QImage watermark;  // null: no watermark is stored
};

// What every stage of a run may read, plus the status it reports through.
struct RunContext
{
    const ConversionSnapshot& snapshot;
    const JobTable& table;
    JobStatus& status;
    const EngineEnvironment& env;
    // The readers the run's workers keep between pages; null outside a run.
    WorkerResources* resources = nullptr;
    // Which form of the driver the stages serve; the live one unless the driver says.
    const ConversionProfile& profile = ConversionProfile::live();
};

// The state of the input being converted: one job-table row, loaded.
struct InputState
{
    qint64 row = 0;
    QString fileName;    // column 0
    QString folderPath;  // column 7
    QString password;    // column 8
    QString tiledFlag;   // column 14

    // Left by the loader.
    QImage image;             // first picture of the file
    int imageDirectory = -1;  // TIFF directory `image` was decoded from, -1 for none
    qint64 dpi = 150;
    bool toosmall = false;
    bool ispdf = false;
    bool ispdfcolor = false;
    QString ocopyright = QStringLiteral(" ");

    QDateTime created;  // the input's dates, local time
    QDateTime modified;
    QVector<qint64> pagesarray;  // page numbers to convert, 1-based
    QString documentText;        // text gathered in the text mode

    // Kept by the text-file writer: where the input's text file goes (every named page
    // of the input gives the same place) and whether it has been dealt with.
    QString textFolder;
    QString textName;
    bool textFinished = false;
};

// The page in work.
struct PageState
{
    qint64 position = 0;     // 1..page count within the input's page list
    qint64 listedCount = 0;  // length of the input's page list ("Last Page" of the stamps)
    qint64 pageNumber = 0;   // page of the input, 1-based
    qint64 totalpage = 0;    // the run's page counter after this page was counted
    QImage image;
    bool toosmall = false;
    bool ispdfcolor = false;
    qint64 dpi = 150;
    QString text;  // text mode: the page's text, added to the input's document text
    // Above 0: a PDF page that no stage changes before its TIFF file is written, drawn by
    // the writer a band of at most these bytes at a time (writePdfPageInBands): `image`
    // stays null. Set by the driver before acquisition, which may clear it.
    qint64 bandBytes = 0;

    // Set by naming.
    QString outputFolder;
    QString outputName;
    QString extension;
    bool multipagetiff = false;
    PageWriterKind writer = PageWriterKind::None;  // the writer stage the page goes to
    qint64 ordinal = 0;  // the page's ordinal inside its output file, 1 first
};

// What a run carries from page to page and row to row.
struct RunState
{
    bool collision = false;  // some input is named like the merged file
    bool haveFirstDates = false;
    QDateTime firstCreated;
    QDateTime firstModified;
    bool multipagetiff = false;  // multipage flag of the last page handled
    std::shared_ptr<MultipageTiffOutput> mergedOutput;

    // Kept by naming.
    qint64 outputOrdinal = 0;      // ordinal of the last page named, 0 before the first
    qint64 ordinalRow = -1;        // row of that page
    bool inputPathsKnown = false;  // inputPathKeys has been filled for this run
    QSet<QString> inputPathKeys;   // every input of the job table, as output-path keys
};

// Log line of an input that cannot be loaded.
QString loadErrorLine(const QString& fileName);
// Error-list entry of an input that cannot be processed (it could not be loaded, or a page
// of it could not be read), one per input: a line end, then folder + "/" + name.
QString errorListEntry(const InputState& input);

}  // namespace qrvn
