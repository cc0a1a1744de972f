// The shipped player-data configuration, music, sounds and achievement popup:
// every resource they name is in the package "default" and reads cleanly.
#include "board_test_support.h"
#include "shipped_ui_scope.h"
#include "game/shell/achivment_target.h"
#include "game/shell/achivments_system.h"
#include "game/shell/common_achivment.h"
#include "game/shell/game_message.h"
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

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ShellContent, ShippedConfigurationAndSoundsAreComplete) {
    BoardTest::ShippedContentFiles content;

    for (int id = 0; id < M3::SoundPlayer::kSoundCount; ++id) {
        EXPECT_TRUE(content.fs.isRegistered("default", M3::SoundPlayer::soundName(id))) << id;
    }

    M3::MusicPlayer music;
    for (const char* state : {"MainMenuState", "MapState", "GameState"}) {
        const M3::MusicPlayer::State* found = music.findState(state);
        ASSERT_NE(found, nullptr) << state;
        ASSERT_FALSE(found->mTracks.empty()) << state;
        for (const M3::MusicPlayer::Track& track : found->mTracks) {
            EXPECT_TRUE(content.fs.isRegistered("default", track.mFileName)) << track.mFileName;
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
    ASSERT_EQ(content.fs.readFile("get_achiv_scene_xml", scene), 0);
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

// The message that an achievement of this definition counts, as the game
// sends it; a text it carries is kept in text.
M3::GameMessage countedMessage(const M3::TargetDef& def, std::string& text) {
    static const std::map<std::string, int32_t> kKinds = {
        {"CollectPoints", M3::PointsAdded},
        {"CollectPointsInLevelTarget", M3::PointsAdded},
        {"LevelComplete", M3::LevelWon},
        {"CollectStars", M3::LevelWon},
        {"DestroyTokens", M3::TokenComponentDestroyed},
        {"DestroyGameElements", M3::GameElementDestroyed},
        {"ActivateBooster", M3::BoosterUsed},
        {"BeatBestScores", M3::BestScoreBeaten},
        {"ActivateSuperModeInGame", M3::SuperModeStarted},
        {"ActivateSuperModeInlevelTarget", M3::SuperModeStarted},
        {"ProcessTotemTarget", M3::TotemProcessed},
        {"DestroyLinesTarget", M3::LineDestroyed},
        {"GetKeyBountyTarget", M3::KeyBountyTaken},
        {"DestroyQueueTarget", M3::QueueItemDestroyed},
        {"DestroyFireflyTarget", M3::FireflyDestroyed},
        {"UnlockAllUpgradesTarget", M3::AllUpgradesBought},
    };
    // A group of tokens stands for its red member.
    static const std::map<std::string, std::string> kTokenOfGroup = {{"", "token_red"},
                                                                     {"SimpleToken", "token_red"},
                                                                     {"BottleToken", "token_bottle_red"},
                                                                     {"Cristals", "token_component_crystal_red"}};
    M3::GameMessage message;
    const auto kind = kKinds.find(def.mType);
    EXPECT_NE(kind, kKinds.end()) << def.mType;
    message.mType = kind == kKinds.end() ? 0 : kind->second;
    text = def.mParamName;
    if (def.mType == "CollectStars") {
        text = "level_1_1_lvl"; // whatever else is won later, a new profile's first win is the first level
    } else if (message.mType == M3::TokenComponentDestroyed && kTokenOfGroup.count(text)) {
        text = kTokenOfGroup.at(text);
    }
    if (message.mType == M3::PointsAdded) {
        message.mParam0 = 1;
    } else if (message.mType == M3::TotemProcessed) {
        message.mParam0 = M3::ProcessTotemTarget::totemNumber(text);
    } else if (message.mType == M3::LevelWon || message.mType == M3::BoosterUsed) {
        message.mParam0 = M3::GameMessage::fromPointer(text.c_str());
    } else if (message.mType == M3::TokenComponentDestroyed || message.mType == M3::GameElementDestroyed) {
        message.mObjectName = text.c_str();
        message.mObjectType = text.c_str();
    }
    return message;
}

// Two achievements that finish a stage on the same event read as one
// achievement twice. On a new profile, within its first level, every event
// that an achievement counts is sent again and again (one point at a time
// for points) until every counter is past its last stage: no single message
// may finish stages of two achievements.
TEST(ShellContent, NoEventFinishesStagesOfTwoAchievements) {
    BoardTest::ShippedContentFiles content;
    // What each shipped achievement counts, read before any new profile's
    // system is made: the system is a singleton.
    std::vector<std::pair<std::string, M3::TargetDef>> counted;
    int32_t longest = 0;
    {
        testing::internal::CaptureStdout();
        const M3::AchivmentsSystem shipped;
        testing::internal::GetCapturedStdout();
        for (const M3::AchivmentsSystem::Entry& entry : shipped.mAchivmentsList) {
            counted.emplace_back(entry.mAchivment->mTitle, entry.mAchivment->mTargetDef);
            for (const M3::TargetPart& part : entry.mAchivment->mTargetDef.mPartsList) {
                longest = std::max(longest, part.mTargetCount);
            }
        }
    }
    ASSERT_FALSE(counted.empty());

    for (const auto& [title, def] : counted) {
        std::string text;
        const M3::GameMessage event = countedMessage(def, text);
        testing::internal::CaptureStdout();
        M3::AchivmentsSystem fresh;
        testing::internal::GetCapturedStdout();
        M3::GameMessage started;
        started.mType = M3::LevelStarted;
        fresh.onGameMessage(started);
        for (int32_t sent = 0; sent <= longest; ++sent) {
            std::vector<int32_t> before;
            for (const M3::AchivmentsSystem::Entry& entry : fresh.mAchivmentsList) {
                before.push_back(entry.mAchivment->mCurrentPartID);
            }
            M3::GameMessage copy = event;
            fresh.onGameMessage(copy);
            std::string finished;
            int finishing = 0;
            for (size_t i = 0; i < before.size(); ++i) {
                if (fresh.get(i)->mCurrentPartID != before[i]) {
                    finished += " " + fresh.get(i)->mTitle;
                    ++finishing;
                }
            }
            if (finishing > 1) {
                ADD_FAILURE() << "message " << sent + 1 << " of what " << title << " counts ("
                              << def.mType << " " << def.mParamName << ") finishes stages of" << finished;
                break;
            }
        }
    }
}

} // namespace
