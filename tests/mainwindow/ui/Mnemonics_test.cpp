// Texts with "&" on real widgets (offscreen): a button, a menu item or a tab shows the text
// itself, never the "&" taken as a keyboard mnemonic. What a widget shows is read as its
// accessible name, which Qt derives from the text with the mnemonic removed.
#include "mainwindow/ui/InnerTabPanel.h"
#include "mainwindow/ui/WidgetDialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;

const QString Caption = u"Add PDFs, TIFFs, JPG & PNG to List"_s;

QString shownName(QObject* object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

// Runs `user` on the dialog or menu `current` gives once it is on screen; the dialog
// being built may run events of its own before it shows.
template <typename Shown> void whenShown(QWidget* (*current)(), std::function<void(Shown*)> user)
{
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, current, user, tries] {
        auto* shown = qobject_cast<Shown*>(current());
        if (shown && shown->isVisible()) {
            poll->stop();
            poll->deleteLater();
            user(shown);
        } else if (++*tries > 500 && current()) {
            // Not what was expected: closed, so the test fails instead of waiting.
            current()->close();
        }
    });
    poll->start(10);
}

// The shown text of a file dialog's accept button; the dialog is closed.
QString acceptButtonOf(QFileDialog* dialog)
{
    QString shown = u"(no accept button)"_s;
    if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
        if (QPushButton* accept = box->button(QDialogButtonBox::Open))
            shown = shownName(accept);
    }
    dialog->reject();
    return shown;
}

TEST(Mnemonics, FileDialogsShowTheirAcceptCaption)
{
    const struct
    {
        const char* what;
        std::function<void(WidgetDialogs&)> open;
    } cases[] = {
        {"openFiles",
         [](WidgetDialogs& d) { d.openFiles(nullptr, Caption, QString(), QString(), Caption); }},
        {"openFile", [](WidgetDialogs& d) { d.openFile(nullptr, Caption, QString()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WidgetDialogs dialogs;
        QString shown;
        whenShown<QFileDialog>(QApplication::activeModalWidget,
                               [&shown](QFileDialog* dialog) { shown = acceptButtonOf(dialog); });
        c.open(dialogs);
        EXPECT_EQ(shown, Caption);
    }
}

TEST(Mnemonics, AChoiceMenuShowsAndReturnsItsItems)
{
    const QStringList items{u"Pad Corner & Keep Page Size"_s, u"-"_s, u"Plain"_s};
    WidgetDialogs dialogs;
    QStringList shown;
    whenShown<QMenu>(QApplication::activePopupWidget, [&shown](QMenu* menu) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; face && i < face->childCount(); ++i) {
            if (face->child(i)->role() != QAccessible::Separator)
                shown << face->child(i)->text(QAccessible::Name);
        }
        // Chosen as a user does: the item made current, then Return.
        menu->setActiveAction(menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const std::optional<QString> chosen = dialogs.choose(nullptr, items);
    EXPECT_EQ(shown, (QStringList{items[0], items[2]}));
    EXPECT_EQ(chosen, items[0]);
}

TEST(Mnemonics, InnerTabsShowTheirCaptions)
{
    const QStringList captions{u"Names & Dates"_s, u"Case"_s};
    InnerTabPanel panel(captions);
    panel.resize(400, 300);
    static_cast<QWidget&>(panel).show();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(panel.tabBar());
    ASSERT_NE(bar, nullptr);
    QStringList shown;
    for (int i = 0; i < bar->childCount(); ++i) {
        if (bar->child(i)->role() == QAccessible::PageTab)
            shown << bar->child(i)->text(QAccessible::Name);
    }
    EXPECT_EQ(shown, captions);
}

}  // namespace
}  // namespace qrvn
