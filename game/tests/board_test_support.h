// A board in a temporary content folder: the three configuration resources
// written by the test, the file system pointing at them, and the board
// owner built over them. Headless unless a test installs a scene loader.
#pragma once

#include "config_manager.h"
#include "file_system.h"
#include "game/core/board_scene_loader.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_token_spawner.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/match3_game_base.h"
#include "test_support.h"
#include "zip_reader.h"

#include <sstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace BoardTest {

inline const std::vector<std::string>& colours() {
    static const std::vector<std::string> names = {"token_blue",   "token_green", "token_orange", "token_purple",
                                                   "token_red",    "token_white", "token_yellow"};
    return names;
}

struct FieldConfig {
    float cellW = 105.0f;
    float cellH = 105.0f;
    int gravity = 0;
    float centreX = 512.0f;
    float centreY = 384.0f;
    float scale = 1.0f;
    float viewport[4] = {0.0f, 0.0f, 1024.0f, 768.0f};
    float delay = 0.3f;
    // In screen pixels; the move search looks only inside it.
    float playable[4] = {1.0f, 2.0f, 3.0f, 4.0f};
};

// The whole 1024 by 768 screen playable: the board finds its moves.
inline FieldConfig playableScreen() {
    FieldConfig config;
    config.playable[0] = 0.0f;
    config.playable[1] = 0.0f;
    config.playable[2] = 1024.0f;
    config.playable[3] = 768.0f;
    return config;
}

inline std::string fieldConfigXml(const FieldConfig& c) {
    std::ostringstream s;
    s << "<root><GameFieldProperties>"
      << "<mCellSize v0=\"" << c.cellW << "\" v1=\"" << c.cellH << "\"/>"
      << "<mGravityDirection v=\"" << c.gravity << "\"/>"
      << "<mCameraDefaultCenter v0=\"" << c.centreX << "\" v1=\"" << c.centreY << "\"/>"
      << "<mCameraDefaultRotation v=\"0\"/>"
      << "<mCameraDefaultScale v0=\"" << c.scale << "\" v1=\"" << c.scale << "\"/>"
      << "<mCameraViewport v0=\"" << c.viewport[0] << "\" v1=\"" << c.viewport[1] << "\" v2=\"" << c.viewport[2]
      << "\" v3=\"" << c.viewport[3] << "\"/>"
      << "<mPlayableArea v0=\"" << c.playable[0] << "\" v1=\"" << c.playable[1] << "\" v2=\"" << c.playable[2]
      << "\" v3=\"" << c.playable[3] << "\"/>"
      << "<mTokenDestroyTaskDelay v=\"" << c.delay << "\"/>"
      << "</GameFieldProperties></root>";
    return s.str();
}

struct ComponentEntry {
    std::string name;
    int group = -1;
    bool interacts = true;
    std::string scene;
    int scores = 10;
    bool forceDestroy = false;
    bool ignoreShuffling = false;
    bool swapable = true;
    int spawnChance = 100;
    std::string lightMapFile = {};
    std::string lightMapSprite = {};
};

inline std::string tokenPrototypesXml(const std::vector<ComponentEntry>& components,
                                      const std::vector<std::vector<std::string>>& prototypes) {
    std::ostringstream s;
    s << "<root><TokenPrototypes><mTokenComponentDefs size=\"" << components.size() << "\">";
    for (size_t i = 0; i < components.size(); ++i) {
        const ComponentEntry& c = components[i];
        s << "<mTokenComponentDefs_" << i << "><mName v=\"" << c.name << "\"/><mScene v=\"" << c.scene << "\"/>"
          << "<mLightMapFileName v=\"" << c.lightMapFile << "\"/><mLightMapSpriteName v=\"" << c.lightMapSprite
          << "\"/>"
          << "<mScores v=\"" << c.scores << "\"/><mGroup v=\"" << c.group << "\"/><mCanInteractWithGroup v=\""
          << (c.interacts ? "true" : "false") << "\"/><mStayInPlaceOnSwap v=\"false\"/><mSpawnChance v=\""
          << c.spawnChance << "\"/>"
          << "<mSwapable v=\"" << (c.swapable ? "true" : "false") << "\"/><mForceTokenDestroy v=\""
          << (c.forceDestroy ? "true" : "false") << "\"/><mIgnoreShuffling v=\""
          << (c.ignoreShuffling ? "true" : "false") << "\"/>"
          << "</mTokenComponentDefs_" << i << ">";
    }
    s << "</mTokenComponentDefs><mTokenPrototypesDef size=\"" << prototypes.size() << "\">";
    for (size_t i = 0; i < prototypes.size(); ++i) {
        s << "<mTokenPrototypesDef_" << i << "><mDropRate v=\"7\"/>";
        for (size_t layer = 0; layer < prototypes[i].size(); ++layer) {
            s << "<mComponentsLayer" << layer << " v=\"" << prototypes[i][layer] << "\"/>";
        }
        s << "</mTokenPrototypesDef_" << i << ">";
    }
    s << "</mTokenPrototypesDef></TokenPrototypes></root>";
    return s.str();
}

// The seven colours, groups 0..6, as one prototype definition.
inline std::string colourPrototypesXml() {
    std::vector<ComponentEntry> components;
    std::string layer0;
    for (size_t i = 0; i < colours().size(); ++i) {
        components.push_back({colours()[i], static_cast<int>(i), true, colours()[i] + "_xml"});
        layer0 += (i ? ", " : "") + colours()[i];
    }
    return tokenPrototypesXml(components, {{layer0}});
}

// The seven colours plus extra components, each colour its own prototype
// (one layer), and the given multi-layer prototypes.
inline std::string coloursWith(const std::vector<ComponentEntry>& extra,
                               const std::vector<std::vector<std::string>>& layered) {
    std::vector<ComponentEntry> components;
    std::vector<std::vector<std::string>> prototypes;
    for (size_t i = 0; i < colours().size(); ++i) {
        components.push_back({colours()[i], static_cast<int>(i), true, colours()[i] + "_xml"});
        prototypes.push_back({colours()[i]});
    }
    components.insert(components.end(), extra.begin(), extra.end());
    prototypes.insert(prototypes.end(), layered.begin(), layered.end());
    return tokenPrototypesXml(components, prototypes);
}

using KXTest::ContentFolderScope;

// A content folder of its own for the scope of a test.
class Content {
public:
    Content() : mScope(mDir.path().string() + "/") {
        if (!KX::ConfigManager::instance()) {
            mConfig.emplace();
        }
    }

    void add(const std::string& resource, const std::string& bytes) {
        std::string file = resource + ".xml";
        mDir.write(file, bytes);
        mFs.registerFile("default", resource, "/" + file);
    }

    // A resource under a file name of its own (scripts, images).
    void addFile(const std::string& resource, const std::string& file, const std::string& bytes) {
        mDir.write(file, bytes);
        mFs.registerFile("default", resource, "/" + file);
    }

    // Windows a screen builds but a test does not look at: each layout
    // script gets one plain, hidden table, so that building them succeeds.
    void addPlainLayouts(std::initializer_list<std::pair<const char*, const char*>> layouts) {
        for (const auto& [script, table] : layouts) {
            add(script, std::string(table) + " = { id = '" + table + "', class = 'UIWidget' }\n");
        }
    }

private:
    KXTest::TempDir mDir;
    ContentFolderScope mScope;
    KX::FileSystem mFs;
    // The engine configuration the board reads its screen from, unless the
    // test stands one up itself.
    std::optional<KX::ConfigManager> mConfig;
};

// A board over test content: seven colours, the given field configuration,
// an optional element file.
class Board {
public:
    explicit Board(const FieldConfig& config = FieldConfig(), const std::string& elementsXml = "",
                   const std::string& prototypesXml = "") {
        mContent.add("game_field_config_xml", fieldConfigXml(config));
        mContent.add("token_prototypes_xml", prototypesXml.empty() ? colourPrototypesXml() : prototypesXml);
        if (!elementsXml.empty()) {
            mContent.add("game_elements_xml", elementsXml);
        }
        mGame.init();
    }

    M3::GameField& field() { return *mGame.mField; }
    M3::GameFieldTokenManager& tokens() { return *mGame.mTokenManager; }
    M3::GameFieldTokenIntegrator& integrator() { return *mGame.mIntegrator; }
    M3::GameFieldTokenSpawner& spawner() { return *mGame.mSpawner; }
    M3::LevelStats& stats() { return *mGame.mLevelStats; }
    M3::LevelBackground& background() { return *mGame.mBackground; }
    M3::IGameFieldController& controller() { return *mGame.mCurrentController; }

    // A token of the colour placed in the cell; null when refused.
    M3::GameFieldToken* place(int x, int y, int colour = 0) {
        M3::GameFieldToken* token =
            tokens().createToken(tokens().findPrototype(colours()[static_cast<size_t>(colour)].c_str()));
        if (field().placeToken(field().getCell(x, y), token, false) != 0) {
            tokens().freeToken(token);
            return nullptr;
        }
        return token;
    }

    // Frames of a fixed step, the board's own order (integrator, then field).
    void run(int frames, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            mGame.update(dt);
        }
    }

    bool settled() {
        M3::TokenCountResult result;
        result.board = &mGame;
        field().countTokens(result);
        return result.tokens > 0 && result.resting == result.tokens && result.canFall == 0;
    }

    KXTest::LogCapture mLog;
    Content mContent;
    M3::Match3GameBase mGame;
};

} // namespace BoardTest
