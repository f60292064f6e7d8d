#include "platform/image/PaperComposite.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qrvn::platform {

void compositeRgb888OnPaperRow(unsigned char* pixels, const unsigned char* alpha, int width)
{
    for (int x0 = 0; x0 < width; x0 += 8) {
        const int n = std::min(8, width - x0);
        unsigned char* p = pixels + qsizetype(x0) * 3;
        const unsigned char* a = alpha + x0;
        if (n == 8) {
            std::uint64_t coverage;
            std::memcpy(&coverage, a, sizeof coverage);
            // Ink all over: the pixels stay as drawn.
            if (coverage == ~std::uint64_t(0))
                continue;
            // Paper all over: white, whatever colour was left under no coverage (most often
            // the white the page was cleared to, which is only read).
            if (coverage == 0) {
                std::uint64_t words[3];
                std::memcpy(words, p, sizeof words);
                if ((words[0] & words[1] & words[2]) != ~std::uint64_t(0))
                    std::memset(p, 0xFF, 24);
                continue;
            }
        }
        for (int i = 0; i < n; ++i, p += 3) {
            const unsigned char c = a[i];
            if (c == 255)
                continue;
            p[0] = onPaper(p[0], c);
            p[1] = onPaper(p[1], c);
            p[2] = onPaper(p[2], c);
        }
    }
}

}  // namespace qrvn::platform
