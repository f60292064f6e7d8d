#pragma once

#include "engine/outputs/MetadataRoute.h"
#include "platform/metadata/Exiftool.h"

#include <QString>

namespace qrvn {

struct ConversionSnapshot;
struct RunContext;
class JobTable;

// The seven texts the metadata writer puts into a converted image. No text is empty: a
// blank one (empty after trimming) is a single space, so every field overwrites what a
// copy of the source's tags left there. Texts are stored as typed: quotes, backslashes
// and typographic marks reach the file unchanged.
struct MetadataTexts
{
    QString title;
    QString subject;
    QString keywords;
    QString author;
    QString copyright;
    QString resolution;  // dots per inch in decimal, "72" for anything below 72
    QString software;    // "Quorvane v5.1.9"
};

// Builds the texts for job-table row `row`. Row 0 or greater with `museforallmeta` off
// takes the row's title, subject, keywords and author (columns 3 to 6, trimmed);
// row -1 (or any negative row), or `museforallmeta` on, takes the snapshot's job-wide
// `mpdftitle`, `mpdfsubject`, `mpdfkeywords`, `mpdfauthorname` as they stand. The
// copyright is `mcopyrighttag` when it is not blank (untrimmed), else `ocopyright`, the
// copyright the loader found in the source. Throws std::out_of_range for a row past the
// table. Pure; any thread.
MetadataTexts metadataTexts(const ConversionSnapshot& snapshot, const JobTable& table, qint64 row,
                            const QString& ocopyright, qint64 dpi, const QString& softwareText);

// `updatenotesnew`: writes `texts` into the image `fileName` in `folderPath`, which the
// writer stage has just written (after `copyexif` when the run copies source tags).
//
// `format` "heic" (any case) rewrites the file through exiftool with the EXIF tags
// Artist, Copyright, ImageDescription (the title), XResolution, YResolution and Software
// and the XMP dc:rights and dc:subject. Any other format goes through the XMP toolkit,
// which creates the packet when there is none and sets, in order: tiff:XResolution,
// tiff:YResolution, tiff:Artist (stored as dc:creator), tiff:Keywords, the x-default
// entry of the language alternative dc:rights (what tiff:Copyright stands for),
// tiff:Description, that of dc:description (what xmp:Description stands for),
// tiff:Software (xmp:CreatorTool), and dc:subject (the keywords text as one item, where
// readers look for keywords); the title is not written on this route. Values already in
// the packet (copied from the source, or reconciled from a TIFF or EXIF copyright tag)
// are replaced. For JPEG and TIFF the toolkit also carries them into the native tags.
//
// When that route fails (the toolkit cannot open or cannot write the file, exiftool
// fails on the HEIC), exiftool writes "-artist=", "-copyright=", "-xmp:title=",
// "-keywords=", "-xmp:description=" (the subject), "-XResolution=", "-YResolution=" and
// "-software=Quorvane". A missing exiftool skips what needs it, silently.
//
// An image that is a link is refused (MetadataRoute::Refused) before any route runs:
// neither the link nor the file it points to is edited, and exiftool does not run.
// So is one whose disk cannot hold the copies an update takes (MetadataRoute::NoRoom;
// see XmpFile::roomShortage).
//
// The file is only ever replaced by a complete new version, so whatever fails leaves a
// readable image. Runs on the calling (worker) thread, blocking while exiftool runs;
// reads no shared state. Reports nothing to the user; the result names the route.
MetadataRoute updatenotesnew(const QString& fileName, const QString& folderPath,
                             const QString& format, const MetadataTexts& texts,
                             const platform::Exiftool& exiftool = platform::Exiftool());

// The exiftool the post-write steps of `run` use: the run's sessions (started once for
// all its files), or outside a run one exiftool started for each call.
platform::Exiftool exiftoolFor(const RunContext& run);

// The same for the writer stage: the texts of `row` (see metadataTexts) from the run's
// snapshot, job table and software text, `ocopyright` of the current input and the
// output resolution `dpi` the writer put into the file.
//
// Through the run's exiftool (see exiftoolFor). Order of the post-write steps of one
// output file: the file is written and closed; `copyexif` (when the run copies source
// tags) then `updatenotesnew`, or `updatedpi`; `writergb48` for TIFF in 48-bit runs (it
// keeps XMP and text tags); the source's dates last of all, so that no later rewrite
// gives the file a new modification date.
MetadataRoute updatenotesnew(const RunContext& run, const QString& ocopyright,
                             const QString& fileName, const QString& folderPath, qint64 row,
                             const QString& format, qint64 dpi);

}  // namespace qrvn
