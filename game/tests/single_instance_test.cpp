#include "kx_platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Starts the game; its standard error goes to errorFile when one is given.
pid_t startGame(const std::string& executable, const std::string& runtimeFolder, const std::string& errorFile = "",
                bool withDisplay = true) {
    pid_t pid = fork();
    if (pid == 0) {
        if (runtimeFolder.empty()) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
        }
        if (!errorFile.empty() && !freopen(errorFile.c_str(), "w", stderr)) {
            _exit(126);
        }
        if (!withDisplay) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
        }
        // The engine's log goes to the test's output, so an early end explains itself.
        setenv("GLINTMOOR_LOG", "stderr", 1);
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Read from the kernel's list of held locks, not by trying the lock: a try
// that wins for a moment makes a game starting just then see the lock taken.
bool lockIsHeld(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        fields >> number >> kind >> mode >> access >> pid >> where;
        const size_t inode = where.rfind(':');
        if (kind == "FLOCK" && inode != std::string::npos &&
            where.substr(inode + 1) == std::to_string(static_cast<unsigned long long>(info.st_ino))) {
            return true;
        }
    }
    return false;
}

bool isSocket(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

TEST(SingleInstance, ASecondStartExitsWithCodeOneWhileTheFirstRuns) {
    if (!KXP::ensureVideo()) {
        GTEST_SKIP() << "no display";
    }
    const std::string executable = (KXTest::buildDir() / "glintmoor").string();
    ASSERT_EQ(access(executable.c_str(), X_OK), 0) << executable;
    KXTest::TempDir runtime;
    const std::string lock = runtime.file("GlintmoorApplicationInterprocessMutex.lock").string();
    const std::string windowSocket = runtime.file("Glintmoor.window").string();

    pid_t first = startGame(executable, runtime.path().string());
    ASSERT_GT(first, 0);
    // Wait until the first instance holds the guard and has its window.
    int status = 0;
    while (!(lockIsHeld(lock) && isSocket(windowSocket))) {
        ASSERT_EQ(waitpid(first, &status, WNOHANG), 0)
            << "the first instance ended early: " << (WIFEXITED(status) ? "exit code " : "signal ")
            << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        std::this_thread::yield();
    }

    pid_t second = startGame(executable, runtime.path().string(), runtime.file("second.txt").string());
    ASSERT_GT(second, 0);
    ASSERT_EQ(waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(KXTest::readFile(runtime.file("second.txt")),
              "Glintmoor is already running; its window has been brought to the front.\n");
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first instance keeps running";

    // Started without the runtime folder, a copy still finds the first by
    // the lock beside the saves they share.
    pid_t third = startGame(executable, "", runtime.file("third.txt").string());
    ASSERT_GT(third, 0);
    ASSERT_EQ(waitpid(third, &status, 0), third);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << KXTest::readFile(runtime.file("third.txt"));
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first instance keeps running";

    // Asking the first to close ends it normally and frees the guard.
    kill(first, SIGTERM);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(lockIsHeld(lock));
}

TEST(SingleInstance, WithoutADisplayTheGameSaysSoAndHoldsNoLock) {
    const std::string executable = (KXTest::buildDir() / "glintmoor").string();
    ASSERT_EQ(access(executable.c_str(), X_OK), 0) << executable;
    KXTest::TempDir runtime;
    const pid_t game = startGame(executable, runtime.path().string(), runtime.file("error.txt").string(), false);
    ASSERT_GT(game, 0);
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const std::string error = KXTest::readFile(runtime.file("error.txt"));
    EXPECT_EQ(error.rfind("Glintmoor cannot start: ", 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_FALSE(lockIsHeld(runtime.file("GlintmoorApplicationInterprocessMutex.lock").string()));
    EXPECT_FALSE(std::filesystem::exists(runtime.file("Glintmoor.window")));
}

} // namespace
