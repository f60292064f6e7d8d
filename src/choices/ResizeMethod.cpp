#include "choices/ResizeMethod.h"

#include "choices/ChoiceRows.h"

namespace qrvn {

using namespace Qt::StringLiterals;

ResizeMethod resizeMethodOf(const QString& rowText)
{
    using M = ResizeMethod;
    return lookUp<M>(rowText,
                     {
                         {u"As Is"_s, M::AsIs},
                         {u"Downsize By Pixels"_s, M::DownsizeByPixels},
                         {u"By Percentage"_s, M::ByPercentage},
                         {u"By Paper Size"_s, M::ByPaperSize},
                         {u"3/4x"_s, M::Times3Quarters},
                         {u"1/2x"_s, M::TimesHalf},
                         {u"1/3x"_s, M::TimesThird},
                         {u"1/4x"_s, M::TimesQuarter},
                         {u"1.2x"_s, M::Times1_2},
                         {u"1.5x"_s, M::Times1_5},
                         {u"2x"_s, M::Times2},
                         {u"2.5x"_s, M::Times2_5},
                         {u"3x"_s, M::Times3},
                         {u"3.5x"_s, M::Times3_5},
                         {u"4x"_s, M::Times4},
                         {u"4.5x"_s, M::Times4_5},
                         {u"5x"_s, M::Times5},
                     },
                     M::AsIs);
}

}  // namespace qrvn
