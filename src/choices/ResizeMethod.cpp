/*
 * Maps a popup row's text to its method by position, so captions and enumerators must keep the
 * same order: "1.2x" is at index 8, as is Times1_2.
 */
#include "choices/ResizeMethod.h"

#include "choices/ChoiceRows.h"

namespace qrvn {

using namespace Qt::StringLiterals;

ResizeMethod resizeMethodOf(const QString& rowText)
{
    return choiceAt(rowText,
                    {u"As Is"_s, u"Downsize By Pixels"_s, u"By Percentage"_s, u"By Paper Size"_s,
                     u"3/4x"_s, u"1/2x"_s, u"1/3x"_s, u"1/4x"_s, u"1.2x"_s, u"1.5x"_s, u"2x"_s,
                     u"2.5x"_s, u"3x"_s, u"3.5x"_s, u"4x"_s, u"4.5x"_s, u"5x"_s},
                    ResizeMethod::AsIs);
}

}  // namespace qrvn
