/*
 * Builds the fixed-size About dialog from labels at absolute positions and supplies the program's
 * icon and title text. A press on the link is accepted there and goes no further, while the plain
 * labels ignore theirs, so those travel up to the dialog, which hides itself.
 */
#include "app/ui/AboutWindow.h"

#include "platform/system/AppInfo.h"

#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QUrl>

namespace qrvn {

namespace {

using namespace Qt::StringLiterals;

// The parent owns the returned label. Plain text format keeps Qt from reading markup into the
// text, and the font starts from the label's own, so only size, weight and slant are set.
QLabel* label(QWidget* parent, const QString& name, const QRect& geometry, int points, bool bold,
              bool italic, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(align);
    QFont font = l->font();
    font.setPointSize(points);
    font.setBold(bold);
    font.setItalic(italic);
    l->setFont(font);
    return l;
}

// The link opens the maker's page and leaves the window shown.
class LinkLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Accepting the event keeps it from reaching the dialog, whose own handler would hide the
    // window.
    void mousePressEvent(QMouseEvent* event) override
    {
        QDesktopServices::openUrl(QUrl(AboutWindow::webAddress()));
        event->accept();
    }
};

}  // namespace

// CustomizeWindowHint drops the default title bar buttons, so only the ones named here are asked
// for: a title and a close button.
AboutWindow::AboutWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(u"About"_s);
    setWindowTitle(u"About Quorvane"_s);
    setFixedSize(320, 366);

    auto* picture = new QLabel(this);
    picture->setObjectName(u"ImageMBS1"_s);
    picture->setGeometry(60, 10, 200, 192);
    picture->setAlignment(Qt::AlignCenter);
    const QPixmap image(QDir(platform::AppInfo::resourcesFolder()).filePath(u"quorvane1.png"_s));
    // A missing or unreadable file leaves the label empty. Only a picture beyond 200 by 192 is
    // scaled, keeping its proportions: 400 by 192 becomes 200 by 96.
    if (!image.isNull())
        picture->setPixmap(
            image.width() > 200 || image.height() > 192
                ? image.scaled(200, 192, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : image);

    label(this, u"Label1"_s, {68, 203, 192, 20}, 14, true, true)->setText(u"Quorvane"_s);
    label(this, u"Label2"_s, {10, 330, 310, 20}, 10, true, true, Qt::AlignCenter)
        ->setText(u"\u00a9 2016-%1 Quorvane Software"_s.arg(QDate::currentDate().year()));
    // label() creates plain QLabels, so the link gets its settings here one by one.
    auto* link = new LinkLabel(this);
    link->setObjectName(u"Label3"_s);
    link->setGeometry(20, 346, 288, 20);
    link->setAlignment(Qt::AlignCenter);
    link->setTextFormat(Qt::PlainText);
    QFont linkFont = link->font();
    linkFont.setPointSize(10);
    linkFont.setBold(true);
    link->setFont(linkFont);
    link->setText(webAddress());
    link->setCursor(Qt::PointingHandCursor);
    label(this, u"version"_s, {240, 222, 69, 20}, 12, true, true, Qt::AlignRight | Qt::AlignVCenter)
        ->setText(u"v"_s + platform::AppInfo::version());
}

// The hyphen in the pattern keeps the dialog's own quorvane1.png out of the icon.
QIcon AboutWindow::programIcon()
{
    QIcon icon;
    const QDir resources(platform::AppInfo::resourcesFolder());
    for (const QFileInfo& file :
         resources.entryInfoList({u"quorvane-*.png"_s}, QDir::Files, QDir::Name))
        icon.addFile(file.filePath());
    return icon;
}

QString AboutWindow::webAddress()
{
    return u"https://quorvane.app"_s;
}

QString AboutWindow::appname()
{
    return platform::AppInfo::name() + u" v"_s + platform::AppInfo::version() + u' ';
}

// Hiding is not closing, so the dialog object lives on even with Qt::WA_DeleteOnClose set.
void AboutWindow::mousePressEvent(QMouseEvent* event)
{
    hide();
    event->accept();
}

}  // namespace qrvn
