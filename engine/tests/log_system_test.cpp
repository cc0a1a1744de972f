/*
 * Checks that writeLogOnce emits each distinct formatted line only once over repeated frames,
 * while writeLog repeats every time.
 */
#include "log_system.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(LogSystem, WriteLogOnceWritesEachDistinctLineOnce) {
    KXTest::LogCapture log;
    // The log system may outlive this test: the lines are its own.
    const std::string token = std::to_string(reinterpret_cast<uintptr_t>(&log));
    for (int frame = 0; frame < 3; ++frame) {
        KX::writeLogOnce("ERROR: no sprite %s-a", token.c_str());
        KX::writeLogOnce("ERROR: no sprite %s-b", token.c_str());
        KX::writeLog("every frame %s", token.c_str());
    }
    std::vector<std::string> lines = log.lines();
    // Lines are compared after formatting, so the -a and -b calls count as two distinct
    // once-lines.
    auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(count("ERROR: no sprite " + token + "-a"), 1);
    EXPECT_EQ(count("ERROR: no sprite " + token + "-b"), 1);
    EXPECT_EQ(count("every frame " + token), 3) << "plain lines still repeat";
}

} // namespace
