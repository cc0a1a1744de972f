#include "kx_platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <string>
#include <utility>
#include <vector>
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
    const std::string thirdSaid = KXTest::readFile(runtime.file("third.txt"));
    EXPECT_EQ(WEXITSTATUS(status), 1) << thirdSaid;
    // Its window's socket lies in the first copy's runtime folder, out of
    // this one's sight: nothing was sent, and the copy says so.
    EXPECT_NE(thirdSaid.find("Glintmoor is already running; its window could not be reached to bring it to the front.\n"),
              std::string::npos)
        << thirdSaid;
    EXPECT_EQ(thirdSaid.find("has been brought to the front"), std::string::npos) << thirdSaid;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first instance keeps running";

    // Asking the first to close ends it normally and frees the guard.
    kill(first, SIGTERM);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(lockIsHeld(lock));
}

// A plain user's game, started with the environment given (a null value
// unsets the variable); its standard error goes to errorFile.
pid_t startPlainGame(const std::string& executable, uid_t user,
                     const std::vector<std::pair<const char*, const char*>>& environment,
                     const std::string& errorFile) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) {
            _exit(125);
        }
        for (const auto& [name, value] : environment) {
            if (value) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
        if (!freopen(errorFile.c_str(), "w", stderr)) {
            _exit(126);
        }
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// As a plain user, with no runtime folder, and with the old lock folder in
// the temporary folder made first by another user and open to all: the
// second start still finds the first, and the other user's folder is left
// alone.
TEST(SingleInstance, APlainUserRunsOneCopyWithoutARuntimeFolder) {
    if (!KXP::ensureVideo()) {
        GTEST_SKIP() << "no display";
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become a plain user";
    }
    const std::string executable = (KXTest::buildDir() / "glintmoor").string();
    ASSERT_EQ(access(executable.c_str(), X_OK), 0) << executable;
    const uid_t plain = 65534;
    std::string pattern = "/tmp/glintmoor-plain-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string home = pattern;
    const std::string squatted = home + "-squatted";
    struct Remove {
        std::vector<std::string> paths;
        ~Remove() {
            for (const std::string& path : paths) {
                std::filesystem::remove_all(path);
            }
        }
    } remove{{home, squatted}};
    ASSERT_EQ(chown(home.c_str(), plain, plain), 0);
    ASSERT_EQ(mkdir(squatted.c_str(), 0777), 0);
    chmod(squatted.c_str(), 0777);
    const std::string lock = home + "/.local/share/PextonEntertainment/Dunmark/Glintmoor/"
                                    "GlintmoorApplicationInterprocessMutex.lock";
    const std::vector<std::pair<const char*, const char*>> firstEnvironment = {
        {"HOME", home.c_str()}, {"XDG_DATA_HOME", nullptr}, {"XDG_RUNTIME_DIR", nullptr}};
    const pid_t first = startPlainGame(executable, plain, firstEnvironment, home + "-first.txt");
    remove.paths.push_back(home + "-first.txt");
    ASSERT_GT(first, 0);
    int status = 0;
    // A safety time-out only, for a machine many times slower than needed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!lockIsHeld(lock)) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(first, SIGKILL);
            waitpid(first, &status, 0);
            FAIL() << "the first instance holds no lock beside its saves: "
                   << KXTest::readFile(home + "-first.txt");
        }
        if (waitpid(first, &status, WNOHANG) == first) {
            const std::string error = KXTest::readFile(home + "-first.txt");
            if (WIFEXITED(status) && WEXITSTATUS(status) == 255) {
                GTEST_SKIP() << "the plain user cannot open the display: " << error;
            }
            FAIL() << "the first instance ended early: " << error;
        }
        std::this_thread::yield();
    }

    const std::vector<std::pair<const char*, const char*>> secondEnvironment = {
        {"HOME", home.c_str()}, {"XDG_DATA_HOME", nullptr}, {"XDG_RUNTIME_DIR", squatted.c_str()},
        {"TMPDIR", nullptr}};
    const pid_t second = startPlainGame(executable, plain, secondEnvironment, home + "-second.txt");
    remove.paths.push_back(home + "-second.txt");
    ASSERT_GT(second, 0);
    ASSERT_EQ(waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "two copies ran on one user's saves";
    const std::string said = KXTest::readFile(home + "-second.txt");
    EXPECT_NE(said.find("Glintmoor is already running"), std::string::npos) << said;
    EXPECT_NE(said.find("XDG_RUNTIME_DIR " + squatted + " is not a folder of this user's own"), std::string::npos)
        << said;
    EXPECT_TRUE(std::filesystem::is_empty(squatted)) << "another user's folder was used";

    kill(first, SIGTERM);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(lockIsHeld(lock));
}

// Started with umask 000 and no runtime folder (the lock and the window's
// socket then lie beside the saves), run twice: closed as a session ends it,
// then crashed. Nothing the game made, its folders, saves, backups, lock,
// socket or crash dump, is open to anyone but its owner.
TEST(GameFiles, WhatTheGameMakesIsItsOwnersAloneWhateverTheUmask) {
    if (!KXP::ensureVideo()) {
        GTEST_SKIP() << "no display";
    }
    const std::string executable = (KXTest::buildDir() / "glintmoor").string();
    ASSERT_EQ(access(executable.c_str(), X_OK), 0) << executable;
    // The window's socket lies in the save folder, and a socket's path holds
    // at most 107 bytes: the run's temporary folder nests too deep for it, so
    // the player's data folder is a short one of its own, removed at the end.
    char shortFolder[] = "/tmp/gm-XXXXXX";
    ASSERT_NE(mkdtemp(shortFolder), nullptr);
    struct RemoveAtEnd {
        std::filesystem::path path;
        ~RemoveAtEnd() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } home{shortFolder};
    KXTest::TempDir output;
    const std::filesystem::path data = home.path / "data";
    const std::filesystem::path saves = data / "PextonEntertainment" / "Dunmark" / "Glintmoor";
    const auto start = [&](const std::string& errorFile) {
        const pid_t pid = fork();
        if (pid == 0) {
            umask(0);
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            unsetenv("XDG_RUNTIME_DIR");
            setenv("GLINTMOOR_FATAL", "ok", 1);
            if (!freopen(output.file(errorFile).c_str(), "w", stderr)) {
                _exit(126);
            }
            execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    };
    // Runs the game until it holds its lock and its window's socket, then
    // ends it with the signal; how it ended.
    const auto runAndEnd = [&](const std::string& errorFile, int signal) {
        const pid_t game = start(errorFile);
        EXPECT_GT(game, 0);
        int status = 0;
        bool ended = false;
        const bool up = KXTest::pollUntil([&] {
            ended = waitpid(game, &status, WNOHANG) == game;
            return ended || (lockIsHeld((saves / "GlintmoorApplicationInterprocessMutex.lock").string()) &&
                             isSocket((saves / "Glintmoor.window").string()));
        });
        EXPECT_TRUE(up && !ended) << "the game did not come up: " << KXTest::readFile(output.file(errorFile));
        if (!ended) {
            kill(game, up ? signal : SIGKILL);
            waitpid(game, &status, 0);
        }
        return status;
    };
    const int closed = runAndEnd("closed.txt", SIGTERM);
    EXPECT_TRUE(WIFEXITED(closed) && WEXITSTATUS(closed) == 0) << KXTest::readFile(output.file("closed.txt"));
    ASSERT_TRUE(std::filesystem::exists(saves / "profiles_list.dat")) << "the close saved nothing";
    EXPECT_TRUE(std::filesystem::exists(saves / "profiles_list.dat.bak")) << "the second save kept no backup";
    runAndEnd("crashed.txt", SIGSEGV);
    EXPECT_TRUE(std::filesystem::exists(saves / "KX.dmp")) << KXTest::readFile(output.file("crashed.txt"));

    std::vector<std::filesystem::path> made = {data};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        made.push_back(entry.path());
    }
    EXPECT_GT(made.size(), 6u);
    for (const std::filesystem::path& path : made) {
        struct stat info;
        ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 077, 0u) << path << " has mode " << std::oct << (info.st_mode & 0777);
    }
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
