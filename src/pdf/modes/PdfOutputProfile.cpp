/*
 * Builds each of the two profiles once, on its first call, and hands out references that stay
 * valid and unchanged from then on.
 */
#include "pdf/modes/PdfOutputProfile.h"

namespace qrvn {

const PdfOutputProfile& PdfOutputProfile::live()
{
    static const PdfOutputProfile profile;
    return profile;
}

const PdfOutputProfile& PdfOutputProfile::alternative()
{
    static const PdfOutputProfile profile = [] {
        PdfOutputProfile p;
        p.honoursStop = false;
        p.keepsDates = false;
        p.keepsSourceDocumentDates = true;
        return p;
    }();
    return profile;
}

}  // namespace qrvn
