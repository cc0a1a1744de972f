/*
 * Parses config.lua into a list of platforms, picks the current one by name and reads the language
 * settings, treating any missing required entry as fatal. load() opens the "config" table, walks
 * "platforms" calling readPlatform on each open entry, then resolves the platform name and selects
 * it. mCurrentPlatform points into mPlatforms, so it is only set once the list is complete.
 */
#include "config_manager.h"

#include "file_system.h"

#include "log_system.h"
#include "lua_script_2.h"

namespace KX {

// Shared with other code: a name set before load() overrides the script's "currentPlatform".
std::string currentPlatformName;

namespace {

// Never returns, so callers may go on as if every checked read succeeded.
[[noreturn]] void fail(const std::string& description, int line) {
    assertFailed("KX", description, "config_manager", line);
    breakpointTrap();
}

} // namespace

ConfigManager::ConfigManager(int vertexFormatFlags) : mVertexFormatFlags(vertexFormatFlags) {}

ConfigManager::~ConfigManager() {
    // The pointer into mPlatforms is dropped before the vector it points into is emptied.
    mCurrentPlatform = nullptr;
    mPlatforms.clear();
}

void ConfigManager::load() {
    LuaScript script;
    if (!script.load("config", "default")) {
        fail("Failed to load config file config.lua from the content folder " + contentDirectory, 45);
    }
    if (!script.openTable("config")) {
        fail("Failed to open table \"config\" of config.lua", 46);
    }
    if (!script.openTable("platforms")) {
        fail("config.lua has no table \"platforms\"", 48);
    }
    // readPlatform reads from the entry table opened here, and closeTable balances each open.
    for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
        if (!script.openElementTable()) {
            fail("config.lua: an entry of \"platforms\" is not a table", 51);
        }
        readPlatform(script);
        script.closeTable();
    }
    // Closes "platforms" only; "config" stays open for the platform name and the language keys.
    script.closeTable();

    if (currentPlatformName.empty()) {
        if (!script.getString("currentPlatform", &currentPlatformName)) {
            fail("config.lua has no \"currentPlatform\"", 58);
        }
    }
    // Runs after every push_back, because growing the vector would move the element a stored
    // pointer refers to.
    selectCurrentPlatform();
    writeLog("Current platform: %s", currentPlatformName.c_str());

    if (!script.getString("currentLanguage", &mCurrentLanguage)) {
        mCurrentLanguage = "en";
    }
    if (!script.getString("defaultLanguage", &mDefaultLanguage)) {
        mDefaultLanguage.clear();
    }
    writeLog("Current language: %s", mCurrentLanguage.c_str());
    script.closeTable();
}

void ConfigManager::readPlatform(LuaScript& script) {
    Platform platform;
    if (!script.getString("name", &platform.name)) {
        fail("config.lua: a platform has no \"name\"", 78);
    }

    if (!script.openTable("directories")) {
        fail("config.lua: the platform \"" + platform.name + "\" has no table \"directories\"", 80);
    }
    for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
        std::string directory;
        if (script.topToString(directory)) {
            platform.directories.push_back(directory);
        }
    }
    script.closeTable();

    // "resolution" is read as a Lua array, width at index 1 and height at index 2; pop balances
    // pushField.
    script.pushField("resolution");
    bool hasWidth = script.getArrayInt(1, platform.width);
    bool hasHeight = script.getArrayInt(2, platform.height);
    script.pop();
    if (!hasWidth || !hasHeight) {
        platform.width = 0;
        platform.height = 0;
        fail("config.lua: the platform \"" + platform.name + "\" has no \"resolution\" of two numbers", 88);
    }

    script.pushField("fullscreenFitType");
    // The result is not checked, so a missing fit type leaves 0.
    script.toInteger(platform.fitType);
    script.pop();

    script.pushField("fullscreenMinimalAspect");
    if (!script.readFloat(platform.minimalAspect)) {
        platform.minimalAspect = 1.33f;
    }
    script.pop();

    platform.workspaceZoom = 1.0f;
    // Only fit type 2 reads a zoom; every other type keeps 1.0.
    if (platform.fitType == 2) {
        script.pushField("workspaceZoom");
        if (!script.readFloat(platform.workspaceZoom)) {
            platform.workspaceZoom = 1.0f;
        }
        script.pop();
    }

    mPlatforms.push_back(platform);
}

// Searches by name on each call rather than using mCurrentPlatform, and answers null when no
// platform matches.
const std::vector<std::string>* ConfigManager::getCurrentPlatformDirectories() const {
    for (const Platform& platform : mPlatforms) {
        if (platform.name == currentPlatformName) {
            return &platform.directories;
        }
    }
    return nullptr;
}

void ConfigManager::selectCurrentPlatform() {
    mCurrentPlatform = nullptr;
    for (const Platform& platform : mPlatforms) {
        if (platform.name == currentPlatformName) {
            mCurrentPlatform = &platform;
            return;
        }
    }
    fail("Failed to find platform with specified name \"" + currentPlatformName + "\" in config.lua", 111);
}

} // namespace KX
