#include "picture/CaptionFont.h"

#include <algorithm>

namespace qrvn {

QString captionFontFamily(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.compare(QLatin1String("Courier"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Nimbus Mono PS");
    if (trimmed.compare(QLatin1String("Helvetica"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Nimbus Sans");
    if (trimmed.compare(QLatin1String("Times"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Nimbus Roman");
    return trimmed;
}

QFont captionFont(const QString& name, qint64 pixelSize)
{
    QFont font(captionFontFamily(name));
    font.setPixelSize(static_cast<int>(std::clamp<qint64>(pixelSize, 1, 4096)));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    // Unhinted outlines: the same glyph shapes whatever the machine's hinting settings.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

}  // namespace qrvn
