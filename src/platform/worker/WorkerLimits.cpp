/*
 * Turns a memory budget and the size of a request into the bytes, pixels and milliseconds a helper
 * may take. The memory figures for pages derive from pageRoom(), what the library allowance
 * leaves, and every time limit goes through scaled(), which applies the time scale and the
 * ceiling.
 */
#include "platform/worker/WorkerLimits.h"

#include <QString>

#include <algorithm>
#include <climits>

namespace qrvn::platform {

namespace {

constexpr double kBaseMs = 20000;
constexpr double kLetterAt300 = 2550.0 * 3300.0;

}  // namespace

WorkerLimits WorkerLimits::fromEnvironment()
{
    WorkerLimits limits;
    bool ok = false;
    const double scale = qEnvironmentVariable("QRVN_WORKER_TIMEOUT_SCALE").toDouble(&ok);
    if (ok && scale > 0)
        limits.timeScale = scale;
    return limits;
}

WorkerLimits WorkerLimits::forMemoryBudget(qint64 budgetBytes)
{
    WorkerLimits limits = fromEnvironment();
    limits.memoryBytes = limits.libraryBytes + std::max(budgetBytes, kNormalPageBytes);
    return limits;
}

qint64 WorkerLimits::pageRoom() const
{
    // At least 16 bytes, so that recognitionPixels() gives 1 or more under a limit: its 0 means no
    // limit.
    return std::max<qint64>(kRecognitionBytesPerPixel, memoryBytes - libraryBytes);
}

qint64 WorkerLimits::keptBlockBytes() const
{
    return memoryBytes > 0 ? pageRoom() / 2 : 0;
}

qint64 WorkerLimits::recognitionPixels() const
{
    return memoryBytes > 0 ? pageRoom() / kRecognitionBytesPerPixel : 0;
}

int WorkerLimits::scaled(double ms) const
{
    const double scale = std::max(timeScale, 0.01);
    // Half of INT_MAX keeps the conversion to int in range. The smallest scale, 0.01, still leaves
    // a ceiling of 3000 ms, above the lower bound of 1 that std::clamp needs.
    const double ceiling = std::min(double(kCeilingMs) * scale, double(INT_MAX / 2));
    return int(std::clamp(ms * scale, 1.0, ceiling));
}

int WorkerLimits::startMs() const
{
    return scaled(kBaseMs);
}

int WorkerLimits::openMs(qint64 fileBytes) const
{
    return scaled(kBaseMs + 1000.0 * double(std::max<qint64>(fileBytes, 0)) / (10 << 20));
}

int WorkerLimits::renderMs(qint64 pixels) const
{
    return scaled(kBaseMs + 40000.0 * double(std::max<qint64>(pixels, 0)) / kLetterAt300);
}

int WorkerLimits::recogniseMs(qint64 pixels) const
{
    return scaled(60000.0 + 60000.0 * double(std::max<qint64>(pixels, 0)) / kLetterAt300);
}

int WorkerLimits::requestMs() const
{
    return scaled(kBaseMs);
}

}  // namespace qrvn::platform
