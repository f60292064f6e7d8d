#pragma once

#include <QString>

#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE without including it

#include <jpeglib.h>

namespace qrvn::platform {

// The libjpeg error manager of the JPEG reader and writer. libjpeg reports fatal errors
// through error_exit, which must not return: it keeps libjpeg's text in `message` and jumps
// back to `jump`, armed by the setjmp of the coder step that is running. Each such step
// keeps only trivially destructible locals, so the jump skips no destructor. Warnings
// (corrupt-data notices the decoder recovers from) are counted, not printed.
struct JpegErrorManager
{
    jpeg_error_mgr pub;  // first, so that libjpeg's pointer to it is one to the whole
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool hitMarker;  // the entropy decoder wanted bits that were not there

    // Sets libjpeg's defaults with the handlers above and clears the state; the return
    // value goes into the coder's `err` field.
    jpeg_error_mgr* install();

    // libjpeg's text for the fatal error; empty before one.
    QString text() const { return QString::fromLocal8Bit(message); }
};

}  // namespace qrvn::platform
