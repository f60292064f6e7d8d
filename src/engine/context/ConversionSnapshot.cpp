/*
 * Copies the controls into a snapshot and derives the typed choices from it. populatesettings
 * reads each control through a small set of reading rules, passes the name pattern through
 * namePattern, and calls parseChoices last. parseChoices works on the snapshot alone, so it needs
 * the captions in place but no controls. Two choices, the resolution and the TIFF compression,
 * bypass it and are parsed straight from their popups.
 */
#include "engine/context/ConversionSnapshot.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/LeadingNumber.h"
#include "pdf/finishing/CompressPdf.h"
#include "picture/CaptionFont.h"

namespace qrvn {

// Overwrites each typed choice from its caption, so calling it again after a caption changes
// brings the pair back into step. It leaves mdotperinch and mtiffcompression alone, as they have
// no caption field here; a snapshot filled by hand must set those two itself.
void parseChoices(ConversionSnapshot& s)
{
    s.outputMode = outputModeOf(s.mimageformat);
    s.resizeMethod = resizeMethodOf(s.mresizingmethod);
    s.captionPosition = stampPositionOf(s.mtextalignment);
    s.captionAppearOn = appearOnOf(s.mtextappearon);
    s.watermarkPosition = stampPositionOf(s.mwatermarkalignment);
    s.watermarkAppearOn = appearOnOf(s.mwatermarkappearon);
    s.paperSize = paperSizeOf(s.mpapersize);
    s.passwordSource = passwordSourceOf(s.mpdfpasswordoptions);
    s.watermarkFit = watermarkFitOf(s.mwatermarksizep);
    s.jpegColourSpace = jpegColourSpaceOf(s.mjpegcolorspace);
    s.colourPageFormat = pageFormatOf(s.cformat);
    s.bwPageFormat = pageFormatOf(s.bformat);
    s.captionFamily = captionFontFamily(s.mtextfonttype);
    s.compressionLevel = compressionLevelOf(s.mpdfcompressionlevel);
}

QString namePattern(const QString& typed)
{
    // Trimming serves only this test: a text of nothing but spaces counts as empty, while any
    // other text keeps its outer spaces.
    if (typed.trimmed().isEmpty())
        return QStringLiteral("{filename} {pageno}");
    QString pattern = typed;
    // Ensures that the pattern holds a page or running number: "scan" becomes "scan {PageNo}",
    // while "scan {RUNNINGNO}" stays as typed because case is ignored. Either placeholder is
    // enough.
    if (!pattern.contains(QLatin1String("{pageno}"), Qt::CaseInsensitive) &&
        !pattern.contains(QLatin1String("{runningno}"), Qt::CaseInsensitive))
        pattern += QStringLiteral(" {PageNo}");
    return pattern;
}

ConversionSnapshot populatesettings(const ControlModel& c)
{
    namespace cn = controlname;
    // These helpers are the reading rules. They capture the control model by reference and are
    // used only within this call, so the finished snapshot keeps no link to the controls.
    auto rowText = [&](QLatin1StringView name) { return c.popup(name).selectedText(); };
    auto rowIndex = [&](QLatin1StringView name) {
        return static_cast<qint64>(c.popup(name).selectedIndex());
    };
    auto typed = [&](QLatin1StringView name) { return c.text(name).text(); };
    auto trimmed = [&](QLatin1StringView name) { return typed(name).trimmed(); };
    auto number = [&](QLatin1StringView name) { return leadingNumber(typed(name)); };
    auto ticked = [&](QLatin1StringView name) { return c.checkBox(name).isChecked(); };
    auto value = [&](QLatin1StringView name) { return c.range(name).value(); };

    ConversionSnapshot s;
    s.mimageformat = rowText(cn::imageformat);
    s.mcombinefilename = typed(cn::combinefilename);
    s.msavein = typed(cn::savein);
    s.musefirstname = ticked(cn::UseFirstName);
    // Read from the same control as mcombinefilename, so both fields hold the same text.
    s.mmultitiffilename = typed(cn::combinefilename);
    s.mresizingmethod = rowText(cn::resizingmethod);
    s.mpapersize = rowText(cn::papersize);
    s.mkeepdates = ticked(cn::keepdates);
    s.mpicwidth = number(cn::picwidth);
    s.mpicheight = number(cn::picheight);
    s.mkeepaspectratio = ticked(cn::keepaspectratio);
    s.mpercentage = value(cn::percentageslider);
    s.mquality = value(cn::qualityslider);
    s.monefileonefolder = ticked(cn::onefileonefolder);
    s.mpdfpasswordoptions = rowText(cn::pdfpasswordoptions);
    s.museforallmeta = ticked(cn::useforallmeta);
    s.mtexttransparencyp = number(cn::texttransparency);
    // Turns a transparency percentage into an opacity factor: 0 gives 1.0 and 30 gives 0.7. The
    // field above keeps the percentage itself.
    s.mtexttransparency = 1.0 - leadingNumberValue(typed(cn::texttransparency)) / 100.0;
    s.mpdfcreator = trimmed(cn::pdfcreatortag);
    s.mwatermarkalignment = rowText(cn::watermarkalignment);
    s.mwatermarkappearon = rowText(cn::watermarkappearon);
    // One popup fills two fields: its row index here and its row text below, from which
    // parseChoices derives watermarkFit.
    s.mwatermarksize = rowIndex(cn::watermarkresizeto);
    s.mwatermarksizep = rowText(cn::watermarkresizeto);
    s.mwatermarktransparencyp = number(cn::watermarktransparency);
    s.mincludeexif = ticked(cn::includeexif);
    s.mwaterxpad = number(cn::watermarkxalignment);
    s.mwaterypad = number(cn::watermarkyalignment);
    s.mtextxpad = number(cn::textxalignment);
    s.mtextypad = number(cn::textyalignment);
    s.mkeeptree = ticked(cn::keeptree);
    s.mjpegcolorspace = rowText(cn::jpegcolorspace);
    s.mgrayscale = ticked(cn::grayscale);
    s.mcolorinversion = ticked(cn::colorinversion);
    s.mdotperinch = resolutionOf(rowText(cn::dotperinch));
    s.mcolordepth48 = ticked(cn::colordepth48);
    // Stores the row's position in the popup, not a version read from its text, so reordering the
    // rows changes the meaning of this value.
    s.mpdfversionnumber = rowIndex(cn::pdfversionnumber);
    s.mtiffcompression = tiffCompressionOf(rowText(cn::tiffcompression));
    s.cformat = rowText(cn::colorformat);
    s.bformat = rowText(cn::bwformat);
    s.mcopyrighttag = typed(cn::copyrighttag);
    s.mtextcaption = typed(cn::textcaption);
    s.mtextfonttype = rowText(cn::textfonttype);
    s.mtextsize = leadingNumber(rowText(cn::textsize));
    s.mtextalignment = rowText(cn::textalignment);
    s.mtextappearon = rowText(cn::textappearon);
    s.mpdfcompressionlevel = rowText(cn::pdfcompressionlevel);
    s.mpdfuserpassword = trimmed(cn::pdfuserpassword);
    s.mpdfmasterpassword = trimmed(cn::pdfmasterpassword);
    s.mpdfauthorname = trimmed(cn::pdfauthorname);
    s.mpdftitle = trimmed(cn::pdftitle);
    s.mpdfsubject = trimmed(cn::pdfsubject);
    s.mpdfkeywords = trimmed(cn::pdfkeywords);
    s.mallowcopy = ticked(cn::allowcopy);
    s.mallowprint = ticked(cn::allowprint);
    s.mallowannotation = ticked(cn::allowannotation);
    s.mzoomfactor = leadingNumber(rowText(cn::zoomfactor));
    s.msinglenameformat = namePattern(typed(cn::singlenameformat));
    s.mzeropadding = leadingNumber(rowText(cn::zeropadding));
    // Must follow the caption assignments above; run earlier, it would parse empty texts and leave
    // the choices at their fallbacks.
    parseChoices(s);
    return s;
}

}  // namespace qrvn
