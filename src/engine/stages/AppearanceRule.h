#pragma once

#include "engine/context/ConversionChoices.h"

namespace qrvn {

// The page selection shared by the caption and the watermark. "First" and "last" refer to
// the input's page list (`position` 1..`listedCount`), even and odd to the page's ordinal
// inside its output file; NoPage selects none.
bool appearsOn(AppearOn rule, qint64 position, qint64 listedCount, qint64 ordinal);

// True when stamps are drawn without transparency: a TIFF mode whose pages are stored
// uncompressed or fax-coded, where bi-level output would turn a faint stamp into noise.
bool stampsOpaque(OutputMode mode, TiffCompression compression);

}  // namespace qrvn
