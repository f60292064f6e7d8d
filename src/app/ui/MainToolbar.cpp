/*
 * Makes the toolbar's item actions once and fills the bar for a page by detaching them and adding
 * back the ones that page lists. Only the spacers are made anew at each rebuild. Enabled states
 * are set on the stored actions whether they are shown or not, from the state that the jobs
 * callback returns.
 */
#include "app/ui/MainToolbar.h"

#include "mainwindow/ui/WidgetFactory.h"

#include <QAction>
#include <QIcon>
#include <QStyle>
#include <QWidget>

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;

// The style's own icon where the desktop theme has none.
QStyle::StandardPixmap fallbackIcon(const QString& identifier)
{
    static const QHash<QString, QStyle::StandardPixmap> icons{
        {u"loadfiles"_s, QStyle::SP_DialogOpenButton},
        {u"loadfolders"_s, QStyle::SP_DirOpenIcon},
        {u"start"_s, QStyle::SP_MediaPlay},
        {u"stop"_s, QStyle::SP_MediaStop},
        {u"clearlist"_s, QStyle::SP_DialogResetButton},
        {u"loadsettings"_s, QStyle::SP_ArrowDown},
        {u"savesettings"_s, QStyle::SP_ArrowUp},
        {u"preview"_s, QStyle::SP_FileDialogContentsView},
        {u"loadcsv"_s, QStyle::SP_FileDialogStart},
        {u"savepagecount"_s, QStyle::SP_FileDialogDetailedView},
        {u"savecsv"_s, QStyle::SP_DialogSaveButton},
    };
    // An identifier outside the table gets the plain file icon.
    return icons.value(identifier, QStyle::SP_FileIcon);
}

}  // namespace

// The bar is empty until the first rebuild: the constructor makes the actions but adds none of
// them.
MainToolbar::MainToolbar(JobsState jobs, QWidget* parent)
    : QToolBar(parent), m_jobs(std::move(jobs))
{
    setObjectName(u"my_application_mainToolbar"_s);
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(22, 22));
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Only items listed for page 3 or page 0 get an action. One listed for another page alone
    // would be skipped by rebuild, since item() finds nothing for it.
    for (const QString& id : ToolbarItems::identifiers(3) + ToolbarItems::identifiers(0)) {
        const ToolbarItems::Item* spec = ToolbarItems::item(id);
        // An identifier in both lists must not get a second action, which would replace the first
        // in m_items.
        if (!spec || m_items.contains(spec->identifier))
            continue;
        const QIcon icon =
            QIcon::fromTheme(spec->themeIcon, style()->standardIcon(fallbackIcon(id)));
        auto* action = new QAction(icon, WidgetFactory::buttonCaption(spec->label), this);
        action->setObjectName(spec->identifier);
        action->setToolTip(spec->toolTip);
        const QString identifier = spec->identifier;
        connect(action, &QAction::triggered, this,
                [this, identifier] { Q_EMIT itemTriggered(identifier); });
        m_items.insert(identifier, action);
    }
}

void MainToolbar::rebuild(int page)
{
    // actions() returns a copy, so removing while looping is fine. removeAction only detaches: the
    // item actions remain children of the toolbar and stay in m_items.
    for (QAction* action : actions())
        removeAction(action);
    // Spacer widgets are the toolbar's own; they go once the event loop is back.
    for (QAction* spacer : std::as_const(m_spacers))
        spacer->deleteLater();
    m_spacers.clear();
    for (const QString& id : ToolbarItems::identifiers(page)) {
        if (id == ToolbarItems::Space || id == ToolbarItems::FlexibleSpace) {
            auto* gap = new QWidget(this);
            // A fixed space is 16 pixels wide; a flexible one takes the spare width and pushes the
            // items after it towards the far end.
            if (id == ToolbarItems::Space)
                gap->setFixedWidth(16);
            else
                gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            // addWidget wraps the gap in a QWidgetAction that owns it, so deleting that action at
            // the next rebuild deletes the gap too.
            m_spacers << addWidget(gap);
            continue;
        }
        if (QAction* action = item(id))
            addAction(action);
    }
    refresh();
}

void MainToolbar::refresh()
{
    // Without a callback a default-constructed state decides what is enabled.
    const ToolbarItems::JobsState jobs = m_jobs ? m_jobs() : ToolbarItems::JobsState{};
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setEnabled(ToolbarItems::enabled(it.key(), jobs));
}

QAction* MainToolbar::item(const QString& identifier) const
{
    // "LoadFiles" finds "loadfiles". The keys of m_items have to be in lower case for this to
    // work.
    return m_items.value(identifier.toLower());
}

QStringList MainToolbar::shownIdentifiers() const
{
    QStringList out;
    for (QAction* action : actions()) {
        // Spacer actions are given no objectName, so the lookup leaves them out.
        if (m_items.contains(action->objectName()))
            out << action->objectName();
    }
    return out;
}

}  // namespace qrvn
