#pragma once

#include <QString>

namespace qrvn {

namespace platform {
class QpdfDocument;
}

// What `compresspdf` did.
enum class CompressResult {
    Compressed,  // the destination holds the smaller compressed document
    NoGain,      // the compression wrote nothing smaller (see `keep`)
    Failed,      // the source could not be read or the destination not written; see error
};

struct CompressOutcome
{
    CompressResult result = CompressResult::Failed;
    QString error;  // why, for the caller's log; empty unless Failed
};

// The compression level of a `pdfcompressionlevel` row: its number, 0 when it is none. Pure
// function, any thread.
int compressionLevelOf(const QString& rowText);

// `compresspdf`: makes the PDF at `source` smaller at compression `level` (1 .. 9; any other
// value is level 2) by re-encoding its images: images above the level's resolution
// are downsampled to it, and each is encoded as the level says (level 1 without loss, the
// others as JPEG at the level's quality); everything else is copied untouched.
//
// The source is opened with `ownerPassword` (or without one, or with `userPassword`), and
// the result keeps the source's own encryption (method, passwords, permissions); no
// decrypted copy is written anywhere. The result is kept only when strictly smaller than
// the source: then it replaces the destination atomically (Compressed). Otherwise the
// destination gets the source itself when `keep` is false (the source is moved there,
// with its encryption), and stays as it was when `keep` is true (NoGain). On Failed with
// `keep` false the source is still moved to the destination when it can be, so a
// compression never loses the output; with `keep` true source and destination are as
// they were. With `keep` false the source is used up (moved to the destination, or removed
// once the compressed document is there); with `keep` true it always stays. `source` and
// `destination` may be the same file.
//
// Any thread; calls on different files may run at once.
CompressOutcome compresspdf(const QString& source, const QString& destination, int level,
                            const QString& ownerPassword, const QString& userPassword, bool keep);

// What compresspdf(`written`, `written`, `level`, "", "", false) does to the file that
// `document` was just written to in the clear with the default options, worked out on
// `document` itself instead of the file read back: the same result and the same bytes (the
// file identifier aside), without reading and parsing the whole file again. Changes the
// pictures of `document`, which is only to be dropped afterwards.
CompressOutcome compressWritten(platform::QpdfDocument& document, const QString& written,
                                int level);

// Whether compresspdf() at `level` may change a picture of `document` once it is written as
// it is: false only for a level without loss (level 1) when no picture is shown above the
// level's resolution, for then the compression would gain nothing. Reads the pictures'
// dictionaries and the pages showing them, decodes no samples; leaves the document as it is.
bool compressionMayGain(platform::QpdfDocument& document, int level);

}  // namespace qrvn
