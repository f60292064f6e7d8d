/*
 * Maps caption font names to installed families and builds the upright, normal-weight QFont for
 * them.
 */
#include "picture/CaptionFont.h"

#include "choices/ChoiceRows.h"

#include <algorithm>

namespace qrvn {

QString captionFontFamily(const QString& name)
{
    const QString trimmed = name.trimmed();
    // The trimmed name is also the fallback, so an unlisted family loses its outer blanks but is
    // otherwise passed on unchanged.
    return lookUp<QString>(trimmed,
                           {{QStringLiteral("Courier"), QStringLiteral("Nimbus Mono PS")},
                            {QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans")},
                            {QStringLiteral("Times"), QStringLiteral("Nimbus Roman")}},
                           trimmed);
}

QFont captionFont(const QString& family, qint64 pixelSize)
{
    QFont font(family);
    // Clamped before narrowing to int: 0 becomes 1 and 10000 becomes 4096.
    font.setPixelSize(static_cast<int>(std::clamp<qint64>(pixelSize, 1, 4096)));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    // Unhinted outlines: the same glyph shapes whatever the machine's hinting settings.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

}  // namespace qrvn
