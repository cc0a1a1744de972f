// The shipped content has everything the totems ask for by name: their
// configurations (read with the values they hold), every particle effect,
// the totem bar's scene and config, its video clips, and the sounds.
#include "board_test_support.h"
#include "shipped_ui_scope.h"
#include "config_manager.h"
#include "file_system.h"
#include "game/powerups/totems_manager.h"
#include "game/powerups/totems_panel.h"
#include "game/shell/save_game_input_serializer.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

namespace {

// Checks that the built content registers and holds every resource the totems load by name. Each
// particle effect is looked up in the file system and then parsed straight from the built content
// directory, and it must list at least one emitter. Each totem configuration and the panel
// configuration are loaded through the save-game serializer and must contain their parameter node.
// After that come the panel's video names for every totem, upgrade levels 1 to 4 and clips 1 to 3,
// then the panel scene, the sprite script and the sounds. The log is emptied first and must stay
// empty to the end.
TEST(TotemContent, EveryTotemResourceShips) {
    BoardTest::ShippedContentFiles content;
    // Emptied so that the closing check sees only lines written while this test loads content.
    content.logs.clear();

    const char* const effects[] = {
        "red_totem_fireball_fx",
        "red_totem_fireball_explosion_type_a_fx",
        "red_totem_fireball_explosion_type_b_fx",
        "blue_totem_fireball_fx",
        "blue_totem_fireball_lightning_type_a_fx",
        "blue_totem_fireball_lightning_type_b_fx",
        "blue_totem_fireball_lightning_type_c_fx",
        "purple_totem_flying_thing_fx",
        "purple_totem_action_fx",
        "yellow_totem_flying_thing_fx",
        "yellow_totem_action_fx",
        "white_totem_flying_thing_fx",
        "white_totem_action_fx",
        "orange_totem_flying_thing_fx",
        "orange_totem_appearence_fx",
        "orange_totem_action_fx",
        "green_totem_flying_thing_fx",
        "green_totem_gather_crystal_fx",
        "green_totem_flying_crystal_red_fx",
        "green_totem_flying_crystal_blue_fx",
        "green_totem_flying_crystal_green_fx",
        "green_totem_flying_crystal_purple_fx",
        "green_totem_flying_crystal_yellow_fx",
        "green_totem_flying_crystal_orange_fx",
        "green_totem_flying_crystal_white_fx",
    };
    // Loading an effect makes its sprites, which needs a device; here the
    // file is only parsed.
    for (const char* name : effects) {
        ASSERT_TRUE(content.fs.isRegistered("default", name)) << name;
        pugi::xml_document document;
        // The registration check above only proves that the name is known; the file itself is read
        // from the built content directory.
        const std::string path = KXTest::builtContentDirectory() + "/particles/totem/" + name + ".xml";
        ASSERT_TRUE(document.load_file(path.c_str())) << path;
        const pugi::xml_node emitters = document.child("root").child("ParticleFX").child("mParticleEmitters");
        // pugixml returns empty nodes along a missing path and as_int gives 0 for a missing
        // attribute, so a file without the emitter list fails here.
        EXPECT_GE(emitters.attribute("sz").as_int(), 1) << name;
    }

    const struct {
        const char* resource;
        const char* node;
    } configs[] = {
        {"totem_green_config_xml", "TotemGreenParameters"},   {"totem_blue_config_xml", "TotemBlueParameters"},
        {"totem_white_config_xml", "TotemWhiteParameters"},   {"totem_yellow_config_xml", "TotemYellowParameters"},
        {"totem_red_config_xml", "TotemRedParameters"},       {"totem_orange_config_xml", "TotemOrangeParameters"},
        {"totem_purple_config_xml", "TotemPurpleParameters"}, {"totems_panel_config_xml", "TotemsPanelParameters"},
    };
    for (const auto& c : configs) {
        SaveGameInputSerializer in;
        // A nonzero result means the resource could not be loaded, and the test stops for it.
        ASSERT_EQ(in.loadConfig(c.resource), 0) << c.resource;
        M3::TotemsPanel::Parameters ignored;
        // Whatever loadObject prints to stdout while reading is captured and thrown away, keeping
        // the test output quiet.
        testing::internal::CaptureStdout();
        // Only the node's presence is checked here; the members are the totems' own.
        const int found = in.loadObject(c.node, ignored);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(found, 0) << c.resource;
    }

    // Slot 0 is skipped because videoName gives an empty name for it. Every slot, level and clip
    // is checked both without and with the alpha track.
    for (int index = 1; index < M3::TotemsManager::kSlots; ++index) {
        for (int level = 1; level <= 4; ++level) {
            for (int n = 1; n <= 3; ++n) {
                for (bool alpha : {false, true}) {
                    const std::string name = M3::TotemsPanel::videoName(index, level, n, alpha);
                    EXPECT_TRUE(content.fs.isRegistered("default", name)) << name;
                }
            }
        }
    }
    for (const char* resource :
         {"totems_panel_xml", "totem_sprites_lua", "totem_blue1_sound", "totem_blue2_sound", "totem_red1_sound",
          "totem_red2_sound", "totem_green1_sound", "totem_green2_sound", "totem_purp1_sound", "totem_purp2_sound",
          "totem_white1_sound", "totem_white2_sound", "totem_orange_sound", "totem_yellow_sound"}) {
        EXPECT_TRUE(content.fs.isRegistered("default", resource)) << resource;
    }
    // gtest evaluates the streamed message only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(content.logs.lines().empty()) << content.logs.lines().front();
}

} // namespace
