#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace qrvn::test {

// A camera maker's maker note as a camera picture carries it: the maker's Make and Model and
// the common tags of its directory, as Exiv2 keys and values in Exiv2's text form
// ("Exif.Nikon3.WhiteBalance", "AUTO").
struct CameraMakerNote
{
    const char* maker;
    const char* make;
    const char* model;
    std::vector<std::pair<const char*, const char*>> tags;
};

// One for each maker: Canon, Nikon, Sony, Panasonic, Fujifilm.
const std::vector<CameraMakerNote>& cameraMakerNotes();

// Writes `note`'s Make, Model and maker note into the JPEG file at `path` with Exiv2, which
// lays the block out as the maker does; the file's other blocks are kept. False on failure.
bool writeMakerNote(const QString& path, const CameraMakerNote& note);

// The maker-note tags of a JPEG file as Exiv2 reads them: "key = value" each, in the file's
// order; empty when it cannot read the file.
std::vector<std::string> makerNoteTags(const QString& path);

}  // namespace qrvn::test
