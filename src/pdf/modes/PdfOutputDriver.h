#pragma once

#include "engine/context/ConversionChoices.h"
#include "engine/context/ConversionContext.h"
#include "pdf/modes/PdfOutputProfile.h"

#include <functional>

namespace qrvn {

// `processallpdf`: the driver of the three PDF output modes ("Merge All Documents to a
// Single PDF File", "Extract One File to One PDF File", "Extract to Multiple Single Page
// PDF Files"), a job on the "Control Center" host's worker thread. It reads only the
// snapshot, the job table and the environment, and reports through `status`: one status
// line per row and page, the row counter, a line for every failure.
//
// Rows are taken in order; the stop request is tested before each row and each page
// ("Processing Terminated by User "). The merge mode still writes the merged file with the
// pages gathered so far, the per-page mode keeps the page files made; a file of one input
// whose pages were not all taken is not written. A failing row or page (a missing
// or unreadable input, a PDF locked to its password, a page outside the input, a file of
// another type, a folder or file that cannot be written) is logged and the run goes on with
// the next one; an output that would replace an input of the run or an earlier output
// gets "_new" in its name. Outputs are written by `encryptsavepdf`, each whole and
// atomically; with "Keep Dates" they then take their input's modification date (the
// merged file row 0's). Nothing goes to the error list.
//
// Pages are made on a pool of `threads` workers (at least 1) and committed in order, so
// the log and the files are those of a one-worker run: picture pages and the per-page
// mode's files on the workers, each with documents of its own; PDF pages of the merged and
// per-file documents, which share their open input, on the driver's thread.
//
// `rowStart`, when given, is called with each row's index just before its stop test, once
// everything of the rows before it has been committed (as ConversionDriver's row-start
// observer is), on the job's thread.
void processallpdf(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                   const EngineEnvironment& env, int threads = 1,
                   const std::function<void(qint64)>& rowStart = {});

// The memory a PDF run's pages made on the workers may take, and what they took. A page
// counts what its stamps may take while they are made (stampWorkingBytes: its own size for
// a PDF page taken as it is, else the largest overlay's), and never less than the budget's
// share of a window of every worker busy and two pages ready, until it is committed. A page
// is started while the pages in flight and it fit the budget, and always when none is.
struct PdfRunMemory
{
    qint64 budget = 0;  // bytes; 0: the machine's default working memory
    // Set by the run: the most bytes counted in flight at once, and the most pages in
    // flight while one of them counted more than the budget.
    qint64 peakBytes = 0;
    qint64 peakPagesBesideDearPage = 0;
};
// processallpdf within `memory`'s budget.
void processallpdfwithin(const ConversionSnapshot& snapshot, const JobTable& table,
                         JobStatus& status, const EngineEnvironment& env, int threads,
                         const std::function<void(qint64)>& rowStart, PdfRunMemory& memory);

// `processallpdf1`: the alternative PDF output driver, the same run under
// PdfOutputProfile::alternative(): the stop request is cleared when it starts and never
// tested, "Keep Dates" is not followed, and each per-page file of a PDF input (and the
// merged file, from its first row) keeps that input's document dates. Everything else,
// failures included, as processallpdf.
void processallpdf1(const ConversionSnapshot& snapshot, const JobTable& table, JobStatus& status,
                    const EngineEnvironment& env, int threads = 1,
                    const std::function<void(qint64)>& rowStart = {});

// `shouldshowon`: whether a stamp with appear-on rule `rule` goes on the page counted `n`
// (1-based: within the merged file, or within its row in the extract modes); `last` marks
// the last page listed of the last row.
bool shouldshowon(AppearOn rule, qint64 n, bool last);

}  // namespace qrvn
