// The shipped player-data configuration, music, sounds and achievement popup:
// every resource they name is in the package "default" and reads cleanly.
#include "board_test_support.h"
#include "game/shell/achivment_target.h"
#include "game/shell/achivments_system.h"
#include "game/shell/kies_bounty_helper.h"
#include "game/shell/music_player.h"
#include "game/shell/sound_player.h"
#include "game/shell/unlock_elements_manager.h"

#include "config_manager.h"
#include "file_system.h"
#include "scene/marker.h"
#include "scene/scene_loader.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "test_support.h"
#include "ui/text_manager.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <pugixml.hpp>

#include <memory>

namespace {

TEST(ShellContent, ShippedConfigurationAndSoundsAreComplete) {
    KXTest::LogCapture log;
    BoardTest::ContentFolderScope folder(KXTest::builtContentDirectory());
    KX::FileSystem fs;
    KX::ConfigManager config;
    config.load();
    fs.loadFilesLocationInfo();

    for (int id = 0; id < M3::SoundPlayer::kSoundCount; ++id) {
        EXPECT_TRUE(fs.isRegistered("default", M3::SoundPlayer::soundName(id))) << id;
    }

    M3::MusicPlayer music;
    for (const char* state : {"MainMenuState", "MapState", "GameState"}) {
        const M3::MusicPlayer::State* found = music.findState(state);
        ASSERT_NE(found, nullptr) << state;
        ASSERT_FALSE(found->mTracks.empty()) << state;
        for (const M3::MusicPlayer::Track& track : found->mTracks) {
            EXPECT_TRUE(fs.isRegistered("default", track.mFileName)) << track.mFileName;
        }
    }

    testing::internal::CaptureStdout();
    M3::AchivmentsSystem achivments;
    const std::string missing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing, "") << "every member is written out";
    ASSERT_GE(achivments.mAchivmentsList.size(), 10u);
    for (const M3::AchivmentsSystem::Entry& entry : achivments.mAchivmentsList) {
        const M3::CommonAchivment& a = *entry.mAchivment;
        EXPECT_NE(a.mTarget, nullptr) << a.mTargetDef.mType;
        EXPECT_GE(a.mPartCount, 1) << a.mTitle;
        EXPECT_FALSE(a.mTitle.empty());
    }
    KX::TextManager texts;
    texts.reload();
    for (const M3::AchivmentsSystem::Entry& entry : achivments.mAchivmentsList) {
        const M3::CommonAchivment& a = *entry.mAchivment;
        EXPECT_NE(texts.getText(a.mTitle), L"!ERROR!") << a.mTitle;
        // Nothing in the game shows stars: an achievement that speaks of
        // them promises what the player never sees.
        for (const std::string* key : {&a.mTitle, &a.mDescription0, &a.mDescription1, &a.mDescription2}) {
            std::wstring word;
            for (wchar_t c : texts.getText(*key) + L" ") {
                if (std::iswalpha(wint_t(c))) {
                    word += wchar_t(std::towlower(wint_t(c)));
                    continue;
                }
                EXPECT_TRUE(word != L"star" && word != L"stars") << *key;
                word.clear();
            }
        }
        // The stars' target is reached by the first level won, and says so.
        if (a.mTargetDef.mType == "CollectStars") {
            EXPECT_NE(texts.getText(a.mDescription0).find(L"Win a level"), std::wstring::npos) << a.mDescription0;
        }
    }
    const M3::CommonAchivment& points = *achivments.get(0);
    EXPECT_EQ(points.mTargetDef.mType, "CollectPoints");
    ASSERT_EQ(points.mTargetDef.mPartsList.size(), 3u);
    EXPECT_EQ(points.mTargetDef.mPartsList[2].mTargetCount, 20000);

    // The popup has what the system fills and plays.
    ASSERT_NE(achivments.mPopup, nullptr);
    // The stage icons are sprites, which a run without a device does not
    // create; the scene file must still name them.
    char* scene = nullptr;
    ASSERT_EQ(fs.readFile("get_achiv_scene_xml", scene), 0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(scene));
    delete[] scene;
    for (const char* node : {"icon1", "icon2", "icon3"}) {
        const std::string query = std::string("//Object[@name='") + node + "']";
        EXPECT_TRUE(document.select_node(query.c_str())) << node;
    }
    AE::ISceneNode* title = achivments.mPopup->findChild("title");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->getType(), 4) << "a text node";
    EXPECT_TRUE(static_cast<AE::TextSceneNode*>(title)->mLocaleEnable) << "titles are text keys";
    AE::Marker* show = achivments.mPopup->findMarker("show");
    ASSERT_NE(show, nullptr);
    EXPECT_GT(show->getDuration(), 1.0f);

    M3::UnlockElementsManager unlocks;
    unlocks.loadConfig();
    ASSERT_FALSE(unlocks.mUnlocks.empty());
    M3::KiesBountyHelper bounty;
    EXPECT_EQ(bounty.mCrystalsBounty, 150);
    EXPECT_EQ(bounty.mSlotMachineChipsBounty, 3);
    EXPECT_EQ(bounty.mBoostersBounty, 3);
}

} // namespace
