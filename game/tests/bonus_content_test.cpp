// The shipped content has everything the bonuses ask for by name: their
// token layers with scenes, every particle effect, the sprite
// scripts of the bolts and the bomb's trail, and their sounds.
#include "board_test_support.h"
#include "shipped_ui_scope.h"
#include "config_manager.h"
#include "file_system.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/match3_game_base.h"
#include "game/powerups/bonus_manager.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

namespace {

// Builds the shipped content table and a fully initialised game. It then checks the definition of
// each bonus in kBonusTable, each listed particle effect file and each other resource the bonuses
// name. Any log line written along the way fails the test.
TEST(BonusContent, EveryBonusResourceShips) {
    BoardTest::ShippedContentFiles content;
    // The log is cleared first, so the last check counts only lines written by init and the
    // lookups below, not lines from building the content table.
    content.logs.clear();

    M3::Match3GameBase game;
    game.init();
    // The loop reads kBonusTable, so a bonus added to that table is checked here with no change to
    // the test.
    for (const M3::BonusManager::BonusKind& kind : M3::BonusManager::kBonusTable) {
        const M3::GameFieldTokenComponentDef* def = game.mTokenManager->findComponentDef(kind.componentName);
        // ASSERT ends the test here because the checks below dereference def.
        ASSERT_NE(def, nullptr) << kind.componentName;
        EXPECT_EQ(def->mGroup, -1) << "the bonus layer keeps its token's colour";
        EXPECT_TRUE(def->mCanInteractWithGroup);
        EXPECT_EQ(def->mSpawnChance, 0) << "bonuses are placed, never spawned";
        // The scene named by a bonus layer must also be registered under "default".
        EXPECT_TRUE(content.fs.isRegistered("default", def->mScene)) << def->mScene;
    }

    const char* effects[] = {
        "dynamite_bonus_explosion_type_a_fx",      "dynamite_bonus_explosion_type_b_fx",
        "dynamite_bonus_explosion_type_c_fx",      "dynamite_bonus_explosion_type_d_fx",
        "lightning_bonus_explosion_center_fx",     "lightning_bonus_sparkles_left_fx",
        "lightning_bonus_sparkles_right_fx",       "lightning_bonus_sparkles_top_fx",
        "lightning_bonus_sparkles_bottom_fx",      "coins_bonus_action_fx",
        "time_bonus_action_fx",                    "time_bonus_flying_thing_fx",
        "color_bomb_bonus_explosion_fx",           "color_bomb_bonus_flying_thing_blue_fx",
        "color_bomb_bonus_flying_thing_green_fx",  "color_bomb_bonus_flying_thing_orange_fx",
        "color_bomb_bonus_flying_thing_red_fx",    "color_bomb_bonus_flying_thing_yellow_fx",
        "color_bomb_bonus_flying_thing_purple_fx", "color_bomb_bonus_flying_thing_white_fx",
    };
    // Loading an effect makes its sprites, which needs a device; here the
    // file is only parsed.
    for (const char* name : effects) {
        ASSERT_TRUE(content.fs.isRegistered("default", name)) << name;
        pugi::xml_document document;
        // The file is read straight from the built content directory with pugixml rather than
        // through the file table, so it has to exist on disk under particles/bonus.
        const std::string path = KXTest::builtContentDirectory() + "/particles/bonus/" + name + ".xml";
        ASSERT_TRUE(document.load_file(path.c_str())) << path;
        // A missing node in pugixml yields an empty node whose attribute reads as 0. A file
        // without this element chain therefore fails the check below instead of crashing.
        const pugi::xml_node emitters = document.child("root").child("ParticleFX").child("mParticleEmitters");
        // sz is the emitter count, and it must be at least 1.
        EXPECT_GE(emitters.attribute("sz").as_int(), 1) << name;
    }
    for (const char* resource : {"bonus_lightning_sprites", "particles_sprites", "bonus_bolt_png", "bonus_bynamite_sound",
                                 "bonus_lightning_sound", "bonus_coins_sound", "bonus_time_sound",
                                 "bonus_color_bomb_sound"}) {
        EXPECT_TRUE(content.fs.isRegistered("default", resource)) << resource;
    }
    // gtest builds the message after << only when the expectation fails, so front() is read only
    // when at least one line exists.
    EXPECT_TRUE(content.logs.lines().empty()) << content.logs.lines().front();
}

} // namespace
