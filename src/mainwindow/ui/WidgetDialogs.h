#pragma once

#include "mainwindow/ui/DialogService.h"

namespace qrvn {

// The real dialogs: modal message boxes and the platform's file dialogs.
class WidgetDialogs : public DialogService
{
public:
    void message(QWidget* parent, const QString& text) override;
    bool question(QWidget* parent, const QString& text) override;
    std::optional<QString> prompt(QWidget* parent, const QString& title, const QString& label,
                                  bool secret) override;
    QStringList openFiles(QWidget* parent, const QString& title, const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                     const QString& suggested) override;
    QString folder(QWidget* parent, const QString& title) override;
    PasswordAnswer unlockPassword(QWidget* parent, const PasswordRequest& request) override;
    std::optional<QString> choose(QWidget* parent, const QStringList& items,
                                  const QList<bool>& enabled) override;
    std::optional<QString> choose(QWidget* parent, const QStringList& items) override;
};

}  // namespace qrvn
