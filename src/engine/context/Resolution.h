#pragma once

#include <QtGlobal>

namespace qrvn {

// The run's resolution choice: "As Is" (every page keeps its own resolution) or a number of
// dots per inch. What "As Is" falls back to depends on the use, so each use has its own
// method. A value type; any thread.
class Resolution
{
public:
    // "As Is".
    constexpr Resolution() = default;
    // `dotsPerInch` dots per inch; 0 is "As Is", as the row text of an empty popup reads.
    constexpr explicit Resolution(qint64 dotsPerInch) : m_dpi(dotsPerInch) {}

    constexpr bool isAsIs() const { return m_dpi == 0; }

    // For a page's file (the resolution written into it and passed to its post-write steps)
    // and its paper-size target: the chosen resolution, or the page's own `pageDpi`.
    constexpr qint64 forPage(qint64 pageDpi) const { return isAsIs() ? pageDpi : m_dpi; }

    // For rendering a PDF page: the chosen resolution, or 600 dpi. The rendering's resolution
    // then becomes the page's own.
    constexpr qint64 forPdfRendering() const { return isAsIs() ? AsIsPdfDpi : m_dpi; }

    friend constexpr bool operator==(Resolution, Resolution) = default;

private:
    static constexpr qint64 AsIsPdfDpi = 600;
    qint64 m_dpi = 0;
};

}  // namespace qrvn
