// The board of one level: cells in clusters of 3 by 3, the tokens in them,
// the game elements over them, the board camera and the clusters it shows.
// World units are the pixels of the configured screen; the corner of cell
// (0, 0) is the origin, x grows right and y grows down.
#pragma once

#include "engine_notification_dispatcher.h"
#include "game/core/game_field_cell.h"
#include "game/core/game_field_renderer.h"
#include "game/core/game_field_token.h"
#include "game/shell/save_game_serializer.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KX {
class UIFont;
}

namespace M3 {

class Camera;
class GameFieldTokenComponent;
class IGameElement;
struct MatchGroup;
class Match3GameBase;
class RegularGrid;

// Why a token or element is destroyed; passed to every hook. Bonus
// components may pass values of their own, which behave like automatic.
enum DestroyReason {
    DestroyByMove = 0,
    // Clearing the board: no bus messages.
    DestroySilent = 1,
    DestroyAutomatic = 2,
    DestroyByBonus = 3,
};

// The engine event the field answers: the screen turned between landscape
// and portrait.
constexpr int kEngineEventOrientationChanged = 4;

struct PlayableArea {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

struct PendingElementOp {
    int kind = 0; // 0 add, 1 remove
    KX::Vector2<float> position;
    IGameElement* element = nullptr;
};

struct TokenCountResult {
    Match3GameBase* board = nullptr;
    int tokens = 0;
    int resting = 0;
    int canFall = 0;
};

class GameField : public KX::NotificationListenerInterface {
public:
    // The record of "game_field_config_xml".
    class GameFieldProperties final : public ISaveGameRecord {
    public:
        int save(SaveGameOutputSerializer& out) override;
        int load(SaveGameInputSerializer& in) override;
        // The stored members in stored order, for save() and load() alike.
        template <class Io> int fields(Io& io);

        KX::Vector2<float> mCellSize;
        int32_t mGravityDirection = 0;
        KX::Vector2<float> mCameraDefaultCenter;
        float mCameraDefaultRotation = 0.0f;
        KX::Vector2<float> mCameraDefaultScale;
        float mCameraViewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float mPlayableArea[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float mTokenDestroyTaskDelay = 0.0f;
    };

    static constexpr float kDefaultCellSize = 105.0f;
    // Cell coordinates are 16-bit.
    static constexpr int kMaxSide = 32767;

    explicit GameField(Match3GameBase* owner);
    ~GameField() override;
    GameField(const GameField&) = delete;
    GameField& operator=(const GameField&) = delete;

    void notify(const KX::EngineEvent* event) override;
    void onEngineNotification(int code);

    // Reads "game_field_config_xml"; false (defaults kept) when it is
    // missing or refused.
    bool loadProperties();
    // Takes a properties record; a record without a usable cell size, camera
    // scale or gravity direction is refused as a whole (false, logged).
    bool applyProperties(const GameFieldProperties& properties);

    // Queries.
    GameFieldCell* getCell(int x, int y) const {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
            return nullptr;
        }
        CellCluster& cluster = mClusters[static_cast<size_t>(x / 3 + (y / 3) * mClustersWide)];
        return &cluster.mCells[(y % 3) * 3 + (x % 3)];
    }
    CellCluster* getCluster(int cx, int cy) const;
    CellCluster* getClusterOfCell(const GameFieldCell* cell) const {
        return &mClusters[static_cast<size_t>(cell->x / 3 + (cell->y / 3) * mClustersWide)];
    }
    static TokenCell cellToCluster(int x, int y) { return TokenCell{x / 3, y / 3}; }
    KX::Vector2<float> cellToWorld(int x, int y) const {
        return KX::Vector2<float>(static_cast<float>(x) * mCellSize.x, static_cast<float>(y) * mCellSize.y);
    }
    TokenCell worldToCell(const KX::Vector2<float>& point) const;
    KX::Vector2<float> getGravityVector() const;
    void countTokens(TokenCountResult& result) const;

    // Changes.
    void resize(int width, int height);
    // 0 placed, 1 refused.
    int placeToken(GameFieldCell* cell, GameFieldToken* token, bool allowReserved);
    void setCameraViewport(float x0, float y0, float x1, float y1);
    void addElement(IGameElement* element, const KX::Vector2<float>& position);
    void removeElement(IGameElement* element);
    void markReservedCells(IGameElement* element, uint8_t value);
    void flushPendingElements();
    void releaseElements();
    void update(float dt);
    void updateVisibleClusters();
    void updateTokenComponents(float boardDt);
    void acquireTokenScenes(GameFieldCell* cell);
    void releaseTokenScenes(GameFieldCell* cell);
    // Every token goes back to the pool and its components to the caches:
    // no messages and no element or neighbour hooks (clearing the board
    // must not hit walls or chains, nor score), also tokens in the middle
    // of a destroy delay or a shuffle.
    void removeAllTokens();

    // Drawing, over the cells of the visible clusters.
    // The checkerboard of the two cell background scenes under playable cells.
    void drawCellBackgrounds(const GameFieldRenderer::CellDrawContext& context);
    // Places every component scene of every token in view.
    void updateTokenScenes(const GameFieldRenderer::TokenDrawContext& context);
    // Appends a draw item for every token in view, keyed by its draw depth.
    void collectTokenDrawItems(std::vector<GameFieldRenderer::DrawItem>& list) const;
    // The tokens in view that are neither being destroyed nor shuffled.
    void collectVisibleTokens(std::vector<GameFieldToken*>& out) const;
    // Debug overlay: each token linked to the corner of its cell (green),
    // each cell's corner to its token (red) with its coordinates, token and
    // reservation written beside it.
    void drawDebugTokenLinks();
    void drawDebugCells(KX::UIFont* font);

    // Destruction: starts the destroy animation and hooks; the token (or
    // only its top layer) is removed after the delay (negative: the field's
    // default, 0 when instant).
    void destroyToken(GameFieldToken* token, int reason, bool instant, float delay);
    void destroyMatchGroup(const MatchGroup& group, int reason);
    void removeToken(GameFieldToken* token, int reason);
    void removeTopComponent(int reason, GameFieldToken* token);
    void destroyElement(IGameElement* element, float delay);

    void notifyComponentDestroyStarted(GameFieldToken* token, GameFieldTokenComponent* component, int reason);
    void notifyTokenDestroyStarted(GameFieldToken* token, int reason);
    void notifyComponentRemoved(GameFieldToken* token, GameFieldTokenComponent* component, int reason);
    void notifyTokenRemoved(GameFieldToken* token, int reason);

    bool isPortrait() const;
    Match3GameBase* getOwner() const { return mOwner; }
    // The name of the level the owner's loader last loaded; empty before any.
    std::string getLevelName() const;
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    int getClustersWide() const { return mClustersWide; }
    int getClustersHigh() const { return mClustersHigh; }
    int getClusterCount() const { return mClusterCount; }
    CellCluster* getClusters() const { return mClusters; }
    const std::vector<CellCluster*>& getVisibleClusters() const { return mVisibleClusters; }
    int getVisibleClusterCount() const { return static_cast<int>(mVisibleClusters.size()); }
    const std::vector<CellCluster*>& getEnteringClusters() const { return mEnteringClusters; }
    const std::vector<CellCluster*>& getLeavingClusters() const { return mLeavingClusters; }
    Camera* getCamera() const { return mCamera; }
    RegularGrid* getGrid() const { return mGrid; }
    const std::vector<IGameElement*>& getElements() const { return mElements; }
    // Scratch space of the integrator's ordered pass: width x height cells.
    std::vector<GameFieldCell*>& getCellOrder() { return mCellOrder; }

    KX::Vector2<float> mCellSize = KX::Vector2<float>(kDefaultCellSize, kDefaultCellSize);
    int32_t mGravityDirection = 0;
    uint8_t mIteratingElements = 0;
    PlayableArea mPlayableArea;
    float mTokenDestroyTaskDelay = 0.0f;
    float mCameraViewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};

private:
    enum NotifyKind { NotifyComponentDestroyStarted, NotifyTokenDestroyStarted, NotifyComponentRemoved, NotifyTokenRemoved };
    void notifyAll(NotifyKind kind, GameFieldToken* token, GameFieldTokenComponent* component, int reason);
    // The four neighbours' components hear of a whole token (destroy started
    // or removed) or of one of its components.
    void notifyNeighbours(NotifyKind kind, GameFieldToken* token, int reason);
    void notifyNeighboursOfComponent(NotifyKind kind, GameFieldToken* token, GameFieldTokenComponent* component,
                                     int reason);
    template <typename Hook>
    void forEachNeighbourComponent(GameFieldToken* token, Hook hook);
    // Calls visit(cell) for each cell of the visible clusters inside the field.
    template <typename Visit>
    void forEachVisibleCell(Visit visit) const;
    void freeLayout();
    void buildLayout(int width, int height);

    Match3GameBase* mOwner;
    CellCluster* mClusters = nullptr;
    std::vector<CellCluster*> mVisibleClusters;
    int mClusterCount = 0;
    int mClustersWide = 0;
    int mClustersHigh = 0;
    int mWidth = 0;
    int mHeight = 0;
    Camera* mCamera = nullptr;
    std::vector<CellCluster*> mPreviousVisibleClusters;
    std::vector<CellCluster*> mEnteringClusters;
    std::vector<CellCluster*> mLeavingClusters;
    RegularGrid* mGrid = nullptr;
    std::vector<IGameElement*> mElements;
    std::vector<PendingElementOp> mPendingElementOps;
    std::vector<GameFieldCell*> mCellOrder;
    // Scratch marks of the visible-cluster pass, one per cluster.
    std::vector<uint8_t> mClusterMarks;
};

} // namespace M3
