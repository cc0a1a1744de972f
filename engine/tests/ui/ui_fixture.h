// A UI manager over a content folder of the test's own making: layout
// scripts are written as files and registered in package "default"; input is
// fed to the controller one frame at a time as the devices would give it.
#pragma once

#include "file_system.h"
#include "lua_script_2.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"
#include "ui_input_frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace KXTest {

class UIFixture : public ::testing::Test, public UIInputFrames {
protected:
    void SetUp() override {
        mContentFolder.emplace(content.path().string() + "/");
        fs = std::make_unique<KX::FileSystem>();
        functions = std::make_unique<KX::LexBindedFunctionManager>();
        ui = std::make_unique<KX::UIManager>();
    }
    void TearDown() override {
        ui.reset();
        functions.reset();
        fs.reset();
        mContentFolder.reset();
    }

    // Scripts may call idle("name").
    void addScript(const std::string& name, const std::string& text) {
        content.write(name + ".lua", withIdleState(text));
        fs->registerFile("default", name, "/" + name + ".lua");
    }
    // A one-table layout script named after its table.
    KX::UIWidget* load(const std::string& table, const std::string& body, KX::UIWidget* parent = nullptr) {
        addScript(table + "_ui", table + " = " + body);
        return ui->loadUI(table + "_ui", table, parent, "default");
    }

    KX::UIPCController& controller() override { return *ui->getPCController(); }

    LogCapture log;
    TempDir content;
    std::unique_ptr<KX::FileSystem> fs;
    std::unique_ptr<KX::LexBindedFunctionManager> functions;
    std::unique_ptr<KX::UIManager> ui;

private:
    std::optional<KXTest::ContentFolderScope> mContentFolder;
};

} // namespace KXTest
