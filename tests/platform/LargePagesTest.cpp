#include "platform/LargePages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

namespace {

/// Sets or unsets an environment variable for one test and puts it back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        m_old = old ? old : "";
        set(value);
    }
    ~ScopedVariable() { set(m_had ? m_old.c_str() : nullptr); }

private:
    void set(const char* value) {
        if (value != nullptr) {
            setenv(m_name, value, 1);
        } else {
            unsetenv(m_name);
        }
    }
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

TEST(LargePages, TheNewStartPutsTheUsersSettingBackForWhatItRuns) {
    struct Case {
        const char* saved;
        const char* expected; // null: unset
    };
    const Case cases[] = {
        {"", nullptr},                                     // it was unset
        {"=", ""},                                         // it was empty
        {"=glibc.malloc.check=3", "glibc.malloc.check=3"}, // the user's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        ScopedVariable saved("QUENTA_SAVED_GLIBC_TUNABLES", c.saved);
        ScopedVariable tunables("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1");
        // argv is not needed: the new start never starts again.
        restartWithLargePages(nullptr);
        const char* now = std::getenv("GLIBC_TUNABLES");
        if (c.expected == nullptr) {
            EXPECT_EQ(now, nullptr);
        } else {
            ASSERT_NE(now, nullptr);
            EXPECT_STREQ(now, c.expected);
        }
        EXPECT_EQ(std::getenv("QUENTA_SAVED_GLIBC_TUNABLES"), nullptr);
    }
}

TEST(LargePages, StaysOnTheCoreOfAToolThatRunsTheProgram) {
    EXPECT_TRUE(underForeignCore("/usr/libexec/valgrind/vgpreload_core-amd64-linux.so:"
                                 "/usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so"));
    EXPECT_FALSE(underForeignCore(nullptr));
    EXPECT_FALSE(underForeignCore(""));
    EXPECT_FALSE(underForeignCore("/usr/lib/x86_64-linux-gnu/libfakeroot/libfakeroot-sysv.so"));
}

} // namespace
