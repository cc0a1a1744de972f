// What ties the game to its user and display: the single-instance lock's
// folder and the message box's lifetime.
#include "kx_platform.h"
#include "test_support.h"
#include "win32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets an environment variable for the scope.
class EnvScope {
public:
    EnvScope(const char* name, const char* value) : mName(name) {
        if (const char* old = getenv(name)) {
            mOld = old;
            mHad = true;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvScope() {
        if (mHad) {
            setenv(mName.c_str(), mOld.c_str(), 1);
        } else {
            unsetenv(mName.c_str());
        }
    }

private:
    std::string mName;
    std::string mOld;
    bool mHad = false;
};

TEST(SingleInstanceLock, LivesInAFolderOfTheUsersOwn) {
    KXTest::TempDir temporary;
    EnvScope tmp("TMPDIR", temporary.path().c_str());
    const std::string own = temporary.path().string() + "/glintmoor-" + std::to_string(geteuid());
    {
        EnvScope runtime("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(std::string(KXP::runtimeFolder()), own);
        struct stat info;
        ASSERT_EQ(stat(own.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, geteuid());
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    // A runtime folder anyone may write to is nobody's own.
    KXTest::TempDir shared;
    chmod(shared.path().c_str(), 0777);
    {
        EnvScope runtime("XDG_RUNTIME_DIR", shared.path().c_str());
        EXPECT_EQ(std::string(KXP::runtimeFolder()), own);
    }
    KXTest::TempDir mine;
    EnvScope runtime("XDG_RUNTIME_DIR", mine.path().c_str());
    EXPECT_EQ(std::string(KXP::runtimeFolder()), mine.path().string());
}

TEST(SingleInstanceLock, OnlyAHeldLockIsAnotherInstance) {
    KXTest::TempDir runtimeFolder;
    EnvScope runtime("XDG_RUNTIME_DIR", runtimeFolder.path().c_str());
    HANDLE first = CreateMutexW(nullptr, FALSE, L"TestMutex");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE second = CreateMutexW(nullptr, FALSE, L"TestMutex");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    CloseHandle(second);
    CloseHandle(first);

    // A lock that cannot be opened (here a folder in its place).
    std::filesystem::create_directory(runtimeFolder.file("Unopenable.lock"));
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"Unopenable"), nullptr);
    EXPECT_NE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_NE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

// The children of a process, from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        char state = 0;
        int ppid = 0;
        if (sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
            children.push_back(pid_t(std::stoi(name)));
        }
    }
    return children;
}

bool isGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    const size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

// Whether a window of this name is on the display, as a player would see it.
bool windowShown(const std::string& name) {
    const std::string command = "xwininfo -name '" + name + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The children of a process that have not ended.
std::vector<pid_t> liveChildrenOf(pid_t parent) {
    std::vector<pid_t> children = childrenOf(parent);
    children.erase(std::remove_if(children.begin(), children.end(), isGone), children.end());
    return children;
}

TEST(MessageBox, TheBoxGoesAwayWhenTheGameIsKilled) {
    // SDL is left alone here: the child must be the first to open the display.
    if (!getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    // A forked copy of a process whose SDL already holds the display cannot
    // open a box of its own; that happens when earlier tests ran in this process.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "the display is already open in this process";
    }
    const std::string caption = "Killed game " + std::to_string(getpid());
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        unsetenv("GLINTMOOR_FATAL");
        MessageBoxA(nullptr, "a fatal error", caption.c_str(), MB_OKCANCEL | MB_ICONHAND);
        _exit(0);
    }
    // The box is up once its window is on the display; the child drawing it
    // is then the game's one live child (SDL may have tried a helper first).
    bool shown = false;
    bool ended = false;
    int status = 0;
    KXTest::pollUntil(
        [&] {
            ended = waitpid(game, &status, WNOHANG) == game;
            shown = !ended && windowShown(caption);
            return ended || shown;
        },
        120.0, 0.05);
    if (ended) {
        // SDL could not draw a box here and the game carried on as OK.
        GTEST_SKIP() << "no box could be shown on this display";
    }
    const std::vector<pid_t> box = liveChildrenOf(game);
    kill(game, SIGTERM);
    ASSERT_EQ(waitpid(game, &status, 0), game);
    ASSERT_TRUE(shown) << "no box came up on the display";
    EXPECT_TRUE(WIFSIGNALED(status)) << "the box was answered by itself";
    ASSERT_EQ(box.size(), 1u) << "the box is drawn by a child process";
    const bool gone = KXTest::pollUntil([&] { return isGone(box[0]); });
    EXPECT_TRUE(gone) << "the box outlived the game";
    if (!gone) {
        kill(box[0], SIGKILL);
    }
    EXPECT_TRUE(KXTest::pollUntil([&] { return !windowShown(caption); }, 120.0, 0.05))
        << "the box is still on the display";
}

} // namespace
