// The configuration from "config.lua": the target platforms with their content
// folders, resolution and full-screen fitting, the current platform and the
// current and default languages. Read once at start-up, read-only afterwards.
#pragma once

#include "singleton.h"

#include <string>
#include <vector>

namespace KX {

class LuaScript;

// The platform to use. Empty at start; load() fills it from the script only
// while it is still empty, so whoever sets it first wins.
extern std::string currentPlatformName;

class ConfigManager : public Singleton<ConfigManager> {
public:
    struct Platform {
        std::string name;
        std::vector<std::string> directories;
        int width = 0;
        int height = 0;
        int fitType = 0;
        float minimalAspect = 1.33f;
        float workspaceZoom = 1.0f;
    };

    explicit ConfigManager(int vertexFormatFlags = 0);
    ~ConfigManager() override;

    // Reads "config" of package "default"; a malformed script is fatal.
    void load();
    // The directories of the first platform named like the current platform.
    const std::vector<std::string>* getCurrentPlatformDirectories() const;
    void selectCurrentPlatform();

    int mVertexFormatFlags = 0;
    std::vector<Platform> mPlatforms;
    const Platform* mCurrentPlatform = nullptr;
    std::string mCurrentLanguage;
    std::string mDefaultLanguage;

private:
    void readPlatform(LuaScript& script);
};

} // namespace KX
