// The endless lines level: coloured lines stacked behind the tokens from the
// bottom up. Removing a token of a line's colour on that line destroys the
// line and every touching line of its colour; the lines above slide down and
// new ones keep coming from above, in more colours and shorter runs.
#pragma once

#include "game/core/level_mode.h"
#include "game/shell/game_message_listener.h"
#include "vector2.h"

#include <vector>

namespace AE {
class ISceneNode;
}
namespace KX {
class ParticleFX;
}

namespace M3 {

struct ColourLine;
class LinesMinimap;
class Match3GameExtension;

class LinesLevelMode : public ILevelMode, public IGameMessageListener {
public:
    static constexpr int kColourCount = 7;
    static constexpr int kDrawnLines = 10;
    static constexpr float kDestroyDuration = 0.8f;

    explicit LinesLevelMode(Match3GameExtension* game) : mGame(game) {}
    ~LinesLevelMode() override;
    const char* getName() const override { return "LinesLevelMode"; }
    void start() override;
    void update(float dt) override;
    void drawUnderTokens() override;
    void drawOverTokens() override;
    void onGameMessage(GameMessage& message) override;

    // The scene resource of a colour 1..7, plain or crystal; null otherwise.
    static const char* lineSceneName(int colour, bool crystal);
    static const char* minimapBlockName(int colour, bool crystal);
    // The crystal kind a crystal block of that colour gives.
    static int crystalKind(int colour);

    void readConfig();
    void generateLines(int count);
    void addLine(int colour);
    int placeAbove(int length, const ColourLine& previous) const;
    bool linesOverlap(const ColourLine& a, const ColourLine& b, float marginX, float marginY) const;
    bool lineContainsPoint(const ColourLine& line, const KX::Vector2<float>& point) const;
    void destroyLine(ColourLine* line);
    // Lines per difficulty step, never below 1.
    int difficultyStep() const;

    float LinesSpeeed = 50.0f;
    int LinesToIncDifficulty = 10;
    int mRunBase = 3;
    int mLinesMade = 0;
    int mLastColour = -1;
    int mBaseColours = 5;
    Match3GameExtension* mGame;
    // [colour - 1][crystal]
    AE::ISceneNode* mLineScenes[kColourCount][2] = {};
    AE::ISceneNode* mStencil = nullptr;
    // Sorted from the bottom up while the mode runs.
    std::vector<ColourLine*> mLines;
    float mCellWidth = 0.0f;
    int mMaximumLength = 0;
    int mMinimumLength = 4;
    int mLinesDestroyed = 0;
    KX::ParticleFX* mDestroyEffect = nullptr;
    int mDestroySound = 0;
    LinesMinimap* mMinimap = nullptr;

private:
    void release();
    void markLine(ColourLine* line);
    void fall(ColourLine* line, size_t index, float dt);
    void sortAndPlaceLines();
    void removeFinishedLines(float dt);
    void restrictSpawnerToColours(int colours);
    KX::Vector2<float> boardOrigin() const;
    int boardWidth() const;
    int boardHeight() const;
    KX::Vector2<float> cellSize() const;
};

} // namespace M3
