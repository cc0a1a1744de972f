// The main of every test program: a quiet, non-interactive environment first.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Every temporary folder of a test run lives under one root folder, which the
// process that made it removes when it ends. A death test's child (forked, or
// started again by "threadsafe" death tests) finds the root in its
// environment and works inside it: the child often ends through _exit or a
// signal, which skip every clean-up, and its parent removes what it left.
void claimTemporaryRoot() {
    const char* inherited = getenv(KXTest::kTemporaryRootVariable);
    if (inherited && std::filesystem::is_directory(inherited)) {
        return;
    }
    static std::string root = (std::filesystem::temp_directory_path() / "glintmoor-test-XXXXXX").string();
    if (!mkdtemp(root.data())) {
        return;
    }
    setenv(KXTest::kTemporaryRootVariable, root.c_str(), 1);
    static const pid_t owner = getpid();
    std::atexit([] {
        // A forked child must not take the folder from its parent.
        if (getpid() != owner) {
            return;
        }
        std::error_code error;
        std::filesystem::remove_all(root, error);
    });
}

} // namespace

int main(int argc, char** argv) {
    // The fatal-error box answers itself, and OpenAL Soft plays into its null
    // output; a caller may still choose otherwise.
    setenv("GLINTMOOR_FATAL", "ok", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    claimTemporaryRoot();
    // Saves made by tests never reach the user's own data folder. The folder
    // is the process's own; TempDir removes it with the root.
    static KXTest::TempDir dataHome;
    setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1);
    // Nor do their single-instance locks and wake-up sockets reach the
    // user's runtime folder, or, where there is none, a folder of the
    // temporary folder that would outlive the run.
    static KXTest::TempDir runtimeHome;
    setenv("XDG_RUNTIME_DIR", runtimeHome.path().c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
