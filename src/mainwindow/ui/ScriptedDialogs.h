#pragma once

#include "mainwindow/ui/DialogService.h"

#include <QStringList>

#include <functional>

namespace qrvn {

// Dialogs answered from a queue, for tests and the UI driver: each dialog takes the next
// queued answer. A message takes any answer; a question is "Yes" only for the answer
// "Yes" (ignoring case); a prompt takes the answer as its text, or is cancelled by
// "Cancel"; a file dialog takes the answer as a path ("|" between several files), "" for
// cancel; the unlock-password prompt takes the answer as the password, or is cancelled by
// "Cancel"; a menu takes the answer as the chosen item ("" for none, and none when it names a
// disabled item, which the record marks " (disabled)"); a colour panel takes the answer as a
// colour name ("#ff0000", "#80ff0000" with alpha first, "red"), anything else cancels it. A
// titled question is recorded as "question: title: text". With nothing queued a question
// answers "No", a prompt, a file dialog and a colour panel are cancelled. Every dialog is
// recorded as "kind: text" and reported to the observer; a file or folder dialog given a
// start folder is recorded as "kind: text (in FOLDER)".
class ScriptedDialogs : public DialogService
{
public:
    void queue(const QStringList& answers) { m_answers += answers; }
    const QStringList& shown() const { return m_shown; }
    int pending() const { return int(m_answers.size()); }
    void setObserver(std::function<void(const QString&)> observer)
    {
        m_observer = std::move(observer);
    }

    void message(QWidget* parent, const QString& text) override;
    bool question(QWidget* parent, const QString& text, const QString& title = {}) override;
    std::optional<QString> prompt(QWidget* parent, const QString& title, const QString& label,
                                  bool secret) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QString& filter,
                          const QString& startFolder = QString(),
                          const QString& accept = QString()) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                     const QString& suggested) override;
    QString folder(QWidget* parent, const QString& title,
                   const QString& startFolder = QString()) override;
    PasswordAnswer unlockPassword(QWidget* parent, const PasswordRequest& request) override;
    std::optional<QString> choose(QWidget* parent, const QStringList& items,
                                  const QList<bool>& enabled) override;
    std::optional<QString> choose(QWidget* parent, const QStringList& items) override;
    QString openFile(QWidget* parent, const QString& title, const QString& filter,
                     const QString& startFolder = QString()) override;
    std::optional<QColor> colour(QWidget* parent, const QString& title,
                                 const QColor& initial) override;

private:
    std::optional<QString> next(const QString& record);

    QStringList m_answers;
    QStringList m_shown;
    std::function<void(const QString&)> m_observer;
};

}  // namespace qrvn
