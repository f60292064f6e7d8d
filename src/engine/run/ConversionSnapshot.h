#pragma once

#include <QString>

namespace qrvn {

class ControlModel;

// The run parameters of a conversion: a copy of the "Control Center" and "Preferences"
// controls taken on the main thread just before a run starts. Workers read only this
// (and the job table), never a control, so editing a control during a run changes nothing
// in that run. A value type: each run owns its own copy.
struct ConversionSnapshot
{
    QString mimageformat;
    QString mcombinefilename;
    QString msavein;
    bool musefirstname = false;
    QString mmultitiffilename;
    QString mresizingmethod;
    QString mpapersize;
    bool mkeepdates = false;
    qint64 mpicwidth = 0;
    qint64 mpicheight = 0;
    bool mkeepaspectratio = false;
    qint64 mpercentage = 0;
    qint64 mquality = 0;
    bool monefileonefolder = false;
    QString mpdfpasswordoptions;
    bool museforallmeta = false;
    qint64 mtexttransparencyp = 0;
    double mtexttransparency = 1.0;
    QString mpdfcreator;
    QString mwatermarkalignment;
    QString mwatermarkappearon;
    qint64 mwatermarksize = 0;
    QString mwatermarksizep;
    qint64 mwatermarktransparencyp = 0;
    bool mincludeexif = false;
    qint64 mwaterxpad = 0;
    qint64 mwaterypad = 0;
    qint64 mtextxpad = 0;
    qint64 mtextypad = 0;
    bool mkeeptree = false;
    QString mjpegcolorspace;
    bool mgrayscale = false;
    bool mcolorinversion = false;
    qint64 mdotperinch = 0;       // 0 = "As Is": each page keeps its own resolution
    bool mcolordepth48 = false;
    qint64 mpdfversionnumber = 0;
    qint64 mtiffcompression = 1;  // TIFF Compression tag value; 55 = LZW on 8-bit gray
    QString cformat;
    QString bformat;
    QString mcopyrighttag;
    QString mtextcaption;
    QString mtextfonttype;
    qint64 mtextsize = 0;
    QString mtextalignment;
    QString mtextappearon;
    QString mpdfcompressionlevel;
    QString mpdfuserpassword;
    QString mpdfmasterpassword;
    QString mpdfauthorname;
    QString mpdftitle;
    QString mpdfsubject;
    QString mpdfkeywords;
    bool mallowcopy = false;
    bool mallowprint = false;
    qint64 mzoomfactor = 0;
    QString msinglenameformat;
    qint64 mzeropadding = 0;
};

// Fills a snapshot from the controls, each by its own reading rule. Main thread.
ConversionSnapshot populatesettings(const ControlModel& controls);

// The TIFF compression code of a `tiffcompression` row text (ignoring case); 1 for
// "None" and any unknown text.
qint64 tiffCompressionCode(const QString& rowText);

// The output name pattern of the per-page modes from the `singlenameformat` text.
QString namePattern(const QString& typed);

}  // namespace qrvn
