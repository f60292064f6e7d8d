/*
 * Fills a control model with the main window's controls, page by page, each with its starting
 * rows, text, range or visibility, and then declares which of them the settings store keeps and
 * under which key. The small functions at the top build row lists for the popups, several of them
 * shared. A popup's start selection is a row number and so is its stored form, which makes the row
 * order of a stored popup part of the saved data. Controls come first and settings last, because a
 * setting can only be declared for a control the model already holds.
 */
#include "mainwindow/ControlModel.h"

#include "mainwindow/ControlNames.h"
#include "mainwindow/ListModel.h"
#include "mainwindow/OutputModes.h"

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;
namespace cn = controlname;

// "from", "from + step", ... up to and including "to", in decimal.
QStringList numbers(int from, int to, int step = 1)
{
    // Both ends count: numbers(2, 10) gives nine rows, and row r holds from + r * step. The step
    // must be positive, since the loop relies on n growing past `to`. A `from` above `to` gives an
    // empty list.
    QStringList out;
    for (int n = from; n <= to; n += step)
        out << QString::number(n);
    return out;
}

// Rows of the caption and watermark position menus; the caption's adds "Diagonal".
QStringList placements()
{
    // "None" is row 0, the start row of both menus. The caption's extra row goes at the end, so
    // rows 0 to 9 mean the same placement in both; a row inserted here would shift the stored
    // index of the placements after it.
    return {u"None"_s,          u"Top Left"_s,      u"Top Middle"_s,   u"Top Right"_s,
            u"Center Left"_s,   u"Center Middle"_s, u"Center Right"_s, u"Bottom Left"_s,
            u"Bottom Middle"_s, u"Bottom Right"_s};
}

// Shared by textappearon and watermarkappearon, which each store a row number, so a new choice
// belongs at the end: placed earlier, it would change what the saved numbers after it select.
QStringList appearOn()
{
    return {u"Every Page"_s,           u"Every Page Except First Page"_s,
            u"First Page"_s,           u"Last Page"_s,
            u"Even Pages"_s,           u"Odd Pages"_s,
            u"Odd Except First Page"_s};
}

// Shared by the Preferences and PDF Optimizer popups, which store separate row numbers. A saved 4
// selects "PDF 1.7" and would select another version if a row were inserted above it.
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
    const QStringList orders{u"{YYYY}|{MM}|{DD}"_s, u"{MM}|{DD}|{YYYY}"_s, u"{DD}|{MM}|{YYYY}"_s};
    const QStringList separators{QString(), u"-"_s, u"_"_s};
    const QStringList times{u"{HH}{NN}{SS}"_s, u"{HH}{NN}"_s, QString()};
    // The nested loops give each preset a fixed row, 9 * order + 3 * separator + time, all counted
    // from 0. Row 0 is "{YYYY}{MM}{DD}{HH}{NN}{SS}", row 3 is "{YYYY}-{MM}-{DD} {HH}{NN}{SS}", row
    // 5 is that date without a time, and row 26 is "{DD}_{MM}_{YYYY}".
    QStringList out;
    for (const QString& order : orders) {
        for (const QString& separator : separators) {
            // replace() changes the string it is called on, so it works on a copy and leaves the
            // bars in `order` for the next separator.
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

// One setting the store keeps: its control, and its key where that is not the control's
// name.
struct StoredSetting
{
    QLatin1StringView control;
    QLatin1StringView key = {};
    ControlSetting::Place place = ControlSetting::Place::Preferences;
};

// The settings the store keeps, in the order it writes them. The sliders coupled to a text
// field are kept under the field's name; the caption and Bates colours under names of
// their own; the default PDF passwords are secrets, kept in the credential store.
void addMainWindowSettings(ControlModel& m)
{
    constexpr auto Secret = ControlSetting::Place::CredentialStore;
    // Each row needs a control that has been added, a kind with a stored form, and a key no other
    // row uses. As percentageslider takes the key cn::percentage, listing that text field too
    // would throw on the duplicate key. The {} in the password rows leaves the key empty, which
    // means the control's own name, so that the place can follow it.
    const StoredSetting settings[] = {
        {cn::imageformat},
        {cn::colorformat},
        {cn::bwformat},
        {cn::jpegcolorspace},
        {cn::onefileonefolder},
        {cn::combinefilename},
        {cn::savein},
        {cn::keepsubfolderstructure},
        {cn::keepdates},
        {cn::colordepth48},
        {cn::UseFirstName, "usefirstname"_L1},
        {cn::useforallmeta},
        {cn::resizingmethod},
        {cn::papersize},
        {cn::picwidth},
        {cn::picheight},
        {cn::keepaspectratio},
        {cn::percentageslider, cn::percentage},
        {cn::qualityslider, cn::quality},
        {cn::dotperinch},
        {cn::tiffcompression},
        {cn::copyrighttag},
        {cn::textfonttype},
        {cn::pdfversionnumber},
        {cn::pdfcreatortag},
        {cn::textcaption},
        {cn::mtextred, "textred"_L1},
        {cn::mtextgreen, "textgreen"_L1},
        {cn::mtextblue, "textblue"_L1},
        {cn::textsize},
        {cn::textalignment},
        {cn::textappearon},
        {cn::texttransparencyslider, cn::texttransparency},
        {cn::watermarktransparencyslider, cn::watermarktransparency},
        {cn::watermarkalignment},
        {cn::watermarkappearon},
        {cn::watermarkresizeto},
        {cn::watermarkxalignment},
        {cn::watermarkyalignment},
        {cn::textxalignment},
        {cn::textyalignment},
        {cn::pdfcompressionlevel},
        {cn::pdfpasswordoptions},
        {cn::pdfuserpassword, {}, Secret},
        {cn::pdfmasterpassword, {}, Secret},
        {cn::showuserpassword},
        {cn::showmasterpassword},
        {cn::pdfauthorname},
        {cn::pdfsubject},
        {cn::pdftitle},
        {cn::pdfkeywords},
        {cn::includeexif},
        {cn::allowprint},
        {cn::allowcopy},
        {cn::allowannotation},
        {cn::zoomfactor},
        {cn::singlenameformat},
        {cn::zeropadding},
        {cn::keeptree},
        {cn::savein1},
        {cn::grayscale},
        {cn::colorinversion},
        {cn::pdfversionnumber1},
        {cn::compressionlevel1},
        {cn::batesstartnumber},
        {cn::batesnoofdigits},
        {cn::batesprefix},
        {cn::batessuffix},
        {cn::batesalignment},
        {cn::batesfonttype},
        {cn::batesfontsize},
        {cn::bred, "batesred"_L1},
        {cn::bblue, "batesblue"_L1},
        {cn::bgreen, "batesgreen"_L1},
        {cn::batessavein},
        {cn::batespagemanipulation},
        {cn::retaindates},
        {cn::dateformat},
        {cn::dateformat2},
        {cn::dontmesswiththelist},
        {cn::justcheckthefilecase},
        {cn::restartnumber},
        {cn::filecase},
        {cn::noofdigits, "fcnoofdigits"_L1},
        {cn::filenameformat},
        {cn::datetouse1},
        {cn::datetouse2},
        {cn::prefix, "fcprefix"_L1},
        {cn::suffix, "fcsuffix"_L1},
        {cn::startno, "fcstartno"_L1},
        {cn::autoDPI, "autodpi"_L1},
        {cn::AutoTIFFCompression, "autotiffcompression"_L1},
        {cn::Auto48BitColor},
        {cn::Autosplit, "AutoSplit"_L1},
        {cn::AutoAfterProcessing, "autoafterprocessing"_L1},
        {cn::ctiffjpgquality, cn::cquality},
        {cn::AutoHotFolder},
        {cn::autoMovetoFolder},
        {cn::autosavein},
        {cn::mergemethod},
        {cn::mergeinterval},
        {cn::mergemetadata},
        {cn::mergefilename},
    };
    // Declares the rows from top to bottom, which fixes the write order. A faulty row throws
    // std::logic_error at once, leaving the rows before it declared.
    for (const StoredSetting& setting : settings)
        m.storeSetting(setting.control, setting.key, setting.place);
}

}  // namespace

// Meant for a model without these controls: a name already present makes its add call throw, so a
// second call on the same model fails at the first control. The add functions return the new
// control by reference, which lets a line go on to hide it, mask it or set its headers.
void addMainWindowControls(ControlModel& m)
{
    // Window-wide: the status strip under the pages.
    m.addLabel(cn::Label1);
    m.addLabel(cn::totalCount, u"Files On List : 0"_s);
    m.addProgressBar(cn::ProgressBar1).setValue(50);

    // "Control Center"
    m.addList(cn::Listbox1, 16);
    m.addList(cn::sortlist, 2).setVisible(false);
    m.addLabel(cn::selectedFilename, u"Blah blah"_s);
    m.addProgressWheel(cn::ProgressWheel1).setVisible(false);
    m.addPopup(cn::viewpageno, {}, -1);
    m.addPopup(cn::imageformat, outputmode::all(), 0);
    m.addLabel(cn::Label24, u"Custom Color Page Format"_s);
    m.addPopup(cn::colorformat, pageFormats(), 0);
    m.addLabel(cn::Label44, u"Custom B&W Page Format"_s);
    m.addPopup(cn::bwformat, pageFormats(), 0);
    m.addTextField(cn::combinefilename, u"Combine.pdf"_s);
    m.addCheckBox(cn::UseFirstName);
    m.addTextField(cn::singlenameformat, u"{Filename} Page {PageNo}"_s);
    m.addPopup(cn::zeropadding, numbers(1, 20), 0);
    // Starts both hidden and disabled, which are two separate states, yet it is still a stored
    // setting: addMainWindowSettings lists it like the visible boxes.
    CheckBoxControl& keepSubFolders = m.addCheckBox(cn::keepsubfolderstructure);
    keepSubFolders.setVisible(false);
    keepSubFolders.setEnabled(false);
    m.addCheckBox(cn::includeexif);
    m.addTextField(cn::savein);
    m.addButton(cn::saveinbtn);
    m.addCheckBox(cn::keeptree);
    m.addCheckBox(cn::onefileonefolder);
    m.addTextArea(cn::statustext,
                  u"Use \"Extract One File to One ... \" if you want to preserve one file in a "
                  u"row to its own file. For example, if you want File A to be saved as File A "
                  u"with all or with some extracted or rearranged pages."_s);

    // "Preferences": general settings.
    m.addPopup(cn::resizingmethod,
               {u"As Is"_s, u"Downsize by Pixels"_s, u"By Percentage"_s, u"By Paper Size"_s,
                u"3/4x"_s, u"1/2x"_s, u"1/3x"_s, u"1/4x"_s, u"1.2x"_s, u"1.5x"_s, u"2x"_s,
                u"2.5x"_s, u"3x"_s, u"3.5x"_s, u"4x"_s, u"4.5x"_s, u"5x"_s},
               0);
    m.addPopup(cn::papersize,
               {u"As Is"_s, u"Letter"_s, u"Legal"_s, u"B5"_s, u"B4"_s, u"A5"_s, u"A4"_s, u"A3"_s,
                QString()},
               0);
    m.addTextField(cn::picwidth, u"0"_s);
    m.addTextField(cn::picheight, u"0"_s);
    m.addCheckBox(cn::keepaspectratio);
    m.addPopup(cn::jpegcolorspace, {u"Color"_s, u"Grayscale"_s}, 0);
    // Four fixed rows come before the even steps: "As Is" is row 0, "150" is row 4 and each later
    // row adds 50, so "300" is row 7 and "2400" is row 49. The stored row number is therefore not
    // a resolution.
    m.addPopup(cn::dotperinch,
               QStringList{u"As Is"_s, u"72"_s, u"96"_s, u"100"_s} + numbers(150, 2400, 50), 0);
    m.addSlider(cn::percentageslider, 0, 100, 0);
    m.addTextField(cn::percentage, u"0"_s);
    m.addLabel(cn::Label22, u"JPG/PNG Quality (%)"_s);
    m.addSlider(cn::qualityslider, 0, 100, 85);
    m.addTextField(cn::quality, u"0"_s);
    m.addCheckBox(cn::grayscale);
    m.addCheckBox(cn::colorinversion);

    // "Preferences": PDF settings and permissions.
    m.addPopup(cn::pdfcompressionlevel, numbers(1, 9), 0);
    // The default passwords are masked from the start; their "Show" boxes unmask them.
    m.addTextField(cn::pdfuserpassword).setMasked(true);
    m.addCheckBox(cn::showuserpassword);
    m.addTextField(cn::pdfmasterpassword).setMasked(true);
    m.addCheckBox(cn::showmasterpassword);
    m.addPopup(cn::pdfpasswordoptions,
               {u"None"_s, u"Use Original Passwords"_s, u"Use Default Passwords"_s,
                u"Use Per File Entry Passwords"_s},
               0);
    // The three permissions start granted; the other check boxes here start unticked, the default
    // of addCheckBox.
    m.addCheckBox(cn::allowcopy, true);
    m.addCheckBox(cn::allowprint, true);
    m.addCheckBox(cn::allowannotation, true);
    m.addPopup(cn::zoomfactor, numbers(1, 10), 0);
    m.addPopup(cn::pdfversionnumber, pdfVersions(), 0);
    m.addTextField(cn::pdfcreatortag);

    // "Preferences": text caption.
    m.addTextField(cn::textcaption);
    m.addPopup(cn::textfonttype, {u"Courier"_s, u"Helvetica"_s, u"Times"_s, QString()}, 0);
    m.addButton(cn::fontcolorbtn);
    // The caption colour the picker chose, as red, green and blue.
    m.addValue(cn::mtextred, 0, 255, 0);
    m.addValue(cn::mtextgreen, 0, 255, 0);
    m.addValue(cn::mtextblue, 0, 255, 0);
    // Five stretches in rising order: "6" is row 0, 8 to 12 are rows 1 to 5, the uneven sizes "14"
    // to "72" end at row 13, 75 to 140 in fives fill rows 14 to 27, and "144" to "160" end at row
    // 32. A size added in the middle would shift the saved row of the larger ones.
    m.addPopup(
        cn::textsize,
        QStringList{u"6"_s} + numbers(8, 12) +
            QStringList{u"14"_s, u"18"_s, u"24"_s, u"30"_s, u"36"_s, u"48"_s, u"60"_s, u"72"_s} +
            numbers(75, 140, 5) + QStringList{u"144"_s, u"148"_s, u"150"_s, u"155"_s, u"160"_s},
        0);
    // "Diagonal" lands at row 10, after the ten shared placements. The watermark's popup has no
    // row 10, so an index from this popup need not be valid there.
    m.addPopup(cn::textalignment, placements() << u"Diagonal"_s, 0);
    m.addTextField(cn::textxalignment, u"0"_s);
    m.addTextField(cn::textyalignment, u"0"_s);
    m.addPopup(cn::textappearon, appearOn(), 0);
    m.addSlider(cn::texttransparencyslider, 0, 100, 0);
    m.addTextField(cn::texttransparency, u"0"_s);

    // "Preferences": picture watermark.
    m.addPopup(cn::watermarkalignment, placements(), 0);
    m.addTextField(cn::watermarkxalignment, u"0"_s);
    m.addTextField(cn::watermarkyalignment, u"0"_s);
    m.addPopup(cn::watermarkappearon, appearOn(), 0);
    // Rows 1 to 9 stand for ten times their row number in percent, row 3 being 30%, between "As
    // Is" at row 0 and "Same Size As Page" at row 10. In the pattern, arg() fills in %1 and leaves
    // the percent sign after it as text.
    QStringList resizeTo{u"As Is"_s};
    for (int percent = 10; percent <= 90; percent += 10)
        resizeTo << u"Not More than %1% of the Page"_s.arg(percent);
    resizeTo << u"Same Size As Page"_s;
    m.addPopup(cn::watermarkresizeto, resizeTo, 0);
    m.addSlider(cn::watermarktransparencyslider, 0, 100, 0);
    m.addTextField(cn::watermarktransparency, u"0"_s);

    // "Preferences": TIFF settings, metadata and dates.
    m.addPopup(cn::tiffcompression,
               {u"None"_s, u"Packbits"_s, u"LZW"_s, u"CCITT G3"_s, u"CCITT G4"_s, u"Deflate"_s,
                u"CCITT RLE"_s, u"LZW Grayscale"_s},
               0);
    m.addCheckBox(cn::colordepth48);
    m.addCheckBox(cn::useforallmeta);
    m.addTextField(cn::pdfauthorname);
    m.addTextField(cn::pdftitle);
    m.addTextField(cn::pdfsubject);
    m.addTextField(cn::pdfkeywords);
    m.addTextField(cn::copyrighttag);
    m.addCheckBox(cn::keepdates);

    // "PDF Optimizer"
    m.addList(cn::Listbox2, 4);
    m.addPopup(cn::compressionlevel1, numbers(1, 9), 0);
    m.addPopup(cn::pdfversionnumber1, pdfVersions(), 0);
    m.addTextField(cn::savein1);
    m.addButton(cn::selectfolderbtm);
    m.addCheckBox(cn::retaindates);
    m.addProgressWheel(cn::ProgressWheel2).setVisible(false);
    m.addTextArea(cn::statustext1);

    // "Filename Changer"
    m.addList(cn::Listbox3, 4)
        .model()
        ->setHeaders({u"Original Filenames"_s, u"New Filenames"_s, QString(), QString()});
    m.addTextArea(cn::statustext2);
    m.addTextArea(cn::filenameformat, u"{Filename}"_s);
    m.addList(cn::csvlist, 2).setVisible(false);
    m.addTextField(cn::prefix);
    m.addTextField(cn::suffix);
    m.addTextField(cn::startno, u"1"_s);
    m.addPopup(cn::noofdigits, numbers(1, 15), 0);
    m.addPopup(cn::filecase,
               {u"As Is"_s, u"All Lowercase"_s, u"All Uppercase"_s, u"All Title Casing"_s}, 0);
    m.addCheckBox(cn::restartnumber);
    m.addCheckBox(cn::dontmesswiththelist);
    m.addCheckBox(cn::justcheckthefilecase);
    // Not a stored setting, unlike the format text in dateformat, so reordering the presets leaves
    // the saved settings as they are.
    m.addPopup(cn::preformatdate, datePresets(), 0);
    m.addTextArea(cn::dateformat);
    m.addPopup(cn::datetouse1, dateSources(), 0);
    m.addPopup(cn::preformatdate2, datePresets(), 0);
    m.addTextArea(cn::dateformat2);
    m.addPopup(cn::datetouse2, dateSources(), 0);

    // "Bates Numbering"
    m.addList(cn::bateslist, 2).model()->setHeaders({u"Filenames"_s, QString()});
    m.addTextField(cn::batesstartnumber, u"1"_s);
    // The rows begin at "4", so the start row 2 is "6"; the stored row number plus 4 gives the
    // digits.
    m.addPopup(cn::batesnoofdigits, numbers(4, 12), 2);
    m.addTextField(cn::batesprefix);
    m.addTextField(cn::batessuffix);
    m.addPopup(cn::batesalignment,
               {u"Top Left"_s, u"Top Right"_s, u"Bottom Left"_s, u"Bottom Right"_s}, 0);
    m.addPopup(cn::batespagemanipulation,
               {u"None"_s, u"Pad Bates Number Corner"_s, u"Pad Corner & Keep Page Size"_s}, 0);
    m.addPopup(cn::batesfonttype,
               {u"Courier"_s, u"Courier Bold"_s, u"Courier Bold Oblique"_s, u"Helvetica"_s,
                u"Helvetica Bold"_s, u"Helvetica Oblique"_s, u"Helvetica Bold Oblique"_s,
                u"Times Roman"_s, u"Times Bold"_s, u"Times Italic"_s, u"Times Bold Italic"_s},
               0);
    m.addPopup(cn::batesfontsize, numbers(12, 30), 0);
    // The stamp colour the page's picker chose, as red, green and blue.
    m.addValue(cn::bred, 0, 255, 0);
    m.addValue(cn::bgreen, 0, 255, 0);
    m.addValue(cn::bblue, 0, 255, 0);
    // The live stamp colour, transparency included; opaque black until the settings or a
    // pick fill it.
    m.addSwatch(cn::batescolor, 0xFF000000);
    m.addButton(cn::Button1);
    m.addTextField(cn::batessavein);
    m.addButton(cn::Button2);
    m.addTextArea(cn::batesstatus);

    // "PDF to TIFF Automator"
    m.addPopup(cn::autoDPI, QStringList{u"72"_s, u"96"_s} + numbers(100, 2400, 50), 6);
    m.addCheckBox(cn::Autosplit);
    // Starts on row 2, "LZW". The rows differ from those of tiffcompression: "JPEG" takes row 5
    // here and pushes "Deflate" to row 6, while the other popup has "Deflate" at row 5. A row
    // number must not be carried from one popup to the other.
    m.addPopup(cn::AutoTIFFCompression,
               {u"None"_s, u"Packbits"_s, u"LZW"_s, u"CCITT G3"_s, u"CCITT G4"_s, u"JPEG"_s,
                u"Deflate"_s, u"CCITT RLE"_s, u"LZW Grayscale"_s},
               2);
    m.addCheckBox(cn::Auto48BitColor);
    m.addSlider(cn::ctiffjpgquality, 0, 100, 70);
    m.addTextField(cn::cquality, u"70"_s);
    m.addTextField(cn::AutoHotFolder);
    m.addButton(cn::ahotbtn);
    m.addTextField(cn::autosavein);
    m.addButton(cn::asavebtn);
    // Row 0, "Delete Original", is the start state. The choice is stored as a row number, so
    // swapping the two rows would turn a saved move into a delete.
    m.addPopup(cn::AutoAfterProcessing, {u"Delete Original"_s, u"Move Original"_s}, 0);
    m.addTextField(cn::autoMovetoFolder);
    m.addButton(cn::amovebtn);
    m.addButton(cn::autoStartbtn);
    m.addProgressWheel(cn::autostartwheel).setVisible(false);
    m.addTextArea(cn::autostatus);

    // "PDF Merger"
    ListModel& merged = *m.addList(cn::mergelist, 3).model();
    // One title for each of the three columns, the last blank. Columns count from 0, so the
    // alignment set next applies to "No of Pages".
    merged.setHeaders({u"Filenames"_s, u"No of Pages"_s, QString()});
    merged.setColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    m.addPopup(cn::mergemethod, {u"Merge All"_s, u"Merge Consecutive Files"_s}, 0);
    m.addPopup(cn::mergeinterval, numbers(2, 10), 0);
    m.addTextField(cn::mergefilename);
    m.addCheckBox(cn::mergemetadata);
    m.addTextField(cn::mergesavein);
    m.addButton(cn::mergeselectfolderbtn);
    m.addTextArea(cn::mergestatus);

    // Must stay last: storeSetting looks each control up by name and throws std::logic_error for
    // one that has not been added.
    addMainWindowSettings(m);
}

}  // namespace qrvn
