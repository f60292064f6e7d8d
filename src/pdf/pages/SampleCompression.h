#pragma once

#include <QByteArray>

#include <optional>

namespace qrvn {

// `size` bytes at `data` as one zlib stream (the data of a FlateDecode stream), at zlib's
// default level; nullopt where zlib fails. Pages made on a worker keep their samples so,
// compressed on that worker, until their document is written (which keeps Flate data as it
// is). Pure function; any thread.
std::optional<QByteArray> deflated(const char* data, qsizetype size);

}  // namespace qrvn
