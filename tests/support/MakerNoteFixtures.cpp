/*
 * Puts camera maker notes into JPEG files and reads them back as text, so that the tags of a file
 * and of its copy can be compared. A fixed table supplies the notes; writeMakerNote() turns one
 * entry's text values into typed Exiv2 values and stores them in an existing file, and
 * makerNoteTags() lists what Exiv2 finds in a file. The two functions share no state but the file
 * itself. Exiv2 reports trouble by throwing, and both catch its exceptions and turn them into a
 * plain result: false or an empty list.
 */
#include "support/MakerNoteFixtures.h"

#include <QByteArrayView>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace qrvn::test {

// The table is built on the first call and lives until the program ends, so callers may keep
// references into it. Each value is in the text form that Exiv2 parses for the tag's type: numbers
// are separated by spaces and rationals are written as fractions, so Nikon's Lens "240/10 700/10
// 28/10 28/10" is four rationals, 24, 70, 2.8 and 2.8. Trailing spaces, as in "FINE  ", are part
// of the value. The first field, the maker, is also compared in writeMakerNote() to choose the
// byte order, so renaming "Nikon" there would change how its block is written.
const std::vector<CameraMakerNote>& cameraMakerNotes()
{
    static const std::vector<CameraMakerNote> notes = {
        {"Canon",
         "Canon",
         "Canon EOS 80D",
         {{"Exif.Canon.ImageType", "Canon EOS 80D"},
          {"Exif.Canon.FirmwareVersion", "Firmware Version 1.0.2"},
          {"Exif.Canon.FileNumber", "1001234"},
          {"Exif.Canon.OwnerName", "A Photographer"},
          {"Exif.Canon.SerialNumber", "987654321"},
          {"Exif.Canon.ModelID", "2147484705"},
          {"Exif.Canon.LensModel", "EF-S18-55mm f/3.5-5.6 IS STM"}}},
        {"Nikon",
         "NIKON CORPORATION",
         "NIKON D750",
         {{"Exif.Nikon3.Version", "48 50 49 48"},
          {"Exif.Nikon3.ISOSpeed", "0 200"},
          {"Exif.Nikon3.ColorMode", "COLOR"},
          {"Exif.Nikon3.Quality", "FINE  "},
          {"Exif.Nikon3.WhiteBalance", "AUTO  "},
          {"Exif.Nikon3.Sharpening", "NORMAL"},
          {"Exif.Nikon3.Focus", "AF-S  "},
          {"Exif.Nikon3.FlashSetting", "NORMAL"},
          {"Exif.Nikon3.SerialNumber", "6012345"},
          {"Exif.Nikon3.Lens", "240/10 700/10 28/10 28/10"},
          {"Exif.Nikon3.ShutterCount", "12345"},
          {"Exif.Nikon3.LensType", "14"},
          {"Exif.Nikon3.ActiveDLighting", "3"},
          {"Exif.Nikon3.ImageStabilization", "VR-ON"},
          {"Exif.Nikon3.ISOSelection", "AUTO"},
          {"Exif.Nikon3.0x00aa", "NORMAL"}}},
        {"Sony",
         "SONY",
         "ILCE-7M3",
         {{"Exif.Sony1.Quality", "2"},
          {"Exif.Sony1.FlashExposureComp", "0/10"},
          {"Exif.Sony1.Teleconverter", "0"},
          {"Exif.Sony1.WhiteBalanceFineTune", "0"},
          {"Exif.Sony1.WhiteBalance", "0"},
          {"Exif.Sony1.Contrast", "0"},
          {"Exif.Sony1.Saturation", "1"},
          {"Exif.Sony1.0x2006", "-1"},
          {"Exif.Sony1.SonyModelID", "306"},
          {"Exif.Sony1.ColorReproduction", "Standard"},
          {"Exif.Sony1.ColorTemperature", "0"},
          {"Exif.Sony1.SceneMode", "0"},
          {"Exif.Sony1.ZoneMatching", "0"},
          {"Exif.Sony1.DynamicRangeOptimizer", "1"},
          {"Exif.Sony1.ImageStabilization", "1"},
          {"Exif.Sony1.LensID", "32784"},
          {"Exif.Sony1.ColorMode", "0"},
          {"Exif.Sony1.Macro", "0"},
          {"Exif.Sony1.ExposureMode", "0"},
          {"Exif.Sony1.FocusMode", "0"},
          {"Exif.Sony1.JPEGQuality", "1"},
          {"Exif.Sony1.ReleaseMode", "0"},
          {"Exif.Sony1.SequenceNumber", "0"},
          {"Exif.Sony1.WhiteBalance2", "0"}}},
        {"Panasonic",
         "Panasonic",
         "DC-GH5",
         {{"Exif.Panasonic.Quality", "2"},
          {"Exif.Panasonic.FirmwareVersion", "48 49 50 51"},
          {"Exif.Panasonic.WhiteBalance", "1"},
          {"Exif.Panasonic.FocusMode", "1"},
          {"Exif.Panasonic.ImageStabilization", "2"},
          {"Exif.Panasonic.Macro", "2"},
          {"Exif.Panasonic.ShootingMode", "6"},
          {"Exif.Panasonic.Audio", "2"},
          {"Exif.Panasonic.WhiteBalanceBias", "0"},
          {"Exif.Panasonic.FlashBias", "0"},
          {"Exif.Panasonic.InternalSerialNumber", "70 53 49 55"},
          {"Exif.Panasonic.ColorEffect", "1"},
          {"Exif.Panasonic.BurstMode", "0"},
          {"Exif.Panasonic.SequenceNumber", "0"},
          {"Exif.Panasonic.Contrast", "0"},
          {"Exif.Panasonic.NoiseReduction", "0"},
          {"Exif.Panasonic.Rotation", "1"},
          {"Exif.Panasonic.ColorMode", "0"},
          {"Exif.Panasonic.0x0039", "0"},
          {"Exif.Panasonic.Saturation", "0"},
          {"Exif.Panasonic.Sharpness", "0"},
          {"Exif.Panasonic.LensType", "LUMIX G VARIO 12-60/F3.5-5.6"},
          {"Exif.Panasonic.LensSerialNumber", "XA1234567"},
          {"Exif.Panasonic.MakerNoteVersion", "48 49 51 48"}}},
        {"Fujifilm",
         "FUJIFILM",
         "X-T3",
         {{"Exif.Fujifilm.Version", "48 49 51 48"},
          {"Exif.Fujifilm.SerialNumber", "FF01234567"},
          {"Exif.Fujifilm.Quality", "NORMAL"},
          {"Exif.Fujifilm.Sharpness", "3"},
          {"Exif.Fujifilm.WhiteBalance", "0"},
          {"Exif.Fujifilm.Color", "0"},
          {"Exif.Fujifilm.Tone", "0"},
          {"Exif.Fujifilm.FlashMode", "0"},
          {"Exif.Fujifilm.Macro", "0"},
          {"Exif.Fujifilm.FocusMode", "0"},
          {"Exif.Fujifilm.SlowSync", "0"},
          {"Exif.Fujifilm.PictureMode", "0"},
          {"Exif.Fujifilm.Continuous", "0"},
          {"Exif.Fujifilm.BlurWarning", "0"},
          {"Exif.Fujifilm.FocusWarning", "0"},
          {"Exif.Fujifilm.ExposureWarning", "0"},
          {"Exif.Fujifilm.DynamicRange", "1"},
          {"Exif.Fujifilm.FilmMode", "0"},
          {"Exif.Fujifilm.DynamicRangeSetting", "0"},
          {"Exif.Fujifilm.Rating", "0"}}},
    };
    return notes;
}

// Changes the metadata in memory first and writes the file in a single step at the end, so a tag
// that cannot be converted leaves the file as it was. The file must exist already and be of a type
// Exiv2 can open.
bool writeMakerNote(const QString& path, const CameraMakerNote& note)
{
    try {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        // writeMetadata() writes what the image object holds, so the file's present blocks have to
        // be loaded first; without this they would be lost.
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        // Assigning through the key replaces a Make or Model that the file has and creates one
        // otherwise. Exiv2 recognises a maker note's format with the help of Make, so the tags
        // below can be read back only if it fits the maker.
        exif["Exif.Image.Make"] = std::string(note.make);
        exif["Exif.Image.Model"] = std::string(note.model);
        for (const auto& [key, text] : note.tags) {
            // A key that Exiv2 cannot resolve throws here and ends in the handler below. A name
            // such as "0x00aa" gives the tag by its number.
            const Exiv2::ExifKey k(key);
            // The tag's default type in Exiv2's tables decides how the text is parsed: "0 200" for
            // Nikon's ISOSpeed becomes two numbers, "COLOR" stays a string.
            Exiv2::Value::AutoPtr value = Exiv2::Value::create(k.defaultTypeId());
            if (value->read(text) != 0)
                return false;
            // add() stores its own copy, so the value may go at the end of the round. Unlike the
            // assignments above, it appends without looking for the same key: a picture that has
            // the tag already would hold it twice.
            exif.add(k, value.get());
        }
        // In the maker's byte order, as its cameras write the EXIF block.
        image->setByteOrder(QByteArrayView(note.maker) == "Nikon" ? Exiv2::bigEndian
                                                                  : Exiv2::littleEndian);
        // Without this Exiv2 would build the XMP packet anew from its parsed properties, and its
        // bytes could differ from the file's.
        image->writeXmpFromPacket(true);  // the packet as it stands
        // The byte order and the XMP setting take effect in this call, so both have to be set
        // before it.
        image->writeMetadata();
        return true;
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

// Gives the stored values, not Exiv2's readable translations: Nikon's LensType appears as
// "Exif.Nikon3.LensType = 14". That makes the lists of two files comparable line by line.
std::vector<std::string> makerNoteTags(const QString& path)
{
    std::vector<std::string> tags;
    try {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        for (const Exiv2::Exifdatum& d : image->exifData()) {
            // (the block's place and byte order, which a copy may change, aside)
            if (Exiv2::ExifTags::isMakerGroup(d.groupName()) && d.groupName() != "MakerNote")
                tags.push_back(d.key() + " = " + d.value().toString());
        }
    } catch (const Exiv2::AnyError&) {
        // Drops what was collected before the failure, so that a partial list is not taken for a
        // full one. An empty list can also mean a readable file without maker-note tags.
        tags.clear();
    }
    return tags;
}

}  // namespace qrvn::test

#pragma GCC diagnostic pop
