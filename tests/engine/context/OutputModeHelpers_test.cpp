/*
 * Checks the helpers that keep the file name and the page format popups in step with the output
 * mode. The extension change is tested on plain strings; the other two helpers read the chosen
 * mode from a control model and write their result back into it, so each case selects a mode,
 * calls the helper and then looks at the controls.
 */
#include "engine/context/OutputModeHelpers.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/OutputModes.h"

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

TEST(ChangeExt, CutsAtTheFirstOccurrenceOfTheExtension)
{
    struct Case
    {
        const char* name;
        // Held by reference, so the string named here has to outlive the table.
        const QString& mode;
        const char* result;
    };
    // The last extension is searched for from the start of the name, ignoring case: in
    // "scan.TIF.tif" it is ".tif", first found at ".TIF", so "scan" is left and gets the new one.
    // A name without an extension just has one added.
    const Case cases[] = {
        {"scan.jpg", outputmode::SinglePageTiff, "scan.tif"},
        {"scan.jpg", outputmode::MergePdf, "scan.pdf"},
        {"scan.TIF.tif", outputmode::MergeMultipageTiff, "scan.tif"},
        {"a.b.png", outputmode::MergeMultipageTiff, "a.b.tif"},
        {"noextension", outputmode::MergePdf, "noextension.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changeext(QString::fromUtf8(c.name), outputModeOf(c.mode)),
                  QString::fromUtf8(c.result));
    }
}

class ModeControls : public ::testing::Test
{
protected:
    ModeControls() : controls(ControlModel::createMainWindow()) {}
    void select(const QString& mode)
    {
        controls->popup(QStringLiteral("imageformat")).selectText(mode);
    }
    QString field() const { return controls->text(QStringLiteral("combinefilename")).text(); }
    void setField(const QString& text)
    {
        controls->text(QStringLiteral("combinefilename")).setText(text);
    }
    std::unique_ptr<ControlModel> controls;
};

TEST_F(ModeControls, MergedFileNameFollowsTheMode)
{
    struct Case
    {
        const char* before;
        const QString& mode;
        const char* after;
    };
    // An empty field gets the name "Combine" in the merging modes but stays empty for single PNG
    // pages. A field holding only ".tif" has nothing before the extension to keep, so it is taken
    // as a name and extended. The text mode leaves the field alone.
    const Case cases[] = {
        {"", outputmode::MergeMultipageTiff, "Combine.tif"},
        {"", outputmode::MergePdf, "Combine.pdf"},
        {"", outputmode::SinglePagePng, ""},
        {"Combine.pdf", outputmode::MergeMultipageTiff, "Combine.tif"},
        {"Report", outputmode::OneFileOnePdf, "Report.pdf"},
        {"Report.TIF", outputmode::SinglePagePdf, "Report.pdf"},
        {".tif", outputmode::SinglePageTiff, ".tif.tif"},
        {"Keep.pdf", outputmode::TextFiles, "Keep.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " / " + c.mode.toStdString());
        setField(QString::fromUtf8(c.before));
        select(c.mode);
        changefilenamebasedonimageformat(*controls);
        EXPECT_EQ(field(), QString::fromUtf8(c.after));
    }
}

TEST_F(ModeControls, PageFormatPopupsOnlyInTheCustomFormat)
{
    const QStringList modes = outputmode::all();
    for (int row = 0; row < modes.size(); ++row) {
        SCOPED_TRACE(modes.at(row).toStdString());
        select(modes.at(row));
        checkcolorformat(*controls);
        // Row 8 is a position in outputmode::all(), so inserting or moving a mode ahead of it
        // means changing this number. The same controls serve all rows, so a popup enabled for one
        // mode has to be disabled again for the next.
        EXPECT_EQ(controls->control(QStringLiteral("bwformat")).isEnabled(), row == 8);
        EXPECT_EQ(controls->control(QStringLiteral("colorformat")).isEnabled(), row == 8);
    }
}

}  // namespace
}  // namespace qrvn
