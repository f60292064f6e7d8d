#pragma once

#include <QString>

namespace qrvn {

// `writergb48`: rewrites the TIFF at `path` so that every image in it, in its order, is
// RGB with 16 bits per channel (see platform::Rgb48Rewriter for what is kept). A path
// that does not exist is left alone. A file that cannot be rewritten throws
// std::runtime_error with the reason and stays exactly as it was; the conversion driver
// ends the run on it like on any other write error.
//
// Runs on the calling (worker) thread. In the writer stage it comes after the metadata
// step and before the source's dates are set.
void writergb48(const QString& path);

}  // namespace qrvn
