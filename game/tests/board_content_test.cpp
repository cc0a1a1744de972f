#include "board_test_support.h"
#include "config_manager.h"
#include "file_system.h"
#include "game/core/camera.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/match3_game_base.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// The board configuration that ships in the content folder.
TEST(BoardContent, ShippedConfigurationBuildsTheBoard) {
    KXTest::LogCapture log;
    BoardTest::ContentFolderScope folder(KXTest::builtContentDirectory());
    KX::FileSystem fs;
    KX::ConfigManager config;
    config.load();
    fs.loadFilesLocationInfo();
    log.clear();
    testing::internal::CaptureStdout();
    M3::Match3GameBase game;
    game.init();
    std::string missing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing, "") << "every member is written out";
    // The element kinds register their classes with the level code; until
    // then the definitions are read but name no class.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.rfind("WARNING: Unknown game element type '", 0), 0u) << line;
    }

    M3::GameField& field = *game.mField;
    EXPECT_EQ(field.mCellSize, KX::Vector2<float>(105, 105));
    EXPECT_EQ(field.getCamera()->mScale, KX::Vector2<float>(0.75f, 0.75f));
    EXPECT_FLOAT_EQ(field.mTokenDestroyTaskDelay, 0.3f);

    const char* colours[] = {"token_blue", "token_green",  "token_orange", "token_purple",
                             "token_red",  "token_white", "token_yellow"};
    M3::GameFieldTokenManager& tokens = *game.mTokenManager;
    ASSERT_EQ(tokens.getPrototypes().size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const M3::TokenPrototype* prototype = tokens.findPrototype(colours[i]);
        ASSERT_NE(prototype, nullptr) << colours[i];
        ASSERT_EQ(prototype->mLayerCount, 1);
        const M3::GameFieldTokenComponentDef* def = prototype->mLayers[0]->mDef;
        EXPECT_EQ(def->mGroup, i);
        EXPECT_TRUE(def->mCanInteractWithGroup);
        EXPECT_EQ(def->mScene, std::string(colours[i]) + "_xml");
        EXPECT_TRUE(fs.isRegistered("default", def->mScene)) << "its scene ships too";
    }
    EXPECT_GE(game.mElementsManager->getDefs().size(), 1u);
    for (const M3::GameElementDef& def : game.mElementsManager->getDefs()) {
        EXPECT_FALSE(def.mName.empty());
        EXPECT_FALSE(def.mType.empty());
    }

    // The shipped camera shows a 9x9 board whole.
    field.resize(9, 9);
    game.update(0.0f);
    EXPECT_EQ(field.getVisibleClusterCount(), 9);
}

} // namespace
