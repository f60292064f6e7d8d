/*
 * Describes the main window as one table of control entries: each has a name, a kind, the name of
 * its container, a page, a rectangle, the sides it is locked to and a starting text, font and
 * flags. One function per group of controls feeds a shared Builder, and build runs them in a fixed
 * order. The table is made on the first call of entries and then kept for the program's life;
 * find, which returns pointers into it, depends on that. Captions and keyboard orders are separate
 * tables, tied to it by page, panel and name.
 */
#include "mainwindow/WindowLayout.h"

#include <QHash>

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;
using K = LayoutEntry::Kind;
using F = LayoutEntry::Font;

// The sides an entry is locked to, ORed into one value. On many rows an LTR field is tied to both
// side edges and the TR button or box next to it to the right edge alone, so the field is the part
// that can widen.
constexpr unsigned L = LayoutEntry::Left, T = LayoutEntry::Top, R = LayoutEntry::Right,
                   B = LayoutEntry::Bottom;
constexpr unsigned LT = L | T, LTR = L | T | R, LTRB = L | T | R | B, TR = T | R, LB = L | B,
                   LRB = L | R | B, RB = R | B, TRB = T | R | B, LTB = L | T | B;

// Switches ORed into an entry's flags. NoTab goes together with keyboardOrder: no control that has
// the flag is named in the orders there, so change both at once.
constexpr unsigned ReadOnly = LayoutEntry::ReadOnly, NoTab = LayoutEntry::NoTabStop,
                   Multi = LayoutEntry::MultiLine, Plain = LayoutEntry::PlainText,
                   Header = LayoutEntry::HeaderRow, Reorder = LayoutEntry::Reorderable,
                   Ticks = LayoutEntry::TickMarks;

// The first value of a font is its size in points and the second turns bold on. sysB passes 0 as
// the size and sys passes nothing, so neither names a size of its own.
const F sys{};
const F sysB{0, true};
const F b10{10, true};
const F b12{12, true};
const F b14{14, true};
const F b16{16, true};
const F r12{12};
const F r14{14};

// Builds the entries in creation order; `page` and `panel` apply to what follows.
class Builder
{
public:
    // Stamped on each entry by add; -1 means outside the pages, as for the bottom strip, the tab
    // bar and the panel that holds the pages. Each page function sets its own number first, or its
    // entries would land on the page of the function before it.
    int page = -1;
    int panel = -1;
    std::vector<LayoutEntry> out;

    // Stores one entry under the current page and returns the stored copy, so that a caller can
    // fill a field that has no parameter here. The reference holds until the next add, since a
    // growing vector moves its elements. Rectangles share one coordinate system for the whole
    // window and are not relative to the container: RoundRectangle1 starts at 684 and the label in
    // it at 687.
    LayoutEntry& add(QLatin1StringView name, K kind, QLatin1StringView in, QRect rect,
                     unsigned locks, const QString& text = {}, F font = {}, unsigned flags = 0)
    {
        LayoutEntry e;
        e.name = name;
        e.kind = kind;
        e.container = in;
        e.page = page;
        // Only direct children of TabPanel2 get a panel number. csvlist gets -1, because its
        // container is filenameformat, although that one is on panel 0; its panel has to be found
        // through the container.
        e.panel = in == "TabPanel2"_L1 ? panel : -1;
        e.rect = rect;
        e.locks = locks;
        e.text = text;
        e.font = font;
        e.flags = flags;
        out.push_back(e);
        return out.back();
    }
    // A field label: bold, 12 points, locked left and top unless told otherwise.
    void label(QLatin1StringView name, QLatin1StringView in, QRect rect, const QString& text,
               unsigned locks = LT, F font = b12, unsigned flags = 0)
    {
        add(name, K::Label, in, rect, locks, text, font, flags);
    }
    // A frame's title label.
    void title(QLatin1StringView name, QLatin1StringView in, QRect rect, const QString& text)
    {
        add(name, K::Label, in, rect, LT, text, b16);
    }
};

// Places the parts that belong to no page: tabbar takes 0 to 28 from the top, tabPANEL1 29 to 680
// and the bottom strip 684 to 710. All three are 1110 wide, so the numbers fit a window of 1110 by
// 710. The frames of the pages name tabPANEL1 as their container, so it is added before them.
void windowControls(Builder& b)
{
    b.page = -1;
    b.add("RoundRectangle1"_L1, K::Frame, {}, {0, 684, 1110, 26}, LRB);
    b.add("Label1"_L1, K::Label, "RoundRectangle1"_L1, {10, 687, 317, 20}, LTB, {},
          F{12, true, true});
    b.add("totalCount"_L1, K::Label, "RoundRectangle1"_L1, {339, 687, 169, 20}, LTB, {}, sysB);
    b.add("ProgressBar1"_L1, K::ProgressBar, "RoundRectangle1"_L1, {581, 688, 509, 20}, LTRB);
    b.add("tabbar"_L1, K::TabStrip, {}, {0, 0, 1110, 28}, LTR);
    b.add("tabPANEL1"_L1, K::PagePanel, {}, {0, 29, 1110, 651}, LTRB);
}

// Adds the status frame of page 5 apart from the rest of that page, which automator adds much
// later. The entries of one page are therefore not always adjacent in the table, and code that
// wants a page has to compare the page field.
void automatorStatus(Builder& b)
{
    b.page = 5;
    // Starts at 397, below the start button that ends at 385. It is locked on all four sides while
    // the settings frames above it are not locked to the bottom, so added height goes to the
    // status text.
    b.add("GroupBox23"_L1, K::Frame, "tabPANEL1"_L1, {20, 397, 1070, 263}, LTRB);
    b.add("autostatus"_L1, K::TextArea, "GroupBox23"_L1, {32, 427, 1058, 226}, LTRB, {}, sys,
          Plain);
    b.title("Label89"_L1, "GroupBox23"_L1, {32, 401, 100, 20}, u"Status"_s);
}

// Lays out page 0 in two columns: the file list above the save properties on the left, the preview
// above the status on the right. The frame of the list is locked on all four sides and the one
// below it on all but the top, so the list takes the extra height.
void controlCenter(Builder& b)
{
    b.page = 0;
    const auto box4 = "GroupBox4"_L1, box3 = "RoundRectangle2"_L1, box1 = "GroupBox1"_L1;
    b.add(box4, K::Frame, "tabPANEL1"_L1, {12, 33, 786, 409}, LTRB);
    b.add("selectedFilename"_L1, K::Label, box4, {20, 407, 725, 32}, LB, {}, sys, Multi);
    b.add("ProgressWheel1"_L1, K::ProgressWheel, box4, {760, 421, 16, 16}, LT);
    // For this list box the text argument is no caption but a comma-separated list, here of 16
    // entries with 0 as the last six. Listbox2, Listbox3, bateslist and mergelist use the same
    // form with * or percentages in it.
    b.add("Listbox1"_L1, K::ListBox, box4, {23, 49, 765, 356}, LTRB,
          u"350,120,200,140,140,120,120,120,120,120,0,0,0,0,0,0"_s,
          F{14, false, false, "monospace"_L1}, Header | Reorder);
    b.add("sortlist"_L1, K::ListBox, "Listbox1"_L1, {567, 156, 149, 103}, LT, {}, sys, Header);
    b.title("Label106"_L1, box4, {24, 30, 100, 20}, u"File Listing"_s);
    // A GroupBox entry carries its title in the text argument. A Frame entry is given none, and
    // where it has a title, that is a separate label.
    b.add("GroupBox3"_L1, K::GroupBox, "tabPANEL1"_L1, {802, 30, 299, 487}, TRB, u"Preview"_s, b16);
    b.add(box3, K::Frame, "GroupBox3"_L1, {805, 46, 296, 471}, LTRB);
    b.label("Label2"_L1, box3, {816, 486, 100, 16}, u"Page Number"_s, LB);
    b.add("viewpageno"_L1, K::Popup, box3, {928, 486, 167, 20}, LRB);
    b.add("previewpic"_L1, K::ImageViewer, box3, {810, 60, 288, 418}, LTRB);
    b.add(box1, K::Frame, "tabPANEL1"_L1, {12, 445, 786, 219}, LRB);
    b.label("Label3"_L1, box1, {27, 471, 100, 20}, u"Image Format"_s);
    b.add("imageformat"_L1, K::Popup, box1, {208, 471, 580, 20}, LTR);
    b.label("Label4"_L1, box1, {27, 527, 164, 20}, u"MultiTIFF/PDF Filename"_s);
    // The field ends at 208 + 391 = 599 and the UseFirstName box on its row starts at 605. The
    // field is locked to both sides and the box to the right, so the gap of 6 stays when the frame
    // widens.
    b.add("combinefilename"_L1, K::TextField, box1, {208, 527, 391, 22}, LTR);
    b.label("Label5"_L1, box1, {27, 611, 164, 20}, u"Save In Folder"_s);
    // Read-only, so the user cannot type a path. The folder fields of the other pages are set up
    // alike, each with a "Select Folder" button near it.
    b.add("savein"_L1, K::TextField, box1, {208, 611, 580, 22}, LTR, {}, sys, ReadOnly);
    b.add("saveinbtn"_L1, K::Button, box1, {606, 636, 181, 20}, TR, u"Select Folder"_s, sysB);
    b.add("keepsubfolderstructure"_L1, K::CheckBox, box1, {144, 583, 42, 20}, LT,
          u"Keep Sub Folder Structure"_s, sysB);
    b.label("Label39"_L1, box1, {27, 555, 133, 20}, u"Single Name Format"_s);
    b.add("singlenameformat"_L1, K::TextField, box1, {208, 555, 579, 22}, LTR);
    b.label("Label40"_L1, box1, {27, 583, 100, 20}, u"Zero Padding"_s);
    b.add("zeropadding"_L1, K::Popup, box1, {208, 583, 147, 20}, LT);
    b.label("Label24"_L1, box1, {27, 499, 173, 20}, {});
    b.add("colorformat"_L1, K::Popup, box1, {208, 499, 183, 20}, LT);
    b.label("Label44"_L1, box1, {417, 499, 170, 20}, {});
    b.add("bwformat"_L1, K::Popup, box1, {605, 499, 183, 20}, TR);
    b.add("onefileonefolder"_L1, K::CheckBox, box1, {208, 639, 391, 20}, LT,
          u"Put Each File Extracted Pages in It's Own Sub Folder"_s, sysB);
    b.add("includeexif"_L1, K::CheckBox, box1, {396, 583, 282, 20}, LT, u"Include EXIF Headers"_s,
          sysB);
    b.add("keeptree"_L1, K::CheckBox, box1, {27, 639, 164, 20}, LT, u"Keep Tree Structure"_s, sysB);
    b.title("Label105"_L1, box1, {24, 448, 196, 20}, u"Save In Properties"_s);
    b.add("UseFirstName"_L1, K::CheckBox, box1, {605, 527, 172, 20}, TR, u"Use First Filename"_s,
          sysB);
    b.add("GroupBox2"_L1, K::Frame, "tabPANEL1"_L1, {805, 519, 296, 154}, RB);
    b.title("Label104"_L1, "GroupBox2"_L1, {815, 519, 100, 20}, u"Status"_s);
    b.add("statustext"_L1, K::TextArea, "GroupBox2"_L1, {815, 539, 276, 127}, LTRB, {}, sys,
          ReadOnly | Plain | NoTab);
}

// Lays out page 1 as two columns of frames stacked by hand. On the left they run from 33 to 246,
// 247 to 485 and 488 to 671; on the right from 33 to 326, 328 to 403 and 405 to 608, with the
// strip from preferencesDates at 610. Nothing computes these positions, so a taller frame means
// moving the frames below it and also the controls inside them, whose rectangles do not follow
// their container.
void preferences(Builder& b)
{
    b.page = 1;
    const auto g8 = "GroupBox8"_L1;
    b.add(g8, K::Frame, "tabPANEL1"_L1, {12, 33, 535, 213}, LTR);
    b.title("Label103"_L1, g8, {24, 33, 143, 20}, u"General Settings"_s);
    b.label("Label16"_L1, g8, {17, 58, 150, 20}, u"Resizing Method"_s);
    b.add("resizingmethod"_L1, K::Popup, g8, {173, 58, 365, 20}, LTR);
    b.label("Label15"_L1, g8, {17, 85, 150, 20}, u"Paper Size"_s);
    b.add("papersize"_L1, K::Popup, g8, {173, 85, 135, 20}, LTR);
    b.label("Label18"_L1, g8, {38, 111, 117, 20}, u"Width"_s, TR);
    b.add("picwidth"_L1, K::TextField, g8, {111, 111, 62, 22}, TR);
    b.label("Label19"_L1, g8, {194, 111, 74, 20}, u"Height"_s, TR);
    b.add("picheight"_L1, K::TextField, g8, {246, 111, 62, 22}, TR);
    b.add("keepaspectratio"_L1, K::CheckBox, g8, {334, 111, 193, 20}, TR, u"Keep Ratio Aspect"_s,
          sysB);
    b.label("Label66"_L1, g8, {17, 143, 135, 20}, u"JPG/PNG ColorSpace"_s);
    b.add("jpegcolorspace"_L1, K::Popup, g8, {194, 138, 114, 22}, TR);
    b.label("Label23"_L1, g8, {320, 138, 87, 20}, u"Dot Per Inch"_s, TR);
    b.add("dotperinch"_L1, K::Popup, g8, {419, 138, 117, 22}, TR);
    b.label("Label21"_L1, g8, {17, 165, 117, 20}, u"Percentage (%)"_s);
    // The slider ends at 169 + 301 = 470 and the field on its row starts at 473. This field and
    // quality can be typed in; the two transparency fields further down are read-only, which
    // leaves the user the slider there.
    b.add("percentageslider"_L1, K::Slider, g8, {169, 165, 301, 23}, LTR, {}, sys, Ticks);
    b.add("percentage"_L1, K::TextField, g8, {473, 165, 62, 22}, TR);
    b.label("Label22"_L1, g8, {17, 193, 135, 20}, {});
    b.add("qualityslider"_L1, K::Slider, g8, {169, 193, 301, 23}, LTR, {}, sys, Ticks);
    b.add("quality"_L1, K::TextField, g8, {473, 193, 62, 22}, TR);
    b.add("grayscale"_L1, K::CheckBox, g8, {17, 216, 153, 20}, LT, u"Grayscale"_s, b12);
    b.add("colorinversion"_L1, K::CheckBox, g8, {179, 216, 125, 20}, LT, u"Color Inversion"_s, b12);

    const auto g5 = "GroupBox5"_L1, g7 = "GroupBox7"_L1;
    b.add(g5, K::Frame, "tabPANEL1"_L1, {565, 33, 535, 293}, LT);
    b.title("Label98"_L1, g5, {575, 33, 120, 20}, u"PDF Settings"_s);
    b.label("Label9"_L1, g5, {570, 59, 150, 20}, u"PDF Compression Level"_s);
    b.add("pdfcompressionlevel"_L1, K::Popup, g5, {784, 59, 311, 20}, LTR);
    b.label("Label13"_L1, g5, {570, 84, 150, 20}, u"Default User Password"_s);
    b.add("pdfuserpassword"_L1, K::TextField, g5, {783, 84, 311, 22}, LTR);
    b.add("showuserpassword"_L1, K::CheckBox, g5, {732, 86, 52, 20}, LT, u"Show"_s, b10);
    b.label("Label12"_L1, g5, {570, 116, 160, 20}, u"Default Master Password"_s);
    b.add("pdfmasterpassword"_L1, K::TextField, g5, {783, 116, 311, 22}, LTR);
    b.add("showmasterpassword"_L1, K::CheckBox, g5, {732, 117, 52, 20}, LT, u"Show"_s, b10);
    b.label("Label45"_L1, g5, {570, 148, 132, 20}, u"Password Options"_s);
    b.add("pdfpasswordoptions"_L1, K::Popup, g5, {783, 149, 311, 20}, LTR);
    // A titled group nested in the PDF frame. Two of its three boxes are flagged NoTab, and
    // keyboardOrder accordingly lists just allowannotation.
    b.add(g7, K::GroupBox, g5, {570, 180, 521, 47}, LTR, u"PDF Permissions"_s, sysB);
    b.add("allowcopy"_L1, K::CheckBox, g7, {583, 202, 121, 20}, LT, u"Allow Copy"_s, sysB, NoTab);
    b.add("allowprint"_L1, K::CheckBox, g7, {755, 202, 133, 20}, LT, u"Allow Printing"_s, sysB,
          NoTab);
    b.add("allowannotation"_L1, K::CheckBox, g7, {927, 202, 140, 20}, LT, u"Allow Annotation"_s,
          sysB);
    b.label("Label25"_L1, g5, {570, 240, 198, 20}, u"Zoom Factor (PDF to Image)"_s);
    b.add("zoomfactor"_L1, K::Popup, g5, {783, 240, 102, 20}, L);
    b.label("Label26"_L1, g5, {570, 266, 150, 20}, u"PDF Version Number"_s);
    b.add("pdfversionnumber"_L1, K::Popup, g5, {783, 266, 311, 20}, LTR);
    b.label("Label69"_L1, g5, {570, 298, 100, 20}, u"PDF Creator"_s);
    b.add("pdfcreatortag"_L1, K::TextField, g5, {783, 298, 311, 22}, LTR);

    const auto g9 = "GroupBox9"_L1;
    b.add(g9, K::Frame, "tabPANEL1"_L1, {12, 247, 535, 238}, LTR);
    b.title("Label102"_L1, g9, {24, 249, 156, 20}, u"Text Settings"_s);
    b.label("Label30"_L1, g9, {17, 272, 66, 20}, u"Caption"_s);
    b.add("textcaption"_L1, K::TextField, g9, {173, 270, 365, 22}, LTR);
    b.label("Label31"_L1, g9, {17, 297, 67, 20}, u"Font Type"_s);
    b.add("textfonttype"_L1, K::Popup, g9, {173, 297, 365, 20}, LTR);
    b.label("Label32"_L1, g9, {17, 323, 73, 20}, u"Font Color"_s);
    // For a colour swatch the text argument is the starting colour as #rrggbb, here white.
    b.add("textcaptioncolor"_L1, K::ColorSwatch, g9, {173, 323, 251, 22}, LTR, u"#ffffff"_s);
    b.add("fontcolorbtn"_L1, K::Button, g9, {436, 323, 102, 20}, TR, u"Select Color"_s, sysB);
    b.label("Label33"_L1, g9, {17, 350, 72, 20}, u"Font Size"_s);
    b.add("textsize"_L1, K::Popup, g9, {173, 348, 365, 24}, LTR);
    b.label("Label34"_L1, g9, {17, 377, 73, 20}, u"Alignment"_s);
    b.add("textalignment"_L1, K::Popup, g9, {173, 376, 365, 24}, LTR);
    b.label("Label50"_L1, g9, {17, 405, 129, 20}, u"X Padding"_s);
    b.add("textxalignment"_L1, K::TextField, g9, {179, 402, 100, 22}, LT);
    b.label("Label20"_L1, g9, {334, 405, 100, 20}, u"Y Padding"_s, TR);
    b.add("textyalignment"_L1, K::TextField, g9, {436, 402, 100, 22}, TR);
    b.label("Label35"_L1, g9, {17, 429, 73, 20}, u"Appear On"_s);
    b.add("textappearon"_L1, K::Popup, g9, {173, 429, 365, 24}, LTR);
    b.label("Label46"_L1, g9, {17, 454, 149, 20}, u"Text Transparency (%)"_s);
    b.add("texttransparencyslider"_L1, K::Slider, g9, {170, 454, 303, 23}, LTR, {}, sys, Ticks);
    b.add("texttransparency"_L1, K::TextField, g9, {475, 456, 62, 22}, TR, {}, sys, ReadOnly);

    const auto g11 = "GroupBox11"_L1;
    b.add(g11, K::Frame, "tabPANEL1"_L1, {12, 488, 535, 183}, LTR);
    b.title("Label101"_L1, g11, {24, 490, 207, 20}, u"Watermark Settings"_s);
    b.add("watermarkpic"_L1, K::ImageViewer, g11, {22, 511, 118, 118}, LT);
    b.label("Label47"_L1, g11, {150, 510, 79, 20}, u"Alignment"_s);
    b.add("watermarkalignment"_L1, K::Popup, g11, {268, 512, 268, 20}, LTR);
    b.label("Label52"_L1, g11, {150, 540, 89, 20}, u"X Padding"_s);
    b.add("watermarkxalignment"_L1, K::TextField, g11, {268, 536, 80, 22}, LT);
    b.label("Label51"_L1, g11, {374, 540, 77, 20}, u"Y Padding"_s, TR);
    b.add("watermarkyalignment"_L1, K::TextField, g11, {457, 536, 80, 22}, TR);
    b.label("Label36"_L1, g11, {150, 568, 89, 20}, u"Appear On"_s);
    b.add("watermarkappearon"_L1, K::Popup, g11, {268, 564, 268, 24}, LTR);
    b.label("Label48"_L1, g11, {152, 593, 89, 20}, u"Resize To"_s);
    b.add("watermarkresizeto"_L1, K::Popup, g11, {270, 593, 268, 24}, LTR);
    b.add("watermarktransparencyslider"_L1, K::Slider, g11, {268, 617, 268, 23}, LTR, {}, sys,
          Ticks);
    b.add("selectwatermarkbtn"_L1, K::Button, g11, {22, 644, 172, 21}, LT,
          u"Select PNG Watermark"_s, sysB);
    b.label("Label49"_L1, g11, {150, 619, 111, 38}, u"Transparency(%)"_s, LT, b12, Multi);
    b.add("NSButtonControlMBS1"_L1, K::Button, g11, {223, 644, 180, 20}, LT, u"Clear Watermark"_s,
          sysB);
    b.add("watermarktransparency"_L1, K::TextField, g11, {475, 644, 62, 22}, TR, {}, sys, ReadOnly);

    const auto g6 = "GroupBox6"_L1;
    b.add(g6, K::Frame, "tabPANEL1"_L1, {565, 328, 535, 75}, LT);
    b.title("Label99"_L1, g6, {575, 328, 100, 20}, u"TIFF Settings"_s);
    b.label("Label6"_L1, g6, {570, 353, 150, 20}, u"TIFF Compression"_s);
    b.add("tiffcompression"_L1, K::Popup, g6, {783, 353, 311, 20}, LTR);
    b.add("colordepth48"_L1, K::CheckBox, g6, {783, 377, 147, 20}, LT, u"48 Bit Color Depth"_s,
          sysB);

    const auto g10 = "GroupBox10"_L1;
    b.add(g10, K::Frame, "tabPANEL1"_L1, {565, 405, 535, 203}, LT);
    b.title("Label100"_L1, g10, {575, 408, 290, 20}, u"Merge PDF / TIFF Meta Data"_s);
    b.add("useforallmeta"_L1, K::CheckBox, g10, {570, 440, 200, 20}, LT,
          u"Use for All Extracted Files"_s, sysB);
    b.label("Label11"_L1, g10, {570, 463, 141, 20}, u"Author / Artist"_s);
    b.add("pdfauthorname"_L1, K::TextField, g10, {785, 463, 311, 22}, LTR);
    b.label("Label41"_L1, g10, {570, 492, 141, 20}, u"Title"_s, LT, b12, Multi);
    b.add("pdftitle"_L1, K::TextField, g10, {785, 492, 311, 22}, LTR);
    b.label("Label42"_L1, g10, {570, 521, 141, 20}, u"Subject"_s);
    b.add("pdfsubject"_L1, K::TextField, g10, {785, 521, 311, 22}, LTR);
    b.label("Label43"_L1, g10, {570, 549, 141, 20}, u"Keywords"_s);
    b.add("pdfkeywords"_L1, K::TextField, g10, {785, 549, 311, 22}, LTR);
    b.label("Label37"_L1, g10, {570, 579, 156, 20}, u"Copyright Tag"_s);
    b.add("copyrighttag"_L1, K::TextField, g10, {785, 579, 311, 22}, LTR);
}

// The dates strip of "Preferences", created after every other page.
void preferencesDates(Builder& b)
{
    // Set again because merger, which runs just before, leaves the page at 6; without this line
    // the strip would be stamped as part of "PDF Merger".
    b.page = 1;
    b.add("Canvas3"_L1, K::Frame, "tabPANEL1"_L1, {565, 610, 533, 34}, LT);
    b.add("keepdates"_L1, K::CheckBox, "Canvas3"_L1, {570, 619, 514, 20}, LTR,
          u"Retain File Creation and Modification Dates"_s, sysB);
}

// Lays out page 2 in the arrangement that bates and merger also use: a file list on top locked on
// all four sides, a settings frame below it locked on all but the top, and a status frame held in
// the lower right corner. The settings frame ends at 10 + 753 = 763 and the status frame starts at
// 768, so neither can be made wider alone.
void optimizer(Builder& b)
{
    b.page = 2;
    const auto g15 = "GroupBox15"_L1, g13 = "GroupBox13"_L1, g12 = "GroupBox12"_L1;
    b.add(g15, K::Frame, "tabPANEL1"_L1, {12, 29, 1087, 404}, LTRB);
    b.add("Listbox2"_L1, K::ListBox, g15, {23, 49, 1068, 368}, LTRB, u"*,200,200,0"_s, r14,
          Header | NoTab);
    b.title("Label95"_L1, g15, {32, 29, 100, 20}, u"File Listing"_s);
    b.add(g13, K::Frame, "tabPANEL1"_L1, {10, 445, 753, 225}, LRB);
    b.add("retaindates"_L1, K::CheckBox, g13, {26, 641, 373, 25}, LB,
          u"    Retain Original Creation and Modification Dates"_s, sysB);
    b.label("Label7"_L1, g13, {18, 623, 737, 14},
            u"** DO NOT Set this Folder to be the same as the original files as the change "
            u"CANNOT be reverted"_s,
            LRB, F{12, true, true}, Multi);
    b.add("savein1"_L1, K::TextField, g13, {18, 554, 737, 22}, LTRB, {}, sys, ReadOnly | NoTab);
    b.label("Label56"_L1, g13, {18, 522, 409, 25}, u"Save Compressed PDF in Folder **"_s);
    b.add("selectfolderbtm"_L1, K::Button, g13, {627, 580, 128, 20}, TR, u"Select Folder"_s, sysB);
    b.add("ProgressWheel2"_L1, K::ProgressWheel, g13, {492, 641, 80, 21}, LB);
    // The locks are written out although LT is the default, because the font comes after them in
    // the parameter list.
    b.label("Label67"_L1, g13, {18, 472, 200, 20}, u"Compression Level"_s, LT, r12);
    b.label("Label68"_L1, g13, {18, 498, 151, 20}, u"PDF Version Number"_s, LT, r12);
    b.add("compressionlevel1"_L1, K::Popup, g13, {284, 472, 471, 20}, LTR);
    b.add("pdfversionnumber1"_L1, K::Popup, g13, {284, 498, 471, 20}, LTR);
    b.title("Label97"_L1, g13, {32, 452, 100, 20}, u"Preferences"_s);
    b.add(g12, K::Frame, "tabPANEL1"_L1, {768, 445, 337, 225}, RB);
    b.add("statustext1"_L1, K::TextArea, g12, {775, 472, 321, 191}, LTRB, {}, sys,
          ReadOnly | NoTab);
    b.title("Label96"_L1, g12, {775, 452, 100, 20}, u"Status"_s);
}

// One of the two date panels of "Filename Changer"; `s` is "" or "2".
void datePanel(Builder& b, int panel, const char* s, int dayLeft)
{
    b.panel = panel;
    const auto in = "TabPanel2"_L1;
    // The names live as long as the program: they are interned once here.
    static QHash<QString, QByteArray> names;
    // Builds a control name such as dateformat2 and returns a view that outlives this call. The
    // view points into the byte array's buffer, which the static hash keeps alive; a growing hash
    // moves the array objects but not their buffers, so earlier views stay valid. A view of a
    // temporary would dangle.
    auto n = [&](const char* base) {
        const QString key = QString::fromLatin1(base) + QString::fromLatin1(s);
        QByteArray& bytes = names[key];
        if (bytes.isEmpty())
            bytes = key.toLatin1();
        return QLatin1StringView(bytes);
    };
    // A few names do not follow the suffix rule and are chosen by panel number: this label, the
    // one for "Date to Use" and datetouse1 or datetouse2.
    b.label(panel == 1 ? "Label63"_L1 : "Label64"_L1, in, {20, 468, 100, 20}, u"Date Format"_s);
    b.add(n("preformatdate"), K::Popup, in, {150, 468, 617, 20}, LT);
    struct Token
    {
        const char* name;
        int left;
        int top;
        const char* caption;
    };
    // Twelve buttons in two rows of six, each 110 wide. Only the fourth column moves with dayLeft:
    // at 404 it ends at 514, clear of the next button at 528. The names are still without suffix,
    // which n adds in the loop.
    const Token tokens[] = {
        {"dnfullyearbtn", 20, 500, "Long Year"},
        {"dnshortyearbtn", 151, 500, "Short Year"},
        {"fnmonthbtn", 278, 500, "Month"},
        {"fndaybtn", dayLeft, 500, "Day"},
        {"fnspacebtn", 528, 500, "Space"},
        {"fnclearbtn", 652, 500, "Clear Format"},
        {"dnhourbtn", 20, 532, "Hour"},
        {"dnminbtn", 151, 533, "Minutes"},
        {"fnsecbtn", 278, 532, "Seconds"},
        {"fncolonbtn", dayLeft, 532, ":"},
        {"fndashbtn", 528, 532, "-"},
        {"fnunderscorebtn", 652, 532, "_"},
    };
    for (const Token& t : tokens)
        b.add(n(t.name), K::Button, in, {t.left, t.top, 110, 20}, LT,
              QString::fromLatin1(t.caption), sysB);
    b.add(n("dateformat"), K::TextArea, in, {20, 565, 737, 76}, LTR);
    b.label(panel == 1 ? "Label53"_L1 : "Label65"_L1, in, {20, 646, 100, 20}, u"Date to Use"_s);
    b.add(panel == 1 ? "datetouse1"_L1 : "datetouse2"_L1, K::Popup, in, {150, 646, 617, 20}, LT);
}

// Lays out page 3: the file list on top, TabPanel2 with its three panels at the lower left and the
// status frame at the lower right. Unlike on the other list pages, the settings side is locked to
// the left and bottom alone and the status frame to both sides, so here the status can widen.
void filenameChanger(Builder& b)
{
    b.page = 3;
    const auto g16 = "GroupBox16"_L1, g17 = "GroupBox17"_L1, tp = "TabPanel2"_L1;
    b.add(g16, K::Frame, "tabPANEL1"_L1, {12, 29, 1087, 388}, LTRB);
    b.title("Label93"_L1, g16, {32, 29, 100, 20}, u"File Listing"_s);
    b.add("Listbox3"_L1, K::ListBox, g16, {23, 49, 1068, 365}, LTRB, u"50%,50%,0%,0%"_s, r14,
          Header | NoTab);
    b.add(g17, K::Frame, "tabPANEL1"_L1, {786, 430, 304, 241}, LRB);
    b.title("Label94"_L1, g17, {794, 430, 100, 20}, u"Status"_s);
    b.add("statustext2"_L1, K::TextArea, g17, {794, 456, 286, 206}, LTRB, {}, sysB,
          ReadOnly | Plain | NoTab);
    b.add(tp, K::TabPanel, "tabPANEL1"_L1, {12, 430, 769, 241}, LB, {}, b14, NoTab);

    // The next children of TabPanel2 go to its first panel; the two datePanel calls below set 1
    // and 2 themselves.
    b.panel = 0;
    b.label("Label61"_L1, tp, {20, 468, 114, 20}, u"Filename Format"_s);
    b.add("filenameformat"_L1, K::TextArea, tp, {20, 493, 647, 56}, LTR, {}, sys, NoTab);
    b.add("csvlist"_L1, K::ListBox, "filenameformat"_L1, {87, 501, 549, 40}, LT, {}, sys, NoTab);
    struct Token
    {
        QLatin1StringView name;
        int left;
        int top;
        int width;
        const char* caption;
    };
    // These names are complete, as this panel exists once. Each button has its own width, since
    // the last column is 100 wide and the others are 90.
    const Token tokens[] = {
        {"fnfilenamebtn"_L1, 168, 468, 90, "Filename"},
        {"fndatebtn"_L1, 270, 468, 90, "Date 1"},
        {"fndatebtn1"_L1, 372, 468, 90, "Date 2"},
        {"fnprefixbtn"_L1, 474, 468, 90, "Prefix"},
        {"fnsuffixbtn"_L1, 576, 468, 90, "Suffix"},
        {"fnrunningnobtn"_L1, 674, 468, 100, "Running No"},
        {"fnclearbtn1"_L1, 674, 511, 100, "Clear Format"},
    };
    for (const Token& t : tokens)
        b.add(t.name, K::Button, tp, {t.left, t.top, t.width, 20}, LT,
              QString::fromLatin1(t.caption), sysB);
    b.label("Label60"_L1, tp, {20, 558, 100, 20}, u"Prefix"_s);
    b.add("prefix"_L1, K::TextField, tp, {139, 558, 190, 24}, LT);
    b.label("Label27"_L1, tp, {356, 558, 100, 20}, u"Suffix"_s);
    b.add("suffix"_L1, K::TextField, tp, {476, 558, 190, 24}, LT);
    b.label("Label59"_L1, tp, {20, 588, 100, 20}, u"Start No"_s);
    b.add("startno"_L1, K::TextField, tp, {139, 588, 190, 24}, LT);
    b.label("Label29"_L1, tp, {356, 588, 110, 20}, u"Number of Digits"_s);
    b.add("noofdigits"_L1, K::Popup, tp, {476, 588, 190, 20}, LT);
    b.label("Label62"_L1, tp, {356, 613, 109, 20}, u"Filename Case"_s);
    b.add("filecase"_L1, K::Popup, tp, {476, 613, 190, 20}, LT);
    b.add("restartnumber"_L1, K::CheckBox, tp, {20, 613, 299, 20}, LT,
          u"Do Not Restart Number After Each Run"_s, sysB);
    b.add("dontmesswiththelist"_L1, K::CheckBox, tp, {20, 638, 308, 20}, LT,
          u"Keep the New Filenames As They Are"_s, sysB);
    b.add("justcheckthefilecase"_L1, K::CheckBox, tp, {352, 638, 261, 20}, LT,
          u"Just Change the File Case"_s, sysB);

    // The suffix keeps the names of the two date panels apart, as in fnclearbtn and fnclearbtn2. A
    // suffix of "1" would clash with fnclearbtn1 on the filename panel, and find would then give
    // the later entry for both. The last argument is the left edge of the day and colon buttons.
    datePanel(b, 1, "", 404);
    datePanel(b, 2, "2", 405);
    b.panel = -1;
}

// Lays out page 4. Its frames and its file list have the same rectangles as those of merger, so a
// change of proportions has to be made in both for the pages to stay alike. Most settings rows
// hold two pairs: a label at 25 with a field at 192, locked left, and a label at 417 with a field
// at 557, locked right.
void bates(Builder& b)
{
    b.page = 4;
    const auto g18 = "GroupBox18"_L1, g19 = "GroupBox19"_L1, g20 = "GroupBox20"_L1;
    b.add(g18, K::Frame, "tabPANEL1"_L1, {12, 29, 1091, 408}, LTRB);
    b.title("Label90"_L1, g18, {32, 29, 100, 20}, u"File Listing"_s);
    b.add("bateslist"_L1, K::ListBox, g18, {24, 49, 1068, 381}, LTRB, u"*,0"_s, b14,
          Header | Reorder);
    b.add(g19, K::Frame, "tabPANEL1"_L1, {12, 446, 758, 225}, LRB);
    b.title("Label92"_L1, g19, {25, 448, 294, 20}, u"Bates Numbering Preferences"_s);
    b.label("Label70"_L1, g19, {25, 471, 172, 20}, u"Starting Running Number"_s);
    b.add("batesstartnumber"_L1, K::TextField, g19, {192, 471, 208, 22}, LT, {}, sys,
          LayoutEntry::DigitsOnly);
    b.label("Label74"_L1, g19, {417, 471, 100, 20}, u"No of Digits"_s, TR, sysB);
    b.add("batesnoofdigits"_L1, K::Popup, g19, {557, 471, 208, 20}, TR);
    b.label("label71"_L1, g19, {25, 499, 100, 20}, u"Prefix"_s, LT, sysB);
    b.add("batesprefix"_L1, K::TextField, g19, {192, 499, 208, 22}, LT);
    b.label("Label72"_L1, g19, {417, 499, 100, 20}, u"Suffix"_s, TR, sysB);
    b.add("batessuffix"_L1, K::TextField, g19, {557, 499, 208, 22}, TR);
    b.label("Label73"_L1, g19, {25, 529, 100, 20}, u"Aligment"_s, LT, sysB);
    b.add("batesalignment"_L1, K::Popup, g19, {192, 529, 208, 20}, LT);
    b.label("Label79"_L1, g19, {417, 531, 119, 20}, u"Page Manipulation"_s, TR, sysB);
    b.add("batespagemanipulation"_L1, K::Popup, g19, {557, 531, 208, 20}, TR);
    b.label("Label75"_L1, g19, {25, 557, 100, 20}, u"Font Type"_s, LT, sysB);
    b.add("batesfonttype"_L1, K::Popup, g19, {192, 557, 208, 20}, LT);
    b.label("Label76"_L1, g19, {417, 557, 100, 20}, u"Font Size"_s, TR, sysB);
    b.add("batesfontsize"_L1, K::Popup, g19, {557, 557, 208, 20}, TR);
    b.label("Label77"_L1, g19, {25, 587, 100, 20}, u"Font Color"_s, LT, sysB);
    b.add("batescolor"_L1, K::ColorSwatch, g19, {192, 587, 208, 20}, LTR, u"#d4fb41"_s);
    b.add("Button1"_L1, K::Button, g19, {417, 587, 110, 23}, TR, u"Select Color"_s, sysB);
    b.label("Label78"_L1, g19, {25, 615, 100, 20}, u"Save In"_s, LT, sysB);
    b.add("batessavein"_L1, K::TextField, g19, {192, 615, 565, 22}, LTR, {}, sys, ReadOnly);
    b.add("Button2"_L1, K::Button, g19, {596, 640, 161, 20}, TR, u"Select Folder"_s, sysB);
    b.add(g20, K::Frame, "tabPANEL1"_L1, {782, 446, 321, 225}, RB);
    b.title("Label91"_L1, g20, {788, 448, 100, 20}, u"Status"_s);
    // Unlike statustext, this one is neither read-only nor NoTab, and keyboardOrder names it as
    // the last stop of the page.
    b.add("batesstatus"_L1, K::TextArea, g20, {782, 469, 313, 195}, LTRB, {}, sys, Plain);
}

// Adds the part of page 5 above the frame from automatorStatus: TIFF settings from 33 to 169,
// automator settings from 181 to 353, then the start button and its wheel, which sit directly on
// the page panel.
void automator(Builder& b)
{
    b.page = 5;
    const auto g21 = "GroupBox21"_L1, g22 = "GroupBox22"_L1;
    b.add(g21, K::Frame, "tabPANEL1"_L1, {20, 33, 1078, 136}, LTR);
    b.title("Label87"_L1, g21, {32, 33, 100, 20}, u"TIFF Settings"_s);
    b.label("Label80"_L1, g21, {32, 60, 100, 20}, u"Dot Per Inch"_s);
    b.add("autoDPI"_L1, K::Popup, g21, {174, 60, 210, 20}, LT, {}, r12);
    b.add("Autosplit"_L1, K::CheckBox, g21, {425, 60, 288, 20}, LT, u"Split to Individual Pages"_s,
          b12);
    b.label("Label81"_L1, g21, {32, 92, 117, 20}, u"TIFF Compression"_s);
    b.add("AutoTIFFCompression"_L1, K::Popup, g21, {174, 93, 210, 20}, LT, {}, r12);
    b.add("Auto48BitColor"_L1, K::CheckBox, g21, {425, 92, 169, 20}, LT, u"48 Bit Color"_s, b12);
    b.label("Label85"_L1, g21, {32, 124, 130, 20}, u"TIFF JPEG Quality"_s, LT, sysB);
    b.add("ctiffjpgquality"_L1, K::Slider, g21, {174, 124, 342, 23}, LT);
    b.add("cquality"_L1, K::TextField, g21, {528, 124, 80, 22}, LT);

    b.add(g22, K::Frame, "tabPANEL1"_L1, {20, 181, 1078, 172}, LTR);
    b.label("Label82"_L1, g22, {32, 217, 100, 20}, u"Hot Folder"_s);
    b.add("AutoHotFolder"_L1, K::TextField, g22, {175, 217, 696, 22}, LTR, {}, r12, ReadOnly);
    b.add("ahotbtn"_L1, K::Button, g22, {897, 217, 181, 20}, TR, u"Select Folder"_s, b12);
    b.label("Label86"_L1, g22, {32, 249, 100, 20}, u"Save In Folder"_s);
    // The returned reference is used at once to set the placeholder, as the next add may move the
    // entry.
    b.add("autosavein"_L1, K::TextField, g22, {175, 249, 696, 22}, LTR, {}, r12, ReadOnly)
        .placeholder =
        u"You can Leave the Save In Folder Empty if it is the same as the Hot Folder"_s;
    b.add("asavebtn"_L1, K::Button, g22, {897, 249, 181, 20}, TR, u"Select Folder"_s, b12);
    b.label("Label83"_L1, g22, {32, 278, 109, 20}, u"After Processing"_s);
    b.add("AutoAfterProcessing"_L1, K::Popup, g22, {175, 282, 210, 20}, LT, {}, r12);
    b.label("Label84"_L1, g22, {32, 313, 100, 20}, u"Move to Folder"_s, LT, sysB);
    b.add("autoMovetoFolder"_L1, K::TextField, g22, {175, 310, 696, 22}, LTR, {}, r12, ReadOnly);
    b.add("amovebtn"_L1, K::Button, g22, {897, 310, 181, 20}, TR, u"Select Folder"_s, b12);
    b.title("Label88"_L1, g22, {32, 185, 186, 20}, u"Automator Settings"_s);

    b.add("autoStartbtn"_L1, K::Button, "tabPANEL1"_L1, {465, 365, 181, 20}, LT,
          u"Start Process"_s);
    b.add("autostartwheel"_L1, K::ProgressWheel, "tabPANEL1"_L1, {680, 357, 64, 52}, LT);
}

// Lays out page 6 on the frame rectangles of bates, with its own settings inside. The text of its
// list has three entries where that of bateslist has two.
void merger(Builder& b)
{
    b.page = 6;
    const auto g24 = "GroupBox24"_L1, c1 = "Canvas1"_L1, c2 = "Canvas2"_L1;
    b.add(g24, K::Frame, "tabPANEL1"_L1, {12, 29, 1091, 408}, LTRB);
    b.title("Label107"_L1, g24, {32, 29, 100, 20}, u"File Listing"_s);
    b.add("mergelist"_L1, K::ListBox, g24, {24, 49, 1068, 381}, LTRB, u"*,200,0"_s, b14,
          Header | Reorder);
    b.add(c1, K::Frame, "tabPANEL1"_L1, {12, 446, 758, 225}, LRB);
    b.title("Label108"_L1, c1, {25, 448, 294, 20}, u"PDF Merge Settings"_s);
    b.label("Label109"_L1, c1, {25, 471, 100, 20}, u"Merge Method"_s);
    b.add("mergemethod"_L1, K::Popup, c1, {192, 471, 218, 20}, LT);
    b.label("Label110"_L1, c1, {422, 471, 100, 20}, u"Batch Size"_s);
    b.add("mergeinterval"_L1, K::Popup, c1, {534, 471, 216, 20}, LT);
    b.label("Label111"_L1, c1, {25, 503, 100, 20}, u"Untitled"_s, LT, F{121, true});
    b.add("mergefilename"_L1, K::TextField, c1, {192, 503, 558, 22}, LTR);
    b.label("Label113"_L1, c1, {25, 567, 100, 20}, u"Save In Folder"_s);
    b.add("mergesavein"_L1, K::TextField, c1, {192, 567, 558, 22}, LTR, {}, sys, ReadOnly);
    b.add("mergeselectfolderbtn"_L1, K::Button, c1, {589, 601, 161, 20}, TR, u"Select Folder"_s,
          sysB);
    b.label("Label112"_L1, c1, {25, 503, 171, 20}, u"Merged All Filename"_s);
    b.add("mergemetadata"_L1, K::CheckBox, c1, {192, 535, 385, 20}, LT,
          u"Use First Sequence File Meta Data"_s, sysB);
    b.add(c2, K::Frame, "tabPANEL1"_L1, {782, 446, 321, 225}, RB);
    b.add("mergestatus"_L1, K::TextArea, c2, {781, 469, 324, 202}, LTRB, {}, sys, ReadOnly);
    b.title("Label114"_L1, c2, {788, 448, 100, 20}, u"Status"_s);
}

// Runs the functions on one Builder. The call order is the order of the entries and not that of
// the pages: the status of page 5 comes second and the dates strip of page 1 last. windowControls
// has to stay first, since the others put their frames into tabPANEL1.
std::vector<LayoutEntry> build()
{
    Builder b;
    windowControls(b);
    automatorStatus(b);
    controlCenter(b);
    preferences(b);
    optimizer(b);
    filenameChanger(b);
    bates(b);
    automator(b);
    merger(b);
    preferencesDates(b);
    // b.out is a member of a local object, which a plain return would copy; the move hands the
    // vector over.
    return std::move(b.out);
}

// Turns a run of names into a list. Empty parts are dropped, so a doubled space adds no empty
// name.
QStringList split(const char* names)
{
    return QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts);
}

}  // namespace

// Builds the table on the first call, which the language guards against two threads at once, and
// returns the same vector from then on. It is const and does not grow again, so pointers into it
// stay valid.
const std::vector<LayoutEntry>& WindowLayout::entries()
{
    static const std::vector<LayoutEntry> all = build();
    return all;
}

// Looks a control up by its exact name, case included: label71 is found, Label71 is not. An
// unknown name gives a null pointer, which callers have to test for.
const LayoutEntry* WindowLayout::find(QLatin1StringView name)
{
    // Built once, with pointers to the elements of the static vector and no copies. insert
    // replaces an earlier entry of the same name, so names have to be unique across all pages or
    // the first control could not be reached.
    static const QHash<QString, const LayoutEntry*> byName = [] {
        QHash<QString, const LayoutEntry*> out;
        for (const LayoutEntry& e : entries())
            out.insert(e.name, &e);
        return out;
    }();
    return byName.value(name, nullptr);
}

// The position in the list is the page number that the page functions set: "PDF Optimizer" stands
// third and is page 2. Reordering the captions means renumbering there, in keyboardOrder and in
// updateCount.
const QStringList& WindowLayout::pageCaptions()
{
    static const QStringList captions{
        u"Control Center"_s,  u"Preferences"_s,           u"PDF Optimizer"_s, u"Filename Changer"_s,
        u"Bates Numbering"_s, u"PDF to TIFF Automator"_s, u"PDF Merger"_s};
    return captions;
}

// In the order of the panel numbers: 0 from filenameChanger, 1 and 2 from datePanel.
const QStringList& WindowLayout::innerPanelCaptions()
{
    static const QStringList captions{u"Filename Preferences"_s, u"Date Format 1"_s,
                                      u"Date Format 2"_s};
    return captions;
}

// Gives the control names of a page in keyboard order, which is not the order of creation: page 1
// starts with papersize although resizingmethod is added before it. A page outside 0 to 6 gives an
// empty list.
const QStringList& WindowLayout::keyboardOrder(int page)
{
    // Adjacent literals are joined before split sees them, so the space at the end of a piece is
    // needed: without it colorinversion and pdfcompressionlevel would become one name that find
    // does not know. The list for page 3 covers the three inner panels, the filename panel first
    // and then the two date panels.
    static const QList<QStringList> orders{
        split("Listbox1 previewpic viewpageno imageformat combinefilename savein saveinbtn "
              "singlenameformat zeropadding colorformat bwformat onefileonefolder includeexif "
              "keeptree UseFirstName"),
        split("papersize resizingmethod picwidth picheight percentageslider percentage "
              "qualityslider quality dotperinch jpegcolorspace keepaspectratio grayscale "
              "colorinversion "
              "pdfcompressionlevel pdfuserpassword pdfmasterpassword pdfpasswordoptions "
              "zoomfactor pdfversionnumber showuserpassword showmasterpassword allowannotation "
              "pdfcreatortag "
              "textcaption textfonttype textsize fontcolorbtn textalignment textxalignment "
              "textyalignment textappearon texttransparency texttransparencyslider "
              "watermarkpic selectwatermarkbtn watermarkappearon watermarkalignment "
              "watermarkxalignment watermarkresizeto watermarkyalignment "
              "watermarktransparencyslider watermarktransparency NSButtonControlMBS1 "
              "tiffcompression colordepth48 "
              "pdfauthorname pdftitle pdfsubject pdfkeywords useforallmeta copyrighttag "
              "keepdates"),
        split("retaindates selectfolderbtm compressionlevel1 pdfversionnumber1"),
        split("dontmesswiththelist restartnumber justcheckthefilecase startno filecase "
              "noofdigits fnfilenamebtn fndatebtn fndatebtn1 fnprefixbtn fnsuffixbtn "
              "fnrunningnobtn fnclearbtn1 suffix prefix "
              "dateformat dnhourbtn dnminbtn fnsecbtn fncolonbtn fndashbtn fnunderscorebtn "
              "fnclearbtn fnspacebtn fndaybtn fnmonthbtn dnshortyearbtn dnfullyearbtn "
              "preformatdate datetouse1 "
              "datetouse2 dateformat2 dnhourbtn2 dnminbtn2 fnsecbtn2 fncolonbtn2 fndashbtn2 "
              "fnunderscorebtn2 fnclearbtn2 fnspacebtn2 fndaybtn2 fnmonthbtn2 dnshortyearbtn2 "
              "dnfullyearbtn2 preformatdate2"),
        split("bateslist batesstartnumber batesprefix batessuffix batesalignment "
              "batesnoofdigits batesfonttype batesfontsize Button1 batessavein Button2 "
              "batespagemanipulation batesstatus"),
        split("autoDPI AutoTIFFCompression Auto48BitColor ctiffjpgquality cquality Autosplit "
              "AutoHotFolder ahotbtn AutoAfterProcessing autoMovetoFolder amovebtn autosavein "
              "asavebtn autoStartbtn autostatus"),
        split("mergelist mergemethod mergeinterval mergefilename mergesavein "
              "mergeselectfolderbtn mergemetadata mergestatus"),
    };
    // Static like the orders, so that the returned reference stays valid after the call.
    static const QStringList none;
    return page >= 0 && page < orders.size() ? orders[page] : none;
}

}  // namespace qrvn
