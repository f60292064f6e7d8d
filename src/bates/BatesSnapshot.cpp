/*
 * Copies the page's controls into a plain value that a worker can read without touching them, and
 * builds each page's Bates text from that copy.
 */
#include "bates/BatesSnapshot.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/ControlNames.h"

namespace qrvn {

QString BatesSnapshot::batesText(qint64 counter) const
{
    QString number = QString::number(counter);
    // With mbnoofdigits 5, 42 becomes "00042" and 123456 stays whole; the test keeps the count of
    // added zeros above 0.
    if (number.size() < mbnoofdigits)
        number = QString(qsizetype(mbnoofdigits) - number.size(), QLatin1Char('0')) + number;
    return mbprefix + number + mbsuffix;
}

BatesSnapshot batesSnapshotOf(const ControlModel& controls)
{
    namespace cn = controlname;
    BatesSnapshot snapshot;
    // Text that is not a whole number gives 0, toLongLong's result on failure.
    snapshot.mbstartingno = controls.text(cn::batesstartnumber).text().trimmed().toLongLong();
    snapshot.mbnoofdigits = controls.popup(cn::batesnoofdigits).selectedText().toLongLong();
    snapshot.mbprefix = controls.text(cn::batesprefix).text();
    snapshot.mbsuffix = controls.text(cn::batessuffix).text();
    snapshot.mbalignment = controls.popup(cn::batesalignment).selectedText();
    snapshot.mbfonttype = controls.popup(cn::batesfonttype).selectedText();
    snapshot.mbfontsize = controls.popup(cn::batesfontsize).selectedText().toLongLong();
    // fromRgba keeps the alpha part, which QColor's plain QRgb constructor would drop.
    snapshot.mbfontcolor = QColor::fromRgba(QRgb(controls.range(cn::batescolor).value()));
    snapshot.mbsavein = controls.text(cn::batessavein).text();
    snapshot.mbpagemanipulation = controls.popup(cn::batespagemanipulation).selectedIndex();
    return snapshot;
}

}  // namespace qrvn
