/*
 * Maps the page index to a list and a prefix in one switch, then writes that list's row count to
 * the counter label.
 */
#include "mainwindow/PageCounter.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

namespace qrvn {

void updateCount(ControlModel& controls, int page)
{
    namespace cn = controlname;
    const QString pdfs = QStringLiteral("Total PDFs on List : ");
    const QString files = QStringLiteral("Total Files On List : ");
    QString prefix = files;
    QLatin1StringView list = cn::Listbox1;
    switch (page) {
    case 2:
        prefix = pdfs;
        list = cn::Listbox2;
        break;
    case 3:
        list = cn::Listbox3;
        break;
    case 4:
        prefix = pdfs;
        list = cn::bateslist;
        break;
    case 6:
        prefix = pdfs;
        list = cn::mergelist;
        break;
    // Pages 0, 1 and 5, and numbers with no case, keep the defaults set above.
    default:
        break;
    }
    controls.text(cn::totalCount).setText(prefix + QString::number(controls.list(list).rowCount()));
}

}  // namespace qrvn
