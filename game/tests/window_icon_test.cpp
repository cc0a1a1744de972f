// The game's window shows the desktop icon installed with it, as the window
// manager reads it: the real program started on the display, its window's
// icon property compared with the shipped picture.
#include "kx_platform.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The icon property of the program's window as width, height and 0xAARRGGBB
// pixels; empty while the program has no window with one.
std::vector<uint32_t> windowIcon(pid_t pid) {
    std::istringstream windows(KXTest::runCommand("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null"));
    std::string id;
    while (windows >> id) {
        const std::string property =
            KXTest::runCommand("xprop -id " + id + " -notype -f _NET_WM_ICON 32c _NET_WM_ICON 2>/dev/null");
        const size_t equals = property.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::istringstream numbers(property.substr(equals + 1));
        std::vector<uint32_t> values;
        unsigned long value = 0;
        char comma = 0;
        while (numbers >> value) {
            values.push_back(uint32_t(value));
            numbers >> comma;
        }
        if (values.size() >= 2 && values.size() >= 2 + size_t(values[0]) * values[1]) {
            return values;
        }
    }
    return {};
}

TEST(WindowIcon, TheWindowShowsTheDesktopIconThatShipsWithTheGame) {
    if (!KXP::ensureVideo()) {
        GTEST_SKIP() << "no display";
    }
    if (KXTest::runCommand("command -v xdotool").empty() || KXTest::runCommand("command -v xprop").empty()) {
        GTEST_SKIP() << "xdotool and xprop are needed to read the window's icon";
    }
    const std::filesystem::path build = KXTest::buildDir();
    const std::string executable = (build / "glintmoor").string();
    ASSERT_EQ(access(executable.c_str(), X_OK), 0) << executable;
    ASSERT_EQ(access((build / "icons/hicolor/64x64/apps/glintmoor.png").c_str(), R_OK), 0) << "run make content";

    // A new player's own folders: nothing of another run, and no icon theme
    // of the desktop's that could stand in for the shipped one.
    KXTest::TempDir home;
    std::filesystem::create_directories(home.file("data"));
    std::filesystem::create_directories(home.file("run"));
    std::filesystem::permissions(home.file("run"), std::filesystem::perms::owner_all);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
        setenv("XDG_DATA_DIRS", home.file("data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.file("run").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);

    // The window comes when the engine has started: a generous minute.
    std::vector<uint32_t> icon;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    while (icon.empty() && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        icon = windowIcon(pid);
        if (icon.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_FALSE(ended) << "the game ended before it showed a window with an icon, status " << status;
    ASSERT_FALSE(icon.empty()) << "the game's window has no icon";
    // The game prefers the 64-pixel picture and takes another shipped size
    // when it cannot read that one; the window manager scales whichever it
    // shows. (A loaded run once showed the 48-pixel one.)
    ASSERT_EQ(icon[0], icon[1]) << "a square icon";
    const std::string picture =
        (build / "icons/hicolor" / (std::to_string(icon[0]) + "x" + std::to_string(icon[1])) / "apps/glintmoor.png")
            .string();
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, picture.c_str())) << "no shipped icon of that size: " << picture;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> expected(size_t(image.width) * image.height);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, expected.data(), 0, nullptr));
    ASSERT_EQ(icon.size(), 2 + expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        differing += icon[2 + i] != expected[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "pixels of the window's icon that are not the shipped picture's";
}

} // namespace
