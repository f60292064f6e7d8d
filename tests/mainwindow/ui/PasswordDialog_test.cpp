// The unlock-password prompt as a real dialog: masked entry, OK and Return answer with the
// password, Cancel with none, Escape and the keypad's Enter leave it open, and the file
// name shows as written.
#include "mainwindow/ui/PasswordDialog.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;

struct PromptCase
{
    const char* name;
    std::function<void(PasswordDialog&)> user;  // what the user does once it shows
    bool cancelled;
    QString password;
};

TEST(PasswordDialog, AnswersAsTheUserLeavesIt)
{
    const auto type = [](PasswordDialog& d, const char* text) {
        QTest::keyClicks(d.passwordField(), QString::fromLatin1(text));
    };
    const PromptCase cases[] = {
        {"OK",
         [&](PasswordDialog& d) {
             type(d, "s3cret");
             d.okButton()->click();
         },
         false, u"s3cret"_s},
        {"Return in the field",
         [&](PasswordDialog& d) {
             type(d, "pw");
             QTest::keyClick(d.passwordField(), Qt::Key_Return);
         },
         false, u"pw"_s},
        {"OK with an empty field", [](PasswordDialog& d) { d.okButton()->click(); }, false, {}},
        {"Escape and Enter stay, then Cancel",
         [&](PasswordDialog& d) {
             type(d, "typed");
             QTest::keyClick(d.passwordField(), Qt::Key_Escape);
             QTest::keyClick(d.passwordField(), Qt::Key_Enter);
             EXPECT_TRUE(d.isVisible());
             d.close();
             EXPECT_TRUE(d.isVisible()) << "the title bar does not close it";
             d.cancelButton()->click();
         },
         true,
         {}},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        PasswordDialog dialog({u"/x/<b>a</b>.pdf"_s, u"<b>a</b>.pdf"_s});
        EXPECT_EQ(dialog.windowTitle(), u"Please Enter Unlock Password"_s);
        EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(dialog.okButton()->isDefault());
        bool ran = false;
        QTimer::singleShot(0, &dialog, [&] {
            ran = true;
            c.user(dialog);
        });
        const PasswordAnswer answer = dialog.ask();
        EXPECT_TRUE(ran);
        EXPECT_EQ(answer.cancelled, c.cancelled);
        EXPECT_EQ(answer.password, c.password);
        EXPECT_EQ(dialog.passwordField()->text(), QString()) << "the field is emptied";
        // The name is escaped: it shows as "<b>a</b>.pdf", never in bold.
        EXPECT_TRUE(dialog.messageLabel()->text().contains(u"&lt;b&gt;a&lt;/b&gt;.pdf"_s));
    }
}

// The prompt's picture stays in the build's test output for a person to look at.
TEST(PasswordDialog, ShootsItsPicture)
{
    const QString screens = QStringLiteral(QRVN_TEST_OUTPUT_DIR "/screens");
    ASSERT_TRUE(QDir().mkpath(screens));
    PasswordDialog dialog({u"/x/<img src=x>.pdf"_s, u"<img src=x>.pdf"_s});
    dialog.show();
    QTest::keyClicks(dialog.passwordField(), u"hidden"_s);
    EXPECT_TRUE(dialog.grab().save(screens + u"/password-prompt.png"_s));
    EXPECT_EQ(dialog.size(), QSize(542, 164));
    dialog.cancelButton()->click();
}

}  // namespace
}  // namespace qrvn
