/*
 * Picks a page's writer by testing the multipage flag first and the end of the output name second,
 * so the name does not matter once the flag is set; otherwise "a.TIFF" gives Tiff and "a.bmp"
 * None.
 */
#include "engine/context/PageWriterKind.h"

namespace qrvn {

PageWriterKind pageWriterFor(bool multipagetiff, const QString& outputName)
{
    if (multipagetiff)
        return PageWriterKind::Multipage;
    auto endsWith = [&](const char* suffix) {
        return outputName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
    };
    if (endsWith(".txt"))
        return PageWriterKind::Text;
    if (endsWith(".jpg") || endsWith(".jpeg") || endsWith(".jfif"))
        return PageWriterKind::Jpeg;
    if (endsWith(".heic"))
        return PageWriterKind::Heic;
    if (endsWith(".tif") || endsWith(".tiff"))
        return PageWriterKind::Tiff;
    if (endsWith(".png"))
        return PageWriterKind::Png;
    return PageWriterKind::None;
}

}  // namespace qrvn
