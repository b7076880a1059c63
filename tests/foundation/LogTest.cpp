/*
 * Checks the process-wide log: how an entry is laid out, what a listener gets, how the text is
 * saved and how its size stays bounded. The fixture empties the log and fixes the clock before
 * each test, so that whole entries can be compared. It withdraws clock and listener afterwards.
 */
#include "foundation/Log.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Numbers.h"
#include "foundation/Text.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class RecordingListener : public LogListener {
public:
    void receive(int level, const std::string& text) override {
        entries.push_back(toString(level) + " " + text);
    }
    std::vector<std::string> entries;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clearText();
        // 2026-03-04 05:06:07 local time.
        std::tm tm{};
        // A tm counts years from 1900 and months from 0, so 126 and 2 mean March 2026; a tm_isdst
        // of -1 lets mktime decide about summer time.
        tm.tm_year = 126;
        tm.tm_mon = 2;
        tm.tm_mday = 4;
        tm.tm_hour = 5;
        tm.tm_min = 6;
        tm.tm_sec = 7;
        tm.tm_isdst = -1;
        auto at = std::chrono::system_clock::from_time_t(std::mktime(&tm));
        setClock([at] { return at; });
    }
    void TearDown() override {
        setClock({});
        // The listener was a local of the test body, so its pointer must not outlive the test in
        // the log.
        Log::setListener(nullptr);
        Log::clearText();
    }
};

TEST_F(LogTest, EntriesCarryDateTimeAndTag) {
    Log::debug("Started");
    Log::error("bad");
    Log::write(7, "odd");
    EXPECT_EQ(Log::getText(), "2026-03-04 05:06:07: DBG Started\n"
                              "2026-03-04 05:06:07: ERR bad\n"
                              "2026-03-04 05:06:07:  odd\n");
}

TEST_F(LogTest, ListenerReceivesEveryEntryFirst) {
    RecordingListener listener;
    EXPECT_EQ(listener.getLevel(), 3);
    Log::setListener(&listener);
    Log::note("n");
    Log::debug("d");
    EXPECT_EQ(listener.entries, (std::vector<std::string>{"3 n", "4 d"}));
}

TEST_F(LogTest, AByteThatIsNoUtf8IsNamedInTheEntry) {
    RecordingListener listener;
    Log::setListener(&listener);
    // The byte E9 announces a sequence that the following full stop breaks, so it appears spelled
    // out as four characters, while C3 A9 is valid and passes unchanged.
    Log::note("Compiling b\xE9.lus for caf\xC3\xA9");
    EXPECT_EQ(listener.entries, (std::vector<std::string>{"3 Compiling b\\xE9.lus for caf\xC3\xA9"}));
    EXPECT_EQ(Log::getText(), "2026-03-04 05:06:07: NTE Compiling b\\xE9.lus for caf\xC3\xA9\n");
}

TEST_F(LogTest, SaveWritesTheTextAndReportsFailure) {
    Log::warning("w");
    auto path = (std::filesystem::temp_directory_path() / "quenta-log-test.txt").string();
    Log::save(path);
    EXPECT_EQ(readBinaryFile(path), Log::getText());
    std::filesystem::remove(path);
    EXPECT_EQ(thrownText([] { Log::save("/no/such/folder/Log.txt"); }),
              "Could not open /no/such/folder/Log.txt for writing.");
}

TEST_F(LogTest, TextStaysBounded) {
    std::string big(1 << 20, 'x');
    for (int i = 0; i < 40; ++i) {
        Log::note(big);
    }
    // One whole entry may stand above the limit: its text of 1048576 characters, with 64 more for
    // date, tag and line end.
    EXPECT_LE(Log::getText().size(), Log::maxTextSize + big.size() + 64);
    EXPECT_EQ(Log::getText().back(), '\n');
}

} // namespace
