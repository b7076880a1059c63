#include "platform/LargePages.h"

#include <gtest/gtest.h>

namespace {

TEST(LargePages, AsksOnlyWhereTheSystemOffersThemOnRequestAndOnlyOnce) {
    const std::string onRequest = "always [madvise] never\n";
    struct Case {
        const char* current;
        std::string mode;
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, onRequest, "glibc.malloc.hugetlb=1"},
        {"", onRequest, "glibc.malloc.hugetlb=1"},
        // The user's own settings stay, in front.
        {"glibc.malloc.check=3", onRequest, "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
        // Set already: by an earlier start, or by the user to something else.
        {"glibc.malloc.hugetlb=1", onRequest, ""},
        {"glibc.malloc.check=3:glibc.malloc.hugetlb=0", onRequest, ""},
        // Every heap has them, none can have them, or the setting cannot be read.
        {nullptr, "[always] madvise never\n", ""},
        {nullptr, "always madvise [never]\n", ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current ? c.current : "(unset)") + " / " + c.mode);
        EXPECT_EQ(largePageTunables(c.current, c.mode), c.expected);
    }
}

} // namespace
