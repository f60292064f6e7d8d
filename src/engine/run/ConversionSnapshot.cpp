/*
 * Copies the state of the controls into one plain value that a run can keep, so later edits to the
 * controls can't reach it. populatesettings reads each control by name through a few small
 * readers, passes the typed output name through namePattern, and ends with parseChoices. That last
 * step turns some of the copied row texts into the choice values stored beside them, so it depends
 * on the texts being filled in first.
 */
#include "engine/run/ConversionSnapshot.h"

#include "engine/run/LeadingNumber.h"
#include "mainwindow/ControlModel.h"

namespace qrvn {

// Works only from the texts already in the snapshot. Code that changes one of these texts later
// must call this again, or the text and its parsed choice will disagree.
void parseChoices(ConversionSnapshot& s)
{
    s.outputMode = outputModeOf(s.mimageformat);
    s.resizeMethod = resizeMethodOf(s.mresizingmethod);
    s.captionPosition = stampPositionOf(s.mtextalignment);
    s.captionAppearOn = appearOnOf(s.mtextappearon);
    s.watermarkPosition = stampPositionOf(s.mwatermarkalignment);
    s.watermarkAppearOn = appearOnOf(s.mwatermarkappearon);
}

QString namePattern(const QString& typed)
{
    // Trimming serves only this test: a text of spaces counts as blank, while any other text keeps
    // its outer spaces in the pattern.
    if (typed.trimmed().isEmpty())
        return QStringLiteral("{filename} {pageno}");
    QString pattern = typed;
    // Ensures the pattern holds a page or running number token, in any letter case. "scan" becomes
    // "scan {PageNo}", while "{RUNNINGNO}_scan" stays as typed.
    if (!pattern.contains(QLatin1String("{pageno}"), Qt::CaseInsensitive)
        && !pattern.contains(QLatin1String("{runningno}"), Qt::CaseInsensitive))
        pattern += QStringLiteral(" {PageNo}");
    return pattern;
}

ConversionSnapshot populatesettings(const ControlModel& c)
{
    auto rowText = [&](const char* name) { return c.popup(QLatin1String(name)).selectedText(); };
    auto rowIndex = [&](const char* name) {
        return static_cast<qint64>(c.popup(QLatin1String(name)).selectedIndex());
    };
    auto typed = [&](const char* name) { return c.text(QLatin1String(name)).text(); };
    auto trimmed = [&](const char* name) { return typed(name).trimmed(); };
    auto number = [&](const char* name) { return leadingNumber(typed(name)); };
    auto ticked = [&](const char* name) { return c.checkBox(QLatin1String(name)).isChecked(); };
    auto value = [&](const char* name) { return c.range(QLatin1String(name)).value(); };

    ConversionSnapshot s;
    s.mimageformat = rowText("imageformat");
    s.mcombinefilename = typed("combinefilename");
    s.msavein = typed("savein");
    s.musefirstname = ticked("UseFirstName");
    // Reads the same control as mcombinefilename, so both fields hold the same text.
    s.mmultitiffilename = typed("combinefilename");
    s.mresizingmethod = rowText("resizingmethod");
    s.mpapersize = rowText("papersize");
    s.mkeepdates = ticked("keepdates");
    s.mpicwidth = number("picwidth");
    s.mpicheight = number("picheight");
    s.mkeepaspectratio = ticked("keepaspectratio");
    s.mpercentage = value("percentageslider");
    s.mquality = value("qualityslider");
    s.monefileonefolder = ticked("onefileonefolder");
    s.mpdfpasswordoptions = rowText("pdfpasswordoptions");
    s.museforallmeta = ticked("useforallmeta");
    s.mtexttransparencyp = number("texttransparency");
    // Turns the percentage into an opacity-like factor: 25 gives 1.0 - 0.25 = 0.75, and 0 gives
    // 1.0. The field above keeps the percentage itself.
    s.mtexttransparency = 1.0 - leadingNumberValue(typed("texttransparency")) / 100.0;
    s.mpdfcreator = trimmed("pdfcreatortag");
    s.mwatermarkalignment = rowText("watermarkalignment");
    s.mwatermarkappearon = rowText("watermarkappearon");
    // This popup is kept both as a row index and as text, so reordering its rows changes the
    // meaning of the index.
    s.mwatermarksize = rowIndex("watermarkresizeto");
    s.mwatermarksizep = rowText("watermarkresizeto");
    s.mwatermarktransparencyp = number("watermarktransparency");
    s.mincludeexif = ticked("includeexif");
    s.mwaterxpad = number("watermarkxalignment");
    s.mwaterypad = number("watermarkyalignment");
    s.mtextxpad = number("textxalignment");
    s.mtextypad = number("textyalignment");
    s.mkeeptree = ticked("keeptree");
    s.mjpegcolorspace = rowText("jpegcolorspace");
    s.mgrayscale = ticked("grayscale");
    s.mcolorinversion = ticked("colorinversion");
    s.mdotperinch = resolutionOf(rowText("dotperinch"));
    s.mcolordepth48 = ticked("colordepth48");
    s.mpdfversionnumber = rowIndex("pdfversionnumber");
    s.mtiffcompression = tiffCompressionOf(rowText("tiffcompression"));
    s.cformat = rowText("colorformat");
    s.bformat = rowText("bwformat");
    s.mcopyrighttag = typed("copyrighttag");
    s.mtextcaption = typed("textcaption");
    s.mtextfonttype = rowText("textfonttype");
    s.mtextsize = leadingNumber(rowText("textsize"));
    s.mtextalignment = rowText("textalignment");
    s.mtextappearon = rowText("textappearon");
    s.mpdfcompressionlevel = rowText("pdfcompressionlevel");
    s.mpdfuserpassword = trimmed("pdfuserpassword");
    s.mpdfmasterpassword = trimmed("pdfmasterpassword");
    s.mpdfauthorname = trimmed("pdfauthorname");
    s.mpdftitle = trimmed("pdftitle");
    s.mpdfsubject = trimmed("pdfsubject");
    s.mpdfkeywords = trimmed("pdfkeywords");
    s.mallowcopy = ticked("allowcopy");
    s.mallowprint = ticked("allowprint");
    s.mzoomfactor = leadingNumber(rowText("zoomfactor"));
    s.msinglenameformat = namePattern(typed("singlenameformat"));
    s.mzeropadding = leadingNumber(rowText("zeropadding"));
    // Must follow the assignments above: run earlier, it would parse empty texts.
    parseChoices(s);
    return s;
}

}  // namespace qrvn
