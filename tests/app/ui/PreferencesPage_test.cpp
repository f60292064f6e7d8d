// The "Preferences" page in the running window (offscreen, real widgets): the caption
// colour panel and the colour swatches after a restore or a loaded profile, the offset
// fields' key filter, the "Show" boxes of the passwords, the sliders' tick marks and the
// watermark picked, dropped and cleared.
#include "app/ui/PreferencesPage.h"

#include "app/ui/AppShell.h"
#include "mainwindow/ControlModel.h"
#include "mainwindow/ui/ColorSwatch.h"
#include "mainwindow/ui/MainWindow.h"
#include "mainwindow/ui/PictureView.h"
#include "mainwindow/ui/ScriptedDialogs.h"
#include "mainwindow/ui/TickSlider.h"
#include "settings/WatermarkStore.h"
#include "support/FakeCredentialStore.h"
#include "support/MemoryPreferences.h"
#include "support/NoFetcher.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

using namespace Qt::StringLiterals;

// Drives the preferences controls of a real offscreen main window and checks the places that must
// agree: the widget, the control model behind it and, for the watermark, the stored picture. The
// fixture builds model, window and shell, and a test calls open() to attach the in-memory settings
// before it touches a widget. Dialog answers are queued in m_dialogs beforehand and the texts
// shown are read back afterwards. A second program start is played by rebuild() followed by
// open(), while preferences, dialogs and data folder carry over.
class PreferencesPageTest : public ::testing::Test
{
protected:
    // m_dataHome takes its value from m_home, which works because members are built in declaration
    // order and m_home stands first. The variable is set before rebuild() creates anything that
    // could look up the data folder.
    PreferencesPageTest() : m_dataHome("XDG_DATA_HOME", m_home.path().toUtf8())
    {
        // A working folder of the test's own, so the stored watermark starts absent.
        rebuild();
    }
    // The shell was given the window and the window was given the controls, so they are taken down
    // in that order. m_controls follows by itself as a member, after both.
    ~PreferencesPageTest() override
    {
        m_shell.reset();
        m_window.reset();
    }

    // A new window over new controls, as at a new start of the program.
    void rebuild()
    {
        // Users go before what they use. Replacing m_controls first would destroy the model while
        // the window built on it still exists.
        m_shell.reset();
        m_window.reset();
        m_controls.reset(ControlModel::createMainWindow());
        m_window = std::make_unique<MainWindow>(*m_controls, m_dialogs);
        m_shell = std::make_unique<AppShell>(*m_window, m_dialogs, m_fetcher);
        // An empty handler takes the exit code, so an exit asked for by the window does nothing
        // here.
        m_window->setExitHandler([](int) {});
    }

    void open()
    {
        // The settings are attached before opening(), so values a test has put into m_preferences
        // are in place for the restore. Pending events run afterwards, so that work posted while
        // opening is done before the first check.
        m_shell->attachSettings(m_preferences, m_credentials);
        m_shell->opening(false);
        QApplication::processEvents();
    }

    // Gives null when the widget is of another class than W, which the colour panel's test uses to
    // tell a button from a swatch. Helpers that dereference the result at once, such as swatch(),
    // therefore need a name of the right kind.
    template <class W> W* widget(const QString& name) const
    {
        return qobject_cast<W*>(m_window->widget(name));
    }
    QColor swatch(const QString& name) const { return widget<ColorSwatch>(name)->fill(); }
    // Joins the three numbers the model keeps into one colour, so that it can be compared with a
    // swatch in one step. The result is opaque, since no transparency is read, and each number has
    // to lie in 0 to 255 for the colour to be valid.
    QColor captionComponents() const
    {
        return QColor(int(m_controls->range(u"mtextred"_s).value()),
                      int(m_controls->range(u"mtextgreen"_s).value()),
                      int(m_controls->range(u"mtextblue"_s).value()));
    }
    // The model's names differ from the stored keys here: a stored "batesred" of 1 is read back
    // through the range "bred".
    QColor batesComponents() const
    {
        return QColor(int(m_controls->range(u"bred"_s).value()),
                      int(m_controls->range(u"bgreen"_s).value()),
                      int(m_controls->range(u"bblue"_s).value()));
    }
    const QImage& viewerImage() const { return widget<PictureView>(u"watermarkpic"_s)->image(); }

    // Drops `urls` on the watermark viewer as the desktop does.
    void dropOnViewer(const QList<QUrl>& urls)
    {
        QWidget* viewer = m_window->widget(u"watermarkpic"_s);
        // Both events only point to this local, so they are delivered at once with sendEvent(); a
        // posted event could outlive it.
        QMimeData data;
        data.setUrls(urls);
        // The middle of the viewer lies inside it whatever size the layout gives. The enter event
        // takes whole pixels, the drop event fractions.
        const QPointF at(viewer->width() / 2.0, viewer->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewer, &enter);
        // The enter event has to be accepted even for drops whose content is then ignored, such as
        // the JPEG: the choice among the files is made at the drop.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewer, &drop);
    }

    // Writes a picture of one colour, so that pixel (0, 0) is enough to tell which file was taken.
    // The format is named in save() and not derived from the ending, so `name` may be written in
    // capitals.
    QString makePng(const QString& name, QColor fill)
    {
        QImage picture(24, 12, QImage::Format_ARGB32);
        picture.fill(fill);
        const QString path = m_files.file(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }

    // The order of these members matters. m_home has to be ready before m_dataHome uses its path,
    // and window and shell stand last so that they go before the dialogs, fetcher and stores they
    // were given.
    test::TempDir m_home;
    test::ScopedEnvironment m_dataHome;
    test::TempDir m_files;
    std::unique_ptr<ControlModel> m_controls;
    ScriptedDialogs m_dialogs;
    test::NoFetcher m_fetcher;
    test::MemoryPreferences m_preferences;
    test::FakeCredentialStore m_credentials;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<AppShell> m_shell;
};

// Plays one program start per case and compares both the swatch's paint and the model's numbers
// with the same expected colour. A component that is absent or not a number counts as 0.
TEST_F(PreferencesPageTest, TheRestoreFillsBothSwatchesFromTheStoredComponents)
{
    // In the last case "127.9" gives 127, not 128, and "abc" gives 0, so the caption colour
    // becomes (10, 127, 0). In the second case only red is stored, and green and blue come out as
    // 0.
    const struct
    {
        const char* name;
        QHash<QString, QVariant> stored;
        QColor caption, bates;
    } cases[] = {
        {"first start: black over the layout's fills", {}, Qt::black, Qt::black},
        {"red alone", {{u"textred"_s, u"255"_s}}, QColor(255, 0, 0), Qt::black},
        {"both colours, a fraction dropped",
         {{u"textred"_s, u"10"_s},
          {u"textgreen"_s, u"127.9"_s},
          {u"textblue"_s, u"abc"_s},
          {u"batesred"_s, u"1"_s},
          {u"batesgreen"_s, u"2"_s},
          {u"batesblue"_s, u"3"_s}},
         QColor(10, 127, 0),
         QColor(1, 2, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new window, or a colour left by the case before could pass for a
        // restored one. The stored values are replaced before open(), which is when they are read.
        rebuild();
        m_preferences.values = c.stored;
        open();
        EXPECT_EQ(swatch(u"textcaptioncolor"_s), c.caption);
        EXPECT_EQ(captionComponents(), c.caption);
        EXPECT_EQ(swatch(u"batescolor"_s), c.bates);
        EXPECT_EQ(batesComponents(), c.bates);
    }
}

// The cases form a sequence: each starts from the colour the one before has left, so their order
// matters. The cancelled case expects the transparent green of the second.
TEST_F(PreferencesPageTest, TheColourPanelSetsTheCaptionColourAndGivesTheFocusBack)
{
    open();
    const QColor layoutBlack = swatch(u"textcaptioncolor"_s);
    const struct
    {
        const char* name;
        QString opener;  // the button or the swatch pressed
        QString answer;
        // These differ once a colour has transparency. "#8000ff40" is alpha 0x80, red 0, green 255
        // and blue 0x40 = 64: the model keeps (0, 255, 64), while the swatch keeps the alpha as
        // well.
        QColor components, fill;
    } cases[] = {
        {"pure red from the button", u"fontcolorbtn"_s, u"#ff0000"_s, QColor(255, 0, 0),
         QColor(255, 0, 0)},
        {"a colour with transparency from the swatch", u"textcaptioncolor"_s, u"#8000ff40"_s,
         QColor(0, 255, 64), QColor::fromString("#8000ff40")},
        {"cancelled: the colour stays", u"fontcolorbtn"_s, u"Cancel"_s, QColor(0, 255, 64),
         QColor::fromString("#8000ff40")},
    };
    EXPECT_EQ(layoutBlack, QColor(Qt::black));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The focus starts on another field, so finding it on the button afterwards shows that it
        // was moved there.
        m_window->widget(u"percentage"_s)->setFocus();
        // Queued before the press, because the panel is asked and answered while the click is
        // being handled.
        m_dialogs.queue({c.answer});
        // The swatch is no QPushButton, so the cast gives null for it and it gets a mouse click
        // instead.
        if (auto* button = widget<QPushButton>(c.opener))
            button->click();
        else
            QTest::mouseClick(m_window->widget(c.opener), Qt::LeftButton);
        EXPECT_EQ(m_dialogs.shown().last(), u"colour: Please Pick the Text Color"_s);
        // An empty queue shows that the panel took the answer, so none is left over for the next
        // case.
        EXPECT_EQ(m_dialogs.pending(), 0);
        EXPECT_EQ(captionComponents(), c.components);
        EXPECT_EQ(swatch(u"textcaptioncolor"_s), c.fill);
        // The button gets the focus even when the swatch was pressed or the panel was cancelled.
        // The window is asked rather than the application, which also works while the window is
        // not the active one.
        EXPECT_EQ(m_window->focusWidget(), m_window->widget(u"fontcolorbtn"_s));
    }
}

TEST_F(PreferencesPageTest, ALoadedProfilePaintsTheSwatchesFromItsComponents)
{
    open();
    // A colour with transparency whose components the profile repeats: the swatch turns
    // opaque all the same.
    m_dialogs.queue({u"#80102030"_s});
    // "#80102030" is alpha 128 over (16, 32, 48), the very numbers the profile below holds.
    // Loading it changes no caption component, yet the swatch has to be painted anew to lose the
    // alpha.
    widget<QPushButton>(u"fontcolorbtn"_s)->click();
    // For the Bates colour the file gives red alone; the other two are expected as 0, hence (200,
    // 0, 0) below.
    const QString profile =
        test::writeFile(m_files.file(u"p.vlz"_s),
                        "<Quorvane><VL textred=\"16\"/><VL textgreen=\"32\"/><VL textblue=\"48\"/>"
                        "<VL batesred=\"200\"/></Quorvane>");
    // Two dialogs follow one another: the file picker takes the path, the closing message takes
    // the "OK".
    m_dialogs.queue({profile, u"OK"_s});
    QString reason;
    ASSERT_TRUE(m_shell->trigger(u"FileLoadSettingsProfile"_s, &reason)) << reason.toStdString();
    // Only the last two entries count here, since the colour panel above has left an entry of its
    // own.
    const QStringList shown = m_dialogs.shown().mid(m_dialogs.shown().size() - 2);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(shown, QStringList(
                         {u"open file: Select Settings Profile File (VLZ) (in %1)"_s.arg(documents),
                          u"message: Settings Loaded"_s}));
    EXPECT_EQ(swatch(u"textcaptioncolor"_s), QColor(16, 32, 48));
    EXPECT_EQ(swatch(u"batescolor"_s), QColor(200, 0, 0));
    EXPECT_EQ(batesComponents(), QColor(200, 0, 0));

    // Cancelled: nothing is loaded and nothing is said.
    const qsizetype before = m_dialogs.shown().size();
    ASSERT_TRUE(m_shell->trigger(u"FileLoadSettingsProfile"_s, &reason)) << reason.toStdString();
    // With no answer queued the picker counts as cancelled. The one new entry is the picker
    // itself; a second one would be a message.
    EXPECT_EQ(m_dialogs.shown().size(), before + 1);
    EXPECT_EQ(swatch(u"textcaptioncolor"_s), QColor(16, 32, 48));
}

// Sends one key at a time and compares the whole text, since the outcome depends on what the field
// holds and where the caret stands. One table serves all four fields, so they have to share one
// rule.
TEST_F(PreferencesPageTest, TheOffsetFieldsTakeNumbersOnly)
{
    open();
    // A minus is taken at position 0 of a text that has none: "5" becomes "-5" with the caret at 0
    // but stays "5" with the caret at 1, and "-5" gets no second one. A refused key shows as
    // `after` being equal to `text`.
    const struct
    {
        const char* name;
        QString text;
        int caret;  // -1: at the end
        Qt::Key key;
        QString after;
    } cases[] = {
        {"a first point", u"12"_s, -1, Qt::Key_Period, u"12."_s},
        {"a second point", u"12.5"_s, -1, Qt::Key_Period, u"12.5"_s},
        {"a minus in an empty field", u""_s, -1, Qt::Key_Minus, u"-"_s},
        {"a minus after the first character", u"5"_s, -1, Qt::Key_Minus, u"5"_s},
        {"a second minus at the start", u"-5"_s, 0, Qt::Key_Minus, u"-5"_s},
        {"a minus at the start", u"5"_s, 0, Qt::Key_Minus, u"-5"_s},
        {"a digit", u"5"_s, -1, Qt::Key_7, u"57"_s},
        {"a letter", u"5"_s, -1, Qt::Key_A, u"5"_s},
        {"a space", u"5"_s, -1, Qt::Key_Space, u"5"_s},
        {"backspace", u"56"_s, -1, Qt::Key_Backspace, u"5"_s},
        {"delete", u"56"_s, 0, Qt::Key_Delete, u"6"_s},
        {"home is refused", u"56"_s, -1, Qt::Key_Home, u"56"_s},
    };
    for (const QString& field : {u"textxalignment"_s, u"textyalignment"_s, u"watermarkxalignment"_s,
                                 u"watermarkyalignment"_s}) {
        auto* edit = widget<QLineEdit>(field);
        ASSERT_NE(edit, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(field.toStdString() + ": " + c.name);
            edit->setText(c.text);
            // setText() leaves the caret at the end, so only the cases with a caret of 0 really
            // move it. The -1 is turned into the text's length, which is also right for the empty
            // field.
            edit->setCursorPosition(c.caret < 0 ? int(c.text.size()) : c.caret);
            QTest::keyClick(edit, c.key);
            EXPECT_EQ(edit->text(), c.after);
            // The model follows what the field took.
            EXPECT_EQ(m_controls->text(field).text(), c.after);
        }
        // Home being refused, the caret stays where the left arrow put it.
        edit->setText(u"56"_s);
        // In "56" the caret starts at 2 and the arrow brings it to 1; a Home that was taken would
        // bring it to 0.
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClick(edit, Qt::Key_Home);
        EXPECT_EQ(edit->cursorPosition(), 1);
    }
    // Text set by code is not filtered.
    m_controls->text(u"textxalignment"_s).setText(u"a-1..b"_s);
    // The text holds a letter, an inner minus and a second point, each of which the keys above
    // could not have entered.
    EXPECT_EQ(widget<QLineEdit>(u"textxalignment"_s)->text(), u"a-1..b"_s);
}

// After each click both fields are looked at, so a box wired to the wrong field, or to both, would
// be noticed.
TEST_F(PreferencesPageTest, TheShowBoxesSwitchTheirPasswordFieldsEchoOnly)
{
    open();
    auto* user = widget<QLineEdit>(u"pdfuserpassword"_s);
    auto* master = widget<QLineEdit>(u"pdfmasterpassword"_s);
    user->setText(u"secret"_s);
    EXPECT_EQ(user->echoMode(), QLineEdit::Password);
    EXPECT_EQ(master->echoMode(), QLineEdit::Password);

    widget<QCheckBox>(u"showuserpassword"_s)->click();
    EXPECT_EQ(user->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(master->echoMode(), QLineEdit::Password);
    EXPECT_EQ(user->text(), u"secret"_s);

    widget<QCheckBox>(u"showmasterpassword"_s)->click();
    // The second box is ticked before the first is cleared, so the last two checks expect the
    // reverse of the state after the first click.
    widget<QCheckBox>(u"showuserpassword"_s)->click();
    EXPECT_EQ(user->echoMode(), QLineEdit::Password);
    EXPECT_EQ(master->echoMode(), QLineEdit::Normal);
}

// Four sliders carry 20 marks. The fifth is listed with 0 to show that marks are a matter of the
// single slider and do not come with the class.
TEST_F(PreferencesPageTest, ThePreferencesSlidersShowTwentyTickMarks)
{
    const struct
    {
        QString slider;
        int marks;
    } sliders[] = {{u"percentageslider"_s, 20},
                   {u"qualityslider"_s, 20},
                   {u"texttransparencyslider"_s, 20},
                   {u"watermarktransparencyslider"_s, 20},
                   {u"ctiffjpgquality"_s, 0}};
    for (const auto& s : sliders) {
        SCOPED_TRACE(s.slider.toStdString());
        auto* slider = widget<TickSlider>(s.slider);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->tickMarkCount(), s.marks);
    }
}

// Follows one watermark through picking, dropping, a failed pick, a cancel, clearing and a new
// start. The steps depend on one another, since each expects the picture the last one left.
TEST_F(PreferencesPageTest, AWatermarkIsPickedDroppedAndCleared)
{
    open();
    EXPECT_TRUE(viewerImage().isNull());
    // The sources differ in colour, so one pixel tells them apart; green must never appear. The
    // broken file has the right ending but plain text inside, so it passes by name and fails on
    // decoding.
    const QString red = makePng(u"red.png"_s, Qt::red);
    const QString blue = makePng(u"Blue.PNG"_s, Qt::blue);
    const QString jpeg = test::makeImage(m_files.file(u"green.jpg"_s), 10, 10, "JPEG", Qt::green);
    const QString notPng = test::writeFile(m_files.file(u"broken.png"_s), "no picture");
    // Loads from the store at each call, so the checks cover what is kept and not just what the
    // viewer shows.
    const auto stored = [] { return WatermarkStore::load().pixelColor(0, 0); };

    m_dialogs.queue({red});
    widget<QPushButton>(u"selectwatermarkbtn"_s)->click();
    EXPECT_EQ(m_dialogs.shown().last(), u"open file: Select PNG Watermark Picture"_s);
    ASSERT_FALSE(viewerImage().isNull());
    // rgb() sets transparency aside and compares the three components alone.
    EXPECT_EQ(viewerImage().pixelColor(0, 0).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(stored(), QColor(Qt::red));

    // The first two drops must leave the red of the pick, which is why the drop that turns the
    // picture blue comes last. In the second, the blue file stands behind a web address in the
    // list and is still not taken.
    const struct
    {
        const char* name;
        QList<QUrl> urls;
        QColor after;
    } drops[] = {
        {"a JPEG is ignored", {QUrl::fromLocalFile(jpeg)}, Qt::red},
        {"an item without a file ends the drop",
         {QUrl(u"https://example.org/x.png"_s), QUrl::fromLocalFile(blue)},
         Qt::red},
        {"the first of several, named in capitals",
         {QUrl::fromLocalFile(blue), QUrl::fromLocalFile(red)},
         Qt::blue},
    };
    for (const auto& d : drops) {
        SCOPED_TRACE(d.name);
        dropOnViewer(d.urls);
        EXPECT_EQ(viewerImage().pixelColor(0, 0).rgb(), d.after.rgb());
        EXPECT_EQ(stored(), d.after);
    }

    // A file that does not decode keeps the watermark and says why.
    m_dialogs.queue({notPng, u"OK"_s});
    // The first queued answer names the file, the second closes the message about it.
    widget<QPushButton>(u"selectwatermarkbtn"_s)->click();
    // Only the beginning is compared, as the rest of the message gives the reason.
    EXPECT_TRUE(m_dialogs.shown().last().startsWith(u"message: The watermark is not changed"_s));
    EXPECT_EQ(stored(), QColor(Qt::blue));
    // Cancelled: the watermark stays.
    widget<QPushButton>(u"selectwatermarkbtn"_s)->click();
    EXPECT_EQ(stored(), QColor(Qt::blue));

    // The second press finds neither picture nor file and has to end in the same state.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press == 0 ? "clear" : "clear again");
        widget<QPushButton>(u"NSButtonControlMBS1"_s)->click();
        EXPECT_TRUE(viewerImage().isNull());
        EXPECT_FALSE(QFileInfo::exists(WatermarkStore::path()));
    }

    // The next start finds the picked picture again.
    m_dialogs.queue({red});
    widget<QPushButton>(u"selectwatermarkbtn"_s)->click();
    // Model and window are made anew here, so the red picture can reach the viewer only by way of
    // the store, whose folder stays the same for the whole test.
    rebuild();
    open();
    ASSERT_FALSE(viewerImage().isNull());
    EXPECT_EQ(viewerImage().pixelColor(0, 0).rgb(), QColor(Qt::red).rgb());
}

}  // namespace
}  // namespace qrvn
