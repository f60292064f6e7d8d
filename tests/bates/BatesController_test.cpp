/*
 * Drives a BatesController over a control model built from the Bates list layout, and checks its
 * messages, status text and progress bar. The tests fill the file list and the save folder first,
 * then connect listen() before dostart(), since a refusal is reported through messageBox while
 * that call is still running. An accepted start returns with the run still active, so the results
 * may be read only once runEnded has arrived.
 */
#include "bates/BatesController.h"

#include "bates/BatesList.h"
#include "inputlist/ScriptedPasswordPrompt.h"
#include "inputlist/ToolList.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "support/TestSupport.h"
#include "support/ToolPage.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

namespace cn = controlname;
using test::TempDir;

struct Page : test::ToolPage
{
    Page() : ToolPage([](ControlModel&) { return batesListLayout(); }) {}
    QStringList messages;
};

void listen(BatesController& controller, QStringList& messages)
{
    QObject::connect(&controller, &BatesController::messageBox,
                     [&messages](const QString& text, const QString& focus) {
                         // A message that names no control to focus ends in a bare '|', which
                         // keeps the two parts apart in the expected texts.
                         messages << text + QLatin1Char('|') + focus;
                     });
}

TEST(BatesController, RefusesAnEmptyListAndABlankFolder)
{
    TempDir dir;
    const QString source = test::makePdf(dir.file(QStringLiteral("s.pdf")), 1);
    // Each row breaks one condition only: a folder but no files, then a file but a folder of two
    // blanks, which counts as missing.
    const struct
    {
        bool rows;
        const char* savein;
        const char* message;
    } cases[] = {
        {false, "/tmp/", "There is Nothing to Process|"},
        {true, "  ", "Please Select the Save In Folder|Button2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Page page;
        if (c.rows)
            page.list.loadfiles({source});
        page.controls->text(cn::batessavein).setText(QString::fromLatin1(c.savein));
        BatesController controller(*page.controls);
        listen(controller, page.messages);
        controller.dostart();
        EXPECT_FALSE(controller.runActive());
        EXPECT_EQ(page.messages, QStringList{QString::fromLatin1(c.message)});
    }
}

TEST(BatesController, PutsTheJobsLinesAboveTheLogAndRefusesASecondStart)
{
    TempDir dir;
    Page page;
    page.list.loadfiles({test::makePdf(dir.file(QStringLiteral("a.pdf")), 2),
                         test::makePdf(dir.file(QStringLiteral("b.pdf")), 1)});
    QDir().mkpath(dir.file(QStringLiteral("out")));
    page.controls->text(cn::batessavein).setText(dir.file(QStringLiteral("out/")));
    BatesController controller(*page.controls);
    listen(controller, page.messages);
    bool ended = false;
    QObject::connect(&controller, &BatesController::runEnded, [&] { ended = true; });
    controller.dostart();
    ASSERT_TRUE(controller.runActive());
    // The second start must only add a message; the first run goes on to its normal end below.
    controller.dostart();
    EXPECT_EQ(page.messages,
              QStringList{"The Bates Numbering is still running. Please wait until it is done|"});
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    // New lines go on top, so the text reads backwards: loading the list came first and stands
    // last, and a.pdf stands below b.pdf.
    EXPECT_EQ(page.controls->text(cn::batesstatus).text(),
              QStringLiteral("All Done\nNow Adding Bates Numbering to b.pdf\n"
                             "Now Adding Bates Numbering to a.pdf\n2 PDFs added to the list\n"));
    // The bar ends at 1 of 1 although two files were numbered, so its final state is not a file
    // count.
    EXPECT_EQ(page.controls->range(cn::ProgressBar1).maximum(), 1);
    EXPECT_EQ(page.controls->range(cn::ProgressBar1).value(), 1);
}

}  // namespace
}  // namespace qrvn
