/*
 * Joins the locale's short date and short time with a space; an invalid date-time gives empty
 * text.
 */
#include "platform/system/LocaleDateTime.h"

namespace qrvn::platform {

QString localeDateTimeText(const QDateTime& when, const QLocale& locale)
{
    if (!when.isValid())
        return {};
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(when.time(), QLocale::ShortFormat);
}

}  // namespace qrvn::platform
