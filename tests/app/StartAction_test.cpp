/*
 * Provokes refused starts on the Control Center and compares the message and the focus with a
 * table. Each probe builds its own model, fills the list, folder, mode and merge name, then starts
 * either through StartAction or directly through the controller's dostart(). Both senders are
 * watched, because the message may come from either one. No case may leave a run active.
 */
#include "app/StartAction.h"

#include "engine/controller/ConversionController.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/OutputModes.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

// What a refused start leaves for the user: the message, and the name of the control that holds
// the focus afterwards.
struct Refusal
{
    QString text;
    QString focus;
};

// The one refusal a Start gives on the Control Center, from the toolbar or from the
// conversion's own Start (the command-line runner's road).
Refusal refusalOf(bool fromToolbar, int rows, const QString& saveIn, const QString& mode,
                  const QString& combine)
{
    std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
    controls->clearAll();
    for (int row = 0; row < rows; ++row)
        controls->list(cn::Listbox1).addRow({u"in%1.tif"_s.arg(row)});
    controls->text(cn::savein).setText(saveIn);
    controls->popup(cn::imageformat).selectText(mode);
    controls->text(cn::combinefilename).setText(combine);
    // A known starting point: a refusal that names no control leaves the focus here, which is why
    // the toolbar's empty-list cases expect "statustext".
    controls->setFocus(cn::statustext);
    ConversionController conversion(*controls);
    StartAction start(*controls, conversion);
    // The window moves the focus after the toolbar's message; the controller moves it itself.
    QObject::connect(&start, &StartAction::messageBox, &start,
                     [&](const QString&, const QString& focus) {
                         if (!focus.isEmpty())
                             controls->setFocus(focus);
                     });
    QSignalSpy toolbar(&start, &StartAction::messageBox);
    QSignalSpy controller(&conversion, &ConversionController::messageBox);
    if (fromToolbar)
        start.start(0);
    else
        conversion.dostart();
    EXPECT_FALSE(conversion.runActive());
    // Reads whichever sender spoke. The sum of both counts has to be 1, so a refusal told by the
    // toolbar and again by the controller fails.
    const QSignalSpy& said = toolbar.isEmpty() ? controller : toolbar;
    EXPECT_EQ(toolbar.count() + controller.count(), 1);
    // Nothing was said: at(0) on an empty spy would be out of range, and the empty result then
    // fails the caller's comparison of texts.
    if (said.isEmpty())
        return {};
    // The focus is read from the model, not from the signal, so it shows where the focus really
    // ended.
    return {said.at(0).at(0).toString(), controls->focused()};
}

// Both roads share one check; each words the blank save-in folder and the empty list its own
// way and checks the list at its own end: the toolbar first, `dostart` (reached alone by
// qrvn-run) last.
TEST(StartAction, TheToolbarAndTheConversionRefuseAControlCenterStartEachInItsWords)
{
    // An ordinary file stands where a folder is expected, so the path exists and is still refused.
    test::TempDir out;
    test::writeFile(out.file("notafolder"), "a file");
    const QString notAFolder =
        u"The Save In Folder "_s + out.file("notafolder") +
        u" is a File, not a Folder. Please Choose a Folder Before Proceeding"_s;
    const QString noName = u"Please Enter the MultiTIFF/PDF Filename Before Proceeding"_s;
    // Cases with two faults show which check comes first. With an empty list and a blank folder,
    // the toolbar speaks of the list and the conversion of the folder. The blank-folder texts
    // differ in the case of "before" and in the focus: `savein` from the toolbar, `saveinbtn` from
    // the conversion. A merge name of one space counts as missing.
    const struct
    {
        const char* name;
        int rows;
        QString saveIn;
        QString mode;
        QString combine;
        Refusal toolbar;
        Refusal conversion;
    } cases[] = {
        {"empty list",
         0,
         out.path(),
         outputmode::SinglePageTiff,
         QString(),
         {u"There is Nothing to Process"_s, u"statustext"_s},
         {u"There is no file to process"_s, u"statustext"_s}},
        {"empty list and blank save-in folder",
         0,
         u"  "_s,
         outputmode::SinglePageTiff,
         QString(),
         {u"There is Nothing to Process"_s, u"statustext"_s},
         {u"Please Enter the Save In Folder Details Before Proceeding"_s, u"saveinbtn"_s}},
        {"empty list and a merge without a name",
         0,
         out.path(),
         outputmode::MergePdf,
         u" "_s,
         {u"There is Nothing to Process"_s, u"statustext"_s},
         {noName, u"combinefilename"_s}},
        {"blank save-in folder",
         1,
         u"  "_s,
         outputmode::SinglePageTiff,
         QString(),
         {u"Please Enter the Save In Folder Details before proceeding"_s, u"savein"_s},
         {u"Please Enter the Save In Folder Details Before Proceeding"_s, u"saveinbtn"_s}},
        {"a file as save-in folder",
         1,
         out.file("notafolder"),
         outputmode::SinglePageTiff,
         QString(),
         {notAFolder, u"saveinbtn"_s},
         {notAFolder, u"saveinbtn"_s}},
        {"merge without a name",
         1,
         out.path(),
         outputmode::MergeMultipageTiff,
         u" "_s,
         {noName, u"combinefilename"_s},
         {noName, u"combinefilename"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // refusalOf() builds a new model for each road, so the first refusal cannot influence the
        // second.
        for (const bool fromToolbar : {true, false}) {
            SCOPED_TRACE(fromToolbar ? "from the toolbar" : "from the conversion");
            const Refusal r = refusalOf(fromToolbar, c.rows, c.saveIn, c.mode, c.combine);
            const Refusal& expected = fromToolbar ? c.toolbar : c.conversion;
            EXPECT_EQ(r.text, expected.text);
            EXPECT_EQ(r.focus, expected.focus);
        }
    }
}

}  // namespace
}  // namespace qrvn
