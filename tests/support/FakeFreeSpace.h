#pragma once

#include "platform/system/FreeSpace.h"

namespace qrvn::test {

// While it lives, every free-space query of the program answers `bytes`.
class FakeFreeSpace
{
public:
    explicit FakeFreeSpace(qint64 bytes)
    {
        platform::setBytesAvailableForTesting([bytes](const QString&) { return bytes; });
    }
    ~FakeFreeSpace() { platform::setBytesAvailableForTesting({}); }
    FakeFreeSpace(const FakeFreeSpace&) = delete;
    FakeFreeSpace& operator=(const FakeFreeSpace&) = delete;
};

}  // namespace qrvn::test
