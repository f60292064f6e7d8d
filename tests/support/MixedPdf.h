#pragma once

#include <QString>

namespace qrvn::test {

class TempDir;

// Four pages: two painted ones (text, vector art with curves, a gradient and translucent
// fills, and a picture; the second turned by 90 degrees) and two with a crop box inside the
// media box (the first turned by 270 degrees), drawn with vector art and an inline picture;
// in colour or, as pages meant for fax, in shades of gray. Made in `dir` as "mixed.pdf".
QString makeMixedPdf(const TempDir& dir, bool colour);

}  // namespace qrvn::test
