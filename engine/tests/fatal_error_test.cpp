#include "fatal_error.h"
#include "file_system.h"
#include "log_system.h"
#include "singleton.h"
#include "test_support.h"
#include "timer_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <csignal>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

TEST(FatalError, ReportTextHasTheFixedLayout) {
    EXPECT_EQ(KX::formatAssertReport("KX", "Singleton not initialized: class KX::LogSystem", "singleton", 40),
              "Name:\n  KX\n\nDescription:\n  Singleton not initialized: class KX::LogSystem\n\n"
              "File:\n  singleton\n\nLine:\n  40");
    EXPECT_EQ(KX::formatAssertHeader("KX"), "Name:\n  KX");
}

TEST(FatalError, FormatStringCutsLongOutput) {
    std::string longText(2000, 'x');
    std::string formatted = KX::formatString("%s", longText.c_str());
    EXPECT_EQ(formatted.size(), 1095u);
    EXPECT_EQ(KX::formatString("%d-%s", 12, "ab"), "12-ab");
}

TEST(FatalError, FormatToBufferIsBounded) {
    std::vector<char> buffer(KX::kFormatBufferSize + 16, '#');
    std::string longText(5000, 'y');
    KX::formatToBuffer(buffer.data(), "%s", longText.c_str());
    EXPECT_EQ(std::string(buffer.data()).size(), size_t(KX::kFormatBufferSize - 1));
    EXPECT_EQ(buffer[KX::kFormatBufferSize], '#') << "nothing written past the buffer";
}

TEST(FatalError, AssertLogsTheReportBeforeAsking) {
    KXTest::LogCapture log;
    setenv("GLINTMOOR_FATAL", "ok", 1);
    KX::assertFailed("KX", "broken", "file.cpp", 12);
    EXPECT_TRUE(log.contains("ERROR: Assert occured\n " + KX::formatAssertReport("KX", "broken", "file.cpp", 12)));
}

TEST(FatalError, TheBoxNamesTheContentFileLastOpened) {
    const std::string report = KX::formatAssertReport("KX", "", "png_image", 143);
    KX::noteContentFile("logo_png", "default");
    EXPECT_EQ(KX::formatFatalBoxText(report), report + "\n\nLast content file opened:\n  'logo_png' in package 'default'");
    // Another thread has opened nothing.
    std::string other;
    std::thread([&] { other = KX::formatFatalBoxText(report); }).join();
    EXPECT_EQ(other, report);
}

using FatalErrorDeathTest = ::testing::Test;

TEST_F(FatalErrorDeathTest, CancelEndsTheProcessWith255) {
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::assertFailed("KX", "stop here", "file.cpp", 1);
            exit(0);
        },
        ::testing::ExitedWithCode(255), "An error was occured");
}

// The printed line goes to standard output; the death test reads standard error.
void printToStandardError() {
    fflush(stdout);
    dup2(2, 1);
}

TEST_F(FatalErrorDeathTest, OkLeadsIntoTheCrashHandlerWritingTheDumpInThePlayersFolder) {
    KXTest::UserDataScope data;
    std::string folder;
    KX::FileSystem::userDataFolder(folder);
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "ok", 1);
            printToStandardError();
            KX::LogSystem logSystem;
            KX::installCrashHandler();
            KX_FATAL("stop here");
        },
        ::testing::ExitedWithCode(255),
        "\\[An error was occured\\](.|\n)*KX dump created\\.\n(.|\n)*\\[Dump\\] Unhandled exception at 0x");
    std::string text = KXTest::readFile(folder + "KX.dmp");
    EXPECT_NE(text.find("KX crash dump"), std::string::npos);
    EXPECT_NE(text.find("backtrace"), std::string::npos);
}

TEST_F(FatalErrorDeathTest, AFolderWithoutRoomForTheDumpStillEndsWith255) {
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "ok", 1);
            setenv("XDG_DATA_HOME", "/proc/self", 1);
            printToStandardError();
            KX::installCrashHandler();
            KX_FATAL("stop here");
        },
        ::testing::ExitedWithCode(255), "CreateFile failed\\. Error: [0-9]+ ");
}

// A dump may hold what the player typed: none goes into a folder others may
// write to, nor into the folder the game was started from.
TEST_F(FatalErrorDeathTest, AFolderOthersMayWriteToGetsNoDump) {
    KXTest::TempDir place;
    const std::string open = place.file("open").string();
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "ok", 1);
            setenv("XDG_DATA_HOME", open.c_str(), 1);
            if (chdir(open.c_str()) != 0) {
                _exit(1);
            }
            printToStandardError();
            KX::installCrashHandler();
            KX_FATAL("stop here");
        },
        ::testing::ExitedWithCode(255), "CreateFile failed\\. Error: [0-9]+ ");
    EXPECT_TRUE(std::filesystem::is_empty(open));
}

// A store through null, the fault a player's crash would be. The sanitizer
// build's null check would report it before the processor faults; it is told
// to let this one store through so the crash handler meets a real fault.
// The pointer itself is volatile: a compiler that knew it null could drop
// the store or turn it into a trap of another kind. Inlined into the checked
// test body, the store would be checked after all.
__attribute__((no_sanitize("null"), noinline)) void storeThroughNull() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

TEST_F(FatalErrorDeathTest, ACrashWritesTheDumpAndShowsTheDumpBox) {
    KXTest::UserDataScope data;
    EXPECT_DEATH(
        {
            setenv("GLINTMOOR_FATAL", "ok", 1);
            printToStandardError();
            KX::installCrashHandler();
            storeThroughNull();
        },
        "KX dump created\\.(.|\n)*\\[Dump\\] Unhandled exception at 0x");
}

// A saved stack pointer outside the thread's stack (one that ran over its
// end, or a damaged one) is reported and never read from: reading it would
// fault again inside the handler, before the report is finished.
TEST_F(FatalErrorDeathTest, AStackPointerOutsideTheStackIsNeverRead) {
    KXTest::UserDataScope data;
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "ok", 1);
            KXTest::LogCapture log;
            ucontext_t context;
            getcontext(&context);
            context.uc_mcontext.gregs[REG_RSP] = greg_t(64);
            KX::crashHandler(SIGSEGV, nullptr, &context);
            fprintf(stderr, "%s\n", log.contains("ERROR: Failed to dump stack") ? "stack refused" : "stack read");
            exit(0);
        },
        ::testing::ExitedWithCode(0), "stack refused");
}

// Every text carries its own "0x" before an address; the address itself is
// bare upper-case hex of the pointer's width, as Windows writes it.
TEST_F(FatalErrorDeathTest, AddressesInTheBoxAndTheReportHaveOnePrefix) {
    KXTest::UserDataScope data;
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "ok", 1);
            KXTest::LogCapture log;
            ucontext_t context;
            getcontext(&context);
            KX::crashHandler(SIGSEGV, reinterpret_cast<void*>(uintptr_t(0x12AB34CD)), &context);
            for (const std::string& line : log.lines()) {
                if (line.find("0x") != std::string::npos || line.find("Exception") != std::string::npos) {
                    fprintf(stderr, "%s\n", line.c_str());
                }
            }
            exit(0);
        },
        ::testing::ExitedWithCode(0),
        "\\[Dump\\] Unhandled exception at 0x0000000012AB34CD\\. Exception code 0x000000000000000B\n"
        "(.|\n)*ExceptionAddress: +0x0000000012AB34CD\n"
        "ExceptionCode: +000000000000000B\n"
        "ExceptionFlags: +0000000000000000\n"
        "ExceptionAddress \\(0x00400000\\): 0x[0-9A-F]{16}\n"
        "Stack \\(top: 0x[0-9A-F]{16} bottom: 0x[0-9A-F]{16} size: 0x[0-9A-F]{8}\\):\n"
        "0x[0-9A-F]{16}: 0x[0-9a-f]{8} (.|\n)*"
        "Handle \\(0x[0-9A-F]{16}\\) Address \\(0x[0-9A-F]{16}-0x[0-9A-F]{16}\\)");
}

TEST_F(FatalErrorDeathTest, MissingSingletonNamesItsClass) {
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::TimerManager::checkInstance();
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Singleton not initialized: KX::TimerManager");
}

TEST(Singleton, SlotFollowsTheObjectsLife) {
    EXPECT_EQ(KX::TimerManager::instance(), nullptr);
    {
        KX::TimerManager timer;
        EXPECT_EQ(KX::TimerManager::checkInstance(), &timer);
    }
    EXPECT_EQ(KX::TimerManager::instance(), nullptr);
}

TEST(LogSystem, SinksHearLinesAndRemovedSinksDoNot) {
    KXTest::LogCapture first;
    {
        KXTest::LogCapture second;
        KX::writeLog("Init %s...", "FileSystem");
        EXPECT_TRUE(second.contains("Init FileSystem..."));
    }
    KX::writeLog("after");
    EXPECT_TRUE(first.contains("Init FileSystem..."));
    EXPECT_TRUE(first.contains("after"));
    std::string longLine(3000, 'z');
    KX::writeLog("%s", longLine.c_str());
    EXPECT_TRUE(first.contains(std::string(1095, 'z')));
}

} // namespace
