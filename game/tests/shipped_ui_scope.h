// The built content folder opened the way the game opens it before any
// window is made: logs captured, a throwaway user folder, the file system
// and configuration loaded, and the function and UI managers standing.
#pragma once

#include "board_test_support.h"

#include "config_manager.h"
#include "file_system.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_manager.h"

namespace BoardTest {

// Split in two so the configuration is loaded before the managers exist.
struct ShippedContentFiles {
    KXTest::LogCapture logs;
    KXTest::UserDataScope user;
    ContentFolderScope folder{KXTest::builtContentDirectory()};
    KX::FileSystem fs;
    KX::ConfigManager config;

    ShippedContentFiles() {
        config.load();
        fs.loadFilesLocationInfo();
    }
};

struct ShippedUiScope : ShippedContentFiles {
    KX::LexBindedFunctionManager functions;
    KX::UIManager ui;
};

} // namespace BoardTest
