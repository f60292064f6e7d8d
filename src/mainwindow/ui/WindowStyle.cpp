/*
 * Gives the whole application one fixed look: the Fusion style, a light palette and a default
 * font. WidgetFactory::font builds on the application font set here, so apply belongs before the
 * widgets are created.
 */
#include "mainwindow/ui/WindowStyle.h"

#include "mainwindow/ui/WidgetFactory.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace qrvn {

void WindowStyle::apply(QApplication& app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor window(236, 236, 236), text(Qt::black), base(Qt::white);
    // A role set without a group applies to the active, inactive and disabled groups alike.
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(246, 246, 246));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(128, 128, 128));
    p.setColor(QPalette::Highlight, QColor(48, 120, 220));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(220, 220, 220));
    p.setColor(QPalette::Mid, QColor(184, 184, 184));
    p.setColor(QPalette::Dark, QColor(160, 160, 160));
    p.setColor(QPalette::Shadow, QColor(110, 110, 110));
    // Has to follow the calls above, which also wrote black into the disabled group and would
    // overwrite this grey.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(150, 150, 150));
    app.setPalette(p);

    QFont font = app.font();
    // The first installed family wins; with none of them installed the font keeps its family and
    // only its size changes.
    for (const char* family : {"Nimbus Sans", "Liberation Sans", "Arial", "Helvetica"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
            font.setFamilies({QString::fromLatin1(family)});
            break;
        }
    }
    font.setPixelSize(WidgetFactory::systemPixelSize);
    app.setFont(font);
}

}  // namespace qrvn
