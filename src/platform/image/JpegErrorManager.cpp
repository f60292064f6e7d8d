/*
 * Turns libjpeg's fatal errors into a longjmp and its warnings into a count and a flag, once
 * install() has hooked both handlers in.
 */
#include "platform/image/JpegErrorManager.h"

#include <jerror.h>

namespace qrvn::platform {

namespace {

[[noreturn]] void exitWithError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void countWarning(j_common_ptr cinfo, int level)
{
    // Negative levels are warnings; the others are trace messages and are dropped.
    if (level >= 0)
        return;
    ++cinfo->err->num_warnings;
    if (cinfo->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<JpegErrorManager*>(cinfo->err)->hitMarker = true;
}

}  // namespace

jpeg_error_mgr* JpegErrorManager::install()
{
    // Fills in every handler, so the two replacements must follow it.
    jpeg_std_error(&pub);
    pub.error_exit = exitWithError;
    pub.emit_message = countWarning;
    message[0] = '\0';
    hitMarker = false;
    return &pub;
}

}  // namespace qrvn::platform
