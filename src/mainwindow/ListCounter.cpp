/*
 * Picks the list and the wording that belong to a page from a small table, then writes the row
 * count of that list into the counter label.
 */
#include "mainwindow/ListCounter.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

namespace qrvn {

void updateCount(ControlModel& controls, int selectedPage)
{
    namespace cn = controlname;
    // The pages with a list of their own; every other page shows the "Control Center" list.
    static const struct
    {
        int page;
        QLatin1StringView list;
        bool pdfs;
    } pages[] = {{2, cn::Listbox2, true},
                 {3, cn::Listbox3, false},
                 {4, cn::bateslist, true},
                 {6, cn::mergelist, true}};
    // These defaults stay for a page without a table entry, such as 0, 1, 5 or a negative one.
    // Page 3 with four rows gives "Total Files On List : 4".
    QLatin1StringView list = cn::Listbox1;
    bool pdfs = false;
    for (const auto& p : pages) {
        if (p.page == selectedPage) {
            list = p.list;
            pdfs = p.pdfs;
        }
    }
    const QString prefix =
        pdfs ? QStringLiteral("Total PDFs on List : ") : QStringLiteral("Total Files On List : ");
    controls.text(cn::totalCount).setText(prefix + QString::number(controls.list(list).rowCount()));
}

}  // namespace qrvn
