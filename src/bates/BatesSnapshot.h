#pragma once

#include <QColor>
#include <QString>

namespace qrvn {

class ControlModel;

// The Bates run parameters, copied from the "Bates Numbering" controls when a job starts;
// the job reads only this and its job table.
struct BatesSnapshot
{
    qint64 mbstartingno = 0;
    qint64 mbnoofdigits = 0;
    QString mbprefix;  // as typed, not trimmed
    QString mbsuffix;
    QString mbalignment;  // "Top Left", "Top Right", "Bottom Left", "Bottom Right"
    QString mbfonttype;
    qint64 mbfontsize = 0;
    QColor mbfontcolor = Qt::black;  // may be transparent
    QString mbsavein;                // the save-in folder, as the field holds it
    qint64 mbpagemanipulation = 0;   // 0 none, 1 pad the corner, 2 pad and keep the size

    // The Bates text of `counter`: prefix, the number padded with zeros to mbnoofdigits
    // (a longer number is kept whole), suffix.
    QString batesText(qint64 counter) const;
};

// Takes the snapshot from the controls; the colour is the swatch's fill `batescolor`, its
// transparency included.
// Main thread.
BatesSnapshot batesSnapshotOf(const ControlModel& controls);

}  // namespace qrvn
