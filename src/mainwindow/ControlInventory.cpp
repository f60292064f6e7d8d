#include "mainwindow/ControlModel.h"

#include "engine/run/OutputModes.h"

#include <QStandardItemModel>

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;

// "from", "from + step", ... up to and including "to", in decimal.
QStringList numbers(int from, int to, int step = 1)
{
    QStringList out;
    for (int n = from; n <= to; n += step)
        out << QString::number(n);
    return out;
}

// Rows of the caption and watermark position menus; the caption's adds "Diagonal".
QStringList placements()
{
    return {u"None"_s,          u"Top Left"_s,      u"Top Middle"_s,    u"Top Right"_s,
            u"Center Left"_s,   u"Center Middle"_s, u"Center Right"_s,  u"Bottom Left"_s,
            u"Bottom Middle"_s, u"Bottom Right"_s};
}

QStringList appearOn()
{
    return {u"Every Page"_s, u"Every Page Except First Page"_s, u"First Page"_s, u"Last Page"_s,
            u"Even Pages"_s, u"Odd Pages"_s, u"Odd Except First Page"_s};
}

QStringList pdfVersions()
{
    return {u"As Is"_s,    u"PDF 1.4"_s,  u"PDF 1.5"_s,  u"PDF 1.6"_s,  u"PDF 1.7"_s,
            u"PDF 2.0"_s,  u"PDF/X-4"_s,  u"PDF/A 1a"_s, u"PDF/A 1b"_s, u"PDF/A 2a"_s,
            u"PDF/A 2b"_s, u"PDF/A 2u"_s, u"PDF/A 3a"_s, u"PDF/A 3b"_s, u"PDF/A 3u"_s};
}

QStringList pageFormats()
{
    return {u"JPEG"_s, u"PNG"_s, u"TIFF"_s};
}

QStringList dateSources()
{
    return {u"Creation Date"_s, u"Modification Date"_s};
}

// The 27 date presets: year-first, month-first, then day-first; within each, the
// separators "", "-" and "_"; within each separator, down to seconds, to minutes, the
// date alone. A separated date is parted from its time by a space.
QStringList datePresets()
{
    const QStringList orders{u"{YYYY}|{MM}|{DD}"_s, u"{MM}|{DD}|{YYYY}"_s,
                             u"{DD}|{MM}|{YYYY}"_s};
    const QStringList separators{QString(), u"-"_s, u"_"_s};
    const QStringList times{u"{HH}{NN}{SS}"_s, u"{HH}{NN}"_s, QString()};
    QStringList out;
    for (const QString& order : orders) {
        for (const QString& separator : separators) {
            const QString date = QString(order).replace(u'|', separator);
            for (const QString& time : times) {
                if (time.isEmpty())
                    out << date;
                else
                    out << date + (separator.isEmpty() ? QString() : u" "_s) + time;
            }
        }
    }
    return out;
}

}  // namespace

void addMainWindowControls(ControlModel& m)
{
    // Window-wide: the status strip under the pages.
    m.addLabel(u"Label1"_s);
    m.addLabel(u"totalCount"_s, u"Files On List : 0"_s);
    m.addProgressBar(u"ProgressBar1"_s).setValue(50);

    // "Control Center"
    m.addList(u"Listbox1"_s, 16);
    m.addList(u"sortlist"_s, 2).setVisible(false);
    m.addLabel(u"selectedFilename"_s, u"Blah blah"_s);
    m.addProgressWheel(u"ProgressWheel1"_s).setVisible(false);
    m.addPopup(u"viewpageno"_s, {}, -1);
    m.addPopup(u"imageformat"_s, outputmode::all(), 0);
    m.addLabel(u"Label24"_s, u"Custom Color Page Format"_s);
    m.addPopup(u"colorformat"_s, pageFormats(), 0);
    m.addLabel(u"Label44"_s, u"Custom B&W Page Format"_s);
    m.addPopup(u"bwformat"_s, pageFormats(), 0);
    m.addTextField(u"combinefilename"_s, u"Combine.pdf"_s);
    m.addCheckBox(u"UseFirstName"_s);
    m.addTextField(u"singlenameformat"_s, u"{Filename} Page {PageNo}"_s);
    m.addPopup(u"zeropadding"_s, numbers(1, 20), 0);
    CheckBoxControl& keepSubFolders = m.addCheckBox(u"keepsubfolderstructure"_s);
    keepSubFolders.setVisible(false);
    keepSubFolders.setEnabled(false);
    m.addCheckBox(u"includeexif"_s);
    m.addTextField(u"savein"_s);
    m.addButton(u"saveinbtn"_s);
    m.addCheckBox(u"keeptree"_s);
    m.addCheckBox(u"onefileonefolder"_s);
    m.addTextArea(u"statustext"_s,
                  u"Use \"Extract One File to One ... \" if you want to preserve one file in a "
                  u"row to its own file. For example, if you want File A to be saved as File A "
                  u"with all or with some extracted or rearranged pages."_s);

    // "Preferences": general settings.
    m.addPopup(u"resizingmethod"_s,
               {u"As Is"_s, u"Downsize by Pixels"_s, u"By Percentage"_s, u"By Paper Size"_s,
                u"3/4x"_s, u"1/2x"_s, u"1/3x"_s, u"1/4x"_s, u"1.2x"_s, u"1.5x"_s, u"2x"_s,
                u"2.5x"_s, u"3x"_s, u"3.5x"_s, u"4x"_s, u"4.5x"_s, u"5x"_s},
               0);
    m.addPopup(u"papersize"_s,
               {u"As Is"_s, u"Letter"_s, u"Legal"_s, u"B5"_s, u"B4"_s, u"A5"_s, u"A4"_s,
                u"A3"_s, QString()},
               0);
    m.addTextField(u"picwidth"_s, u"0"_s);
    m.addTextField(u"picheight"_s, u"0"_s);
    m.addCheckBox(u"keepaspectratio"_s);
    m.addPopup(u"jpegcolorspace"_s, {u"Color"_s, u"Grayscale"_s}, 0);
    m.addPopup(u"dotperinch"_s,
               QStringList{u"As Is"_s, u"72"_s, u"96"_s, u"100"_s} + numbers(150, 2400, 50), 0);
    m.addSlider(u"percentageslider"_s, 0, 100, 0);
    m.addTextField(u"percentage"_s, u"0"_s);
    m.addLabel(u"Label22"_s, u"JPG/PNG Quality (%)"_s);
    m.addSlider(u"qualityslider"_s, 0, 100, 85);
    m.addTextField(u"quality"_s, u"0"_s);
    m.addCheckBox(u"grayscale"_s);
    m.addCheckBox(u"colorinversion"_s);

    // "Preferences": PDF settings and permissions.
    m.addPopup(u"pdfcompressionlevel"_s, numbers(1, 9), 0);
    m.addTextField(u"pdfuserpassword"_s);
    m.addCheckBox(u"showuserpassword"_s);
    m.addTextField(u"pdfmasterpassword"_s);
    m.addCheckBox(u"showmasterpassword"_s);
    m.addPopup(u"pdfpasswordoptions"_s,
               {u"None"_s, u"Use Original Passwords"_s, u"Use Default Passwords"_s,
                u"Use Per File Entry Passwords"_s},
               0);
    m.addCheckBox(u"allowcopy"_s, true);
    m.addCheckBox(u"allowprint"_s, true);
    m.addCheckBox(u"allowannotation"_s, true);
    m.addPopup(u"zoomfactor"_s, numbers(1, 10), 0);
    m.addPopup(u"pdfversionnumber"_s, pdfVersions(), 0);
    m.addTextField(u"pdfcreatortag"_s);

    // "Preferences": text caption.
    m.addTextField(u"textcaption"_s);
    m.addPopup(u"textfonttype"_s, {u"Courier"_s, u"Helvetica"_s, u"Times"_s, QString()}, 0);
    m.addButton(u"fontcolorbtn"_s);
    m.addPopup(u"textsize"_s,
               QStringList{u"6"_s} + numbers(8, 12)
                   + QStringList{u"14"_s, u"18"_s, u"24"_s, u"30"_s, u"36"_s, u"48"_s, u"60"_s,
                                 u"72"_s}
                   + numbers(75, 140, 5)
                   + QStringList{u"144"_s, u"148"_s, u"150"_s, u"155"_s, u"160"_s},
               0);
    m.addPopup(u"textalignment"_s, placements() << u"Diagonal"_s, 0);
    m.addTextField(u"textxalignment"_s, u"0"_s);
    m.addTextField(u"textyalignment"_s, u"0"_s);
    m.addPopup(u"textappearon"_s, appearOn(), 0);
    m.addSlider(u"texttransparencyslider"_s, 0, 100, 0);
    m.addTextField(u"texttransparency"_s, u"0"_s);

    // "Preferences": picture watermark.
    m.addPopup(u"watermarkalignment"_s, placements(), 0);
    m.addTextField(u"watermarkxalignment"_s, u"0"_s);
    m.addTextField(u"watermarkyalignment"_s, u"0"_s);
    m.addPopup(u"watermarkappearon"_s, appearOn(), 0);
    QStringList resizeTo{u"As Is"_s};
    for (int percent = 10; percent <= 90; percent += 10)
        resizeTo << u"Not More than %1% of the Page"_s.arg(percent);
    resizeTo << u"Same Size As Page"_s;
    m.addPopup(u"watermarkresizeto"_s, resizeTo, 0);
    m.addSlider(u"watermarktransparencyslider"_s, 0, 100, 0);
    m.addTextField(u"watermarktransparency"_s, u"0"_s);

    // "Preferences": TIFF settings, metadata and dates.
    m.addPopup(u"tiffcompression"_s,
               {u"None"_s, u"Packbits"_s, u"LZW"_s, u"CCITT G3"_s, u"CCITT G4"_s, u"Deflate"_s,
                u"CCITT RLE"_s, u"LZW Grayscale"_s},
               0);
    m.addCheckBox(u"colordepth48"_s);
    m.addCheckBox(u"useforallmeta"_s);
    m.addTextField(u"pdfauthorname"_s);
    m.addTextField(u"pdftitle"_s);
    m.addTextField(u"pdfsubject"_s);
    m.addTextField(u"pdfkeywords"_s);
    m.addTextField(u"copyrighttag"_s);
    m.addCheckBox(u"keepdates"_s);

    // "PDF Optimizer"
    m.addList(u"Listbox2"_s, 4);
    m.addPopup(u"compressionlevel1"_s, numbers(1, 9), 0);
    m.addPopup(u"pdfversionnumber1"_s, pdfVersions(), 0);
    m.addTextField(u"savein1"_s);
    m.addButton(u"selectfolderbtm"_s);
    m.addCheckBox(u"retaindates"_s);
    m.addProgressWheel(u"ProgressWheel2"_s).setVisible(false);
    m.addTextArea(u"statustext1"_s);

    // "Filename Changer"
    m.addList(u"Listbox3"_s, 4).model()->setHorizontalHeaderLabels(
        {u"Original Filenames"_s, u"New Filenames"_s, QString(), QString()});
    m.addTextArea(u"statustext2"_s);
    m.addTextArea(u"filenameformat"_s, u"{Filename}"_s);
    m.addList(u"csvlist"_s, 2).setVisible(false);
    m.addTextField(u"prefix"_s);
    m.addTextField(u"suffix"_s);
    m.addTextField(u"startno"_s, u"1"_s);
    m.addPopup(u"noofdigits"_s, numbers(1, 15), 0);
    m.addPopup(u"filecase"_s,
               {u"As Is"_s, u"All Lowercase"_s, u"All Uppercase"_s, u"All Title Casing"_s}, 0);
    m.addCheckBox(u"restartnumber"_s);
    m.addCheckBox(u"dontmesswiththelist"_s);
    m.addCheckBox(u"justcheckthefilecase"_s);
    m.addPopup(u"preformatdate"_s, datePresets(), 0);
    m.addTextArea(u"dateformat"_s);
    m.addPopup(u"datetouse1"_s, dateSources(), 0);
    m.addPopup(u"preformatdate2"_s, datePresets(), 0);
    m.addTextArea(u"dateformat2"_s);
    m.addPopup(u"datetouse2"_s, dateSources(), 0);

    // "Bates Numbering"
    m.addList(u"bateslist"_s, 2);
    m.addTextField(u"batesstartnumber"_s, u"1"_s);
    m.addPopup(u"batesnoofdigits"_s, numbers(4, 12), 2);
    m.addTextField(u"batesprefix"_s);
    m.addTextField(u"batessuffix"_s);
    m.addPopup(u"batesalignment"_s,
               {u"Top Left"_s, u"Top Right"_s, u"Bottom Left"_s, u"Bottom Right"_s}, 0);
    m.addPopup(u"batespagemanipulation"_s,
               {u"None"_s, u"Pad Bates Number Corner"_s, u"Pad Corner & Keep Page Size"_s}, 0);
    m.addPopup(u"batesfonttype"_s,
               {u"Courier"_s, u"Courier Bold"_s, u"Courier Bold Oblique"_s, u"Helvetica"_s,
                u"Helvetica Bold"_s, u"Helvetica Oblique"_s, u"Helvetica Bold Oblique"_s,
                u"Times Roman"_s, u"Times Bold"_s, u"Times Italic"_s, u"Times Bold Italic"_s},
               0);
    m.addPopup(u"batesfontsize"_s, numbers(12, 30), 0);
    m.addTextField(u"batessavein"_s);
    m.addButton(u"Button2"_s);
    m.addTextArea(u"batesstatus"_s);

    // "PDF to TIFF Automator"
    m.addPopup(u"autoDPI"_s, QStringList{u"72"_s, u"96"_s} + numbers(100, 2400, 50), 6);
    m.addCheckBox(u"Autosplit"_s);
    m.addPopup(u"AutoTIFFCompression"_s,
               {u"None"_s, u"Packbits"_s, u"LZW"_s, u"CCITT G3"_s, u"CCITT G4"_s, u"JPEG"_s,
                u"Deflate"_s, u"CCITT RLE"_s, u"LZW Grayscale"_s},
               2);
    m.addCheckBox(u"Auto48BitColor"_s);
    m.addSlider(u"ctiffjpgquality"_s, 0, 100, 70);
    m.addTextField(u"cquality"_s, u"70"_s);
    m.addTextField(u"AutoHotFolder"_s);
    m.addButton(u"ahotbtn"_s);
    m.addTextField(u"autosavein"_s);
    m.addButton(u"asavebtn"_s);
    m.addPopup(u"AutoAfterProcessing"_s, {u"Delete Original"_s, u"Move Original"_s}, 0);
    m.addTextField(u"autoMovetoFolder"_s);
    m.addButton(u"amovebtn"_s);
    m.addButton(u"autoStartbtn"_s);
    m.addProgressWheel(u"autostartwheel"_s).setVisible(false);
    m.addTextArea(u"autostatus"_s);

    // "PDF Merger"
    m.addList(u"mergelist"_s, 3);
    m.addPopup(u"mergemethod"_s, {u"Merge All"_s, u"Merge Consecutive Files"_s}, 0);
    m.addPopup(u"mergeinterval"_s, numbers(2, 10), 0);
    m.addTextField(u"mergefilename"_s);
    m.addCheckBox(u"mergemetadata"_s);
    m.addTextField(u"mergesavein"_s);
    m.addButton(u"mergeselectfolderbtn"_s);
    m.addTextArea(u"mergestatus"_s);
}

}  // namespace qrvn
