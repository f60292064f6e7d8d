// The main window's controls as the pages lay them out, before any setting is restored.
// Jobs read popups by row index and by row text, so rows and their order are checked
// exactly; the other kinds are checked through one rendering of their start state.
#include "mainwindow/ControlModel.h"

#include "mainwindow/ListModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qrvn {
namespace {

// The unique_ptr takes ownership and deletes the model when the calling test ends. A popup,
// control or list model obtained through it must therefore not be used after the test's local
// pointer is gone.
std::unique_ptr<ControlModel> mainWindowControls()
{
    return std::unique_ptr<ControlModel>(ControlModel::createMainWindow());
}

// What one popup must hold. Only the rows named in first and last are compared by text; those
// between are covered by the count alone. For dotperinch, 6 first and 2 last rows out of 50 mean
// that rows 0 to 5 and 48 to 49 are compared.
struct PopupRows
{
    const char* name;
    // The exact number of rows. Neither first nor last may list more rows than this, as both are
    // used to index into the popup's items.
    int count;
    // Zero-based row, or -1 when no row is selected, as in the empty viewpageno. For autoDPI, 6 is
    // the row "300"; for batesnoofdigits, 2 is the row "6".
    int selected;
    std::vector<const char*> first;  // the rows from row 0 on
    std::vector<const char*> last;   // the rows that end the menu
};

// A menu written out in full in first leaves last empty. Similar menus do not share row numbers:
// AutoTIFFCompression has "JPEG" at row 5, so "Deflate" is row 6 there but row 5 in
// tiffcompression, and dotperinch opens with "As Is", so "100" is row 3 there but row 2 in
// autoDPI. An index from one menu can't be used in the other.
const PopupRows kPopups[] = {
    {"imageformat",
     11,
     0,
     {"Merge All Documents to a Single Multipages TIFF", "Extract One File to One Multipages TIFF",
      "Extract to Multiple Single Page TIFF", "Merge All Documents to a Single PDF File",
      "Extract One File to One PDF File", "Extract to Multiple Single Page PDF Files",
      "Extract to Multiple Single Page JPEG", "Extract to Multiple Single Page PNG",
      "Extract to Multiple Single Page (Custom Page Format)", "Extract to Multiple Text Files",
      "Extract to Multiple Single Page HEIC"},
     {}},
    {"viewpageno", 0, -1, {}, {}},
    {"tiffcompression",
     8,
     0,
     {"None", "Packbits", "LZW", "CCITT G3", "CCITT G4", "Deflate", "CCITT RLE", "LZW Grayscale"},
     {}},
    {"dotperinch", 50, 0, {"As Is", "72", "96", "100", "150", "200"}, {"2350", "2400"}},
    {"watermarkresizeto",
     11,
     0,
     {"As Is", "Not More than 10% of the Page"},
     {"Not More than 90% of the Page", "Same Size As Page"}},
    {"textsize",
     33,
     0,
     {"6", "8", "9", "10", "11", "12", "14", "18", "24", "30", "36", "48", "60", "72", "75", "80"},
     {"135", "140", "144", "148", "150", "155", "160"}},
    {"papersize", 9, 0, {"As Is", "Letter", "Legal"}, {"A3", ""}},
    {"textalignment", 11, 0, {"None", "Top Left"}, {"Bottom Right", "Diagonal"}},
    {"watermarkalignment", 10, 0, {"None", "Top Left"}, {"Bottom Middle", "Bottom Right"}},
    {"pdfversionnumber1", 15, 0, {"As Is", "PDF 1.4"}, {"PDF/A 3b", "PDF/A 3u"}},
    {"preformatdate",
     27,
     0,
     {"{YYYY}{MM}{DD}{HH}{NN}{SS}", "{YYYY}{MM}{DD}{HH}{NN}", "{YYYY}{MM}{DD}",
      "{YYYY}-{MM}-{DD} {HH}{NN}{SS}", "{YYYY}-{MM}-{DD} {HH}{NN}", "{YYYY}-{MM}-{DD}",
      "{YYYY}_{MM}_{DD} {HH}{NN}{SS}", "{YYYY}_{MM}_{DD} {HH}{NN}", "{YYYY}_{MM}_{DD}",
      "{MM}{DD}{YYYY}{HH}{NN}{SS}"},
     {"{DD}_{MM}_{YYYY} {HH}{NN}", "{DD}_{MM}_{YYYY}"}},
    {"batesnoofdigits", 9, 2, {"4", "5", "6"}, {"12"}},
    {"batespagemanipulation",
     3,
     0,
     {"None", "Pad Bates Number Corner", "Pad Corner & Keep Page Size"},
     {}},
    {"autoDPI", 49, 6, {"72", "96", "100", "150", "200", "250", "300"}, {"2400"}},
    {"AutoTIFFCompression",
     9,
     2,
     {"None", "Packbits", "LZW", "CCITT G3", "CCITT G4", "JPEG", "Deflate", "CCITT RLE",
      "LZW Grayscale"},
     {}},
    {"mergeinterval", 9, 0, {"2", "3"}, {"10"}},
};

// Walks the table and compares each popup in three steps: the count, then the rows from the top,
// then the rows counted back from the end. The count has to come first because the other two index
// by it.
TEST(ControlInventory, PopupsHoldTheirDeclaredRowsAndSelection)
{
    const auto model = mainWindowControls();
    for (const PopupRows& row : kPopups) {
        SCOPED_TRACE(row.name);
        // An accessor that throws for a name that is no popup, so a renamed control ends the whole
        // test here instead of failing one row.
        const PopupControl& popup = model->popup(QString::fromLatin1(row.name));
        const QStringList& items = popup.items();
        // ASSERT leaves the test at the first wrong count, since reading rows from a shorter list
        // would go out of range. The popups further down the table are then not checked in that
        // run.
        ASSERT_EQ(items.size(), row.count);
        EXPECT_EQ(popup.selectedIndex(), row.selected);
        for (size_t i = 0; i < row.first.size(); ++i)
            EXPECT_EQ(items.at(qsizetype(i)).toStdString(), row.first[i]) << "row " << i;
        // Index of the first row of the tail: with 50 rows and 2 in last it is 48, so rows 48 and
        // 49 are compared. With an empty last it equals the size and the loop below does not run.
        const qsizetype tailStart = items.size() - qsizetype(row.last.size());
        for (size_t i = 0; i < row.last.size(); ++i)
            EXPECT_EQ(items.at(tailStart + qsizetype(i)).toStdString(), row.last[i])
                << "row " << tailStart + qsizetype(i);
    }
}

// One line per control: its kind-specific start value.
std::string startValue(const Control& control)
{
    // The kind picks the static_cast, which checks nothing at run time, so a kind listed under the
    // wrong class would be undefined behaviour. There is no default label, which lets compilers
    // warn about a kind that was added but not handled.
    switch (control.kind()) {
    case Control::Kind::TextField:
    case Control::Kind::TextArea:
    case Control::Kind::Label: {
        const auto& text = static_cast<const TextControl&>(control);
        // The mask shows up as a prefix, so a masked field without text gives "masked: " and can't
        // pass for a plain empty one.
        return (text.isMasked() ? "masked: " : "") + text.text().toStdString();
    }
    case Control::Kind::CheckBox:
        return static_cast<const CheckBoxControl&>(control).isChecked() ? "checked" : "unchecked";
    case Control::Kind::Slider:
    case Control::Kind::ProgressBar:
    case Control::Kind::Swatch:
    // Four kinds share one rendering, for example "0..100 at 85" for qualityslider. The limits of
    // batescolor reach 4294967295, more than a signed 32-bit integer holds, so the range type must
    // be wider than that.
    case Control::Kind::Value: {
        const auto& range = static_cast<const RangeControl&>(control);
        return std::to_string(range.minimum()) + ".." + std::to_string(range.maximum()) + " at " +
               std::to_string(range.value());
    }
    case Control::Kind::ListBox: {
        const auto& list = static_cast<const ListControl&>(control);
        return std::to_string(list.columnCount()) + " columns, " + std::to_string(list.rowCount()) +
               " rows";
    }
    // Popup rows and selection have their own table and test. For wheels and buttons the start
    // state test compares just kind, visibility and enabling.
    case Control::Kind::Popup:
    case Control::Kind::ProgressWheel:
    case Control::Kind::Button:
        return {};
    }
    // Reached only with a value outside the enumerators above; without it the function would then
    // end with no return value.
    return {};
}

// The two flags default to true, so a row spells them out only where a control differs. They are
// positional: a control that is visible but disabled needs true, false.
struct StartState
{
    const char* name;
    Control::Kind kind;
    // Must equal the text built by startValue to the character, and is empty for kinds that have
    // no rendering.
    const char* value;
    bool visible = true;
    bool enabled = true;
};

using K = Control::Kind;

// Each row describes one control on its own, and controls that belong together may start apart:
// qualityslider starts at 85 while the quality field holds "0", whereas ctiffjpgquality and
// cquality both start at 70.
const StartState kStartStates[] = {
    {"ProgressBar1", K::ProgressBar, "0..100 at 50"},
    {"totalCount", K::Label, "Files On List : 0"},
    {"selectedFilename", K::Label, "Blah blah"},
    {"ProgressWheel1", K::ProgressWheel, "", false},
    {"Listbox1", K::ListBox, "16 columns, 0 rows"},
    {"sortlist", K::ListBox, "2 columns, 0 rows", false},
    {"keepsubfolderstructure", K::CheckBox, "unchecked", false, false},
    {"combinefilename", K::TextField, "Combine.pdf"},
    {"singlenameformat", K::TextField, "{Filename} Page {PageNo}"},
    {"saveinbtn", K::Button, ""},
    {"statustext", K::TextArea,
     "Use \"Extract One File to One ... \" if you want to preserve one file in a row to its own "
     "file. For example, if you want File A to be saved as File A with all or with some extracted "
     "or rearranged pages."},
    {"Label22", K::Label, "JPG/PNG Quality (%)"},
    {"qualityslider", K::Slider, "0..100 at 85"},
    {"quality", K::TextField, "0"},
    {"allowcopy", K::CheckBox, "checked"},
    {"allowannotation", K::CheckBox, "checked"},
    {"showmasterpassword", K::CheckBox, "unchecked"},
    {"texttransparency", K::TextField, "0"},
    {"pdfuserpassword", K::TextField, "masked: "},
    {"pdfmasterpassword", K::TextField, "masked: "},
    {"mtextred", K::Value, "0..255 at 0"},
    {"mtextblue", K::Value, "0..255 at 0"},
    {"bgreen", K::Value, "0..255 at 0"},
    {"Listbox2", K::ListBox, "4 columns, 0 rows"},
    {"ProgressWheel2", K::ProgressWheel, "", false},
    {"filenameformat", K::TextArea, "{Filename}"},
    {"csvlist", K::ListBox, "2 columns, 0 rows", false},
    {"startno", K::TextField, "1"},
    {"batesstartnumber", K::TextField, "1"},
    {"batesstatus", K::TextArea, ""},
    {"batescolor", K::Swatch, "0..4294967295 at 4278190080"},
    {"ctiffjpgquality", K::Slider, "0..100 at 70"},
    {"cquality", K::TextField, "70"},
    {"autoStartbtn", K::Button, ""},
    {"autostartwheel", K::ProgressWheel, "", false},
    {"mergelist", K::ListBox, "3 columns, 0 rows"},
    {"mergeselectfolderbtn", K::Button, ""},
};

// Uses find, which gives null for an unknown name, so that a missing control is reported as a
// failed assertion under its traced name and not as an exception.
TEST(ControlInventory, ControlsStartInTheirDeclaredState)
{
    const auto model = mainWindowControls();
    for (const StartState& row : kStartStates) {
        SCOPED_TRACE(row.name);
        const Control* control = model->find(QString::fromLatin1(row.name));
        ASSERT_NE(control, nullptr);
        // A wrong kind does not stop the row. startValue follows the control's actual kind, not
        // the expected one, so its cast stays valid and the value is reported as well.
        EXPECT_EQ(control->kind(), row.kind);
        EXPECT_EQ(startValue(*control), row.value);
        EXPECT_EQ(control->isVisible(), row.visible);
        EXPECT_EQ(control->isEnabled(), row.enabled);
    }
}

// The headers are read from the list's model, not from the list control. All four columns are
// counted, but only the labels of columns 0 and 1 are pinned.
TEST(ControlInventory, RenameListNamesItsTwoVisibleColumns)
{
    const auto model = mainWindowControls();
    const ListModel* cells = model->list(QStringLiteral("Listbox3")).model();
    ASSERT_EQ(cells->columnCount(), 4);
    EXPECT_EQ(cells->headerData(0, Qt::Horizontal).toString().toStdString(), "Original Filenames");
    EXPECT_EQ(cells->headerData(1, Qt::Horizontal).toString().toStdString(), "New Filenames");
}

}  // namespace
}  // namespace qrvn
