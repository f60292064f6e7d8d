/*
 * Clears the optimizer's list on a fresh control model for each case, then compares the list, bar,
 * log and counter with the table. A row in `Listbox1` acts as a witness that has to survive each
 * time.
 */
#include "app/ClearListAction.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"
#include "mainwindow/Controls.h"

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

namespace cn = controlname;
using namespace Qt::StringLiterals;

TEST(ClearListAction, ClearListEmptiesTheOptimizerListUnlessAJobRuns)
{
    // Pages 2 and 0 both empty `Listbox2`, but the counter's words follow the page: from page 0 it
    // counts the one row of `Listbox1`, hence "Total Files On List : 1".
    const struct
    {
        const char* name;
        int optimizerRows;
        int selectedPage;
        bool isrunning;
        int rowsAfter;
        int barAfter;
        QString logAfter;
        QString counterAfter;
    } cases[] = {
        {"a job runs", 2, 2, true, 2, 7, u"old log"_s, u"old counter"_s},
        {"on the optimizer's page", 2, 2, false, 0, 0, QString(), u"Total PDFs on List : 0"_s},
        {"an empty list", 0, 2, false, 0, 0, QString(), u"Total PDFs on List : 0"_s},
        {"from the Control Center", 2, 0, false, 0, 0, QString(), u"Total Files On List : 1"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ControlModel> controls(ControlModel::createMainWindow());
        controls->list(cn::Listbox1).addRow({u"kept.pdf"_s});
        for (int row = 0; row < c.optimizerRows; ++row)
            controls->list(cn::Listbox2).addRow({u"f%1.pdf"_s.arg(row)});
        // The old values differ from the cleared ones, so a control left alone (7) and one that
        // was reset (0) can be told apart.
        controls->range(cn::ProgressBar1).setValue(7);
        controls->text(cn::statustext1).setText(u"old log"_s);
        controls->text(cn::totalCount).setText(u"old counter"_s);
        ClearListAction(*controls).ClearList(c.selectedPage, c.isrunning);
        EXPECT_EQ(controls->list(cn::Listbox2).rowCount(), c.rowsAfter);
        EXPECT_EQ(controls->range(cn::ProgressBar1).value(), c.barAfter);
        EXPECT_EQ(controls->text(cn::statustext1).text(), c.logAfter);
        EXPECT_EQ(controls->text(cn::totalCount).text(), c.counterAfter);
        EXPECT_EQ(controls->list(cn::Listbox1).rowCount(), 1);
    }
}

}  // namespace
}  // namespace qrvn
