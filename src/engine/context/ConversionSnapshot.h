#pragma once

#include "engine/context/ConversionChoices.h"
#include "engine/context/Resolution.h"

#include <QString>

namespace qrvn {

class ControlModel;

// The run parameters of a conversion: a copy of the "Control Center" and "Preferences"
// controls taken on the main thread just before a run starts. Workers read only this
// (and the job table), never a control, so editing a control during a run changes nothing
// in that run. A value type: each run owns its own copy.
//
// The popup captions are kept as the controls showed them; what the stages read of them is
// the typed choice beside each (see parseChoices).
struct ConversionSnapshot
{
    QString mimageformat;
    OutputMode outputMode = OutputMode::Unlisted;
    QString mcombinefilename;
    QString msavein;
    bool musefirstname = false;
    QString mmultitiffilename;
    QString mresizingmethod;
    ResizeMethod resizeMethod = ResizeMethod::AsIs;
    QString mpapersize;
    PaperSize paperSize = PaperSize::AsIs;
    bool mkeepdates = false;
    qint64 mpicwidth = 0;
    qint64 mpicheight = 0;
    bool mkeepaspectratio = false;
    qint64 mpercentage = 0;
    qint64 mquality = 0;
    bool monefileonefolder = false;
    QString mpdfpasswordoptions;
    PasswordSource passwordSource = PasswordSource::None;
    bool museforallmeta = false;
    qint64 mtexttransparencyp = 0;
    double mtexttransparency = 1.0;
    QString mpdfcreator;
    QString mwatermarkalignment;
    StampPosition watermarkPosition = StampPosition::Unlisted;
    QString mwatermarkappearon;
    AppearOn watermarkAppearOn = AppearOn::NoPage;
    qint64 mwatermarksize = 0;
    QString mwatermarksizep;
    WatermarkFit watermarkFit;
    qint64 mwatermarktransparencyp = 0;
    bool mincludeexif = false;
    qint64 mwaterxpad = 0;
    qint64 mwaterypad = 0;
    qint64 mtextxpad = 0;
    qint64 mtextypad = 0;
    bool mkeeptree = false;
    QString mjpegcolorspace;
    JpegColourSpace jpegColourSpace = JpegColourSpace::Colour;
    bool mgrayscale = false;
    bool mcolorinversion = false;
    Resolution mdotperinch;  // "As Is" (each page keeps its own) or dots per inch
    bool mcolordepth48 = false;
    qint64 mpdfversionnumber = 0;
    TiffCompression mtiffcompression = TiffCompression::None;
    QString cformat;
    PageFormat colourPageFormat = PageFormat::Unlisted;
    QString bformat;
    PageFormat bwPageFormat = PageFormat::Unlisted;
    QString mcopyrighttag;
    QString mtextcaption;
    QString mtextfonttype;
    QString captionFamily;  // the font family drawn for `mtextfonttype` (captionFontFamily)
    qint64 mtextsize = 0;
    QString mtextalignment;
    StampPosition captionPosition = StampPosition::Unlisted;
    QString mtextappearon;
    AppearOn captionAppearOn = AppearOn::NoPage;
    QString mpdfcompressionlevel;
    int compressionLevel = 0;  // compressionLevelOf(mpdfcompressionlevel)
    QString mpdfuserpassword;
    QString mpdfmasterpassword;
    QString mpdfauthorname;
    QString mpdftitle;
    QString mpdfsubject;
    QString mpdfkeywords;
    bool mallowcopy = false;
    bool mallowprint = false;
    bool mallowannotation = false;
    qint64 mzoomfactor = 0;
    QString msinglenameformat;
    qint64 mzeropadding = 0;
};

// Fills a snapshot from the controls, each by its own reading rule, and parses its choices.
// Main thread.
ConversionSnapshot populatesettings(const ControlModel& controls);

// Sets the typed choices from the captions beside them: `outputMode` from `mimageformat`,
// `resizeMethod` from `mresizingmethod`, `paperSize` from `mpapersize`, the positions and
// appear-on rules of the caption and the watermark from `mtextalignment`, `mtextappearon`,
// `mwatermarkalignment` and `mwatermarkappearon`, `watermarkFit` from `mwatermarksizep`,
// `jpegColourSpace`, the custom page formats from `cformat` and `bformat`, `captionFamily`,
// `passwordSource` and `compressionLevel`. populatesettings calls it; a snapshot filled by hand
// calls it once its captions are set, before a run reads it.
void parseChoices(ConversionSnapshot& snapshot);

// The output name pattern of the per-page modes from the `singlenameformat` text.
QString namePattern(const QString& typed);

}  // namespace qrvn
