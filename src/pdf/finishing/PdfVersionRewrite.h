#pragma once

#include <QString>

namespace qrvn {

// The header version of the version choice at `index` (0 "As Is" .. 14 "PDF/A 3u"): "1.4",
// "1.5", "1.6", "1.7", "2.0", "1.6" for "PDF/X-4", "1.4" for PDF/A-1, "1.7" for PDF/A-2 and
// PDF/A-3; `source` for "As Is" and for an index outside the table.
QString pdfVersionForChoice(qint64 index, const QString& source);

// `perlpdfversionoptimize`: writes the version of choice `index` (see pdfVersionForChoice;
// `source` for "As Is") into the "%PDF-" header of the file at `path`, in place. Only the
// three bytes after "%PDF-" in the file's header line change, so offsets, cross-reference
// table, encryption and signatures stay valid; a header whose version runs on ("1.10")
// keeps its surplus. False, with the file untouched, when the file cannot be opened for
// writing, has no "%PDF-" header in its first 1024 bytes, has fewer than three characters
// before the header's line end, or when the version is not three characters long. Any
// thread; the caller owns the file.
bool perlpdfversionoptimize(const QString& path, qint64 index, const QString& source);

// The three characters after "%PDF-" in the header of the file at `path` ("1.4"); empty when
// the file has no such header in its first 1024 bytes.
QString pdfHeaderVersion(const QString& path);

}  // namespace qrvn
