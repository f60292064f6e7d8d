#pragma once

namespace qrvn {

// The few ways in which the alternative conversion driver (`processallorg`) works
// differently from the live one (`processall`). Both are the same driver and the same page
// stages; the stages read these switches from the run's RunContext. A default-constructed
// profile is the live form, so every caller that names none gets the live outputs and log.
// A plain value: copied into each run, read from any thread.
struct ConversionProfile
{
    // How a PDF page becomes the page picture.
    enum class PdfPages {
        // Rendered at the run's resolution times the zoom factor (600 dpi for "As Is"); the
        // page takes that resolution as its own, and resizing works on that rendering.
        AtRunResolution,
        // Rendered at 72 dpi, one pixel per point, and then scaled to the resizing target:
        // the page's resolution is 72, "By Paper Size" gives the paper's size in points, and
        // the zoom factor multiplies only the "Downsize by Pixels" target.
        AtPoints,
    };
    PdfPages pdfPages = PdfPages::AtRunResolution;

    // Whether the resizing method applies to pages of every input (true) or to PDF pages
    // alone (false: TIFF, JPEG and PNG pages keep the size they were read at).
    bool resizesEveryInput = true;

    // Whether the run's grayscale and colour-inversion choices are applied to the pages.
    bool convertsColour = true;

    // How a watermark limited to k tenths of the page is fitted: within k tenths of both
    // the page's width and height (BothSides), or to k tenths of its height with the
    // width following the picture's proportions, which may exceed the limit (HeightOnly).
    enum class WatermarkFit { BothSides, HeightOnly };
    WatermarkFit watermarkFit = WatermarkFit::BothSides;

    // Whether the texts of an input's pages are put on lines of their own in its text file
    // (true) or run together without a separator (false).
    bool pageTextsOnOwnLines = true;

    // Whether the run's "Keep Dates" choice gives outputs their source's dates; false
    // leaves every output with the date it was written.
    bool keepsDates = true;

    // The name in the " has been Saved" line of a text file: its file name, or its full
    // path.
    enum class TextSavedName { FileName, FullPath };
    TextSavedName textSavedName = TextSavedName::FileName;

    // Whether an input that cannot be loaded, or whose page lost its picture, is put on
    // the error list besides its log line (true), or only logged (false). An unreadable
    // TIFF page and a failed reader process go on the error list in both forms.
    bool listsUnloadedInputs = true;

    // The live form (the default) and the alternative one.
    static const ConversionProfile& live();
    static const ConversionProfile& alternative();
};

}  // namespace qrvn
