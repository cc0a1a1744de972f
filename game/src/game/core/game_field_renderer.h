// Animates and draws the board of one level: cell backgrounds in a
// checkerboard of two scenes, the elements under the tokens, the tokens'
// component scenes with the elements above them, a moving shine on light-map
// sprites, the tokens' idle and sad animations and a debug overlay. Only
// what the camera sees is visited: tokens through the visible clusters,
// elements through the visible cells of the element grid.
#pragma once

#include "game/shell/game_message_listener.h"
#include "game/shell/save_game_serializer.h"
#include "color.h"
#include "matrix3.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AE {
class ISceneNode;
}
namespace KX {
class Sprite;
class UIFont;
} // namespace KX

namespace M3 {

class GameFieldToken;
class IGameElement;
class Match3GameBase;

class GameFieldRenderer : public IGameMessageListener {
public:
    static constexpr float kIdle1Interval = 0.33333334f;
    static constexpr float kIdle2Interval = 3.0f;
    static constexpr float kSweepPeriod = 5.0f;
    static constexpr size_t kReserved = 64;

    // A record of "gamefield_cell_visuals_xml".
    class CellVisualDef final : public ISaveGameRecord {
    public:
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);
        std::string mSceneFileName;
    };

    struct DrawItem {
        GameFieldToken* token = nullptr;
        IGameElement* element = nullptr;
        float key = 0.0f;
    };

    struct ShineLight {
        float x = 0.0f;
        float y = 0.0f;
        float intensity = 0.0f;
        float radius = 0.0f;
        float radiusSquared = 0.0f;
        int32_t quadratic = 0;
    };

    struct TokenDrawContext {
        Match3GameBase* game = nullptr;
        KX::Matrix3 camera;
        float dt = 0.0f;
        KX::Matrix3 toCorner;
        KX::Matrix3 toCentre;
    };

    struct CellDrawContext {
        Match3GameBase* game = nullptr;
        KX::Color colour;
        KX::Matrix3 camera;
    };

    explicit GameFieldRenderer(Match3GameBase* game);
    ~GameFieldRenderer() override;
    GameFieldRenderer(const GameFieldRenderer&) = delete;
    GameFieldRenderer& operator=(const GameFieldRenderer&) = delete;

    void onGameMessage(GameMessage& message) override;
    void loadCellVisuals();
    void releaseCellVisuals();
    void update(float dt);

    // The passes, in the level's drawing order (the cell backgrounds are the
    // field's).
    void drawCellVisuals();
    // Which tokens a draw takes: the level draws the tokens that move (new
    // ones falling in over the board's frame among them) apart, through a
    // mask of the board's cells, and then the rest with the elements above.
    enum class TokenPass { All, Moving, Settled };
    void drawTokens(TokenPass pass = TokenPass::All);
    void drawDebugInfo();
    TokenDrawContext makeTokenDrawContext(float dt) const;

    // The world matrix of a token's component scenes: scaled about the cell
    // centre, moved to the token's position plus its visual offset.
    static KX::Matrix3 tokenMatrix(const GameFieldToken& token, const TokenDrawContext& context);
    static void placeToken(GameFieldToken& token, const TokenDrawContext& context);
    void updateShineLights(float dt);
    bool isLit(const KX::Vector2<float>& point) const;
    // The brightness both lights give a point, 0..1.
    float brightnessAt(const KX::Vector2<float>& point) const;
    void shadeLightMap(KX::Sprite& sprite, const KX::Vector2<float>& centre) const;
    // Shaded for the token's cell centre and added over the token when a
    // light reaches it.
    void drawLightMap(const GameFieldToken& token, KX::Sprite& sprite);
    void playSadOn();
    void playSadOff();
    void updateIdleAnimations(float dt);
    bool canIdle(const GameFieldToken* token) const;
    // The debug text of a cell.
    static std::string debugCellText(int x, int y, const void* token, bool reserved);

    Match3GameBase* mGame;
    KX::UIFont* mFont = nullptr;
    std::vector<CellVisualDef> mCellVisualDefs;
    std::vector<AE::ISceneNode*> mCellVisuals;
    uint8_t mDebug = 0;
    float mIdleTimers[2] = {0.0f, 0.0f};
    std::vector<GameFieldToken*> mIdleCandidates;
    uint8_t mIdleEnabled = 0;
    std::vector<DrawItem> mDrawList;
    ShineLight mSweepLight;
    ShineLight mPointerLight;
    float mSweepPhase = 0.0f;
    float mCellReach = 0.0f;

private:
    void playOnVisibleTokens(const char* marker);
};

} // namespace M3
