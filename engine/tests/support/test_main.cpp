// The main of every test program: a quiet, non-interactive environment first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    // The fatal-error box answers itself, and OpenAL Soft plays into its null
    // output; a caller may still choose otherwise.
    setenv("GLINTMOOR_FATAL", "ok", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // Saves made by tests never reach the user's own data folder.
    static std::string dataHome = (std::filesystem::temp_directory_path() / "glintmoor-test-data-XXXXXX").string();
    if (mkdtemp(dataHome.data())) {
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        static const pid_t owner = getpid();
        std::atexit([] {
            // A forked death-test child must not take the folder from its parent.
            if (getpid() != owner) {
                return;
            }
            std::error_code error;
            std::filesystem::remove_all(dataHome, error);
        });
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
