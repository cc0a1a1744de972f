// level_check: plays every level of the campaign through the game's own
// board code, without a window, with a simple seeded player that always takes
// the move that lines up the most tokens. For each level it reports how often
// that player won, the moves it used, the points it scored, and whether the
// level was already won before its first move (the initial fill's cascades
// reached the goals) or scored before it.
//
//   level_check [--content DIR/] [--plays N] [--seed S] [--openings] [--strict] [--verbose] [LEVEL...]
//
// Without LEVEL names the campaign is read from the map: every room of the
// map configuration, every level node of the room's scene. With --openings
// each play ends where the player could make the first move, after the board
// has also been shuffled once as it is when it opens without a move: only
// what the level's opening does is checked. With --strict the exit status is 1 when a
// level scores or is won before its first move, or is never won (without
// --openings).
#include "config_manager.h"
#include "file_system.h"
#include "game/core/available_move.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller_swap.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/level_goal.h"
#include "game/core/level_goals_controller.h"
#include "game/core/level_stats.h"
#include "game/app/game_level_add_ons.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/booster_system.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/sound_player.h"
#include "game/shell/tolvaro_profile_system.h"
#include "kx_crt_rand.h"
#include "kx_platform.h"
#include "log_system.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

struct Options {
    std::string content;
    int plays = 20;
    unsigned seed = 1;
    bool openings = false;
    bool strict = false;
    bool verbose = false;
    std::vector<std::string> levels;
};

struct Play {
    bool won = false;
    bool wonBeforeFirstMove = false;
    // What the board scored before the player could move.
    int pointsBeforeFirstMove = 0;
    bool loaded = false;
    int moves = 0;
    int points = 0;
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
std::vector<std::string> campaignLevels(KX::FileSystem& fs) {
    std::vector<std::string> levels;
    pugi::xml_document config;
    const std::string configText = readResource(fs, "super_mega_fucking_map_config_xml");
    if (!config.load_string(configText.c_str())) {
        std::fprintf(stderr, "level_check: the map configuration does not parse\n");
        return levels;
    }
    for (pugi::xml_node room : config.child("root").child("rooms").children("room")) {
        const std::string sceneName = room.attribute("name").as_string();
        pugi::xml_document scene;
        const std::string sceneText = readResource(fs, sceneName);
        if (!scene.load_string(sceneText.c_str())) {
            std::fprintf(stderr, "level_check: the room scene %s is missing or does not parse\n", sceneName.c_str());
            continue;
        }
        const pugi::xpath_node list = scene.select_node("//Object[@name='levels']");
        for (pugi::xml_node level : list.node().child("Childs").children("Object")) {
            levels.push_back(level.attribute("name").as_string());
            for (pugi::xml_node sub : level.child("Childs").children("Object")) {
                const std::string name = sub.attribute("name").as_string();
                if (name != "playerIcon") {
                    levels.push_back(name);
                }
            }
        }
    }
    return levels;
}

class Checker {
public:
    Checker() {
        // The levels play with the game's own bonuses, totems and boosters.
        M3::setLevelAddOns(M3::gameLevelAddOns());
        mProfiles = std::make_unique<M3::TolvaroProfileSystem>();
        mProfiles->createProfile(L"Checker", true);
    }

    Play play(const std::string& level, unsigned seed, bool openingOnly) {
        Play result;
        std::mt19937 random(seed);
        KX::crtSrand(seed);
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
        if (openingOnly && mGame->getFlowState() == M3::Match3GameExtension::Playing) {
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
            return result;
        }
        time = 0.0f;
        while (mGame->getFlowState() == M3::Match3GameExtension::Playing && result.moves < kMaxMoves &&
               time < kMaxPlaySeconds) {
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
        while (mGame->getFlowState() == M3::Match3GameExtension::Playing && time < kMaxPlaySeconds) {
            // Out of moves: a timed level runs its clock down.
            time += runFrames(60);
        }
        if (mGame->getFlowState() == M3::Match3GameExtension::Playing) {
            result.points = score();
            result.goals = "still playing: " + goalStates();
            return result;
        }
        result.won = finish();
        result.points = score();
        result.goals = goalStates();
        return result;
    }

private:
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
            if (mGame->getFlowState() != M3::Match3GameExtension::Playing) {
                break;
            }
            still = quiet() ? still + 1 : 0;
        }
        return time;
    }
    // Runs the level's ending out; whether it was won.
    bool finish() {
        for (int frame = 0; frame < 60 * 60 && mGame->getFlowState() != M3::Match3GameExtension::Finished; ++frame) {
            step();
        }
        return mGame->mLevelWon;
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
        }
        return text;
    }
    int score() const { return mGame->mLevelStats ? mGame->mLevelStats->mTotalScore : 0; }

    M3::GameMessageDispatcher mBus;
    // The level's sounds (the move hint's among them) go through it; without
    // an audio device it plays nothing.
    M3::SoundPlayer mSounds;
    M3::BoosterSystem mBoosters;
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
        } else if (arg == "--openings") {
            options.openings = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (!arg.empty() && arg[0] != '-') {
            options.levels.push_back(arg);
        } else {
            std::fprintf(stderr,
                         "usage: level_check [--content DIR/] [--plays N] [--seed S] [--openings] [--strict] [--verbose] "
                         "[LEVEL...]\n");
            return false;
        }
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

} // namespace

int main(int argc, char** argv) {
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

    std::vector<std::string> levels = options.levels.empty() ? campaignLevels(fs) : options.levels;
    if (levels.empty()) {
        std::fprintf(stderr, "level_check: no levels to play\n");
        return 2;
    }
    Checker checker;
    int faults = 0;
    std::printf("%-18s %6s %6s %11s %8s %7s %7s\n", "level", "plays", "won%", "moves(avg)", "points", "pre-won",
                "pre-pts");
    for (const std::string& level : levels) {
        int won = 0;
        int preWon = 0;
        int preScored = 0;
        long moves = 0;
        long points = 0;
        bool loaded = true;
        for (int i = 0; i < options.plays && loaded; ++i) {
            const unsigned seed = options.seed + static_cast<unsigned>(i) * 7919u;
            const Play play = checker.play(level, seed, options.openings);
            loaded = play.loaded;
            if (options.verbose || play.pointsBeforeFirstMove > 0) {
                std::printf("  play %d (seed %u): %s, %d moves, %d points, %d before the first move%s; %s\n", i, seed,
                            play.won ? "won" : "lost", play.moves, play.points, play.pointsBeforeFirstMove,
                            play.wonBeforeFirstMove ? ", won before the first move" : "", play.goals.c_str());
            }
            won += play.won ? 1 : 0;
            preWon += play.wonBeforeFirstMove ? 1 : 0;
            preScored += play.pointsBeforeFirstMove > 0 ? 1 : 0;
            moves += play.moves;
            points += play.points;
        }
        if (!loaded) {
            std::printf("%-18s does not load\n", level.c_str());
            ++faults;
            continue;
        }
        const double n = options.plays;
        std::printf("%-18s %6d %5.0f%% %11.1f %8.0f %7d %7d\n", level.c_str(), options.plays, 100.0 * won / n,
                    moves / n, points / n, preWon, preScored);
        if (preWon > 0 || preScored > 0 || (won == 0 && !options.openings)) {
            ++faults;
        }
    }
    KXP::setTestClock(false);
    if (faults > 0) {
        std::printf("%d level(s) scored or won before the first move, never won or not loaded\n", faults);
    }
    return options.strict && faults > 0 ? 1 : 0;
}
