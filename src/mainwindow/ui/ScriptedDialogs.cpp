/*
 * Answers dialogs at once from a queue, with nothing put on screen. Each override builds a record
 * line and passes it to next(), which logs it, tells the observer and takes the first queued
 * answer; the override then turns that text into its own return type. One queue serves all kinds
 * of dialog, so answers have to be queued in the order in which the dialogs will appear.
 */
#include "mainwindow/ui/ScriptedDialogs.h"

namespace qrvn {

namespace {

QString withStart(const QString& record, const QString& startFolder)
{
    // arg() applies to the suffix alone, so a "%1" inside the record stays as it is.
    return startFolder.isEmpty() ? record : record + QStringLiteral(" (in %1)").arg(startFolder);
}

}  // namespace

std::optional<QString> ScriptedDialogs::next(const QString& record)
{
    m_shown << record;
    // The observer runs before the queue is looked at, so it can still queue the answer to the
    // very dialog it is told about.
    if (m_observer)
        m_observer(record);
    // No value means that nothing was queued, which callers can tell apart from a queued empty
    // string.
    if (m_answers.isEmpty())
        return std::nullopt;
    return m_answers.takeFirst();
}

void ScriptedDialogs::message(QWidget*, const QString& text)
{
    // A message uses up an answer too, so a script needs an entry for it or later answers shift by
    // one dialog.
    next(QStringLiteral("message: ") + text);
}

bool ScriptedDialogs::question(QWidget*, const QString& text, const QString& title)
{
    const QString shown = title.isEmpty() ? text : title + QStringLiteral(": ") + text;
    const std::optional<QString> answer = next(QStringLiteral("question: ") + shown);
    return answer && answer->compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> ScriptedDialogs::prompt(QWidget*, const QString& title, const QString&, bool)
{
    std::optional<QString> answer = next(QStringLiteral("prompt: ") + title);
    // An empty answer is not a cancel here: it comes back as empty text.
    if (answer && answer->compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return answer;
}

QStringList ScriptedDialogs::openFiles(QWidget*, const QString& title, const QString&,
                                       const QString& startFolder, const QString&)
{
    const std::optional<QString> answer =
        next(withStart(QStringLiteral("open files: ") + title, startFolder));
    // Empty parts are dropped: "a.pdf||b.pdf" gives two files, and "" gives an empty list, the
    // same as a cancel.
    return answer ? answer->split(u'|', Qt::SkipEmptyParts) : QStringList();
}

QString ScriptedDialogs::saveFile(QWidget*, const QString& title, const QString&, const QString&)
{
    return next(QStringLiteral("save file: ") + title).value_or(QString());
}

QString ScriptedDialogs::folder(QWidget*, const QString& title, const QString& startFolder)
{
    return next(withStart(QStringLiteral("folder: ") + title, startFolder)).value_or(QString());
}

PasswordAnswer ScriptedDialogs::unlockPassword(QWidget*, const PasswordRequest& request)
{
    std::optional<QString> answer = next(QStringLiteral("password: ") + request.message());
    if (!answer || answer->compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0)
        return {};
    // An empty queued answer arrives here as well and counts as an empty password, not as a
    // cancel.
    return {false, *answer};
}

std::optional<QString> ScriptedDialogs::choose(QWidget*, const QStringList& items,
                                               const QList<bool>& enabled)
{
    QStringList shown;
    QStringList disabled;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Items beyond the end of `enabled` count as enabled, and a "-" entry is never marked.
        // Open, - and Delete with flags true, true, false are recorded as "menu: Open|-|Delete
        // (disabled)".
        if (items[i] == u"-" || enabled.value(i, true)) {
            shown << items[i];
            continue;
        }
        shown << items[i] + QStringLiteral(" (disabled)");
        disabled << items[i];
    }
    std::optional<QString> answer = next(QStringLiteral("menu: ") + shown.join(u'|'));
    // A greyed-out item cannot be chosen: the menu closes without a choice.
    if (!answer || answer->isEmpty() || disabled.contains(*answer, Qt::CaseInsensitive))
        return std::nullopt;
    // The answer is not looked up in `items`; text that matches none of them is returned as it
    // stands.
    return answer;
}

QString ScriptedDialogs::openFile(QWidget*, const QString& title, const QString&,
                                  const QString& startFolder)
{
    return next(withStart(QStringLiteral("open file: ") + title, startFolder)).value_or(QString());
}

std::optional<QColor> ScriptedDialogs::colour(QWidget*, const QString& title, const QColor&)
{
    const std::optional<QString> answer = next(QStringLiteral("colour: ") + title);
    // An unreadable colour name gives an invalid colour, so it takes the same cancel path as an
    // empty queue.
    const QColor chosen = answer ? QColor::fromString(*answer) : QColor();
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

std::optional<QString> ScriptedDialogs::choose(QWidget* parent, const QStringList& items)
{
    // With no flags given, every item counts as enabled.
    return choose(parent, items, {});
}

}  // namespace qrvn
