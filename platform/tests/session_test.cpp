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
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// The folders the lock may live in for one environment: the runtime folder
// (null: unset) under a fresh save folder.
struct LockEnvironment {
    const char* runtime;
};

std::vector<std::string> lockFoldersWith(const char* runtime) {
    KXTest::EnvScope scope("XDG_RUNTIME_DIR", runtime);
    return KXP::singleInstanceLockFolders();
}

TEST(SingleInstanceLock, LivesOnlyInFoldersOfTheUsersOwn) {
    KXTest::UserDataScope data;
    const std::string saves = KXP::saveFolder();
    ASSERT_EQ(saves, data.path().string() + "/PextonEntertainment/Dunmark/Glintmoor");

    KXTest::TempDir folders;
    const std::string closed = folders.file("closed").string();
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    const std::string open = folders.file("open").string();
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    const std::string readable = folders.file("readable").string();
    ASSERT_EQ(mkdir(readable.c_str(), 0755), 0);
    const std::string link = folders.file("link").string();
    ASSERT_EQ(symlink(closed.c_str(), link.c_str()), 0);
    const std::string foreign = KXTest::foreignFolder(folders, "foreign", 0700);

    struct Case {
        const char* what;
        const char* runtime;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases = {
        {"no runtime folder", nullptr, {saves}},
        {"a runtime folder open to all", open.c_str(), {saves}},
        {"a runtime folder others may read", readable.c_str(), {saves}},
        {"a link to the user's own folder", link.c_str(), {saves}},
        {"a relative runtime folder", "run", {saves}},
        {"the session's own runtime folder", closed.c_str(), {closed, saves}},
    };
    if (!foreign.empty()) {
        cases.push_back({"another user's closed folder", foreign.c_str(), {saves}});
    }
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        EXPECT_EQ(lockFoldersWith(c.runtime), c.expected) << c.what;
        KXTest::EnvScope scope("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(std::string(KXP::runtimeFolder()), c.expected.front()) << c.what << ": the window's socket";
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("XDG_RUNTIME_DIR " + open + " is not a folder of this user's own"), std::string::npos)
        << "a refused folder is named: " << told;
}

// Saves in a folder others may write to are refused, and so is the lock
// beside them: nothing of the game's is made there.
TEST(SingleInstanceLock, NoneBesideSavesInAFolderOthersMayWriteTo) {
    KXTest::TempDir place;
    const std::string open = place.file("open").string();
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    KXTest::EnvScope data("XDG_DATA_HOME", open.c_str());
    KXTest::EnvScope runtime("XDG_RUNTIME_DIR", nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(lockFoldersWith(nullptr), std::vector<std::string>());
    EXPECT_EQ(std::string(KXP::runtimeFolder()), "") << "nor the window's socket";
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::is_empty(open));
}

// Two copies of the game, each taking the mutex in its own environment: the
// second must find the first, however the two environments differ.
TEST(SingleInstanceLock, OneCopyWhateverTheRuntimeFolder) {
    KXTest::UserDataScope data;
    KXTest::TempDir first;
    KXTest::TempDir second;
    KXTest::TempDir temporary;
    // Another user's doing: the folder the lock used to take in the
    // temporary folder, made first and open to all.
    const std::string squatted = temporary.file("glintmoor-" + std::to_string(geteuid())).string();
    ASSERT_EQ(mkdir(squatted.c_str(), 0777), 0);
    chmod(squatted.c_str(), 0777);
    KXTest::EnvScope tmp("TMPDIR", temporary.path().c_str());

    const struct {
        const char* what;
        const char* first;
        const char* second;
    } cases[] = {
        {"both in one runtime folder", first.path().c_str(), first.path().c_str()},
        {"the second without a runtime folder", first.path().c_str(), nullptr},
        {"the first without a runtime folder", nullptr, first.path().c_str()},
        {"neither with a runtime folder", nullptr, nullptr},
        {"two runtime folders", first.path().c_str(), second.path().c_str()},
        {"the second in a squatted folder", nullptr, squatted.c_str()},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        HANDLE one = nullptr;
        {
            KXTest::EnvScope runtime("XDG_RUNTIME_DIR", c.first);
            one = CreateMutexW(nullptr, FALSE, L"TestMutex");
            EXPECT_EQ(GetLastError(), 0u) << c.what;
        }
        ASSERT_NE(one, nullptr) << c.what;
        {
            KXTest::EnvScope runtime("XDG_RUNTIME_DIR", c.second);
            HANDLE two = CreateMutexW(nullptr, FALSE, L"TestMutex");
            EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << c.what;
            CloseHandle(two);
        }
        CloseHandle(one);
        // Once the first has gone, a new copy runs.
        KXTest::EnvScope runtime("XDG_RUNTIME_DIR", c.second);
        HANDLE again = CreateMutexW(nullptr, FALSE, L"TestMutex");
        EXPECT_EQ(GetLastError(), 0u) << c.what << ": the lock was let go";
        CloseHandle(again);
    }
    testing::internal::GetCapturedStderr();
}

TEST(SingleInstanceLock, ALockThatCannotBeHeldIsNotAnotherInstanceButIsSaid) {
    KXTest::UserDataScope data;
    KXTest::TempDir runtimeFolder;
    KXTest::EnvScope runtime("XDG_RUNTIME_DIR", runtimeFolder.path().c_str());
    // Folders in the locks' places.
    for (const std::string& folder : KXP::singleInstanceLockFolders()) {
        std::filesystem::create_directory(folder + "/Unopenable.lock");
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"Unopenable"), nullptr);
    EXPECT_NE(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_NE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("the single-instance lock cannot be held"), std::string::npos) << told;
    EXPECT_NE(told.find(runtimeFolder.file("Unopenable.lock").string()), std::string::npos) << told;
}

// The same two copies as a plain user, for whom other users' folders are
// really out of reach: a runtime folder of root's and the one squatted in
// the temporary folder are refused, and the lock beside the saves holds.
TEST(SingleInstanceLock, APlainUserRunsOneCopyWhatAnotherUserMade) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become a plain user";
    }
    const uid_t plain = 65534;
    // In the system's temporary folder, which every user may enter: the
    // test root is closed to all but its owner.
    std::string homePattern = "/tmp/glintmoor-plain-XXXXXX";
    ASSERT_NE(mkdtemp(homePattern.data()), nullptr);
    const std::filesystem::path homePath = homePattern;
    struct Remove {
        std::vector<std::string> paths;
        ~Remove() {
            for (const std::string& path : paths) {
                std::filesystem::remove_all(path);
            }
        }
    } remove;
    remove.paths.push_back(homePath.string());
    ASSERT_EQ(chown(homePath.c_str(), plain, plain), 0);
    // Root's own folder, which the plain user may look into but not write.
    const std::string foreignPath = homePath.string() + "-foreign";
    ASSERT_EQ(mkdir(foreignPath.c_str(), 0755), 0);
    remove.paths.push_back(foreignPath);
    const std::string squatted = homePath.string() + "-squatted";
    ASSERT_EQ(mkdir(squatted.c_str(), 0777), 0);
    chmod(squatted.c_str(), 0777);
    remove.paths.push_back(squatted);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(plain) != 0 || setuid(plain) != 0) {
            _exit(90);
        }
        setenv("HOME", homePath.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        const char* pairs[][2] = {{nullptr, nullptr}, {foreignPath.c_str(), nullptr},
                                  {squatted.c_str(), nullptr}, {nullptr, squatted.c_str()}};
        int failures = 0;
        for (const auto& pair : pairs) {
            HANDLE one = nullptr;
            HANDLE two = nullptr;
            pair[0] ? setenv("XDG_RUNTIME_DIR", pair[0], 1) : unsetenv("XDG_RUNTIME_DIR");
            one = CreateMutexW(nullptr, FALSE, L"PlainMutex");
            failures += (one == nullptr || GetLastError() != 0) ? 1 : 0;
            pair[1] ? setenv("XDG_RUNTIME_DIR", pair[1], 1) : unsetenv("XDG_RUNTIME_DIR");
            two = CreateMutexW(nullptr, FALSE, L"PlainMutex");
            failures += GetLastError() != ERROR_ALREADY_EXISTS ? 1 : 0;
            CloseHandle(two);
            CloseHandle(one);
        }
        for (const char* refused : {foreignPath.c_str(), squatted.c_str()}) {
            setenv("XDG_RUNTIME_DIR", refused, 1);
            failures += std::string(KXP::runtimeFolder()).rfind(homePath.string(), 0) == 0 ? 0 : 1;
        }
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 90) << "could not become a plain user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "cases where a second copy was not found, or a foreign folder was used";
    EXPECT_FALSE(std::filesystem::exists(foreignPath + "/PlainMutex.lock")) << "another user's folder was used";
}

LRESULT plainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A game that ends by its own quit flag returns from its entry without
// destroying its window: the socket by which a second start finds it goes too.
// The window the socket test's child leaves open when it ends: the process
// ends with it on purpose. Held here, it is still reachable at the end, so
// the leak check of a sanitizer build does not take it for a leak.
HWND gWindowLeftOpen = nullptr;

TEST(WindowSocket, IsRemovedWhenTheProcessEndsNormally) {
    if (!getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "the display is already open in this process";
    }
    KXTest::TempDir runtime;
    const std::string socketPath = runtime.file("SocketTest.window").string();
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        WNDCLASSEXW cls = {};
        cls.cbSize = sizeof(cls);
        cls.lpfnWndProc = plainWindowProc;
        cls.lpszClassName = L"SocketTest";
        RegisterClassExW(&cls);
        gWindowLeftOpen = CreateWindowExW(0, L"SocketTest", L"socket", WS_CAPTION, 0, 0, 64, 48, nullptr, nullptr,
                                          nullptr, nullptr);
        struct stat info;
        const bool made = gWindowLeftOpen && stat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
        exit(made ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the window or its socket was not made";
    EXPECT_FALSE(std::filesystem::exists(socketPath)) << "the socket outlived the game";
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
