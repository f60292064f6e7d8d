#pragma once

#include <QString>

namespace qrvn {

namespace platform {
class PdfDocument;
}

struct InputState;
struct RunContext;

// How the loader and the page acquisition treat an input, from the end of its name
// (ignoring case). ".JPE" is a JPEG like ".JPG": the list accepts it.
enum class InputKind { Jpeg, Tiff, Png, Pdf, Unknown };
InputKind inputKindOf(const QString& fileName);

// The loader's line for an input it could not read.
QString unsupportedFormatLine(const QString& fileName);

// Puts `input` on the run's error list: its reader process hung, crashed or ran out of
// memory. Pages of one input failing in turn list it once.
void listUnreadableInput(const RunContext& run, const InputState& input);

// The resolution, at most `dotsPerInch`, at which page `index` of `doc` is drawn within
// the page limit and in at most `maxPixels` pixels (0: any number).
double resolutionWithinPixels(const platform::PdfDocument& doc, int index, double dotsPerInch,
                              qint64 maxPixels);

}  // namespace qrvn
