// A UI manager over a content folder of the test's own making: layout
// scripts are written as files and registered in package "default"; input is
// fed to the controller one frame at a time as the devices would give it.
#pragma once

#include "file_system.h"
#include "lua_script_2.h"
#include "test_support.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_widget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace KXTest {

class UIFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedContent = KX::contentDirectory;
        KX::contentDirectory = content.path().string() + "/";
        fs = std::make_unique<KX::FileSystem>();
        functions = std::make_unique<KX::LexBindedFunctionManager>();
        ui = std::make_unique<KX::UIManager>();
    }
    void TearDown() override {
        ui.reset();
        functions.reset();
        fs.reset();
        KX::contentDirectory = mSavedContent;
    }

    // Scripts may call idle("name"): an "onIdle" state that makes the named
    // widget opaque at once (windows are shown by entering "onIdle").
    void addScript(const std::string& name, const std::string& text) {
        content.write(name + ".lua", "local function idle(target) return { id = 'onIdle', propertyChanges = "
                                     "{ { target = target, property = 'transparency', value = 1 } } } end\n" +
                                         text);
        fs->registerFile("default", name, "/" + name + ".lua");
    }
    // A one-table layout script named after its table.
    KX::UIWidget* load(const std::string& table, const std::string& body, KX::UIWidget* parent = nullptr) {
        addScript(table + "_ui", table + " = " + body);
        return ui->loadUI(table + "_ui", table, parent, "default");
    }

    KX::UIPCController& controller() { return *ui->getPCController(); }

    // One frame of input: pointer at (x, y), left button as given.
    void input(int x, int y, bool left, int wheel = 0) {
        KX::UIInputSample sample;
        sample.x = x;
        sample.y = y;
        sample.left = left;
        sample.previousLeft = mLeft;
        sample.wheel = wheel;
        sample.keys = mKeys;
        sample.previousKeys = mPreviousKeys;
        mLeft = left;
        controller().processInput(sample);
        std::copy(mKeys, mKeys + 256, mPreviousKeys);
    }
    void setKey(int key, bool down) { mKeys[key] = down ? 0x80 : 0; }
    // A whole click at (x, y): press, one held frame, release.
    void click(int x, int y) {
        input(x, y, true);
        input(x, y, true);
        input(x, y, false);
    }

    LogCapture log;
    TempDir content;
    std::unique_ptr<KX::FileSystem> fs;
    std::unique_ptr<KX::LexBindedFunctionManager> functions;
    std::unique_ptr<KX::UIManager> ui;

private:
    std::string mSavedContent;
    bool mLeft = false;
    uint8_t mKeys[256] = {};
    uint8_t mPreviousKeys[256] = {};
};

} // namespace KXTest
