#pragma once

#include "engine/context/ConversionChoices.h"
#include "engine/context/PageWriterKind.h"
#include "platform/image/TiffWriter.h"

#include <QImage>
#include <QString>

namespace qrvn {

struct ConversionSnapshot;
struct RunContext;
struct InputState;
struct PageState;
struct RunState;

// Writes the page (single-page file, multipage append or text) with its post-write steps.
void writePage(const RunContext& run, InputState& input, PageState& page, RunState& state);
// After the input's pages, however they ended: finishes the outputs of the input alone
// (its multipage file, its text file) that its last listed page did not finish because it
// failed before reaching the writer.
void finishInput(const RunContext& run, InputState& input, RunState& state);
// After the last row: closes the merged multipage file, if one was opened.
void closeMergedFile(const RunContext& run, RunState& state);

// The TIFF compression of one page: LZW (RGB) for an RGB page of a PNG input (file name
// ending ".PNG", any case), otherwise the run's `mtiffcompression`. The rule belongs to the
// page alone: it never changes the compression of other pages or inputs.
TiffCompression effectiveTiffCompression(const ConversionSnapshot& snapshot,
                                         const QString& sourceName, const QImage& page);

// How a page of input `sourceName` is stored in a TIFF file, single-page or multipage: its
// compression (effectiveTiffCompression, which also decides its pixel layout), the run's
// JPEG quality, the output resolution `dpi` and the software text. No copyright: the
// multipage file adds its own.
platform::TiffPageOptions tiffPageOptions(const RunContext& run, const QString& sourceName,
                                          const QImage& page, qint64 dpi);

// True for a picture stored with colour channels (not 1-bit, indexed, gray or alpha only).
bool isRgbPicture(const QImage& picture);

// Status lines of the writer stage.
QString savedLine(const QString& fileName);               // name + " has been Saved"
QString addedToMultipageLine(const QString& sourceName);  // name + " Added to Multipage TIFF"
// A multipage file saved without `missing` of its pages, which could not be added.
QString savedWithoutPagesLine(const QString& fileName, int missing);
// A page that was not added to its multipage file (the file goes on without it).
QString notAddedToMultipageLine(const QString& sourceName, const QString& reason);
// A file that could not be written (nothing of it is left behind) or not finished (a
// failed 48-bit rewrite, which leaves it as written).
QString unableToSaveLine(const QString& fileName, const QString& reason);

}  // namespace qrvn
