#pragma once

#include <QImage>
#include <QString>

namespace qrvn {

// Text recognition of page pictures for the text output mode.
//
// Both functions run on the calling thread and use a recognition engine of that thread's
// own, started on the thread's first call and kept until the thread ends; threads never
// share one. They keep no other state between calls.

// True when printed-text recognition can run on this system (tesseract with its English
// data). When false, ocrpage() returns "" at once.
bool textRecognitionAvailable();

// The text recognised in `picture`, one line per recognised text line in reading order,
// joined by "\n" with no line end after the last; "" when nothing is recognised or
// recognition cannot run. `dotsPerInch` is the picture's resolution (72 for a PDF page
// rendered at 72 dpi; 0 when unknown).
QString ocrpage(const QImage& picture, int dotsPerInch);

}  // namespace qrvn
