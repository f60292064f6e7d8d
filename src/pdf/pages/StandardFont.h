#pragma once

#include <QFont>
#include <QString>

namespace qrvn {

// A standard PDF font (one of the base fonts every PDF reader has, so nothing is embedded)
// chosen by a Bates font name, with metrics from the metric-compatible URW base-35 face of
// fonts-urw-base35, so that widths measured here are the widths a reader draws.
struct StandardFont
{
    QString baseFont;  // "Helvetica-Bold", "Times-Roman", ...
    QFont font;        // the URW face at the size in pixels (= points), unhinted, no kerning

    // "Courier", "Courier Bold", "Courier Bold Oblique", "Helvetica", "Helvetica Bold",
    // "Helvetica Oblique", "Helvetica Bold Oblique", "Times Roman", "Times Bold", "Times
    // Italic", "Times Bold Italic", ignoring case and blanks at the ends; any other name is
    // Helvetica. `size` in points, at least 1. Safe on any thread.
    static StandardFont of(const QString& name, qint64 size);

    // The advance width of `text` in points, as a PDF reader sets it (no kerning).
    qreal width(const QString& text) const;
    // The height of one line: ascent and descent.
    qreal lineHeight() const;
    qreal descent() const;
};

}  // namespace qrvn
