/*
 * Declares the DialogService implementation that asks the user through Qt dialogs. Where the
 * return type is optional, a cancel differs from an empty answer: prompt, both forms of choose and
 * colour then give nullopt. The file and folder calls have no such distinction and give an empty
 * string or list instead.
 */
#pragma once

#include "mainwindow/ui/DialogService.h"

namespace qrvn {

// The real dialogs: modal message boxes and the platform's file dialogs.
class WidgetDialogs : public DialogService
{
public:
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
    // The enabled flags run parallel to the items, separators included, and the returned string is
    // the item's text as passed in.
    std::optional<QString> choose(QWidget* parent, const QStringList& items,
                                  const QList<bool>& enabled) override;
    std::optional<QString> choose(QWidget* parent, const QStringList& items) override;
    QString openFile(QWidget* parent, const QString& title, const QString& filter,
                     const QString& startFolder = QString()) override;
    std::optional<QColor> colour(QWidget* parent, const QString& title,
                                 const QColor& initial) override;
};

}  // namespace qrvn
