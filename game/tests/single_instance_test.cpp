#include "kx_platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

pid_t startGame(const std::string& executable, const std::string& runtimeFolder) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
        // The engine's log goes to the test's output, so an early end explains itself.
        setenv("GLINTMOOR_LOG", "stderr", 1);
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

bool lockIsHeld(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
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

    pid_t second = startGame(executable, runtime.path().string());
    ASSERT_GT(second, 0);
    ASSERT_EQ(waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first instance keeps running";

    // Asking the first to close ends it normally and frees the guard.
    kill(first, SIGTERM);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(lockIsHeld(lock));
}

} // namespace
