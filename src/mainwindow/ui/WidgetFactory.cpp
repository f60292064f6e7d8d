/*
 * Turns one layout entry into a configured widget. WidgetFactory::create switches on the entry's
 * kind to build the widget, then gives the result its object name, font and focus policy in one
 * shared tail. The helpers above it set fixed colours and build the list view, while font and
 * buttonCaption are also open to other code that needs the same look or the same "&" handling. The
 * parent passed in owns the new widget, as usual in Qt.
 */
#include "mainwindow/ui/WidgetFactory.h"

#include "mainwindow/WindowLayout.h"
#include "mainwindow/ui/BusyWheel.h"
#include "mainwindow/ui/CaptionLabel.h"
#include "mainwindow/ui/ColorSwatch.h"
#include "mainwindow/ui/InnerTabPanel.h"
#include "mainwindow/ui/PictureView.h"
#include "mainwindow/ui/TickSlider.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeView>

namespace qrvn {

namespace {

using K = LayoutEntry::Kind;

// Fixed colours, the same in a light and a dark desktop theme.
void fixColours(QWidget* w, bool field)
{
    QPalette p = w->palette();
    // The Disabled group is left out, so a disabled widget keeps the greyed text of the palette it
    // already has.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, Qt::black);
        p.setColor(group, QPalette::Text, Qt::black);
        if (field)
            p.setColor(group, QPalette::Base, Qt::white);
    }
    w->setPalette(p);
}

// Builds a flat, read-only table look out of a tree view: no branch decoration, no expanding,
// whole rows selected one at a time.
QWidget* makeList(const LayoutEntry& e, QWidget* parent)
{
    auto* view = new QTreeView(parent);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    // Lets the view measure one row and reuse its height, which holds only while all rows are
    // equally high.
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHeaderHidden(!e.has(LayoutEntry::HeaderRow));
    // Columns stay in their order even when the header is shown.
    view->header()->setSectionsMovable(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (e.has(LayoutEntry::Reorderable)) {
        view->setDragEnabled(true);
        // InternalMove makes a drag reorder the rows within this list instead of copying them.
        view->setDragDropMode(QAbstractItemView::InternalMove);
        view->setDefaultDropAction(Qt::MoveAction);
        view->setDropIndicatorShown(true);
    }
    // Files dropped from outside go to the list's add routine (MainWindow).
    view->setAcceptDrops(true);
    // Drop events of an item view arrive at its viewport, so that has to accept them as well as
    // the view.
    view->viewport()->setAcceptDrops(true);
    return view;
}

}  // namespace

QFont WidgetFactory::font(const LayoutEntry::Font& f)
{
    // Starts from the application font, so an entry without a family takes the one
    // WindowStyle::apply has set.
    QFont font = QApplication::font();
    if (!f.family.isEmpty())
        font.setFamilies({QString(f.family)});
    // The value named points is used as a pixel size, so text does not scale with the screen's DPI
    // setting as a point size would; 0 or less falls back to systemPixelSize.
    font.setPixelSize(f.points > 0 ? f.points : systemPixelSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

QString WidgetFactory::buttonCaption(const QString& shown)
{
    // Works on a copy, since replace() edits in place: "Save & Close" becomes "Save && Close",
    // which a button shows as "Save & Close".
    return QString(shown).replace(u'&', QLatin1String("&&"));
}

QWidget* WidgetFactory::create(const LayoutEntry& e, QWidget* parent)
{
    QWidget* w = nullptr;
    // Every kind must set w here, because the lines after the switch use it without a check. A new
    // kind needs its own case.
    switch (e.kind) {
    case K::TabStrip: {
        auto* tabs = new QTabBar(parent);
        tabs->setExpanding(false);
        tabs->setMovable(false);
        tabs->setTabsClosable(false);
        tabs->setDrawBase(true);
        // Clicking a tab leaves the keyboard focus where it was.
        tabs->setFocusPolicy(Qt::NoFocus);
        for (const QString& caption : WindowLayout::pageCaptions())
            tabs->addTab(buttonCaption(caption));
        w = tabs;
        break;
    }
    case K::PagePanel: {
        auto* pages = new QStackedWidget(parent);
        for (int i = 0; i < WindowLayout::pageCount; ++i) {
            auto* page = new QWidget(pages);
            // Pages are named by index, from "page0" up to pageCount - 1, so they can be found by
            // name.
            page->setObjectName(QStringLiteral("page%1").arg(i));
            pages->addWidget(page);
        }
        pages->setFocusPolicy(Qt::NoFocus);
        w = pages;
        break;
    }
    case K::Frame:
        w = new QWidget(parent);
        w->setFocusPolicy(Qt::NoFocus);
        break;
    case K::GroupBox:
        w = new QGroupBox(e.text, parent);
        w->setFocusPolicy(Qt::NoFocus);
        break;
    case K::TabPanel:
        w = new InnerTabPanel(WindowLayout::innerPanelCaptions(), parent);
        break;
    case K::Label: {
        auto* label = new CaptionLabel(e.text, parent);
        label->setWordWrap(e.has(LayoutEntry::MultiLine));
        // Wrapped text starts at the top of its box; a single line is centred vertically.
        label->setAlignment(Qt::AlignLeft |
                            (e.has(LayoutEntry::MultiLine) ? Qt::AlignTop : Qt::AlignVCenter));
        // Clicks go through to whatever lies under a label.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        fixColours(label, false);
        w = label;
        break;
    }
    case K::TextField: {
        auto* field = new QLineEdit(parent);
        field->setReadOnly(e.has(LayoutEntry::ReadOnly));
        field->setPlaceholderText(e.placeholder);
        // The validator must match the whole text, so the field takes at most 15 digits and may be
        // empty. The field owns the validator.
        if (e.has(LayoutEntry::DigitsOnly))
            field->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,15}")), field));
        fixColours(field, true);
        w = field;
        break;
    }
    case K::TextArea: {
        auto* area = new QPlainTextEdit(parent);
        area->setReadOnly(e.has(LayoutEntry::ReadOnly));
        // Tab moves on to the next control instead of typing a tab character into the text.
        area->setTabChangesFocus(true);
        area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        fixColours(area, true);
        w = area;
        break;
    }
    case K::Popup:
        w = new QComboBox(parent);
        break;
    case K::CheckBox:
        w = new QCheckBox(buttonCaption(e.text), parent);
        break;
    case K::Button: {
        auto* button = new QPushButton(buttonCaption(e.text), parent);
        // In a dialog, Qt would otherwise let the button with the focus act as the default one and
        // answer Return.
        button->setAutoDefault(false);
        button->setDefault(false);
        w = button;
        break;
    }
    case K::Slider: {
        auto* slider = new TickSlider(parent);
        slider->setSingleStep(1);
        slider->setPageStep(5);
        slider->setTracking(true);
        // The style's own ticks are off because TickSlider paints its marks itself; both together
        // would overlap.
        slider->setTickPosition(QSlider::NoTicks);
        if (e.has(LayoutEntry::TickMarks))
            slider->setTickMarkCount(20);
        w = slider;
        break;
    }
    case K::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        w = bar;
        break;
    }
    case K::ProgressWheel:
        w = new BusyWheel(parent);
        break;
    case K::ListBox:
        w = makeList(e, parent);
        break;
    case K::ImageViewer:
        w = new PictureView(parent);
        break;
    case K::ColorSwatch:
        // The entry's text is read as a colour name here, in a form QColor accepts such as
        // "#ff0000", and not as a caption.
        w = new ColorSwatch(QColor(e.text), parent);
        break;
    }
    w->setObjectName(e.name);
    w->setFont(font(e.font));
    // ClickFocus takes the widget out of the Tab order but lets a click still focus it. Widgets
    // that take no focus at all are left alone, or this would make them focusable.
    if (e.has(LayoutEntry::NoTabStop) && w->focusPolicy() != Qt::NoFocus)
        w->setFocusPolicy(Qt::ClickFocus);
    return w;
}

}  // namespace qrvn
