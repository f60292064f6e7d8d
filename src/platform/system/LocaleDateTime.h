#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace qrvn::platform {

// A date and time for the user: the date and the time each in `locale`'s short format,
// a blank between. An invalid date gives "".
QString localeDateTimeText(const QDateTime& when, const QLocale& locale);

}  // namespace qrvn::platform
