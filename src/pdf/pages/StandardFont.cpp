/*
 * Turns a font name and size into a PDF base font name paired with a QFont used for measuring. The
 * lookup goes through one constant table, so the name written to the PDF and the measured face
 * come from the same row. The metric methods read only the stored QFont, so a StandardFont should
 * come from the factory before it is measured.
 */
#include "pdf/pages/StandardFont.h"

#include <QFontMetricsF>

#include <algorithm>

namespace qrvn {

namespace {

struct Face
{
    const char* name;
    const char* baseFont;
    const char* family;
    bool bold;
    bool italic;
};

constexpr Face kFaces[] = {
    {"Courier", "Courier", "Nimbus Mono PS", false, false},
    {"Courier Bold", "Courier-Bold", "Nimbus Mono PS", true, false},
    {"Courier Bold Oblique", "Courier-BoldOblique", "Nimbus Mono PS", true, true},
    {"Helvetica", "Helvetica", "Nimbus Sans", false, false},
    {"Helvetica Bold", "Helvetica-Bold", "Nimbus Sans", true, false},
    {"Helvetica Oblique", "Helvetica-Oblique", "Nimbus Sans", false, true},
    {"Helvetica Bold Oblique", "Helvetica-BoldOblique", "Nimbus Sans", true, true},
    {"Times Roman", "Times-Roman", "Nimbus Roman", false, false},
    {"Times Bold", "Times-Bold", "Nimbus Roman", true, false},
    {"Times Italic", "Times-Italic", "Nimbus Roman", false, true},
    {"Times Bold Italic", "Times-BoldItalic", "Nimbus Roman", true, true},
};

}  // namespace

StandardFont StandardFont::of(const QString& name, qint64 size)
{
    const QString wanted = name.trimmed();
    // The fallback is picked by position: index 3 must remain plain Helvetica if rows are added or
    // reordered.
    const Face* face = &kFaces[3];
    for (const Face& f : kFaces) {
        if (wanted.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            face = &f;
    }
    StandardFont font;
    font.baseFont = QLatin1String(face->baseFont);
    font.font = QFont(QLatin1String(face->family));
    // Clamping happens in 64 bits before the cast, so a huge size becomes 4096 instead of
    // wrapping, and zero or less becomes 1, as QFont needs a positive pixel size.
    font.font.setPixelSize(int(std::clamp<qint64>(size, 1, 4096)));
    font.font.setWeight(face->bold ? QFont::Bold : QFont::Normal);
    font.font.setItalic(face->italic);
    font.font.setKerning(false);
    font.font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

qreal StandardFont::width(const QString& text) const
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

qreal StandardFont::lineHeight() const
{
    const QFontMetricsF metrics(font);
    // Leading is left out, so this is the extent of the glyph box, not the distance between
    // baselines.
    return metrics.ascent() + metrics.descent();
}

qreal StandardFont::descent() const
{
    return QFontMetricsF(font).descent();
}

}  // namespace qrvn
