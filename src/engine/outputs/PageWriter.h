#pragma once

#include <QImage>
#include <QString>

namespace qrvn {

struct ConversionSnapshot;

// The writer a named page goes to: the multipage TIFF when its multipage flag is set,
// otherwise the end of its output file name (ignoring case): ".TXT" text, ".JPG",
// ".JPEG", ".JFIF" JPEG, ".HEIC" HEIC, ".TIF", ".TIFF" TIFF, ".PNG" PNG; any other name
// (the custom page format with an unknown format) has no writer.
enum class PageWriterKind { Multipage, Text, Jpeg, Heic, Tiff, Png, None };
PageWriterKind pageWriterFor(bool multipagetiff, const QString& outputName);

// The resolution written into a page's file and passed to its post-write steps:
// `mdotperinch` when it is not 0, otherwise the page's own `dpi`.
qint64 outputResolution(const ConversionSnapshot& snapshot, qint64 pageDpi);

// The TIFF compression code of one page: 5 (LZW, RGB) for an RGB page of a PNG input
// (file name ending ".PNG", any case), otherwise the run's `mtiffcompression`. The rule
// belongs to the page alone: it never changes the code of other pages or inputs.
qint64 effectiveTiffCompression(const ConversionSnapshot& snapshot, const QString& sourceName,
                                const QImage& page);

// True for a picture stored with colour channels (not 1-bit, indexed, gray or alpha only).
bool isRgbPicture(const QImage& picture);

// Status lines of the writer stage.
QString savedLine(const QString& fileName);              // name + " has been Saved"
QString addedToMultipageLine(const QString& sourceName); // name + " Added to Multipage TIFF"
// A page that was not added to its multipage file (the file goes on without it).
QString notAddedToMultipageLine(const QString& sourceName, const QString& reason);
// A file that could not be written (nothing of it is left behind) or not finished (a
// failed 48-bit rewrite, which leaves it as written).
QString unableToSaveLine(const QString& fileName, const QString& reason);

} // namespace qrvn
