#pragma once

#include "choices/PaperSizes.h"
#include "choices/ResizeMethod.h"

#include <QSize>
#include <QString>

namespace qrvn {

// How the PDF output resizes a page: the run's method with its arguments. Width, height and
// the keep flag serve "Downsize by Pixels", the percentage "By Percentage", the paper (of
// `papersize`) "By Paper Size".
struct ResizeRequest
{
    ResizeMethod method = ResizeMethod::AsIs;
    qint64 width = 0;
    qint64 height = 0;
    qint64 percentage = 100;
    PaperSize paper = PaperSize::AsIs;
    bool keepAspectRatio = true;
};

// The size the PDF output gives a page of `source` (pixels of a picture, whole points of a
// PDF page): fixed factors and the percentage truncated toward zero (the percentage's factor
// formed first), whole factors exact; the paper in points, turned landscape when the source
// is (height below width), the source's size for the paper AsIs; "Downsize by Pixels"
// exact with the aspect off, otherwise fitted inside the limits without enlarging (a limit
// of 0 is the source's side and keeps the aspect), sides rounded halves away from zero.
// A side of 0 (0 percent, a paper not in the table) comes back as 0: callers keep the
// source's side there. Pure function, any thread.
QSize resizedSize(const ResizeRequest& request, QSize source);

}  // namespace qrvn
