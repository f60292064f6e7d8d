#pragma once

namespace qrvn {

// The few ways in which the alternative PDF output driver (`processallpdf1`) works
// differently from the live one (`processallpdf`): the same driver runs under either. A
// default-constructed profile is the live form. A plain value, read from any thread.
struct PdfOutputProfile
{
    // Whether the stop request is tested before each row (true), or cleared when the run
    // starts and never read again, so the run goes on to its end (false).
    bool honoursStop = true;

    // Whether the run's "Keep Dates" choice gives outputs their input's file dates.
    bool keepsDates = true;

    // Whether each per-page file of a PDF input, and the merged file of a run whose first
    // row is a PDF, keeps that input's document dates (the "CreationDate" and "ModDate" of
    // its information) instead of carrying none.
    bool keepsSourceDocumentDates = false;

    // The live form (the default) and the alternative one.
    static const PdfOutputProfile& live();
    static const PdfOutputProfile& alternative();
};

}  // namespace qrvn
