#pragma once

#include <QString>

namespace qrvn {

// `OptimizePDF`: writes an optimised copy of the PDF at `source` to `destination`: every
// Flate stream inflated and deflated again at `level` ("1" .. "9"; any other text keeps
// zlib's default), uncompressed streams compressed, objects packed into object streams
// (where `version` is 1.5 or later), the file linearised, a newline before each
// "endstream", and images recompressed as JPEG (quality 75) where that makes them smaller:
// images of 8 bits per component in device gray, RGB or CMYK, not already DCT or JPX
// encoded, more than 128 pixels wide, more than 128 high and of more than 16384 pixels,
// whose samples decode and that have no colour-key mask; their decode arrays and soft
// masks stay, every other image is kept as it is. Inline images of 1024 bytes or more
// become image XObjects first (their content streams name them instead), whether they are
// recompressed or not. Then `version` ("1.4" .. "2.0", a version table value or the
// source's own) is written into its header by perlpdfversionoptimize, so the header says
// it whatever the content holds. A "1.7.8" (1.7 at extension level 8) is taken as "1.7".
//
// `password` (trimmed; none when blank) opens a locked source; the copy keeps the
// source's encryption as it was: method (AES stays AES), passwords, permissions, an
// owner-only protection stays owner-only. Everything happens in memory and the
// destination is replaced atomically; nothing else is written.
//
// Returns "" on success, else the reason (the source unreadable or locked to that
// password, the destination not writable), with the destination as it was. Any thread;
// calls on different files may run at once.
QString OptimizePDF(const QString& source, const QString& version, const QString& password,
                    const QString& level, const QString& destination);

}  // namespace qrvn
