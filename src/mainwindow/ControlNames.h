#pragma once

#include <QLatin1StringView>

// The name of every control of the main window (ControlInventory.cpp), one constant per
// control, spelled as the control is named: controlname::imageformat is "imageformat".
// Code names a control through these constants, so a misspelt name fails to compile
// instead of failing a lookup at run time.
//
// X(name) once per control, in the order of the inventory.
// clang-format off
#define QRVN_CONTROL_NAMES(X) \
    /* the status strip under the pages */ \
    X(Label1) X(totalCount) X(ProgressBar1) \
    /* "Control Center" */ \
    X(Listbox1) X(sortlist) X(selectedFilename) X(ProgressWheel1) X(viewpageno) X(imageformat) \
    X(Label24) X(colorformat) X(Label44) X(bwformat) X(combinefilename) X(UseFirstName) \
    X(singlenameformat) X(zeropadding) X(keepsubfolderstructure) X(includeexif) X(savein) \
    X(saveinbtn) X(keeptree) X(onefileonefolder) X(statustext) \
    /* "Preferences" */ \
    X(resizingmethod) X(papersize) X(picwidth) X(picheight) X(keepaspectratio) X(jpegcolorspace) \
    X(dotperinch) X(percentageslider) X(percentage) X(Label22) X(qualityslider) X(quality) \
    X(grayscale) X(colorinversion) X(pdfcompressionlevel) X(pdfuserpassword) X(showuserpassword) \
    X(pdfmasterpassword) X(showmasterpassword) X(pdfpasswordoptions) X(allowcopy) X(allowprint) \
    X(allowannotation) X(zoomfactor) X(pdfversionnumber) X(pdfcreatortag) X(textcaption) \
    X(textfonttype) X(fontcolorbtn) X(mtextred) X(mtextgreen) X(mtextblue) X(textsize) \
    X(textalignment) X(textxalignment) X(textyalignment) X(textappearon) \
    X(texttransparencyslider) X(texttransparency) X(watermarkalignment) X(watermarkxalignment) \
    X(watermarkyalignment) X(watermarkappearon) X(watermarkresizeto) \
    X(watermarktransparencyslider) X(watermarktransparency) X(tiffcompression) X(colordepth48) \
    X(useforallmeta) X(pdfauthorname) X(pdftitle) X(pdfsubject) X(pdfkeywords) X(copyrighttag) \
    X(keepdates) \
    /* "PDF Optimizer" */ \
    X(Listbox2) X(compressionlevel1) X(pdfversionnumber1) X(savein1) X(selectfolderbtm) \
    X(retaindates) X(ProgressWheel2) X(statustext1) \
    /* "Filename Changer" */ \
    X(Listbox3) X(statustext2) X(filenameformat) X(csvlist) X(prefix) X(suffix) X(startno) \
    X(noofdigits) X(filecase) X(restartnumber) X(dontmesswiththelist) X(justcheckthefilecase) \
    X(preformatdate) X(dateformat) X(datetouse1) X(preformatdate2) X(dateformat2) X(datetouse2) \
    /* "Bates Numbering" */ \
    X(bateslist) X(batesstartnumber) X(batesnoofdigits) X(batesprefix) X(batessuffix) \
    X(batesalignment) X(batespagemanipulation) X(batesfonttype) X(batesfontsize) X(bred) \
    X(bgreen) X(bblue) X(batescolor) X(Button1) X(batessavein) X(Button2) X(batesstatus) \
    /* "PDF to TIFF Automator" */ \
    X(autoDPI) X(Autosplit) X(AutoTIFFCompression) X(Auto48BitColor) X(ctiffjpgquality) \
    X(cquality) X(AutoHotFolder) X(ahotbtn) X(autosavein) X(asavebtn) X(AutoAfterProcessing) \
    X(autoMovetoFolder) X(amovebtn) X(autoStartbtn) X(autostartwheel) X(autostatus) \
    /* "PDF Merger" */ \
    X(mergelist) X(mergemethod) X(mergeinterval) X(mergefilename) X(mergemetadata) \
    X(mergesavein) X(mergeselectfolderbtn) X(mergestatus)
// clang-format on

namespace qrvn::controlname {

#define QRVN_CONTROL_NAME_CONSTANT(name) inline constexpr QLatin1StringView name{#name};
QRVN_CONTROL_NAMES(QRVN_CONTROL_NAME_CONSTANT)
#undef QRVN_CONTROL_NAME_CONSTANT

// Every constant above, in the same order.
#define QRVN_CONTROL_NAME_ENTRY(name) name,
inline constexpr QLatin1StringView all[] = {QRVN_CONTROL_NAMES(QRVN_CONTROL_NAME_ENTRY)};
#undef QRVN_CONTROL_NAME_ENTRY

}  // namespace qrvn::controlname
