#include "engine/run/ConversionSnapshot.h"

#include "engine/run/LeadingNumber.h"
#include "mainwindow/ControlModel.h"

namespace qrvn {

qint64 tiffCompressionCode(const QString& rowText)
{
    struct Row
    {
        const char* text;
        qint64 code;
    };
    static constexpr Row rows[] = {
        {"CCITT G4", 4}, {"CCITT G3", 3}, {"LZW", 5},       {"LZW Grayscale", 55},
        {"Packbits", 32773}, {"JPEG", 7}, {"CCITT RLE", 2}, {"Deflate", 8},
    };
    for (const Row& row : rows) {
        if (rowText.compare(QLatin1String(row.text), Qt::CaseInsensitive) == 0)
            return row.code;
    }
    return 1;
}

QString namePattern(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return QStringLiteral("{filename} {pageno}");
    QString pattern = typed;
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
    s.mtexttransparency = 1.0 - leadingNumberValue(typed("texttransparency")) / 100.0;
    s.mpdfcreator = trimmed("pdfcreatortag");
    s.mwatermarkalignment = rowText("watermarkalignment");
    s.mwatermarkappearon = rowText("watermarkappearon");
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
    const QString dpi = rowText("dotperinch");
    s.mdotperinch = dpi.compare(QLatin1String("As Is"), Qt::CaseInsensitive) == 0
                        ? 0
                        : leadingNumber(dpi);
    s.mcolordepth48 = ticked("colordepth48");
    s.mpdfversionnumber = rowIndex("pdfversionnumber");
    s.mtiffcompression = tiffCompressionCode(rowText("tiffcompression"));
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
    return s;
}

}  // namespace qrvn
