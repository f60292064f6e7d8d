#pragma once

#include "platform/system/VersionFetcher.h"

namespace qrvn::test {

// An update check that never reaches a server: every fetch answers an empty reply, as an
// unreachable server does.
class NoFetcher : public platform::VersionFetcher
{
public:
    platform::FetchReply fetch(const QUrl&) override { return {}; }
};

}  // namespace qrvn::test
