/*
 * Supplies the two driver profiles as shared constants, each built on first use and valid until
 * the program ends.
 */
#include "engine/context/ConversionProfile.h"

namespace qrvn {

const ConversionProfile& ConversionProfile::live()
{
    static const ConversionProfile profile;
    return profile;
}

const ConversionProfile& ConversionProfile::alternative()
{
    static const ConversionProfile profile = [] {
        // Starts from the live defaults, so a switch not set here has the same value in both
        // forms.
        ConversionProfile p;
        p.pdfPages = PdfPages::AtPoints;
        p.resizesEveryInput = false;
        p.convertsColour = false;
        p.watermarkFit = WatermarkFit::HeightOnly;
        p.pageTextsOnOwnLines = false;
        p.keepsDates = false;
        p.textSavedName = TextSavedName::FullPath;
        p.listsUnloadedInputs = false;
        return p;
    }();
    return profile;
}

}  // namespace qrvn
