#pragma once

#include "pdf/pages/ResizeRequest.h"

#include <QString>

namespace qrvn {

namespace platform {
class QpdfDocument;
}

// The outcome of an operation that adds a page to a document: empty `error` on success,
// otherwise a short English reason naming the file (for the caller's log); the document
// then has no new page.
struct PageResult
{
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The type code of a file by the extension of its name, ignoring case: "pdf"; "png"; "tif"
// for .tif and .tiff; "jpg" for .jpg, .jpeg and .jpe; "unknown" for anything else and for a
// name without an extension. Pure function.
QString getfiletype(const QString& file);

// How pictures whose pixels change are stored.
struct PictureEncoding
{
    // Quality of the JPEG data of a resized JPEG picture.
    int jpegQuality = 75;
};

// Appends page `pageNumber` (1-based) of a PDF file to `into`, opening the file with
// `password` (tried as user and owner password; a wrong one fails as locked). For a PNG,
// JPEG or TIFF file, appends the picture (the TIFF's page `pageNumber`) as a page of its own
// size, as getresizedpagefrompic does with "As Is". The opened file stays open, shared, for
// as long as `into` lives; a caller taking many pages of one PDF opens it once
// (QpdfDocument::open) and copies them with QpdfDocument::appendPageFrom.
PageResult getpdfpage(platform::QpdfDocument& into, const QString& file, int pageNumber,
                      const QString& password);

// Appends page `pageNumber` (1-based; TIFF files only) of a PNG, JPEG or TIFF file as a new
// page of one point per pixel of the picture resized by `request` (resizedSize; a side of 0
// keeps the picture's side); a picture whose longer side exceeds PDF's 14400 units gets a
// page of that longer side, its pixels unchanged. A picture that keeps its pixels is
// embedded with the file's own data when it is a baseline JPEG that decodes whole (its
// bytes as they are, after a cheap check of every scan; one whose data runs out before its
// stated size is refused) or a 1-bit CCITT group 4 TIFF page in one strip: the same pixels,
// no loss, no decoding. Otherwise the picture is decoded (transparency composed on white),
// scaled, and stored losslessly (CCITT G4 for a 1-bit picture of its own size; Flate: 8-bit
// gray for gray pictures, 8-bit RGB otherwise, compressed here, so the page holds no raw
// samples), or as JPEG at `encoding.jpegQuality` when the
// source is a JPEG that was resized.
// Reads the file anew at every call and keeps nothing; any thread, one document per thread.
PageResult getresizedpagefrompic(platform::QpdfDocument& into, const QString& file, int pageNumber,
                                 const ResizeRequest& request,
                                 const PictureEncoding& encoding = {});

}  // namespace qrvn
