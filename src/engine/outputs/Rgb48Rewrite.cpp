#include "engine/outputs/Rgb48Rewrite.h"

#include "platform/metadata/Rgb48Rewriter.h"

#include <stdexcept>

namespace qrvn {

void writergb48(const QString& path)
{
    const platform::Rgb48Rewriter::Result result = platform::Rgb48Rewriter::rewrite(path);
    if (result.outcome == platform::Rgb48Rewriter::Outcome::Failed)
        throw std::runtime_error(result.message.toStdString());
}

}  // namespace qrvn
