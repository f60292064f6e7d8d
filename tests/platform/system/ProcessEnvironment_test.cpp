#include "platform/system/ProcessEnvironment.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace qrvn::platform {
namespace {

// A helper's heap asks for huge pages beside whatever tunables the user gave the program,
// and a user's own word on huge pages stands.
TEST(ProcessEnvironment, HelpersAskForHugePagesUnlessTheUserSaidOtherwise)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35)) &&          \
    !defined(__SANITIZE_ADDRESS__)
    const struct
    {
        const char* tunables;
        const char* entry;
    } cases[] = {
        {"", "GLIBC_TUNABLES=glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2",
         "GLIBC_TUNABLES=glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tunables);
        const test::ScopedEnvironment tunables("GLIBC_TUNABLES", c.tunables);
        EXPECT_EQ(hugePageHeapEntry(), c.entry);
    }
#else
    EXPECT_EQ(hugePageHeapEntry(), "");
#endif
}

}  // namespace
}  // namespace qrvn::platform
