// The floating "+N" over the field cell where points were earned. Points of
// one cell within a frame are summed into one popup tinted with the token's
// colour. Built for each level the controller loads.
#pragma once

#include "color.h"
#include "game/level/scene_node_cache.h"

#include <cstdint>
#include <vector>

namespace M3 {

class GameField;
class Match3GameBase;
struct GameMessage;

class ScorePopups {
public:
    static constexpr int kSlots = 64;
    static constexpr int kCopies = 8;
    static constexpr float kLifetime = 3.0f;

    struct CellPoints {
        int16_t mPoints = 0;
        KX::Color mColor = KX::Color(0xFFFFFFFFu);
    };

    ScorePopups(Match3GameBase* game, GameField* field);
    ~ScorePopups();
    ScorePopups(const ScorePopups&) = delete;
    ScorePopups& operator=(const ScorePopups&) = delete;

    void onMessage(const GameMessage& message);
    void update(float dt);
    void render();

    // Transparent black for a group without a colour of its own.
    static KX::Color colourOfGroup(int group);
    void addPoints(int cellIndex, int points);

    SceneNodeCache mPool;
    Match3GameBase* mGame;
    GameField* mField;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<CellPoints> mCells;
    uint8_t mChanged = 0;
    SceneNodeEntry* mSlots[kSlots] = {};

private:
    void showCell(int index);
};

} // namespace M3
