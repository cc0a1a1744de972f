// Bottle tokens: when one is destroyed, sparks fly from it to plain tokens
// elsewhere on the board and repaint them in the bottle's colour.
#pragma once

#include "game/core/level_mode.h"
#include "game/core/recycle_cache.h"
#include "game/level/bottle_flight.h"
#include "game/shell/game_message_listener.h"

#include <cstdint>
#include <vector>

namespace M3 {

class GameFieldToken;
class Match3GameExtension;

class BottleLevelMode : public ILevelMode, public IGameMessageListener {
public:
    static constexpr const char* kConfigName = "bottle_level_mode_config_xml";
    static constexpr int kColours = 7;
    // Sparks made ahead at start; a bottle that needs more makes them then.
    static constexpr int kMaxPrepared = 256;

    // Colour index 1..7 to the plain token of that colour, and to its bottle.
    static const char* plainTokenName(int colour);
    static const char* bottleName(int colour);
    static bool isBottle(const char* componentName);

    explicit BottleLevelMode(Match3GameExtension* game) : mGame(game) {}
    ~BottleLevelMode() override;
    const char* getName() const override { return "BottleLevelMode"; }
    void start() override;
    void update(float dt) override;
    void drawOverTokens() override;
    void onGameMessage(GameMessage& message) override;

    void readConfig();
    void chooseTargets();
    void launchFlights(GameFieldToken* bottle);
    // Turns a one-layer token into the plain token of the colour.
    void repaintToken(int colour, GameFieldToken* token);

    Match3GameExtension* mGame;
    int32_t mColoredTokensCount = 0;
    std::vector<GameFieldToken*> mTargets;
    int32_t mExcludedColour = 0;
    RecycleCache<BottleFlight> mFlightCache;
    std::vector<BottleFlight*> mActiveFlights;

private:
    BottleFlight* takeFlight();
    void releaseFlight(BottleFlight* flight);
    void clearFlightCache();
};

} // namespace M3
