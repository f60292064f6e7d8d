// The seven pages as real widgets (offscreen): what each page holds, the widgets' start
// state as the control model gives it, the keyboard order, the "&" rule per widget kind,
// the binding both ways and the geometry the window applies.
#include "mainwindow/ui/MainWindow.h"

#include "mainwindow/ControlModel.h"
#include "mainwindow/WindowLayout.h"
#include "mainwindow/ui/CaptionLabel.h"
#include "mainwindow/ui/ContentArea.h"
#include "mainwindow/ui/ScriptedDialogs.h"
#include "mainwindow/ui/WidgetFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

namespace qrvn {
namespace {

// Builds the window on a fresh model without calling opening(), so the tests see the widgets
// exactly as the model's start state fills them. Most work on widgets found by name.
class Pages : public ::testing::Test
{
protected:
    Pages()
        : m_controls(ControlModel::createMainWindow()),
          m_window(std::make_unique<MainWindow>(*m_controls, m_dialogs))
    {
    }

    QWidget* w(const char* name) const { return m_window->widget(QString::fromLatin1(name)); }
    // A missing widget or one of another type records a failure with its name and returns null;
    // the test itself goes on.
    template <class T> T* as(const char* name) const
    {
        T* out = qobject_cast<T*>(w(name));
        EXPECT_NE(out, nullptr) << name;
        return out;
    }
    // Widgets may be nested in frames, so their own geometry is relative to a parent. Mapping to
    // the content area gives the coordinates in which the layout states its rectangles.
    QRect inContent(QWidget* widget) const
    {
        return QRect(widget->mapTo(m_window->content(), QPoint(0, 0)), widget->size());
    }

    // The window refers to the model and the dialogs, so it is declared last and destroyed first.
    std::unique_ptr<ControlModel> m_controls;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(Pages, EachPageHoldsItsControls)
{
    // The same counts that the layout data's own test expects, here for the widgets built from it;
    // a control added to a page changes both tables.
    const int expected[] = {36, 105, 18, 64, 30, 29, 19};
    for (int page = 0; page < WindowLayout::pageCount; ++page) {
        SCOPED_TRACE(page);
        QWidget* pageWidget = m_window->content()->pages()->widget(page);
        int count = 0;
        // Ancestry and not direct parenthood is asked, so controls inside a page's frames are
        // counted too. Widgets outside the page stack count for no page.
        for (QWidget* widget : m_window->content()->widgets())
            count += pageWidget->isAncestorOf(widget) ? 1 : 0;
        EXPECT_EQ(count, expected[page]);
    }
}

// A popup's number of rows and the text of the row it starts on.
struct PopupStart
{
    const char* name;
    int rows;
    const char* shown;
};

TEST_F(Pages, PopupsShowTheirRowsAndStartRow)
{
    // viewpageno starts without rows, so its shown text is empty.
    const PopupStart popups[] = {
        {"imageformat", 11, "Merge All Documents to a Single Multipages TIFF"},
        {"viewpageno", 0, ""},
        {"zeropadding", 20, "1"},
        {"papersize", 9, "As Is"},
        {"dotperinch", 50, "As Is"},
        {"textalignment", 11, "None"},
        {"watermarkalignment", 10, "None"},
        {"watermarkresizeto", 11, "As Is"},
        {"tiffcompression", 8, "None"},
        {"pdfversionnumber1", 15, "As Is"},
        {"preformatdate2", 27, "{YYYY}{MM}{DD}{HH}{NN}{SS}"},
        {"batesnoofdigits", 9, "6"},
        {"batespagemanipulation", 3, "None"},
        {"autoDPI", 49, "300"},
        {"AutoTIFFCompression", 9, "LZW"},
        {"mergeinterval", 9, "2"},
    };
    for (const PopupStart& p : popups) {
        SCOPED_TRACE(p.name);
        auto* combo = as<QComboBox>(p.name);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), p.rows);
        EXPECT_EQ(combo->currentText().toStdString(), p.shown);
    }
}

struct TextStart
{
    const char* name;
    const char* shown;
};

TEST_F(Pages, FieldsLabelsAndBoxesShowTheirStartState)
{
    const TextStart texts[] = {
        {"combinefilename", "Combine.pdf"},
        {"singlenameformat", "{Filename} Page {PageNo}"},
        {"savein", ""},
        {"totalCount", "Files On List : 0"},
        {"selectedFilename", "Blah blah"},
        {"Label3", "Image Format"},
        {"Label44", "Custom B&W Page Format"},
        {"filenameformat", "{Filename}"},
        {"startno", "1"},
        {"batesstartnumber", "1"},
        {"cquality", "70"},
        {"Label112", "Merged All Filename"},
        {"retaindates", "    Retain Original Creation and Modification Dates"},
        {"autoStartbtn", "Start Process"},
    };
    // Reads the visible text by the kind of widget. QAbstractButton covers push buttons and check
    // boxes alike.
    auto shown = [](QWidget* widget) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            return label->text();
        if (auto* field = qobject_cast<QLineEdit*>(widget))
            return field->text();
        if (auto* area = qobject_cast<QPlainTextEdit*>(widget))
            return area->toPlainText();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return button->text();
        // No expected text is "?", so a widget of a kind not handled above fails, even where the
        // expected text is empty.
        return QStringLiteral("?");
    };
    for (const TextStart& t : texts) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(shown(w(t.name)).toStdString(), t.shown);
    }
    EXPECT_TRUE(as<QPlainTextEdit>("statustext")->toPlainText().startsWith(u"Use \"Extract"));

    for (const char* ticked : {"allowcopy", "allowprint", "allowannotation"})
        EXPECT_TRUE(as<QCheckBox>(ticked)->isChecked()) << ticked;
    for (const char* unticked : {"includeexif", "keeptree", "grayscale", "keepdates", "Autosplit"})
        EXPECT_FALSE(as<QCheckBox>(unticked)->isChecked()) << unticked;
    // The window is never shown in this test, so isVisible would be false for every widget.
    // isHidden is true only for a child that was hidden explicitly.
    for (const char* hidden : {"ProgressWheel1", "sortlist", "csvlist", "keepsubfolderstructure",
                               "ProgressWheel2", "autostartwheel"})
        EXPECT_TRUE(w(hidden)->isHidden()) << hidden;
    EXPECT_FALSE(w("keepsubfolderstructure")->isEnabled());
    EXPECT_TRUE(as<QLineEdit>("savein")->isReadOnly());
    EXPECT_TRUE(as<QPlainTextEdit>("statustext")->isReadOnly());
    EXPECT_FALSE(as<QPlainTextEdit>("batesstatus")->isReadOnly());
    EXPECT_EQ(as<QLineEdit>("autosavein")->placeholderText().toStdString(),
              "You can Leave the Save In Folder Empty if it is the same as the Hot Folder");
}

// A button or check box reads "&" as a mnemonic, so its caption doubles it; a label and a
// popup row show the text as it is.
TEST_F(Pages, AmpersandsShowOnceInEveryKind)
{
    using K = LayoutEntry::Kind;
    const K kinds[] = {K::Button, K::CheckBox, K::Label};
    for (K kind : kinds) {
        SCOPED_TRACE(int(kind));
        // A bare entry, with only the fields set that matter here, drives the factory without a
        // window. With no parent given, the unique_ptr below owns the widget.
        LayoutEntry e;
        e.name = QLatin1StringView("probe");
        e.kind = kind;
        e.text = QStringLiteral("Pad Corner & Keep");
        std::unique_ptr<QWidget> widget(WidgetFactory::create(e, nullptr));
        if (auto* button = qobject_cast<QAbstractButton*>(widget.get()))
            EXPECT_EQ(button->text().toStdString(), "Pad Corner && Keep");
        else
            EXPECT_EQ(qobject_cast<QLabel*>(widget.get())->text().toStdString(),
                      "Pad Corner & Keep");
    }
    // Popup rows follow the label's rule: the third row keeps its single "&".
    EXPECT_EQ(as<QComboBox>("batespagemanipulation")->itemText(2).toStdString(),
              "Pad Corner & Keep Page Size");
}

bool tabStop(QWidget* widget)
{
    // A focus policy is a set of bits: StrongFocus contains the TabFocus bit and passes,
    // ClickFocus does not.
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

TEST_F(Pages, TabKeyFollowsEachPagesOrder)
{
    for (int page = 0; page < WindowLayout::pageCount; ++page) {
        const QStringList& order = WindowLayout::keyboardOrder(page);
        SCOPED_TRACE(page);
        // Compares neighbours, so a page with no control or just one in its order has nothing to
        // check here.
        for (qsizetype i = 0; i + 1 < order.size(); ++i) {
            QWidget* next = m_window->widget(order[i])->nextInFocusChain();
            // The focus chain also runs through widgets that Tab does not stop at and through
            // inner parts of composite widgets, for which entry() gives null. Both are stepped
            // over until the next layout control that takes Tab.
            while (next && !(tabStop(next) && m_window->content()->entry(next)))
                next = next->nextInFocusChain();
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->objectName().toStdString(), order[i + 1].toStdString())
                << "after " << order[i].toStdString();
        }
        // The rest of the page is passed by.
        QWidget* pageWidget = m_window->content()->pages()->widget(page);
        for (QWidget* widget : m_window->content()->widgets()) {
            // Whatever lies on the page but is missing from its order must not take Tab, or the
            // key would stop at places the order does not know.
            if (pageWidget->isAncestorOf(widget) && !order.contains(widget->objectName())) {
                EXPECT_FALSE(tabStop(widget)) << widget->objectName().toStdString();
            }
        }
    }
}

TEST_F(Pages, WidgetsAndModelFollowEachOther)
{
    auto* combo = as<QComboBox>("imageformat");
    // The two directions use different rows, 3 from the widget and 9 from the model, so a value
    // left over from the first step cannot pass the second.
    combo->setCurrentIndex(3);
    EXPECT_EQ(m_controls->popup(QStringLiteral("imageformat")).selectedIndex(), 3);
    m_controls->popup(QStringLiteral("imageformat")).setSelectedIndex(9);
    EXPECT_EQ(combo->currentIndex(), 9);

    auto* box = as<QCheckBox>("grayscale");
    // The box starts unticked, so one click, which acts like the user's, ticks it.
    box->click();
    EXPECT_TRUE(m_controls->checkBox(QStringLiteral("grayscale")).isChecked());
    m_controls->checkBox(QStringLiteral("grayscale")).setChecked(false);
    EXPECT_FALSE(box->isChecked());

    as<QLineEdit>("prefix")->setText(QStringLiteral("P-"));
    EXPECT_EQ(m_controls->text(QStringLiteral("prefix")).text().toStdString(), "P-");

    TextControl& log = m_controls->text(QStringLiteral("statustext"));
    log.setText(QStringLiteral("old\n"));
    // The log now reads "b\na\nold\n"; the widget must show the prepended lines in the same order
    // as the model gives them.
    log.prependLines({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(as<QPlainTextEdit>("statustext")->toPlainText(), log.text());

    m_controls->control(QStringLiteral("ProgressWheel1")).setVisible(true);
    EXPECT_FALSE(w("ProgressWheel1")->isHidden());
    // Replaces the nine start rows by a single one, and the combo box must drop the old ones.
    m_controls->popup(QStringLiteral("mergeinterval")).setItems({QStringLiteral("7")}, 0);
    EXPECT_EQ(as<QComboBox>("mergeinterval")->count(), 1);
}

TEST_F(Pages, WidgetsStandWhereTheGeometrySaysAtEverySize)
{
    m_window->show();
    m_window->resizeContent(WindowLayout::layoutSize);
    // The resize and the layout it causes are delivered as events, so they are processed before
    // any place is read.
    QApplication::processEvents();
    // At the opening size every control stands where the layout puts it, inside its page.
    const QRect pageArea = inContent(m_window->content()->pages());
    for (QWidget* widget : m_window->content()->widgets()) {
        const LayoutEntry* e = m_window->content()->entry(widget);
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_EQ(inContent(widget), e->rect);
        // Window-level controls have a negative page and are not bound to the page area.
        if (e->page >= 0) {
            EXPECT_TRUE(pageArea.contains(e->rect));
        }
    }
    const QSize larger(1600, 1000);
    m_window->resizeContent(larger);
    QApplication::processEvents();
    // Stops if the window did not reach the size, since every rectangle worked out for it below
    // would then mismatch.
    ASSERT_EQ(m_window->content()->size(), larger);
    // The expected places come straight from the geometry code. The test thus proves that the
    // window applies them, not that the numbers themselves are right.
    const auto rects = LayoutGeometry::compute(larger, LayoutGeometry::Arrangement::Reflowed);
    for (QWidget* widget : m_window->content()->widgets()) {
        SCOPED_TRACE(widget->objectName().toStdString());
        // A name without a computed place yields an empty rectangle, so such a control fails
        // instead of being passed over.
        EXPECT_EQ(inContent(widget), rects.value(widget->objectName()));
    }
}

// Labels let clicks through: where a label lies over a control, the control takes them.
TEST_F(Pages, ClicksOnALabelReachWhatLiesUnderIt)
{
    m_window->show();
    m_window->selectPage(1);
    QApplication::processEvents();
    const struct
    {
        const char* label;
        const char* under;
    } overlaps[] = {
        {"Label18", "picwidth"}, {"Label49", "selectwatermarkbtn"}, {"Label112", "mergefilename"}};
    for (const auto& o : overlaps) {
        SCOPED_TRACE(o.label);
        // The page comes from the covered control's own entry, so a pair from any page can be
        // added to the table.
        m_window->selectPage(m_window->content()->entry(w(o.under))->page);
        QApplication::processEvents();
        const QRect both = inContent(w(o.label)).intersected(inContent(w(o.under)));
        // If the two no longer overlap, there is no shared point to click and the pair would test
        // nothing.
        ASSERT_FALSE(both.isEmpty());
        // childAt passes over widgets that are transparent for mouse events, so it finds what a
        // click at this point would reach.
        QWidget* hit = m_window->content()->childAt(both.center());
        ASSERT_NE(hit, nullptr);
        // The hit may also be an inner part of the control, such as the viewport of a scrolling
        // widget.
        EXPECT_TRUE(hit == w(o.under) || w(o.under)->isAncestorOf(hit))
            << hit->objectName().toStdString();
    }
}

}  // namespace
}  // namespace qrvn

namespace qrvn {
namespace {

// Captions fit their controls: no label, check box or button shows its text cut off, at
// the opening size or reflowed larger; where the reflow narrows a control, its caption
// shrinks, and only a label the reflow narrowed may be drawn shortened.
TEST_F(Pages, NoCaptionIsCutOff)
{
    m_window->show();
    // The second size is one pixel larger each way than the first, which tests a reflow with
    // almost no room gained.
    for (const QSize size :
         {QSize(1110, 710), QSize(1111, 711), QSize(1180, 740), QSize(1600, 1000)}) {
        m_window->resizeContent(size);
        QApplication::processEvents();
        for (QWidget* widget : m_window->content()->widgets()) {
            auto* label = qobject_cast<QLabel*>(widget);
            const LayoutEntry* e = m_window->content()->entry(widget);
            // A label laid under another one is covered on purpose.
            if (!(label || qobject_cast<QAbstractButton*>(widget)) || widget->isHidden() ||
                widget->objectName() == QStringLiteral("Label111"))
                continue;
            SCOPED_TRACE(std::to_string(size.width()) + " " + widget->objectName().toStdString());
            if (label && label->wordWrap()) {
                // A wrapping label grows downwards, so it is the height needed at its present
                // width that has to fit.
                EXPECT_LE(label->heightForWidth(label->width()), label->height());
            } else if (widget->width() < e->rect.width() && label) {
                // A label now narrower than in the layout may be shortened, so its text is not
                // measured; it only has to be of the class that handles this.
                EXPECT_TRUE(qobject_cast<CaptionLabel*>(label));
            } else {
                // All others must fit in full, including buttons and check boxes that the reflow
                // narrowed: their size hint has to have shrunk along with the caption's font.
                EXPECT_LE(widget->sizeHint().width(), widget->width());
            }
        }
    }
}

// A caption that fits at the opening fits after any resize: back at the opening size
// every caption, field and frame stands, sized and in its font, as it did at the opening.
TEST_F(Pages, TheOpeningSizeLooksTheSameAfterAnyResize)
{
    m_window->show();
    m_window->resizeContent(WindowLayout::layoutSize);
    QApplication::processEvents();
    // What is compared for each widget: its place in the content, its font size and whether its
    // caption is drawn shortened.
    struct Look
    {
        QRect rect;
        int fontSize;
        bool elided;
    };
    const auto look = [this] {
        QHash<QString, Look> out;
        for (QWidget* widget : m_window->content()->widgets()) {
            // Null for a widget that is no CaptionLabel, which then counts as not elided.
            auto* caption = qobject_cast<CaptionLabel*>(widget);
            out.insert(widget->objectName(), {inContent(widget), widget->font().pixelSize(),
                                              caption && caption->isElided()});
        }
        return out;
    };
    // Taken once and never renewed, so small changes adding up over several resizes would show as
    // well.
    const auto opening = look();
    // The sizes grow both ways, mostly in height, or ask for less than the layout; each is
    // followed by a return to the opening size.
    for (const QSize other : {QSize(1600, 1000), QSize(1200, 760), QSize(1120, 1300),
                              QSize(1920, 1080), QSize(900, 600)}) {
        SCOPED_TRACE(std::to_string(other.width()) + "x" + std::to_string(other.height()));
        m_window->resizeContent(other);
        // Without handling the events here, the size could go back before the other layout was
        // ever applied, and the test would compare nothing.
        QApplication::processEvents();
        m_window->resizeContent(WindowLayout::layoutSize);
        QApplication::processEvents();
        const auto back = look();
        for (auto it = opening.begin(); it != opening.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            // value() returns a copy that this reference keeps alive. A widget missing from the
            // second look gives an empty Look and fails the comparison.
            const Look& now = back.value(it.key());
            EXPECT_EQ(now.rect, it->rect) << now.rect.x() << "," << now.rect.y() << " "
                                          << now.rect.width() << "x" << now.rect.height();
            EXPECT_EQ(now.fontSize, it->fontSize);
            EXPECT_EQ(now.elided, it->elided);
        }
    }
}

}  // namespace
}  // namespace qrvn
