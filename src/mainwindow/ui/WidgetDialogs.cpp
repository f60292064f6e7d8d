#include "mainwindow/ui/WidgetDialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace qrvn {

namespace {

QString appName()
{
    return QCoreApplication::applicationName();
}

}  // namespace

void WidgetDialogs::message(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Information, appName(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool WidgetDialogs::question(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, appName(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> WidgetDialogs::prompt(QWidget* parent, const QString& title,
                                             const QString& label, bool secret)
{
    bool ok = false;
    const QString text = QInputDialog::getText(
        parent, title, label, secret ? QLineEdit::Password : QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QStringList WidgetDialogs::openFiles(QWidget* parent, const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
}

QString WidgetDialogs::folder(QWidget* parent, const QString& title)
{
    return QFileDialog::getExistingDirectory(parent, title);
}

}  // namespace qrvn
