// level_check: plays every level of the campaign through the game's own
// board code, without a window, with a simple seeded player that always takes
// the move that lines up the most tokens. The player takes its time as a
// person does: before every move it looks at the board for a think time
// (2.5 s unless --think says otherwise) while the game runs on, so the level's
// clock runs during the thinking exactly as it does in the game, on top of
// the game's own animations. For each level it reports how often that player
// won at that pace, the time it used, the points it scored against the goal
// and the extra goal (the key), and whether the level was already won or
// scored before its first move. Then, per room of the map, the median share
// won and, with --targets, the difficulty targets the campaign is tuned to.
//
//   level_check [--content DIR/] [--plays N] [--seed S] [--think SECONDS] [--openings] [--finished]
//               [--booster NAME]... [--boosters-config FILE] [--targets] [--strict] [--verbose] [LEVEL...]
//
// Without LEVEL names the campaign is read from the map: every room of the
// map configuration, every level node of the room's scene. The level files
// played are also checked against each other (no two the same once comments
// are set aside) and for a limit that can fail.
//
// With --openings each play ends without a swap: the board is shuffled once
// as it is when it opens without a move, every booster the level offers the
// player is used (those that act from the start through the booster slots,
// as the start window leaves them, the others as the in-game bar fires them)
// and the totems act on whatever that lines up; the first play also lets the
// level's clock run out. Such a play must neither score before the boosters,
// nor reach the level's points goal, nor win at all.
//
// Without --finished the player has what the campaign gave on the way to
// the level. With --finished it is a player who has finished the campaign
// and comes back to the level: every booster open, every totem, bonus and
// upgrade at its highest level, and crystals enough to buy any booster.
//
// With --booster NAME (a booster's name, "CrystalPointsBooster", or its kind,
// 0 to 6; given again for more boosters) each level that the campaign has
// opened the booster for by then is played as above twice over, on the same
// draws: without a booster, and with that one used as a player uses it. A
// booster that acts from the start goes into a slot, as the start window
// leaves it; one of the in-game bar is fired at its first chance: as soon as
// the player looks at the board and it can act, the extra time once the
// level's clock has run as long as it gives back. Endless levels are left
// out. For each level it prints the share won without and with the booster,
// and for each room the medians of both over the room's levels where the
// booster is open, and the rise. A booster helps; it does not win: a rise of
// more than 20 points is a fault, and so is, on a level that asks for points
// alone, a booster whose extra points (the mean points with it less the mean
// without, over the same draws) are more than the goal: the booster alone
// would reach it, however few of the room's levels ask for points.
// --boosters-config FILE reads the boosters' prices and strengths from FILE
// over the content's "boosters_config_xml".
//
// With --strict the exit status is 1 when a level scores or is won before
// its first move or without a swap, reaches its points goal without a swap,
// is never won (without --openings and --booster), has no
// limit that can fail, or is a copy of another; with --booster, when a
// booster raises a room's median share won by more than 20 points or brings
// more extra points than a level's points goal; and, with
// --targets when the whole campaign is played, when a difficulty target is
// missed.
#include "config_manager.h"
#include "file_system.h"
#include "game/core/available_move.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/game_task_queue.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_mode.h"
#include "game/core/level_stats.h"
#include "game/app/game_level_add_ons.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/booster_system.h"
#include "game/powerups/time_booster.h"
#include "game/screens/shop_wnd.h"
#include "game/screens/start_level_ui.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/profile.h"
#include "game/shell/sound_player.h"
#include "game/shell/tolvaro_profile_system.h"
#include "game/shell/unlock_elements_manager.h"
#include "kx_crt_rand.h"
#include "kx_platform.h"
#include "log_system.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A play that has not ended after this many moves or game seconds is lost:
// the simple player cannot finish it.
constexpr int kMaxMoves = 500;
constexpr float kMaxPlaySeconds = 1800.0f;
// A board that never rests (a creature walking, a queue rolling) is played
// on after this long.
constexpr int kMaxWaitFrames = 120;
// Booster effects and delayed destructions are waited for this long at most.
constexpr int kMaxSettleFrames = 600;

// The campaign levels without a limit that can fail: endless levels, which
// end as "Level over" whatever the player did and whose start window says
// they run until the time runs out. Every other level must be able to fail.
const char* const kEndlessLevels[] = {"level_1_13_lvl", "level_1_26_lvl", "level_1_31_lvl", "level_1_48_lvl",
                                       "level_1_54_lvl", "level_1_55_lvl", "level_1_60_lvl"};
constexpr size_t kMaxEndlessLevels = 8;
static_assert(std::size(kEndlessLevels) <= kMaxEndlessLevels, "at most eight campaign levels may be endless");

// The difficulty the campaign is tuned to, as shares won at the default pace.
struct RoomTarget {
    double low;
    double high;
};
const RoomTarget kRoomTargets[] = {{0.85, 1.0}, {0.60, 0.85}, {0.35, 0.70}};
// No level is a wall, and after the first levels none is filler.
constexpr double kLevelFloor = 0.25;
constexpr double kLevelCeiling = 0.97;
constexpr int kLastFreeLevel = 10;
// A booster helps; it does not win: it raises no room's median share won by
// more than this.
constexpr double kMaxBoosterRise = 0.20;

struct Options {
    std::string content;
    int plays = 20;
    unsigned seed = 1;
    float think = 2.5f;
    bool openings = false;
    bool finished = false;
    bool targets = false;
    bool strict = false;
    bool verbose = false;
    // The boosters played with, by name or kind, each against the same
    // plays without.
    std::vector<std::string> boosters;
    std::string boostersConfig;
    std::vector<std::string> levels;
};

struct CampaignLevel {
    std::string name;
    // 1 for the first room of the map.
    int room = 0;
};

// What a level asks, read from its goals once it is loaded.
struct LevelFacts {
    int scoreGoal = 0;
    int extraGoal = 0;
    // A limit that fails the level: seconds or moves (0 for none).
    int limitSeconds = 0;
    int limitMoves = 0;
    // A clock that only ends the level (LevelGoalPlayNSeconds).
    int playSeconds = 0;
    // The level mode ends as "Level over" instead of failing.
    bool unlimited = false;
    // A goal besides the points, the limits and the clock (a path, tokens
    // to destroy, crystals to gather...): the points do not decide alone.
    bool otherGoal = false;
};

struct Play {
    bool won = false;
    bool wonBeforeFirstMove = false;
    bool wonWithoutSwap = false;
    // The level's points goal reached without a swap.
    bool pointsGoalWithoutSwap = false;
    // What the board scored before the player could move.
    int pointsBeforeFirstMove = 0;
    bool loaded = false;
    int moves = 0;
    int points = 0;
    // The level's clock at the end of the play.
    float playTime = 0.0f;
    // Each goal's type and its state at the end: reached, running or failed.
    std::string goals;
};

std::string readResource(KX::FileSystem& fs, const std::string& name) {
    char* buffer = nullptr;
    std::string text;
    if (fs.readFile(name.c_str(), buffer) == 0 && buffer) {
        text = buffer;
    }
    delete[] buffer;
    return text;
}

// The level node names of every room of the map, room by room: the level
// resources carry the same names.
std::vector<CampaignLevel> campaignLevels(KX::FileSystem& fs) {
    std::vector<CampaignLevel> levels;
    pugi::xml_document config;
    const std::string configText = readResource(fs, "super_mega_fucking_map_config_xml");
    if (!config.load_string(configText.c_str())) {
        std::fprintf(stderr, "level_check: the map configuration does not parse\n");
        return levels;
    }
    int room = 0;
    for (pugi::xml_node roomNode : config.child("root").child("rooms").children("room")) {
        ++room;
        const std::string sceneName = roomNode.attribute("name").as_string();
        pugi::xml_document scene;
        const std::string sceneText = readResource(fs, sceneName);
        if (!scene.load_string(sceneText.c_str())) {
            std::fprintf(stderr, "level_check: the room scene %s is missing or does not parse\n", sceneName.c_str());
            continue;
        }
        const pugi::xpath_node list = scene.select_node("//Object[@name='levels']");
        for (pugi::xml_node level : list.node().child("Childs").children("Object")) {
            levels.push_back({level.attribute("name").as_string(), room});
            for (pugi::xml_node sub : level.child("Childs").children("Object")) {
                const std::string name = sub.attribute("name").as_string();
                if (name != "playerIcon") {
                    levels.push_back({name, room});
                }
            }
        }
    }
    return levels;
}

// The level's number on the map ("level_1_12_lvl" is 12, the bonus level
// "level_1_3d_lvl" beside level 3 is 3); 0 for another name.
int levelNumber(const std::string& name) {
    const std::string prefix = "level_1_";
    return name.compare(0, prefix.size(), prefix) == 0 ? std::atoi(name.c_str() + prefix.size()) : 0;
}

bool isEndless(const std::string& name) {
    return std::any_of(std::begin(kEndlessLevels), std::end(kEndlessLevels),
                       [&](const char* endless) { return name == endless; });
}

// A level file as the game reads it: without its comments and with every
// run of white space made one space.
std::string withoutComments(const std::string& text) {
    std::string bare;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find("<!--", at);
        const size_t end = open == std::string::npos ? text.size() : open;
        for (size_t i = at; i < end; ++i) {
            const bool space = std::isspace(static_cast<unsigned char>(text[i])) != 0;
            if (!space) {
                bare += text[i];
            } else if (!bare.empty() && bare.back() != ' ') {
                bare += ' ';
            }
        }
        if (open == std::string::npos) {
            break;
        }
        const size_t close = text.find("-->", open + 4);
        at = close == std::string::npos ? text.size() : close + 3;
    }
    return bare;
}

class Checker {
public:
    Checker(const std::vector<CampaignLevel>& campaign, float think, bool finished)
        : mCampaign(campaign), mThinkFrames(static_cast<int>(std::lround(think / kFrame))), mFinished(finished) {
        // The levels play with the game's own bonuses, totems and boosters.
        M3::setLevelAddOns(M3::gameLevelAddOns());
        mProfiles = std::make_unique<M3::TolvaroProfileSystem>();
        mProfiles->createProfile(L"Checker", true);
        mBoosters.loadConfig();
        mUnlocks.loadConfig();
    }

    // The boosters' settings over those of the content.
    void loadBoostersConfig(const std::string& text) { mBoosters.loadConfig(text.data(), text.size()); }

    // The kind of a booster given by its name or its kind number; -1 for
    // neither.
    int boosterKind(const std::string& nameOrKind) const {
        for (int kind = 0; kind < M3::BoosterKindCount; ++kind) {
            const M3::IBooster* booster = mBoosters.getBoosterByKind(kind);
            if (nameOrKind == std::to_string(kind) || (booster && nameOrKind == booster->getName())) {
                return kind;
            }
        }
        return -1;
    }
    std::string boosterName(int kind) const {
        const M3::IBooster* booster = mBoosters.getBoosterByKind(kind);
        return booster ? booster->getName() : std::to_string(kind);
    }

    // Whether the campaign has opened the booster kind for the player who
    // opens the level.
    bool boosterOpen(const std::string& level, int kind) {
        unlockUpTo(level);
        const M3::Profile* profile = mProfiles->getCurrentProfile();
        return profile && M3::StartLevelUI::isBoosterUnlocked(profile->mGamePlayParams, kind);
    }

    // One play of the level; with a booster kind (not -1) the player uses
    // that booster as a player does.
    Play play(const std::string& level, unsigned seed, bool openingOnly, bool waitOutClock, int booster = -1) {
        Play result;
        std::mt19937 random(seed);
        KX::crtSrand(seed);
        // The player has what the campaign gave on the way here: the totems
        // and bonuses, and the boosters on offer.
        unlockUpTo(level);
        const unsigned startBoosters = openingOnly ? selectStartBoosters() : selectBooster(booster);
        // A booster of the in-game bar, until the player fires it.
        M3::IBooster* barBooster = nullptr;
        if (!openingOnly && booster >= 0 && !(startBoosters & (1u << booster))) {
            barBooster = mBoosters.getBoosterByKind(booster);
        }
        // The spawner draws its colours from the clock: each play starts it
        // somewhere else. A board that has finished a level keeps tokens in
        // flight into the next one, so every play gets a fresh board.
        KXP::setTestClockCounts(static_cast<int64_t>(seed) * 1000003);
        mGame.reset();
        mGame = std::make_unique<M3::Match3GameExtension>();
        mGame->init();
        if (mGame->loadLevel(level.c_str()) != 0) {
            return result;
        }
        result.loaded = true;
        float time = 0.0f;
        while (mGame->getFlowState() < M3::Match3GameExtension::Playing && time < 60.0f) {
            step();
            time += kFrame;
        }
        // The drop-in's cascades run out before the player can move.
        waitUntilQuiet();
        if (openingOnly && playing()) {
            // A first board without a move is shuffled before the player
            // can move; few draws give one, so every opening is shuffled.
            M3::GameMessage shuffle;
            shuffle.mType = M3::ShuffleRequested;
            mBus.dispatch(shuffle);
            // The shuffle's flight, then whatever it lined up.
            waitUntilQuiet();
            waitUntilQuiet();
        }
        result.pointsBeforeFirstMove = score();
        auto* swaps = static_cast<M3::GameFieldControllerSwap*>(mGame->mSwapController);
        if (mGame->getFlowState() >= M3::Match3GameExtension::Ending) {
            result.wonBeforeFirstMove = finish();
        }
        if (openingOnly) {
            if (playing()) {
                useBoostersWithoutSwap(startBoosters, waitOutClock);
            }
            if (mGame->getFlowState() >= M3::Match3GameExtension::Ending) {
                result.wonWithoutSwap = finish();
            }
            result.won = result.wonBeforeFirstMove || result.wonWithoutSwap;
            result.points = score();
            const int goal = facts().scoreGoal;
            result.pointsGoalWithoutSwap = goal > 0 && result.points >= goal;
            result.goals = goalStates();
            result.playTime = playTime();
            return result;
        }
        time = 0.0f;
        while (playing() && result.moves < kMaxMoves && time < kMaxPlaySeconds) {
            // The player fires the bar's booster at its first chance, and
            // looks at the board before every move; the level's clock runs
            // meanwhile.
            const bool fired = barBooster && firstChance(*barBooster);
            if (fired) {
                fireFromBar(booster);
                barBooster = nullptr;
            }
            time += think();
            if (fired) {
                // What the booster broke falls before the player moves.
                time += waitUntilQuiet();
            }
            if (!playing()) {
                break;
            }
            M3::AvailableMoveList moves;
            swaps->findAvailableMoves(mGame->mField, moves, mGame->mField->mGravityDirection);
            if (moves.mCount == 0) {
                // The board shuffles itself when it has no move left.
                time += runFrames(30);
                continue;
            }
            int best = 0;
            std::vector<int> ties;
            for (int i = 0; i < moves.mCount; ++i) {
                const int count = moves.mMoves[i].mGroup.mCount;
                if (count > best) {
                    best = count;
                    ties.clear();
                }
                if (count == best) {
                    ties.push_back(i);
                }
            }
            const M3::AvailableMove& move = moves.mMoves[ties[random() % ties.size()]];
            const M3::TokenCell to{move.mCell.x + move.mDirection.x, move.mCell.y + move.mDirection.y};
            swaps->trySwap(move.mCell, to);
            ++result.moves;
            time += waitUntilQuiet();
        }
        while (playing() && time < kMaxPlaySeconds) {
            // Out of moves: a timed level runs its clock down.
            time += runFrames(60);
        }
        result.playTime = playTime();
        if (playing()) {
            result.points = score();
            result.goals = "still playing: " + goalStates();
            return result;
        }
        result.won = finish();
        result.points = score();
        result.goals = goalStates();
        return result;
    }

    // What the level loaded last asks.
    LevelFacts facts() const {
        LevelFacts facts;
        if (!mGame) {
            return facts;
        }
        facts.unlimited = mGame->mLevelMode && mGame->mLevelMode->mUnlimited;
        facts.extraGoal = mGame->mLevelLoader ? mGame->mLevelLoader->mLevelInfo.mAdditionalGoalPoints : 0;
        if (!mGame->mGoals) {
            return facts;
        }
        for (const M3::ILevelGoal* goal : mGame->mGoals->getGoals()) {
            if (const auto* points = dynamic_cast<const M3::LevelGoalScoreNPoints*>(goal)) {
                facts.scoreGoal = points->mTarget;
            } else if (const auto* seconds = dynamic_cast<const M3::LevelGoalFinishInNSeconds*>(goal)) {
                facts.limitSeconds = seconds->mTarget;
            } else if (const auto* moves = dynamic_cast<const M3::LevelGoalFinishInNMoves*>(goal)) {
                facts.limitMoves = moves->mTarget;
            } else if (const auto* clock = dynamic_cast<const M3::LevelGoalPlayNSeconds*>(goal)) {
                facts.playSeconds = clock->mTarget;
            } else {
                facts.otherGoal = true;
            }
        }
        return facts;
    }

private:
    bool playing() const { return mGame->getFlowState() == M3::Match3GameExtension::Playing; }
    void step() {
        KXP::advanceTestClock(kFrame);
        mGame->update(kFrame);
    }
    float runFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            step();
        }
        return frames * kFrame;
    }
    // The think time, or less when the level ends meanwhile.
    float think() {
        int frame = 0;
        for (; frame < mThinkFrames && playing(); ++frame) {
            step();
        }
        return frame * kFrame;
    }
    bool quiet() {
        M3::TokenCountResult count;
        count.board = mGame.get();
        mGame->mField->countTokens(count);
        auto* swaps = static_cast<M3::GameFieldControllerSwap*>(mGame->mSwapController);
        return count.resting == count.tokens && count.canFall == 0 && swaps->mPendingSwapCount == 0;
    }
    // Frames until the board has rested for a quarter second, or the level
    // ends; the game seconds that passed.
    float waitUntilQuiet() {
        int still = 0;
        float time = 0.0f;
        for (int frame = 0; frame < kMaxWaitFrames && still < 15; ++frame) {
            step();
            time += kFrame;
            if (!playing()) {
                break;
            }
            still = quiet() ? still + 1 : 0;
        }
        return time;
    }
    // Frames until every booster effect has acted, every delayed destruction
    // (a gathered crystal, a broken tile) is done and the board has rested,
    // or the level ends: a booster acts at the end of its effect and what it
    // breaks goes a moment later.
    void waitUntilSettled() {
        for (int frame = 0; frame < kMaxSettleFrames && playing(); ++frame) {
            const bool busy = !mBoosters.mRunning.empty() ||
                              (mGame->mTaskQueue && mGame->mTaskQueue->getActiveCount() > 0);
            if (!busy) {
                break;
            }
            step();
        }
        waitUntilQuiet();
    }
    // Runs the level's ending out; whether it was won.
    bool finish() {
        for (int frame = 0; frame < 60 * 60 && mGame->getFlowState() != M3::Match3GameExtension::Finished; ++frame) {
            step();
        }
        return mGame->mLevelWon;
    }
    // The profile as the campaign leaves it when the player opens the level:
    // the totems and bonuses of every level won before it, and the boosters
    // of every level up to it (a level's lesson may hand out the booster its
    // win unlocks). A level off the map gets all the campaign gives. A player
    // who has finished the campaign has everything.
    void unlockUpTo(const std::string& level) {
        M3::Profile* profile = mProfiles->getCurrentProfile();
        if (!profile) {
            return;
        }
        M3::ProfileGameplayParams& params = profile->mGamePlayParams;
        params.mEntitiesUpgrades = M3::ProfileGameplayParams::EntitiesUpgrades();
        params.mUnlocks = M3::ProfileGameplayParams::Unlocks();
        if (mFinished) {
            finishCampaign(params);
            return;
        }
        uint8_t flags[M3::UnlockElementsManager::kFlagCount] = {};
        for (const CampaignLevel& before : mCampaign) {
            const bool last = before.name == level;
            mUnlocks.unlockElementsForLevel(before.name, flags);
            if (last) {
                break;
            }
            mUnlocks.unlockUpgradesForLevel(flags, before.name);
        }
    }
    // Everything a player who has finished the campaign owns: every upgrade
    // at the highest level the shop sells, every booster and feature open,
    // and crystals to buy each booster.
    void finishCampaign(M3::ProfileGameplayParams& params) const {
        M3::ProfileGameplayParams::EntitiesUpgrades& u = params.mEntitiesUpgrades;
        for (int32_t* upgrade :
             {&u.mTotemGreen, &u.mTotemBlue, &u.mTotemWhite, &u.mTotemYellow, &u.mTotemRed, &u.mTotemOrange,
              &u.mTotemPurple, &u.mEntitySuperMode, &u.mEntityMaxCrystalsOnField, &u.mEntityScoresPerCrystal,
              &u.mBonusDynamite, &u.mBonusColorBomb, &u.mBonusCoins, &u.mBonusTime, &u.mBonusAvailableMoves,
              &u.mBonusLightning}) {
            *upgrade = M3::ShopWnd::kMaxLevel;
        }
        M3::ProfileGameplayParams::Unlocks& open = params.mUnlocks;
        for (bool* unlock : {&open.mRushModeBooster, &open.mCrystalsCountBooster, &open.mCrystalPointsBooster,
                             &open.mTimeBooster, &open.mBombBooster, &open.mRushModeActivatorBooster,
                             &open.mCrystalCollectorBooster, &open.mAdditionalGoalsEnable, &open.mKeysWndEnable}) {
            *unlock = true;
        }
        params.mGameCompleted = true;
        params.mCrystalsCount = 0;
        for (int kind = 0; kind < M3::BoosterKindCount; ++kind) {
            const M3::IBooster* booster = mBoosters.getBoosterByKind(kind);
            params.mCrystalsCount += booster ? booster->mPrice : 0;
        }
    }
    // The boosters on offer that act from the start go into the profile's
    // slots, as the start window leaves them, so the level start applies
    // them before it scatters its crystals; the others stay out of the slots.
    // The kinds put in, one bit each.
    unsigned selectStartBoosters() {
        M3::Profile* profile = mProfiles->getCurrentProfile();
        if (!profile) {
            return 0u;
        }
        M3::ProfileGameplayParams& params = profile->mGamePlayParams;
        std::fill(std::begin(params.mBoosterSlots), std::end(params.mBoosterSlots), -1);
        unsigned selected = 0u;
        int slot = 0;
        for (int kind = 0; kind < M3::BoosterKindCount && slot < M3::ProfileGameplayParams::kBoosterSlotCount;
             ++kind) {
            const M3::IBooster* booster = mBoosters.getBoosterByKind(kind);
            if (booster && booster->mStartFlag && M3::StartLevelUI::isBoosterUnlocked(params, kind)) {
                params.mBoosterSlots[slot++] = kind;
                selected |= 1u << kind;
            }
        }
        return selected;
    }
    // The profile's slots hold the one booster kind played with (none for
    // -1), as the start window leaves them; the level start applies it when
    // it acts from the start. The kind put in, one bit, when it is such.
    unsigned selectBooster(int kind) {
        M3::Profile* profile = mProfiles->getCurrentProfile();
        if (!profile) {
            return 0u;
        }
        M3::ProfileGameplayParams& params = profile->mGamePlayParams;
        std::fill(std::begin(params.mBoosterSlots), std::end(params.mBoosterSlots), -1);
        const M3::IBooster* booster = mBoosters.getBoosterByKind(kind);
        if (!booster) {
            return 0u;
        }
        params.mBoosterSlots[0] = kind;
        return booster->mStartFlag ? 1u << kind : 0u;
    }
    // Whether a player would fire the bar's booster now: it can act, and the
    // extra time has as much of the level's clock to give back as it gives.
    bool firstChance(const M3::IBooster& booster) const {
        if (!booster.canActivate()) {
            return false;
        }
        const auto* time = dynamic_cast<const M3::TimeBooster*>(&booster);
        return !time || playTime() >= static_cast<float>(time->mTimeIncrement);
    }
    // The in-game bar fires the booster of the slot: the slot empties, the
    // booster acts through its effect while the player looks at the board.
    void fireFromBar(int kind) {
        if (M3::Profile* profile = mProfiles->getCurrentProfile()) {
            M3::removeSelectedBooster(profile->mGamePlayParams, kind);
        }
        mBoosters.activateBooster(mBoosters.getBoosterByKind(kind));
    }
    // Every booster on offer that the level start has not applied, fired as
    // the in-game bar fires it, then the totems act on whatever that lines
    // up; then, when asked, the level's clock runs out with no swap.
    void useBoostersWithoutSwap(unsigned applied, bool waitOutClock) {
        M3::Profile* profile = mProfiles->getCurrentProfile();
        for (int kind = 0; profile && kind < M3::BoosterKindCount && playing(); ++kind) {
            M3::IBooster* booster = mBoosters.getBoosterByKind(kind);
            if (booster && !(applied & (1u << kind)) &&
                M3::StartLevelUI::isBoosterUnlocked(profile->mGamePlayParams, kind) && booster->canActivate()) {
                mBoosters.activateBooster(booster);
                waitUntilSettled();
            }
        }
        for (int i = 0; i < 4 && playing(); ++i) {
            waitUntilSettled();
        }
        if (!waitOutClock) {
            return;
        }
        const LevelFacts level = facts();
        const float clock = static_cast<float>(std::max(level.limitSeconds, level.playSeconds));
        while (playing() && clock > 0.0f && playTime() <= clock + 1.0f) {
            runFrames(60);
        }
    }
    std::string goalStates() const {
        static const char* const kStates[] = {"running", "reached", "failed"};
        std::string text;
        if (!mGame->mGoals) {
            return text;
        }
        for (const M3::ILevelGoal* goal : mGame->mGoals->getGoals()) {
            const int state = goal->getStatus();
            text += std::string(text.empty() ? "" : ", ") + goal->getTypeName() + " " +
                    (state >= 0 && state < 3 ? kStates[state] : "?");
            if (const auto* counting = dynamic_cast<const M3::CountingLevelGoal*>(goal)) {
                text += " (" + std::to_string(counting->mCounter) + "/" + std::to_string(counting->mTarget) + ")";
            }
        }
        return text;
    }
    int score() const { return mGame->mLevelStats ? mGame->mLevelStats->mTotalScore : 0; }
    float playTime() const { return mGame->mLevelStats ? mGame->mLevelStats->mPlayTime : 0.0f; }

    const std::vector<CampaignLevel>& mCampaign;
    const int mThinkFrames;
    const bool mFinished;
    M3::GameMessageDispatcher mBus;
    // The level's sounds (the move hint's among them) go through it; without
    // an audio device it plays nothing.
    M3::SoundPlayer mSounds;
    M3::BoosterSystem mBoosters;
    M3::UnlockElementsManager mUnlocks;
    std::unique_ptr<M3::TolvaroProfileSystem> mProfiles;
    std::unique_ptr<M3::Match3GameExtension> mGame;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--content" && hasValue) {
            options.content = argv[++i];
            if (!options.content.empty() && options.content.back() != '/') {
                options.content += '/';
            }
        } else if (arg == "--plays" && hasValue) {
            options.plays = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--seed" && hasValue) {
            options.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--think" && hasValue) {
            options.think = std::max(0.0f, std::strtof(argv[++i], nullptr));
        } else if (arg == "--openings") {
            options.openings = true;
        } else if (arg == "--finished") {
            options.finished = true;
        } else if (arg == "--targets") {
            options.targets = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--booster" && hasValue) {
            options.boosters.push_back(argv[++i]);
        } else if (arg == "--boosters-config" && hasValue) {
            options.boostersConfig = argv[++i];
        } else if (!arg.empty() && arg[0] != '-') {
            options.levels.push_back(arg);
        } else {
            std::fprintf(stderr, "usage: level_check [--content DIR/] [--plays N] [--seed S] [--think SECONDS] "
                                 "[--openings] [--finished] [--booster NAME]... [--boosters-config FILE] "
                                 "[--targets] [--strict] [--verbose] [LEVEL...]\n");
            return false;
        }
    }
    if (!options.boosters.empty() && (options.openings || options.targets)) {
        std::fprintf(stderr, "level_check: --booster plays whole levels and has no targets: "
                             "not with --openings or --targets\n");
        return false;
    }
    return true;
}

// The text of a boosters configuration file, checked to be one; false, with
// the reason on stderr, when it is missing, unreadable or not one.
bool readBoostersConfig(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "level_check: cannot read the boosters configuration %s\n", path.c_str());
        return false;
    }
    char buffer[4096];
    size_t got = 0;
    text.clear();
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "level_check: cannot read the boosters configuration %s\n", path.c_str());
        return false;
    }
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()) || !document.child("root")) {
        std::fprintf(stderr, "level_check: the boosters configuration %s is not a \"root\" XML document\n",
                     path.c_str());
        return false;
    }
    return true;
}

// The saves of the checker's profile go to a folder of its own, removed at
// the end, so a player's saves are never touched. It lies in $TMPDIR where
// one is set, so a test run that gives the checker a temporary folder of its
// own sees whatever an interrupted check leaves.
class ScratchUserFolder {
public:
    ScratchUserFolder() {
        std::error_code noTemporary;
        std::filesystem::path parent = std::filesystem::temp_directory_path(noTemporary);
        if (noTemporary) {
            parent = "/tmp";
        }
        std::string pattern = (parent / "level_check.XXXXXX").string();
        if (const char* made = mkdtemp(pattern.data())) {
            mPath = made;
            setenv("XDG_DATA_HOME", mPath.c_str(), 1);
        }
    }
    ~ScratchUserFolder() {
        std::error_code ignored;
        if (!mPath.empty()) {
            std::filesystem::remove_all(mPath, ignored);
        }
    }

private:
    std::string mPath;
};

// Levels whose files are the same but for their comments; the count of
// copies found.
int reportCopies(KX::FileSystem& fs, const std::vector<CampaignLevel>& campaign) {
    std::map<std::string, std::string> firstWithText;
    int copies = 0;
    for (const CampaignLevel& level : campaign) {
        const std::string text = withoutComments(readResource(fs, level.name));
        if (text.empty()) {
            continue;
        }
        const auto [first, added] = firstWithText.emplace(text, level.name);
        if (!added) {
            std::printf("%s is a copy of %s but for its comments\n", level.name.c_str(), first->second.c_str());
            ++copies;
        }
    }
    return copies;
}

// A level without a limit that can fail, or an endless level that cannot
// end as "Level over" with its clock shown: a description of the fault, or
// empty.
std::string limitFault(const std::string& level, const LevelFacts& facts) {
    const bool canFail = facts.limitSeconds > 0 || facts.limitMoves > 0;
    if (isEndless(level)) {
        if (!facts.unlimited || facts.playSeconds <= 0) {
            return "is listed as endless but is not an endless mode with a clock";
        }
        return std::string();
    }
    return canFail ? std::string() : "has no limit that can fail (LevelGoalFinishInNSeconds or LevelGoalFinishInNMoves)";
}

struct LevelResult {
    std::string name;
    int room = 0;
    double won = 0.0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The room medians and the share of every level against the targets; the
// count of targets missed. Endless levels are won whatever the player does
// and are left out.
int reportTargets(const std::vector<LevelResult>& results) {
    int missed = 0;
    std::map<int, std::vector<double>> rooms;
    for (const LevelResult& level : results) {
        if (isEndless(level.name)) {
            continue;
        }
        rooms[level.room].push_back(level.won);
        if (level.won < kLevelFloor) {
            std::printf("target missed: %s is won %.0f%%, under %.0f%%\n", level.name.c_str(), 100.0 * level.won,
                        100.0 * kLevelFloor);
            ++missed;
        }
        if (levelNumber(level.name) > kLastFreeLevel && level.won > kLevelCeiling) {
            std::printf("target missed: %s is won %.0f%%, over %.0f%% after level %d\n", level.name.c_str(),
                        100.0 * level.won, 100.0 * kLevelCeiling, kLastFreeLevel);
            ++missed;
        }
    }
    for (const auto& [room, shares] : rooms) {
        const double middle = median(shares);
        const bool hasTarget = room >= 1 && room <= static_cast<int>(std::size(kRoomTargets));
        const RoomTarget target = hasTarget ? kRoomTargets[room - 1] : RoomTarget{0.0, 1.0};
        const bool met = middle >= target.low && middle <= target.high;
        std::printf("room %d: %zu levels, median won %.0f%% (target %.0f-%.0f%%): %s\n", room, shares.size(),
                    100.0 * middle, 100.0 * target.low, 100.0 * target.high, met ? "met" : "missed");
        missed += met ? 0 : 1;
    }
    std::printf("targets: %s\n", missed ? (std::to_string(missed) + " missed").c_str() : "met");
    return missed;
}

// Plays of one level, without a booster or with one.
struct Tally {
    bool loaded = true;
    int won = 0;
    long points = 0;
    // What the level asks.
    LevelFacts facts;
};

Tally playMany(Checker& checker, const CampaignLevel& level, const Options& options, int booster) {
    Tally tally;
    for (int i = 0; i < options.plays; ++i) {
        const unsigned seed = options.seed + static_cast<unsigned>(i) * 7919u;
        const Play play = checker.play(level.name, seed, false, false, booster);
        if (!play.loaded) {
            tally.loaded = false;
            return tally;
        }
        if (i == 0) {
            tally.facts = checker.facts();
        }
        if (options.verbose) {
            std::printf("  play %d (seed %u)%s: %s, %d moves, %d points, %.0f s; %s\n", i, seed,
                        booster >= 0 ? (" with " + checker.boosterName(booster)).c_str() : "",
                        play.won ? "won" : "lost", play.moves, play.points, play.playTime, play.goals.c_str());
        }
        tally.won += play.won ? 1 : 0;
        tally.points += play.points;
    }
    return tally;
}

struct BoosterShare {
    int room = 0;
    int kind = 0;
    double without = 0.0;
    double with = 0.0;
};

// Each level played without a booster and, on the same draws, with each
// booster asked for that the campaign has opened by then; then for each
// booster and room the median shares won and the rise. The count of faults:
// levels that do not load, levels whose points goal a booster's extra points
// alone pass, rooms whose median a booster raises too far.
int compareBoosters(Checker& checker, const std::vector<CampaignLevel>& levels, const Options& options,
                    const std::vector<int>& kinds) {
    int faults = 0;
    std::vector<BoosterShare> shares;
    std::printf("think %.1f s a move\n", options.think);
    std::printf("%-18s %5s %-24s %6s %6s %6s %8s %8s\n", "level", "room", "booster", "plays", "won%", "with%",
                "points", "with-pts");
    for (const CampaignLevel& level : levels) {
        // Endless levels are won whatever the player does.
        if (isEndless(level.name)) {
            continue;
        }
        std::vector<int> open;
        for (int kind : kinds) {
            if (checker.boosterOpen(level.name, kind)) {
                open.push_back(kind);
            }
        }
        if (open.empty()) {
            continue;
        }
        const Tally without = playMany(checker, level, options, -1);
        if (!without.loaded) {
            std::printf("%-18s does not load\n", level.name.c_str());
            ++faults;
            continue;
        }
        const double n = options.plays;
        for (int kind : open) {
            const Tally with = playMany(checker, level, options, kind);
            std::printf("%-18s %5d %-24s %6d %5.0f%% %5.0f%% %8.0f %8.0f\n", level.name.c_str(), level.room,
                        checker.boosterName(kind).c_str(), options.plays, 100.0 * without.won / n,
                        100.0 * with.won / n, without.points / n, with.points / n);
            shares.push_back({level.room, kind, without.won / n, with.won / n});
            // The points the booster brings on the same draws: more than the
            // goal of a level that asks for points alone, and the booster
            // wins the level by itself. Where another goal decides, a player
            // passes the points on the way.
            const double extra = (with.points - without.points) / n;
            const int goal = without.facts.otherGoal ? 0 : without.facts.scoreGoal;
            if (goal > 0 && extra > goal) {
                std::printf("%s wins %s: %.0f extra points a play, more than its points goal of %d\n",
                            checker.boosterName(kind).c_str(), level.name.c_str(), extra, goal);
                ++faults;
            }
        }
    }
    for (int kind : kinds) {
        std::map<int, std::pair<std::vector<double>, std::vector<double>>> rooms;
        for (const BoosterShare& share : shares) {
            if (share.kind == kind) {
                rooms[share.room].first.push_back(share.without);
                rooms[share.room].second.push_back(share.with);
            }
        }
        if (rooms.empty()) {
            std::printf("%s: open in none of the levels played\n", checker.boosterName(kind).c_str());
        }
        for (const auto& [room, both] : rooms) {
            // In whole points, as printed.
            const long without = std::lround(100.0 * median(both.first));
            const long with = std::lround(100.0 * median(both.second));
            const long most = std::lround(100.0 * kMaxBoosterRise);
            const bool tooFar = with - without > most;
            std::printf("room %d, %s: %zu levels, median won %ld%% without, %ld%% with: %+ld points%s\n", room,
                        checker.boosterName(kind).c_str(), both.first.size(), without, with, with - without,
                        tooFar ? (", more than " + std::to_string(most)).c_str() : "");
            faults += tooFar ? 1 : 0;
        }
    }
    return faults;
}

std::string orDash(int value) { return value > 0 ? std::to_string(value) : std::string("-"); }

std::string limitText(const LevelFacts& facts) {
    if (facts.limitSeconds > 0) {
        return std::to_string(facts.limitSeconds) + "s";
    }
    if (facts.limitMoves > 0) {
        return std::to_string(facts.limitMoves) + "mv";
    }
    return facts.playSeconds > 0 ? "(" + std::to_string(facts.playSeconds) + "s)" : std::string("-");
}

} // namespace

int main(int argc, char** argv) {
    // A report of many plays takes minutes: each level's line shows as it
    // is done, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (!parse(argc, argv, options)) {
        return 2;
    }
    ScratchUserFolder user;
    if (!options.content.empty()) {
        KX::contentDirectory = options.content;
    } else {
        KX::initContentDirectory();
    }
    // The level's log lines go to stderr only when GLINTMOOR_LOG=stderr.
    KX::LogSystem log;
    KXP::setTestClockCounts(0);
    KXP::setTestClock(true);
    KX::FileSystem fs;
    KX::ConfigManager config;
    config.load();
    fs.loadFilesLocationInfo();

    const std::vector<CampaignLevel> campaign = campaignLevels(fs);
    std::vector<CampaignLevel> levels;
    for (const std::string& name : options.levels) {
        const auto known = std::find_if(campaign.begin(), campaign.end(),
                                        [&](const CampaignLevel& level) { return level.name == name; });
        levels.push_back(known != campaign.end() ? *known : CampaignLevel{name, 0});
    }
    const bool wholeCampaign = options.levels.empty();
    if (wholeCampaign) {
        levels = campaign;
    }
    if (levels.empty()) {
        std::fprintf(stderr, "level_check: no levels to play\n");
        return 2;
    }
    Checker checker(campaign, options.think, options.finished);
    if (!options.boostersConfig.empty()) {
        std::string text;
        if (!readBoostersConfig(options.boostersConfig, text)) {
            return 2;
        }
        checker.loadBoostersConfig(text);
    }
    std::vector<int> boosterKinds;
    for (const std::string& name : options.boosters) {
        const int kind = checker.boosterKind(name);
        if (kind < 0) {
            std::fprintf(stderr, "level_check: no booster %s\n", name.c_str());
            return 2;
        }
        if (std::find(boosterKinds.begin(), boosterKinds.end(), kind) == boosterKinds.end()) {
            boosterKinds.push_back(kind);
        }
    }
    if (options.finished) {
        std::printf("as a player who has finished the campaign\n");
    }
    int faults = reportCopies(fs, levels);
    if (!boosterKinds.empty()) {
        faults += compareBoosters(checker, levels, options, boosterKinds);
        KXP::setTestClock(false);
        if (faults > 0) {
            std::printf("%d fault(s): copies, levels not loaded, levels whose points goal a booster's extra points "
                        "pass or rooms whose median share won a booster raises by more than %ld points\n",
                        faults, std::lround(100.0 * kMaxBoosterRise));
        }
        return options.strict && faults > 0 ? 1 : 0;
    }
    std::vector<LevelResult> results;
    if (options.openings) {
        std::printf("%-18s %5s %6s %7s %7s %8s %8s\n", "level", "room", "plays", "pre-won", "pre-pts", "no-swap",
                    "goal-pts");
    } else {
        std::printf("think %.1f s a move\n", options.think);
        std::printf("%-18s %5s %6s %6s %8s %8s %6s %7s %8s %8s %7s %6s\n", "level", "room", "plays", "won%", "time(s)",
                    "win-time", "limit", "moves", "points", "goal", "extra", "key%");
    }
    for (const CampaignLevel& level : levels) {
        int won = 0;
        int preWon = 0;
        int preScored = 0;
        int wonWithoutSwap = 0;
        int goalWithoutSwap = 0;
        int keys = 0;
        long moves = 0;
        long points = 0;
        double time = 0.0;
        double winTime = 0.0;
        bool loaded = true;
        LevelFacts facts;
        for (int i = 0; i < options.plays && loaded; ++i) {
            const unsigned seed = options.seed + static_cast<unsigned>(i) * 7919u;
            const Play play = checker.play(level.name, seed, options.openings, i == 0);
            loaded = play.loaded;
            if (!loaded) {
                break;
            }
            if (i == 0) {
                facts = checker.facts();
            }
            const bool noSwapFault = play.wonWithoutSwap && !isEndless(level.name);
            if (options.verbose || play.pointsBeforeFirstMove > 0 || noSwapFault || play.pointsGoalWithoutSwap) {
                std::printf("  play %d (seed %u): %s, %d moves, %d points, %.0f s, %d before the first move%s%s%s; %s\n",
                            i, seed, play.won ? "won" : "lost", play.moves, play.points, play.playTime,
                            play.pointsBeforeFirstMove, play.wonBeforeFirstMove ? ", won before the first move" : "",
                            noSwapFault ? ", won without a swap" : "",
                            play.pointsGoalWithoutSwap ? ", points goal reached without a swap" : "",
                            play.goals.c_str());
            }
            won += play.won ? 1 : 0;
            preWon += play.wonBeforeFirstMove ? 1 : 0;
            preScored += play.pointsBeforeFirstMove > 0 ? 1 : 0;
            wonWithoutSwap += noSwapFault ? 1 : 0;
            goalWithoutSwap += play.pointsGoalWithoutSwap ? 1 : 0;
            keys += play.won && facts.extraGoal > 0 && play.points >= facts.extraGoal ? 1 : 0;
            moves += play.moves;
            points += play.points;
            time += play.playTime;
            winTime += play.won ? play.playTime : 0.0;
        }
        if (!loaded) {
            std::printf("%-18s does not load\n", level.name.c_str());
            ++faults;
            continue;
        }
        const double n = options.plays;
        if (options.openings) {
            std::printf("%-18s %5d %6d %7d %7d %8d %8d\n", level.name.c_str(), level.room, options.plays, preWon,
                        preScored, wonWithoutSwap, goalWithoutSwap);
        } else {
            const std::string winTimeText = won ? std::to_string(std::lround(winTime / won)) : std::string("-");
            const std::string keyText = facts.extraGoal > 0 ? std::to_string(std::lround(100.0 * keys / n)) + "%" : "-";
            std::printf("%-18s %5d %6d %5.0f%% %8.0f %8s %6s %7.1f %8.0f %8s %7s %6s\n", level.name.c_str(), level.room,
                        options.plays, 100.0 * won / n, time / n, winTimeText.c_str(), limitText(facts).c_str(),
                        moves / n, points / n, orDash(facts.scoreGoal).c_str(), orDash(facts.extraGoal).c_str(),
                        keyText.c_str());
            results.push_back({level.name, level.room, won / n});
        }
        const std::string limit = limitFault(level.name, facts);
        if (!limit.empty()) {
            std::printf("%s %s\n", level.name.c_str(), limit.c_str());
        }
        if (preWon > 0 || preScored > 0 || wonWithoutSwap > 0 || goalWithoutSwap > 0 || (won == 0 && !options.openings) || !limit.empty()) {
            ++faults;
        }
    }
    KXP::setTestClock(false);
    if (faults > 0) {
        std::printf("%d fault(s): levels scored or won before the first move or without a swap, whose points goal "
                    "is reached without a swap, never won, without a limit that can fail, copies or not loaded\n",
                    faults);
    }
    if (options.targets && !options.openings && !results.empty()) {
        // A few levels played alone show where their rooms stand; only the
        // whole campaign is held to the targets.
        const int missed = reportTargets(results);
        faults += wholeCampaign ? missed : 0;
    }
    return options.strict && faults > 0 ? 1 : 0;
}
