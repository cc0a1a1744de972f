// The level's own window in the game: the field's drawing kept to its
// viewport by the stencil, and a replay started from the start-level window
// inside the level, whose bought booster shows in the in-game bar. The game
// must be the active window to run its frames, so these tests run alone.
#include "game/core/camera.h"
#include "game/core/level_background.h"
#include "game/level/in_game_ui.h"
#include "game/level/ingame_booster_panel.h"
#include "game/level/ingame_interface.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_manager.h"
#include "game/level/level_stats_ext.h"
#include "game/powerups/bonus.h"
#include "game/powerups/bonus_manager.h"
#include "game/powerups/booster_fx.h"
#include "game/powerups/booster_system.h"
#include "game/powerups/time_booster_fx.h"
#include "particles/particle_fx.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "game/shell/app_state_manager.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/profile.h"
#include "board_messages.h"
#include "played_game_fixture.h"
#include "shown_pictures.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

class LevelWindow : public PlayedGame {
protected:
    const char* commandLine() const override { return "StartGameState"; }

    // Runs frames until the level is played (after its start animation).
    bool untilPlaying() {
        for (int frames = 0; frames < 300; ++frames) {
            if (level() && level()->getFlowState() == Flow::Playing) {
                return true;
            }
            pass();
        }
        return false;
    }
    static KX::UIWidget* shownWindow(const std::string& name) {
        for (KX::UIWidget* w : KX::UIManager::checkInstance()->getShownWidgets()) {
            if (w->mShown && w->mVisible && w->mName == name) {
                return w;
            }
        }
        return nullptr;
    }
    // The seconds the panel's clock shows ("mm : ss"); -1 without a clock.
    int shownSeconds() const {
        AE::ISceneNode* timer = panel()->mTimerNode;
        auto* label = timer ? dynamic_cast<AE::TextSceneNode*>(timer->findChild("label")) : nullptr;
        int minutes = 0, seconds = 0;
        if (!label || std::swscanf(label->mDisplayText.c_str(), L"%d : %d", &minutes, &seconds) != 2) {
            return -1;
        }
        return minutes * 60 + seconds;
    }
    // The replay window of the level in play, a booster bought in it and
    // Play: the level starts again with that booster in the bar's first slot.
    void replayWithBooster(int kind) {
        level()->mIngameInterface->showStartLevelWindow();
        KX::UIWidget* window = nullptr;
        for (int i = 0; i < 120 && !window; ++i) {
            pass();
            window = shownWindow("StartLevelWnd");
        }
        ASSERT_NE(window, nullptr);
        passes(20);
        KX::UIWidget* select = window->findChild("btn_select_booster_" + std::to_string(kind + 1));
        ASSERT_NE(select, nullptr);
        clickWidget(select);
        EXPECT_EQ(M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams.mBoosterSlots[0], kind)
            << "the click bought the booster";
        KX::UIWidget* play = window->findChild("btn_play");
        ASSERT_NE(play, nullptr);
        clickWidget(play);
        passes(10);
        ASSERT_TRUE(untilPlaying());
        passes(30);
    }
    // The layer the bonus manager gives a token for the time bonus.
    const M3::GameFieldTokenComponent* timeBonusLayer() const {
        for (const M3::GameFieldTokenComponent* layer : level()->mTokenManager->mComponentCache.mPrototypes) {
            const char* name = M3::BonusManager::bonusNameOfComponent(layer);
            if (name && std::strcmp(name, "BonusTime") == 0) {
                return layer;
            }
        }
        return nullptr;
    }
    // Whether a time bonus waits on the board or is at work.
    bool timeBonusInPlay() const {
        const M3::BonusManager* bonuses = level()->mBonusManager;
        for (const M3::IBonus* running : bonuses->getRunning()) {
            if (std::strcmp(running->getName(), "BonusTime") == 0) {
                return true;
            }
        }
        const M3::GameField* field = level()->mField;
        for (int y = 0; y < field->getHeight(); ++y) {
            for (int x = 0; x < field->getWidth(); ++x) {
                const char* name = bonuses->findBonusInMatch(field->getCell(x, y)->mToken);
                if (name && std::strcmp(name, "BonusTime") == 0) {
                    return true;
                }
            }
        }
        return false;
    }
    // A time bonus on the plain token farthest from the move, as a match of
    // four gives one.
    void putTimeBonusAwayFrom(const Move& move) {
        std::vector<M3::GameFieldToken*> candidates;
        M3::BonusManager::collectBonusCandidates(level()->mField, candidates, -1);
        M3::GameFieldToken* farthest = nullptr;
        int distance = -1;
        for (M3::GameFieldToken* token : candidates) {
            const int d = std::min(std::abs(token->mCell.x - move.ax) + std::abs(token->mCell.y - move.ay),
                                   std::abs(token->mCell.x - move.bx) + std::abs(token->mCell.y - move.by));
            if (d > distance) {
                distance = d;
                farthest = token;
            }
        }
        if (farthest) {
            level()->mBonusManager->giveBonus(farthest, timeBonusLayer());
        }
    }

    // The clock as each pass leaves it once the level is no longer played:
    // as the win shows it, then every pass after.
    void afterPass() override {
        if (!mWatchClock || level()->getFlowState() == Flow::Playing) {
            return;
        }
        if (mClockAtWin < 0) {
            mClockAtWin = shownSeconds();
            mPlayTimeAtWin = level()->mLevelStats->mPlayTime;
            mTimeBonusAtWin = timeBonusInPlay();
            return;
        }
        mClockAfterWin.push_back(shownSeconds());
    }
    bool mWatchClock = false;
    int mClockAtWin = -1;
    float mPlayTimeAtWin = 0.0f;
    bool mTimeBonusAtWin = false;
    std::vector<int> mClockAfterWin;

    // A player's click on the middle of a widget, of its click area when
    // it has one.
    void clickWidget(KX::UIWidget* w) {
        const KX::Vector2<float> corner = w->getAbsolutePosition();
        const KX::Vector2<float> size = w->getSize();
        if (w->mCustomRectEnabled) {
            click(int(corner.x + (w->mCustomRect.left + w->mCustomRect.right) / 2.0f),
                  int(corner.y + (w->mCustomRect.top + w->mCustomRect.bottom) / 2.0f));
            return;
        }
        click(int(corner.x + size.x / 2.0f), int(corner.y + size.y / 2.0f));
    }
};

bool white(uint32_t pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; }

TEST_F(LevelWindow, TheFieldStencilKeepsDrawingInsideTheViewport) {
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_TRUE(untilPlaying());
    // A viewport well inside the screen, so that there is an outside to see.
    M3::Camera* camera = level()->mField->getCamera();
    const M3::CameraViewport saved = camera->mViewport;
    camera->mViewport = M3::CameraViewport{200.0f, 150.0f, 760.0f, 610.0f};
    const M3::CameraViewport viewport = camera->mViewport;
    const int x0 = int(viewport.x0), y0 = int(viewport.y0), x1 = int(viewport.x1), y1 = int(viewport.y1);

    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    KX::Sprite* cover = KX::SpriteManager<KX::Sprite>::checkInstance()->createSpriteFromData(nullptr);
    cover->setColor(KX::Color(1.0f, 1.0f, 1.0f, 1.0f));
    cover->setPosition(0.0f, 0.0f);
    cover->setSize(KX::Vector2<float>(1024.0f, 768.0f));
    cover->updateVertices();
    rs->setClearColor(0xFF000000);
    auto draw = [&](bool withCover) {
        rs->beginFrame();
        level()->drawFieldStencil();
        if (withCover) {
            rs->beginMaskTest();
            cover->draw();
            rs->flush();
            rs->endMask();
        }
        rs->endFrame();
        return frame();
    };
    draw(true);
    const std::vector<uint32_t> maskOnly = draw(false);
    const std::vector<uint32_t> covered = draw(true);
    KX::SpriteManager<KX::Sprite>::checkInstance()->releaseSprite(cover);
    camera->mViewport = saved;
    ASSERT_FALSE(covered.empty());
    auto at = [](const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y) * 1024 + size_t(x)]; };

    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    EXPECT_FALSE(white(at(maskOnly, cx, cy))) << "the mask itself draws no colour";
    for (const auto& [x, y] : {std::pair{cx, cy}, std::pair{x0 + 2, y0 + 2}, std::pair{x1 - 3, y1 - 3}}) {
        EXPECT_TRUE(white(at(covered, x, y))) << "inside at " << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{x0 - 4, cy}, std::pair{x1 + 3, cy}, std::pair{cx, y0 - 4}, std::pair{cx, y1 + 3},
                               std::pair{2, 2}}) {
        EXPECT_FALSE(white(at(covered, x, y))) << "outside at " << x << "," << y;
    }
}

// The ground under the board (the background's lower layers) stays inside
// the board's viewport like the board: beside it, between the viewport and
// the crystal bar, the screen shows what it shows with no ground at all.
TEST_F(LevelWindow, TheGroundUnderTheBoardStaysInsideTheViewport) {
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_TRUE(untilPlaying());
    M3::LevelBackground* background = level()->mBackground;
    ASSERT_NE(background, nullptr);
    M3::BackgroundScene* ground = background->mScene;
    ASSERT_NE(ground, nullptr) << "the demo level has a ground to draw";
    const M3::CameraViewport viewport = level()->mField->getCamera()->mViewport;
    ASSERT_LT(viewport.x1 + 10.0f, 933.0f) << "a strip between the viewport and the crystal bar";
    passes(2);
    const std::vector<uint32_t> withGround = frame();
    background->mScene = nullptr;
    passes(2);
    const std::vector<uint32_t> without = frame();
    background->mScene = ground;
    ASSERT_FALSE(withGround.empty());
    ASSERT_EQ(withGround.size(), without.size());
    int strip = 0;
    int differing = 0;
    for (int y = 150; y < 600; ++y) {
        for (int x = int(viewport.x1) + 2; x < int(viewport.x1) + 10; ++x) {
            const size_t at = size_t(y) * 1024 + size_t(x);
            ++strip;
            differing += (withGround[at] & 0xFFFFFF) != (without[at] & 0xFFFFFF);
        }
    }
    // Drifting motes over the board's edges may cross the strip.
    EXPECT_LT(differing, strip / 10) << differing << " of " << strip << " pixels beside the viewport show the ground";
}

// The level failed window's Map button takes a click in its middle, where
// the player aims, not only at its top-left corner.
TEST_F(LevelWindow, TheFailedWindowsMapButtonTakesAClickInItsMiddle) {
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_TRUE(untilPlaying());
    M3::GameMessage failed;
    failed.mType = M3::GoalsFailed;
    M3::GameMessageDispatcher::checkInstance()->dispatch(failed);
    KX::UIWidget* window = nullptr;
    for (int i = 0; i < 400 && !(window && window->mTransparency >= 1.0f); ++i) {
        pass();
        window = shownWindow("LevelFailedWnd");
    }
    ASSERT_NE(window, nullptr) << "\"Level failed\" is shown";
    passes(10);
    KX::UIWidget* toMap = window->findChild("btn_to_map");
    ASSERT_NE(toMap, nullptr);
    // The middle of the 120 x 60 button the window draws at the layout's place.
    const KX::Vector2<float> corner = toMap->getAbsolutePosition();
    click(int(corner.x + 60.0f), int(corner.y + 30.0f));
    M3::AppStateManager* states = M3::AppStateManager::checkInstance();
    const M3::IAppState* next = states->getPendingState() ? states->getPendingState() : states->getCurrentState();
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->getName(), "MapState") << "a click in the middle of Map did nothing";
}

TEST_F(LevelWindow, ABoosterBoughtForAReplayShowsInTheBar) {
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_TRUE(untilPlaying());
    M3::Profile* profile = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile();
    ASSERT_NE(profile, nullptr);
    M3::ProfileGameplayParams& params = profile->mGamePlayParams;
    params.mUnlocks.mTimeBooster = true;
    params.mCrystalsCount = 100000;
    for (int32_t& slot : params.mBoosterSlots) {
        slot = -1;
    }
    M3::IngameBoosterPanel* bar = panel()->mBoosterPanel;
    ASSERT_NE(bar, nullptr);
    KX::UIWidget* button = bar->mPanel->findChild("booster_0_btn");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(bar->mSlots[0].kind, -1);
    EXPECT_FALSE(button->mVisible) << "the level began without boosters";

    const int timeKind = 3;
    replayWithBooster(timeKind);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_EQ(shownWindow("StartLevelWnd"), nullptr);
    EXPECT_EQ(bar->mSlots[0].kind, timeKind);
    EXPECT_NE(bar->mSlots[0].booster, nullptr);
    EXPECT_TRUE(button->mVisible);
    EXPECT_TRUE(KX::UIManager::checkInstance()->isWidgetReachable(button)) << "the player can use it";
}

// The time booster fired from the bar on a timed level puts its seconds
// back on the clock the panel shows; its sparkles burst and are gone.
TEST_F(LevelWindow, TheTimeBoosterPutsItsSecondsBackOnTheClockAndItsSparklesEnd) {
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_TRUE(untilPlaying());
    playInPlaceOfTheStartupLevel("level_1_48_lvl");
    ASSERT_FALSE(HasFatalFailure());
    M3::ProfileGameplayParams& params = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams;
    params.mUnlocks.mTimeBooster = true;
    params.mCrystalsCount = 100000;
    for (int32_t& slot : params.mBoosterSlots) {
        slot = -1;
    }
    const int timeKind = 3;
    replayWithBooster(timeKind);
    ASSERT_FALSE(HasFatalFailure());
    M3::IngameBoosterPanel* bar = panel()->mBoosterPanel;
    ASSERT_EQ(bar->mSlots[0].kind, timeKind);
    passes(90);  // three seconds of play
    const int before = shownSeconds();
    ASSERT_GT(before, 10) << "level 48 shows no clock";
    clickWidget(bar->mPanel->findChild("booster_0_btn")->findChild("btn"));
    passes(3);
    const int after = shownSeconds();
    EXPECT_GE(after, before + 4) << "the clock showed " << before << " s before the booster and " << after
                                 << " s after";
    auto* effect = static_cast<M3::TimeBoosterFX*>(M3::BoosterSystem::checkInstance()->findEffect("TimeBooster"));
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->mEffect, nullptr);
    EXPECT_FALSE(effect->mEffect->effectIsDead()) << "no sparkles while the booster acts";
    passes(120);
    EXPECT_TRUE(effect->mEffect->effectIsDead()) << "the sparkles stay four seconds after the booster";
}

// Bright Crystals bought in the start window: each crystal the player's
// moves gather scores a few crystals' points, and the level plays on with
// the panel's score short of its goal (level 50 asks 13000 points). A
// crystal is worth a few crystals, not a level.
TEST_F(LevelWindow, ACrystalUnderBrightCrystalsIsWorthAFewCrystalsNotALevel) {
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_TRUE(untilPlaying());
    playInPlaceOfTheStartupLevel("level_1_50_lvl");
    ASSERT_FALSE(HasFatalFailure());
    M3::ProfileGameplayParams& params = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams;
    params.mUnlocks.mCrystalPointsBooster = true;
    params.mCrystalsCount = 100000;
    for (int32_t& slot : params.mBoosterSlots) {
        slot = -1;
    }
    const int brightCrystalsKind = 2;
    replayWithBooster(brightCrystalsKind);
    ASSERT_FALSE(HasFatalFailure());
    auto* stats = static_cast<M3::LevelStatsExt*>(level()->mLevelStats);
    ASSERT_EQ(stats->mCrystalCount, 0);
    const int crystalPoints =
        M3::LevelStatsExt::basePointsPerCrystal(params.mEntitiesUpgrades.mEntityScoresPerCrystal);
    ASSERT_GT(crystalPoints, 0);

    // Each crystal's score, counted in crystals at the multiplier of the
    // moment: the score that comes with the crystal count's step.
    std::vector<double> worth;
    int counted = 0;
    BoardTest::MessageLog scores;
    scores.mOnMessage = [&](M3::GameMessage& message) {
        if (message.mType == M3::PointsAdded && stats->mCrystalCount != counted) {
            counted = stats->mCrystalCount;
            worth.push_back(double(message.mParam0) / (crystalPoints * stats->getScoreMultiplier()));
        }
    };
    M3::subscribeToGameBus(&scores);
    playMoves(40, [&] { return findMove(); }, [&] { return stats->mCrystalCount > 0; });
    M3::unsubscribeFromGameBus(&scores);

    ASSERT_FALSE(worth.empty()) << "forty moves gathered no crystal";
    for (double crystals : worth) {
        EXPECT_GT(crystals, 1.0) << "Bright Crystals added nothing to a crystal";
        EXPECT_LE(crystals, 5.0) << "a crystal under Bright Crystals scored " << crystals << " crystals' points";
    }
    const AE::TextSceneNode* score = dynamic_cast<AE::TextSceneNode*>(panel()->mScoreNode);
    ASSERT_NE(score, nullptr);
    ASSERT_TRUE(waitUntil([&] { return score->mDisplayText == std::to_wstring(stats->mTotalScore); }, 5.0))
        << "the panel shows " << std::string(score->mDisplayText.begin(), score->mDisplayText.end());
    const int shown = std::stoi(score->mDisplayText);
    EXPECT_GE(shown, crystalPoints * 2) << "the panel shows no crystal's points";
    EXPECT_LT(shown, 13000) << "the crystals won the level";
    EXPECT_EQ(level()->getFlowState(), Flow::Playing);
}

// A booster slot of the bar is the tile it draws: its size is the tile's,
// a click beside the tile leaves the booster alone and a click near the
// tile's corner uses it.
TEST_F(LevelWindow, ABoosterSlotIsTheTileItDrawsAndTakesClicksAllOverIt) {
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_TRUE(untilPlaying());
    playInPlaceOfTheStartupLevel("level_1_48_lvl");
    ASSERT_FALSE(HasFatalFailure());
    M3::ProfileGameplayParams& params = M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams;
    params.mUnlocks.mTimeBooster = true;
    params.mCrystalsCount = 100000;
    for (int32_t& slot : params.mBoosterSlots) {
        slot = -1;
    }
    replayWithBooster(3);
    ASSERT_FALSE(HasFatalFailure());
    M3::IngameBoosterPanel* bar = panel()->mBoosterPanel;
    KX::UIWidget* slot = bar->mPanel->findChild("booster_0_btn");
    ASSERT_NE(slot, nullptr);
    std::vector<GameTest::ShownPicture> drawn;
    GameTest::collectPictures(M3::sceneOfWidget(slot), drawn);
    const auto tile = std::find_if(drawn.begin(), drawn.end(), [](const auto& p) { return p.node == "back"; });
    ASSERT_NE(tile, drawn.end()) << "the slot draws no tile";
    const KX::Rect r = tile->rect;
    EXPECT_NEAR(slot->getSize().x, r.right - r.left, GameTest::kSlack) << "the slot is wider than its tile";
    EXPECT_NEAR(slot->getSize().y, r.bottom - r.top, GameTest::kSlack) << "the slot is taller than its tile";
    for (const GameTest::ShownPicture& p : drawn) {
        EXPECT_TRUE(GameTest::inside(p.rect, r)) << p.node << " at " << GameTest::describeRect(p.rect)
                                                 << " lies outside the tile at " << GameTest::describeRect(r);
    }
    click(int(r.right) + 12, int(r.bottom) - 6);
    passes(3);
    EXPECT_FALSE(bar->mSlots[0].used) << "a click beside the tile used the booster";
    click(int(r.right) - 4, int(r.bottom) - 4);
    passes(3);
    EXPECT_TRUE(bar->mSlots[0].used) << "a click near the tile's corner did not use the booster";
}

// A player who has finished the campaign wins the first level some seconds
// in, with a time bonus on the board: the level's end sets it off, and the
// seconds it gives come after the level was decided. The clock shows the time
// left at the win and keeps it while the finished window is up; it never
// jumps back to the level's full limit.
TEST_F(LevelWindow, TheClockKeepsTheTimeLeftAtTheWinThroughTheEndWindow) {
    ASSERT_TRUE(waitForState("GameState"));
    ASSERT_TRUE(untilPlaying());
    finishLessons();
    M3::ProfileGameplayParams::EntitiesUpgrades& upgrades =
        M3::TolvaroProfileSystem::checkInstance()->getCurrentProfile()->mGamePlayParams.mEntitiesUpgrades;
    upgrades.mEntityMaxCrystalsOnField = 4;
    upgrades.mEntityScoresPerCrystal = 4;
    upgrades.mBonusTime = 4;
    playInPlaceOfTheStartupLevel("level_1_1_lvl");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(timeBonusLayer(), nullptr);
    passes(150);  // five seconds on the clock before the first move
    ASSERT_GT(shownSeconds(), 0) << "level 1 shows no clock";
    ASSERT_LT(shownSeconds(), 120) << "the clock does not run";

    mWatchClock = true;
    playMoves(40, [&]() -> std::optional<Move> {
        const std::optional<Move> move = biggestMove();
        if (move && !timeBonusInPlay()) {
            putTimeBonusAwayFrom(*move);
        }
        return move;
    });
    ASSERT_TRUE(level()->mLevelWon) << "the first level was not won in 40 moves";
    open("FinishLevelWnd");
    ASSERT_FALSE(HasFatalFailure());
    passes(90);
    mWatchClock = false;

    ASSERT_TRUE(mTimeBonusAtWin) << "no time bonus was left to go off at the win";
    EXPECT_EQ(mClockAtWin, int(120.0f - mPlayTimeAtWin)) << "the clock at the win shows another time than was left";
    EXPECT_LT(mClockAtWin, 120);
    ASSERT_FALSE(mClockAfterWin.empty());
    for (size_t i = 0; i < mClockAfterWin.size(); ++i) {
        ASSERT_EQ(mClockAfterWin[i], mClockAtWin)
            << "the clock showed " << mClockAtWin << " s left at the win and " << mClockAfterWin[i] << " s "
            << i + 1 << " frames later";
    }
}

} // namespace
