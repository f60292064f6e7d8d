#pragma once

#include <QString>

namespace qrvn {

// The writer a named page goes to (see pageWriterFor); None for a name without an image
// format, which no writer takes.
enum class PageWriterKind { Multipage, Text, Jpeg, Heic, Tiff, Png, None };

// The writer a named page goes to: the multipage TIFF when its multipage flag is set,
// otherwise the end of its output file name (ignoring case): ".TXT" text, ".JPG",
// ".JPEG", ".JFIF" JPEG, ".HEIC" HEIC, ".TIF", ".TIFF" TIFF, ".PNG" PNG; any other name
// (the custom page format with an unknown format) has no writer. Naming decides it once
// per page (PageState::writer).
PageWriterKind pageWriterFor(bool multipagetiff, const QString& outputName);

}  // namespace qrvn
