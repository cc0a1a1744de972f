// The main of every test program: a quiet, non-interactive environment first.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // The fatal-error box answers itself, and OpenAL Soft plays into its null
    // output; a caller may still choose otherwise.
    setenv("GLINTMOOR_FATAL", "ok", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
