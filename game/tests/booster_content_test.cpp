// The shipped booster configuration and super mode content: every value and
// effect they name is in the package "default" and loads cleanly.
#include "board_test_support.h"
#include "shipped_ui_scope.h"
#include "game/powerups/bomb_booster.h"
#include "game/powerups/booster_fx.h"
#include "game/powerups/booster_system.h"
#include "game/powerups/rush_mode_booster.h"

#include "config_manager.h"
#include "file_system.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

namespace {

TEST(BoosterContent, ShippedBoostersEffectsAndSuperModeScenesLoad) {
    BoardTest::ShippedContentFiles content;
    M3::BoosterSystem boosters;
    for (int kind = 0; kind < 7; ++kind) {
        EXPECT_GT(boosters.getBoosterByKind(kind)->mPrice, 0) << kind;
    }
    EXPECT_GT(static_cast<M3::RushModeBooster*>(boosters.getBoosterByKind(0))->mTimeIncrement, 0.0f);
    EXPECT_GT(static_cast<M3::BombBooster*>(boosters.getBoosterByKind(4))->mBombCount, 0);
    // Effects and scenes are drawn with sprites and fonts, which a run
    // without a device does not make: their files must be there and whole.
    const auto readXml = [&](const std::string& name, pugi::xml_document& document) {
        char* bytes = nullptr;
        if (content.fs.readFile(name.c_str(), bytes) != 0 || !bytes) {
            return false;
        }
        const bool parsed = static_cast<bool>(document.load_string(bytes));
        delete[] bytes;
        return parsed;
    };
    std::vector<std::string> effects = {"super_mode_effect_fx", "super_double_mode_effect_fx"};
    for (const auto& entry : boosters.mEffects) {
        EXPECT_GT(entry.second->mLife, 0.0f) << entry.first;
        effects.push_back(entry.second->mEffectName);
    }
    for (const std::string& name : effects) {
        pugi::xml_document document;
        ASSERT_TRUE(readXml(name, document)) << name;
        EXPECT_TRUE(document.child("root").child("ParticleFX")) << name;
    }
    for (const char* name : {"super_mode_popup_text_xml", "super_double_mode_popup_text_xml"}) {
        pugi::xml_document document;
        ASSERT_TRUE(readXml(name, document)) << name;
        EXPECT_TRUE(document.select_node("//Object[@type='Text'][@name='text']")) << name;
    }
    pugi::xml_document bar;
    ASSERT_TRUE(readXml("super_mode_bar_xml", bar));
    EXPECT_TRUE(bar.select_node("/Scene/Object[@name='root_group']/Childs/Object[@type='Sprite'][@name='masks_bar']"));
    for (const std::string& line : content.logs.lines()) {
        EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}

} // namespace
