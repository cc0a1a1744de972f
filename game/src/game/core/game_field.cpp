/*
 * Owns the match-3 board: cells grouped into 3 by 3 clusters, the tokens placed in them, the
 * placed elements kept in a spatial grid, and the camera the board is seen through. Each update
 * moves the camera, works out which clusters the viewport covers, releases token scenes of
 * clusters leaving view before acquiring those of clusters entering it, and steps every token
 * component. Destroying tokens, components or elements goes through notifyAll, which sends bus
 * messages and calls the hooks of elements whose response zone covers the token's cell and of the
 * four edge neighbours' components. While those hooks run, element additions and removals are
 * queued and applied afterwards, so the element list does not change under the loop.
 */
#include "game/core/game_field.h"

#include "config_manager.h"
#include "game/core/camera.h"
#include "game/core/game_element.h"
#include "game/core/game_element_def.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_renderer.h"
#include "game/core/game_field_token_integrator.h"
#include "game/core/game_field_level_loader.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/game_task_queue.h"
#include "game/core/level_stats.h"
#include "game/core/match3_game_base.h"
#include "game/core/match_group.h"
#include "game/core/regular_grid.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "log_system.h"
#include "render_system_dx8.h"
#include "matrix3.h"
#include "oriented_rect.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "timer_manager.h"
#include "ui/ui_font.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {

// Single-precision machine epsilon, used as the floor for cell sizes, camera scales, delays and
// viewport diagonals.
constexpr float kEpsilon = 1.1920929e-7f;
// At scale 1 the element grid reaches this far each way from the origin, so 16384 / 512 gives 32
// cells per half side and 64 per side.
constexpr float kGridHalfSpan = 16384.0f;
constexpr float kGridCellSize = 512.0f;
// Largest step handed to token components; a 0.25 s frame is cut to 0.1 s.
constexpr float kMaxComponentDt = 0.1f;

// The configured resolution; a configuration that names no platform of
// this machine leaves the shipped 1024 by 768.
KX::Vector2<float> screenSize() {
    const KX::ConfigManager* config = KX::ConfigManager::checkInstance();
    if (config->mCurrentPlatform && config->mCurrentPlatform->width > 0 && config->mCurrentPlatform->height > 0) {
        return KX::Vector2<float>(static_cast<float>(config->mCurrentPlatform->width),
                                  static_cast<float>(config->mCurrentPlatform->height));
    }
    return KX::Vector2<float>(1024.0f, 768.0f);
}

// Truncation toward zero that stays inside int range far from the board.
int toCellIndex(float v) {
    // The negated comparison also catches NaN, which then maps to the low bound instead of
    // reaching an out-of-range conversion.
    if (!(v > -1.0e9f)) {
        return -1000000000;
    }
    if (v > 1.0e9f) {
        return 1000000000;
    }
    return static_cast<int>(v);
}

// The element's definition is looked up by its definition index; without an owner, manager or
// matching definition the message still goes out, just with no object, name or type.
void sendElementMessage(int type, IGameElement* element, Match3GameBase* owner) {
    GameMessageDispatcher* bus = GameMessageDispatcher::instance();
    if (!bus) {
        return;
    }
    GameMessage message;
    message.mType = type;
    message.mParam0 = GameMessage::fromPointer(element);
    GameElementsManager* manager = owner ? owner->mElementsManager : nullptr;
    const GameElementDef* def = manager ? manager->getDefByIndex(element->mDefIndex) : nullptr;
    message.mObject = GameMessage::fromPointer(def);
    if (def) {
        message.mObjectName = def->mName.c_str();
        message.mObjectType = def->mType.c_str();
    }
    bus->dispatch(message);
}

// The token and component travel as pointers; the name is filled in only when the component has a
// definition.
void sendTokenMessage(int type, GameFieldToken* token, GameFieldTokenComponent* component) {
    GameMessageDispatcher* bus = GameMessageDispatcher::instance();
    if (!bus) {
        return;
    }
    GameMessage message;
    message.mType = type;
    message.mParam0 = GameMessage::fromPointer(token);
    message.mObject = GameMessage::fromPointer(component);
    if (component && component->mDef) {
        message.mObjectName = component->mDef->mName.c_str();
    }
    bus->dispatch(message);
}

} // namespace

// The camera is sized from the configured screen before loadProperties runs, because applying
// properties asks the camera whether the screen is portrait.
GameField::GameField(Match3GameBase* owner) : mOwner(owner) {
    if (KX::EngineNotificationDispatcher* engine = KX::EngineNotificationDispatcher::instance()) {
        engine->subscribe(this);
    }
    KX::Vector2<float> screen = screenSize();
    mCamera = new Camera(screen.x, screen.y);
    loadProperties();
}

// Tokens are freed while the layout still exists to find them in; the camera goes last.
GameField::~GameField() {
    if (KX::EngineNotificationDispatcher* engine = KX::EngineNotificationDispatcher::instance()) {
        engine->unsubscribe(this);
    }
    removeAllTokens();
    freeLayout();
    releaseElements();
    delete mCamera;
}

std::string GameField::getLevelName() const {
    // Empty when the owner or its level loader is missing.
    return mOwner && mOwner->mLevelLoader ? mOwner->mLevelLoader->mLevelName : std::string();
}

// A square screen counts as portrait.
bool GameField::isPortrait() const { return mCamera->screenWidth() <= mCamera->screenHeight(); }

void GameField::notify(const KX::EngineEvent* event) {
    if (event) {
        onEngineNotification(event->code);
    }
}

void GameField::onEngineNotification(int code) {
    if (code != kEngineEventOrientationChanged) {
        return;
    }
    // An orientation change swaps x and y of the playable area and of the viewport, the same swap
    // applyProperties and setCameraViewport make on a portrait screen.
    std::swap(mPlayableArea.left, mPlayableArea.top);
    std::swap(mPlayableArea.right, mPlayableArea.bottom);
    CameraViewport& v = mCamera->mViewport;
    std::swap(v.x0, v.y0);
    std::swap(v.x1, v.y1);
}

// One field list serves both loading and saving; the returned status is that of the last field
// only.
template <class Io> int GameField::GameFieldProperties::fields(Io& io) {
    io.field("mCellSize", mCellSize);
    io.field("mGravityDirection", mGravityDirection);
    io.field("mCameraDefaultCenter", mCameraDefaultCenter);
    io.field("mCameraDefaultRotation", mCameraDefaultRotation);
    io.field("mCameraDefaultScale", mCameraDefaultScale);
    io.field("mCameraViewport", mCameraViewport);
    io.field("mPlayableArea", mPlayableArea);
    return io.field("mTokenDestroyTaskDelay", mTokenDestroyTaskDelay);
}

int GameField::GameFieldProperties::save(SaveGameOutputSerializer& out) { return fields(out); }

int GameField::GameFieldProperties::load(SaveGameInputSerializer& in) { return fields(in); }

// Returns false when the file or the object fails to load or the values are refused; the field
// then keeps its earlier settings.
bool GameField::loadProperties() {
    SaveGameInputSerializer in;
    if (in.loadConfig("game_field_config_xml") != 0) {
        return false;
    }
    GameFieldProperties properties;
    if (in.loadObject("GameFieldProperties", properties) != 0) {
        return false;
    }
    return applyProperties(properties);
}

bool GameField::applyProperties(const GameFieldProperties& p) {
    // A cell size of 0 would divide every coordinate conversion by zero and
    // a camera scale of 0 makes the camera matrix singular: refuse them
    // instead of running a board that cannot be seen or hit.
    if (!(p.mCellSize.x >= kEpsilon) || !(p.mCellSize.y >= kEpsilon) || !std::isfinite(p.mCellSize.x) ||
        !std::isfinite(p.mCellSize.y)) {
        KX::writeLog("ERROR: game_field_config_xml: mCellSize must be positive (%g, %g)", p.mCellSize.x,
                     p.mCellSize.y);
        return false;
    }
    if (!(std::fabs(p.mCameraDefaultScale.x) >= kEpsilon) || !(std::fabs(p.mCameraDefaultScale.y) >= kEpsilon) ||
        !std::isfinite(p.mCameraDefaultScale.x) || !std::isfinite(p.mCameraDefaultScale.y)) {
        KX::writeLog("ERROR: game_field_config_xml: mCameraDefaultScale must not be zero (%g, %g)",
                     p.mCameraDefaultScale.x, p.mCameraDefaultScale.y);
        return false;
    }
    // The viewport is stored here exactly as configured, before any portrait swap.
    for (int i = 0; i < 4; ++i) {
        mCameraViewport[i] = p.mCameraViewport[i];
    }
    // Configured in landscape order; on a portrait screen left trades with top and right with
    // bottom, so {0, 100, 800, 600} becomes {100, 0, 600, 800}.
    float area[4] = {p.mPlayableArea[0], p.mPlayableArea[1], p.mPlayableArea[2], p.mPlayableArea[3]};
    if (isPortrait()) {
        std::swap(area[0], area[1]);
        std::swap(area[2], area[3]);
    }
    mCellSize = p.mCellSize;
    mGravityDirection = p.mGravityDirection;
    mCamera->mDefaultCentre = p.mCameraDefaultCenter;
    mCamera->mDefaultRotation = p.mCameraDefaultRotation;
    mCamera->mDefaultScale = p.mCameraDefaultScale;
    // The defaults are set before resetToDefaults so the camera starts from the new values;
    // setCameraViewport makes its own portrait swap.
    setCameraViewport(p.mCameraViewport[0], p.mCameraViewport[1], p.mCameraViewport[2], p.mCameraViewport[3]);
    mCamera->resetToDefaults();
    mPlayableArea = {area[0], area[1], area[2], area[3]};
    mTokenDestroyTaskDelay = p.mTokenDestroyTaskDelay;
    return true;
}

// Clusters are stored row by row, so cluster (2, 1) on a board 4 clusters wide sits at 2 + 1 * 4 =
// 6; anything outside the cluster grid gives null.
CellCluster* GameField::getCluster(int cx, int cy) const {
    if (cx < 0 || cy < 0 || cx >= mClustersWide || cy >= mClustersHigh) {
        return nullptr;
    }
    return &mClusters[static_cast<size_t>(cx + cy * mClustersWide)];
}

TokenCell GameField::worldToCell(const KX::Vector2<float>& point) const {
    float dx = point.x;
    float dy = point.y;
    // Shifting negative coordinates down one cell before the truncating division sends them to
    // negative cells: with a cell width of 64, x = -10 gives -74 / 64 = -1.16, cell -1, where
    // plain truncation would give cell 0 and merge it with the first column.
    if (dx < 0.0f) {
        dx -= mCellSize.x;
    }
    if (dy < 0.0f) {
        dy -= mCellSize.y;
    }
    return TokenCell{toCellIndex(dx / mCellSize.x), toCellIndex(dy / mCellSize.y)};
}

// Codes 1 to 3 give (0, -1), (1, 0) and (-1, 0); any other value, 0 included, gives (0, 1).
KX::Vector2<float> GameField::getGravityVector() const {
    switch (mGravityDirection) {
    case 1:
        return KX::Vector2<float>(0.0f, -1.0f);
    case 2:
        return KX::Vector2<float>(1.0f, 0.0f);
    case 3:
        return KX::Vector2<float>(-1.0f, 0.0f);
    default:
        return KX::Vector2<float>(0.0f, 1.0f);
    }
}

// Counts only cells of visible clusters that lie inside the board; canFall is counted only when
// the caller supplies a board with an integrator.
void GameField::countTokens(TokenCountResult& result) const {
    result.tokens = result.resting = result.canFall = 0;
    GameFieldTokenIntegrator* integrator = result.board ? result.board->mIntegrator : nullptr;
    for (const CellCluster* cluster : mVisibleClusters) {
        for (const GameFieldCell& cell : cluster->mCells) {
            if (cell.x >= mWidth || cell.y >= mHeight || !cell.mToken) {
                continue;
            }
            ++result.tokens;
            if (cell.mToken->mState == TokenResting) {
                ++result.resting;
            }
            if (integrator && integrator->canFall(cell.mToken)) {
                ++result.canFall;
            }
        }
    }
}

void GameField::removeAllTokens() {
    GameFieldTokenManager* manager = mOwner ? mOwner->mTokenManager : nullptr;
    // Walks every cluster, visible or not; each cell is emptied before its token is freed.
    for (int i = 0; i < mClusterCount; ++i) {
        for (GameFieldCell& cell : mClusters[i].mCells) {
            GameFieldToken* token = cell.mToken;
            if (!token) {
                continue;
            }
            cell.mToken = nullptr;
            // No hooks: dropped tokens would hit walls and chains and score them.
            // Tokens in the middle of a destroy delay or a shuffle go back
            // too: they would otherwise hold their slots and components for
            // the rest of the game.
            if (manager) {
                manager->freeToken(token);
            }
        }
    }
}

// Leaves a 0 by 0 board with no clusters; the element grid and the elements are handled by
// releaseElements.
void GameField::freeLayout() {
    delete[] mClusters;
    mClusters = nullptr;
    mClusterCount = mClustersWide = mClustersHigh = 0;
    mWidth = mHeight = 0;
    mVisibleClusters.clear();
    mPreviousVisibleClusters.clear();
    mEnteringClusters.clear();
    mLeavingClusters.clear();
    mCellOrder.clear();
    mClusterMarks.clear();
}

void GameField::resize(int width, int height) {
    // Tokens go first while the old clusters still exist to find them in, then the clusters, then
    // the elements and their grid.
    removeAllTokens();
    freeLayout();
    releaseElements();
    // Pending removals name tokens and elements of the old layout.
    if (mOwner && mOwner->mTaskQueue) {
        mOwner->mTaskQueue->clear();
    }
    // An out-of-range size is logged and replaced by an empty 0 by 0 board instead of failing.
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        KX::writeLog("ERROR: GameField::resize() bad size (%i; %i)", width, height);
        width = 0;
        height = 0;
    }
    buildLayout(width, height);
}

void GameField::buildLayout(int width, int height) {
    mWidth = width;
    mHeight = height;
    // Clusters cover 3 by 3 cells, rounded up: a 10 by 7 board gets 4 by 3 clusters, whose cells
    // past column 9 and row 6 exist but are skipped by every loop that checks mWidth and mHeight.
    mClustersWide = (width + 2) / 3;
    mClustersHigh = (height + 2) / 3;
    mClusterCount = mClustersWide * mClustersHigh;
    mClusters = mClusterCount > 0 ? new CellCluster[static_cast<size_t>(mClusterCount)] : nullptr;
    // Neighbour slots run row by row around the cluster, from (-1, -1) to (1, 1), leaving out the
    // cluster itself; getCluster gives null for slots off the board.
    static const int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (int cy = 0; cy < mClustersHigh; ++cy) {
        for (int cx = 0; cx < mClustersWide; ++cx) {
            CellCluster& cluster = mClusters[cx + cy * mClustersWide];
            cluster.cx = cx;
            cluster.cy = cy;
            // Every cluster starts hidden; updateVisibleClusters clears the flag when the cluster
            // enters view.
            cluster.mHidden = 1;
            for (int n = 0; n < 8; ++n) {
                cluster.mNeighbours[n] = getCluster(cx + kOffsets[n][0], cy + kOffsets[n][1]);
            }
            for (int i = 0; i < CellCluster::kCellCount; ++i) {
                GameFieldCell& cell = cluster.mCells[i];
                cell = GameFieldCell();
                // Cells are numbered row by row inside the cluster: cell 5 of cluster (1, 2) is at
                // (3 + 2, 6 + 1) = (5, 7).
                cell.x = static_cast<uint16_t>(cx * 3 + i % 3);
                cell.y = static_cast<uint16_t>(cy * 3 + i / 3);
            }
        }
    }
    // Each list is reserved to the largest size it can reach, so rebuilding it every frame does
    // not allocate.
    mVisibleClusters.reserve(static_cast<size_t>(mClusterCount));
    mPreviousVisibleClusters.reserve(static_cast<size_t>(mClusterCount));
    mEnteringClusters.reserve(static_cast<size_t>(mClusterCount));
    mLeavingClusters.reserve(static_cast<size_t>(mClusterCount));
    mCellOrder.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    // One mark byte per cluster, all zero between updates.
    mClusterMarks.assign(static_cast<size_t>(mClusterCount), 0);
    // The element grid covers at least the field: a board wider than the
    // usual square would otherwise have elements that are never seen. The
    // grid cells grow with the square so that their number stays the same.
    float fieldExtent = std::max(static_cast<float>(width) * mCellSize.x, static_cast<float>(height) * mCellSize.y);
    // Worked through: a 10 by 10 board of 64-unit cells spans 640, and (640 + 512) / 16384 rounds
    // up to 1, giving the usual grid 32768 wide with 512-unit cells; a field 40000 wide gives
    // ceil(40512 / 16384) = 3, a grid 98304 wide with 1536-unit cells, still 64 per side.
    float scale = std::max(1.0f, std::ceil((fieldExtent + kGridCellSize) / kGridHalfSpan));
    float halfSpan = kGridHalfSpan * scale;
    mGrid = new RegularGrid();
    mGrid->init(KX::Vector2<float>(-halfSpan, -halfSpan), KX::Vector2<float>(halfSpan, halfSpan),
                KX::Vector2<float>(kGridCellSize * scale, kGridCellSize * scale));
}

// Returns 0 on success and 1 when either pointer is null, the cell is taken or is a hole, or the
// cell is reserved and allowReserved is false. On success the token's position and target are both
// set to the cell's world position.
int GameField::placeToken(GameFieldCell* cell, GameFieldToken* token, bool allowReserved) {
    if (!cell || !token || cell->mToken || cell->mType == CellHole || (cell->mReserved && !allowReserved)) {
        return 1;
    }
    cell->mToken = token;
    token->mCell = TokenCell{cell->x, cell->y};
    token->mPosition = cellToWorld(cell->x, cell->y);
    token->mTarget = token->mPosition;
    return 0;
}

// Values come in landscape order and are swapped on a portrait screen; a viewport whose corners
// lie within kEpsilon of each other is ignored, and the old one stays.
void GameField::setCameraViewport(float x0, float y0, float x1, float y1) {
    if (isPortrait()) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    float dx = x1 - x0;
    float dy = y1 - y0;
    if (std::sqrt(dx * dx + dy * dy) > kEpsilon) {
        mCamera->mViewport = {x0, y0, x1, y1};
    }
}

void GameField::addElement(IGameElement* element, const KX::Vector2<float>& position) {
    if (!element) {
        return;
    }
    // While notifyAll walks the elements, the add is queued with its position and replayed later
    // by flushPendingElements.
    if (mIteratingElements) {
        mPendingElementOps.push_back(PendingElementOp{0, position, element});
        return;
    }
    // The position is set first because markReservedCells reads it to find the anchor cell.
    element->mPosition = position;
    if (mGrid) {
        mGrid->insert(element);
    }
    markReservedCells(element, 1);
    mElements.push_back(element);
    element->attach(mOwner);
}

void GameField::removeElement(IGameElement* element) {
    if (mIteratingElements) {
        mPendingElementOps.push_back(PendingElementOp{1, KX::Vector2<float>(), element});
        return;
    }
    if (!element) {
        return;
    }
    // The destroyed message and the clearing of reserved cells happen while the element is still
    // intact; handing it to the manager comes last because a unique element is deleted there.
    sendElementMessage(GameElementDestroyed, element, mOwner);
    markReservedCells(element, 0);
    auto found = std::find(mElements.begin(), mElements.end(), element);
    if (found != mElements.end()) {
        mElements.erase(found);
    }
    element->detach();
    if (mGrid) {
        mGrid->remove(element);
    }
    if (mOwner && mOwner->mElementsManager) {
        mOwner->mElementsManager->releaseElement(element);
    }
}

void GameField::markReservedCells(IGameElement* element, uint8_t value) {
    // The reserve zone is a bit mask of offsets from the cell holding the element's position;
    // offsets for which getCell gives no cell are skipped.
    TokenCell anchor = worldToCell(element->mPosition);
    const ElementBox& b = element->mReserveZone.bounds();
    for (int y = b.y0; y <= b.y1; ++y) {
        for (int x = b.x0; x <= b.x1; ++x) {
            if (!element->mReserveZone.testBit(x, y)) {
                continue;
            }
            if (GameFieldCell* cell = getCell(anchor.x + x, anchor.y + y)) {
                cell->mReserved = value;
            }
        }
    }
}

void GameField::flushPendingElements() {
    // The flag is cleared before replaying, so the replayed adds and removes take effect at once
    // instead of queuing again.
    mIteratingElements = 0;
    // An op may queue further ops only while iterating, which is over now,
    // so the list does not change under the loop.
    std::vector<PendingElementOp> ops;
    ops.swap(mPendingElementOps);
    // Ops are replayed in the order they were queued, so an add followed by a remove of the same
    // element ends with it gone.
    for (const PendingElementOp& op : ops) {
        if (op.kind == 0) {
            addElement(op.element, op.position);
        } else {
            removeElement(op.element);
        }
    }
}

void GameField::releaseElements() {
    // The grid goes first; each element then returns to the manager, or is deleted when there is
    // no manager to take it.
    delete mGrid;
    mGrid = nullptr;
    GameElementsManager* manager = mOwner ? mOwner->mElementsManager : nullptr;
    for (IGameElement* element : mElements) {
        if (manager) {
            manager->releaseElement(element);
        } else {
            delete element;
        }
    }
    mElements.clear();
}

void GameField::acquireTokenScenes(GameFieldCell* cell) {
    if (cell && cell->mToken && mOwner && mOwner->mTokenManager) {
        mOwner->mTokenManager->acquireComponentScenes(cell->mToken);
    }
}

void GameField::releaseTokenScenes(GameFieldCell* cell) {
    if (cell && cell->mToken && mOwner && mOwner->mTokenManager) {
        mOwner->mTokenManager->releaseComponentScenes(cell->mToken);
    }
}

// Order matters: the camera transform is rebuilt before visibility is worked out from it, and
// scenes of leaving clusters are released before those of entering clusters are acquired.
void GameField::update(float dt) {
    if (mCamera->mBehavior) {
        mCamera->mBehavior->update(dt);
    }
    mCamera->updateTransform();
    updateVisibleClusters();
    if (mGrid) {
        mGrid->updateVisibleCells(mCamera);
    }
    for (CellCluster* cluster : mLeavingClusters) {
        for (GameFieldCell& cell : cluster->mCells) {
            if (cell.x < mWidth && cell.y < mHeight) {
                releaseTokenScenes(&cell);
            }
        }
    }
    for (CellCluster* cluster : mEnteringClusters) {
        for (GameFieldCell& cell : cluster->mCells) {
            if (cell.x < mWidth && cell.y < mHeight) {
                acquireTokenScenes(&cell);
            }
        }
    }
    updateTokenComponents(dt);
}

void GameField::updateVisibleClusters() {
    // The previous frame's list is kept by swapping instead of copying, and the current list is
    // then rebuilt from scratch.
    mPreviousVisibleClusters.swap(mVisibleClusters);
    mVisibleClusters.clear();
    mEnteringClusters.clear();
    mLeavingClusters.clear();
    if (mClusterCount > 0) {
        KX::Matrix3 inverse;
        // The viewport corners are in screen space; the inverse camera transform takes them to
        // world space, then to cells and clusters, giving a range of clusters to test.
        KX::Matrix3::inverse(mCamera->mTransform, inverse);
        const CameraViewport& v = mCamera->mViewport;
        KX::Vector2<float> corners[4] = {KX::Vector2<float>(v.x0, v.y0), KX::Vector2<float>(v.x1, v.y0),
                                         KX::Vector2<float>(v.x1, v.y1), KX::Vector2<float>(v.x0, v.y1)};
        int minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            TokenCell cell = worldToCell(inverse.transformPoint(corners[i]));
            // Integer division truncates toward zero, so cells -1 and -2 also give cluster 0; the
            // clamps below bring every other value into range.
            int cx = cell.x / 3;
            int cy = cell.y / 3;
            minX = i == 0 ? cx : std::min(minX, cx);
            minY = i == 0 ? cy : std::min(minY, cy);
            maxX = i == 0 ? cx : std::max(maxX, cx);
            maxY = i == 0 ? cy : std::max(maxY, cy);
        }
        minX = std::clamp(minX, 0, mClustersWide - 1);
        maxX = std::clamp(maxX, 0, mClustersWide - 1);
        minY = std::clamp(minY, 0, mClustersHigh - 1);
        maxY = std::clamp(maxY, 0, mClustersHigh - 1);

        // The probe takes the visible area plus half a cluster's width and height, and each
        // cluster in the range is tested by its centre point.
        float halfW = 1.5f * mCellSize.x;
        float halfH = 1.5f * mCellSize.y;
        KX::OrientedRectProbe view(mCamera->getVisibleArea(), halfW, halfH);
        for (int cy = minY; cy <= maxY; ++cy) {
            // The size check keeps the list within the room reserved for it.
            for (int cx = minX; cx <= maxX && static_cast<int>(mVisibleClusters.size()) < mClusterCount; ++cx) {
                KX::Vector2<float> centre(static_cast<float>(cx) * 3.0f * mCellSize.x + halfW,
                                          static_cast<float>(cy) * 3.0f * mCellSize.y + halfH);
                if (view.intersects(centre)) {
                    mVisibleClusters.push_back(&mClusters[cx + cy * mClustersWide]);
                }
            }
        }
    }
    // Marks instead of searching the lists: a camera zoomed out over a large
    // board sees hundreds of clusters.
    for (CellCluster* cluster : mPreviousVisibleClusters) {
        // Bit 1 marks a cluster visible last frame and bit 2 one visible now: bit 2 without bit 1
        // means entering and unhidden, bit 1 without bit 2 means leaving and hidden.
        mClusterMarks[static_cast<size_t>(cluster->cx + cluster->cy * mClustersWide)] = 1;
    }
    for (CellCluster* cluster : mVisibleClusters) {
        uint8_t& mark = mClusterMarks[static_cast<size_t>(cluster->cx + cluster->cy * mClustersWide)];
        if (!(mark & 1)) {
            cluster->mHidden = 0;
            mEnteringClusters.push_back(cluster);
        }
        mark |= 2;
    }
    for (CellCluster* cluster : mPreviousVisibleClusters) {
        if (!(mClusterMarks[static_cast<size_t>(cluster->cx + cluster->cy * mClustersWide)] & 2)) {
            cluster->mHidden = 1;
            mLeavingClusters.push_back(cluster);
        }
    }
    // All marks go back to zero so the next update starts from zeros.
    for (CellCluster* cluster : mPreviousVisibleClusters) {
        mClusterMarks[static_cast<size_t>(cluster->cx + cluster->cy * mClustersWide)] = 0;
    }
    for (CellCluster* cluster : mVisibleClusters) {
        mClusterMarks[static_cast<size_t>(cluster->cx + cluster->cy * mClustersWide)] = 0;
    }
}

void GameField::updateTokenComponents(float boardDt) {
    // The engine's frame time, capped looser than the board's; a board run
    // without the engine clock (tools, tests) uses its own step.
    KX::TimerManager* timer = KX::TimerManager::instance();
    float dt = std::min(timer ? timer->getFrameTime() : boardDt, kMaxComponentDt);
    // Every board cell is updated, visible or not.
    for (int i = 0; i < mClusterCount; ++i) {
        for (GameFieldCell& cell : mClusters[i].mCells) {
            if (cell.x >= mWidth || cell.y >= mHeight) {
                continue;
            }
            // Layers run from 0 up to kMaxLayers, bottom first, skipping empty slots.
            for (int layer = 0; layer < GameFieldToken::kMaxLayers; ++layer) {
                // A hook may empty the cell: read the token again each time.
                GameFieldToken* token = cell.mToken;
                if (!token) {
                    break;
                }
                if (GameFieldTokenComponent* component = token->mComponents[layer]) {
                    component->update(dt, token, mOwner);
                }
            }
        }
    }
}

void GameField::destroyToken(GameFieldToken* token, int reason, bool instant, float delay) {
    // Tokens already destroying or shuffling are left alone, so a token caught in two matches is
    // destroyed once. A negative delay asks for the default: 0 when instant, else
    // mTokenDestroyTaskDelay.
    if (!token || token->mState == TokenDestroying || token->mState == TokenShuffling) {
        return;
    }
    if (reason == DestroyByMove && mOwner && mOwner->mIntegrator) {
        mOwner->mIntegrator->startFallHold(1.0f);
    }
    token->mState = TokenDestroying;
    if (delay < 0.0f) {
        delay = instant ? 0.0f : mTokenDestroyTaskDelay;
    }
    // Only the top layer is destroyed unless the token has fewer than two components or its top
    // component's definition forces a whole destroy. With three components and no force, starting
    // is 1, so only layer 2 plays its marker and hooks and then the top is removed; with the force
    // flag all three layers run and the whole token goes.
    int count = token->mComponentCount;
    GameFieldTokenComponent* top = count > 0 ? token->mComponents[count - 1] : nullptr;
    bool whole = count < 2 || (top && top->mDef && top->mDef->mForceTokenDestroy);
    int starting = count == 0 ? 0 : (top && top->mDef && top->mDef->mForceTokenDestroy ? count : 1);
    const char* marker = reason == DestroyByBonus ? "destroy_by_bonus" : "destroy";
    for (int layer = count - 1; layer >= count - starting; --layer) {
        GameFieldTokenComponent* component = token->mComponents[layer];
        if (!component) {
            continue;
        }
        // The marker is looked up by name in the component's scene and played only for a
        // non-instant destroy.
        if (!instant && component->mResource && component->mResource->mScene) {
            if (AE::Marker* found = component->mResource->mScene->getMarker(marker)) {
                found->play(true);
            }
        }
        // Each destroyed layer sends its own component notifications before any token-level one.
        component->onDestroyStarted(token, reason);
        notifyComponentDestroyStarted(token, component, reason);
    }
    GameTaskQueue* queue = mOwner ? mOwner->mTaskQueue : nullptr;
    // With a positive delay and a queue, a task holding the token's handle finishes the job later,
    // and the token stays marked destroying in the meantime; otherwise it is set back to resting
    // at once, since removeToken returns early for a destroying token.
    if (whole) {
        notifyTokenDestroyStarted(token, reason);
        if (delay > kEpsilon && queue) {
            DestroyTokenCompletelyTask* task = queue->addDestroyTokenCompletelyTask(delay);
            task->mToken = token->mHandle;
            task->mReason = reason;
        } else {
            token->mState = TokenResting;
            removeToken(token, reason);
        }
        return;
    }
    if (delay > kEpsilon && queue) {
        DestroyTokenTopComponentTask* task = queue->addDestroyTokenTopComponentTask(delay);
        task->mToken = token->mHandle;
        task->mReason = reason;
    } else {
        token->mState = TokenResting;
        removeTopComponent(reason, token);
    }
}

void GameField::destroyMatchGroup(const MatchGroup& group, int reason) {
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        GameMessage message;
        // Groups of four or more and groups of three send different message types; the reason
        // travels in mObject.
        message.mType = group.mCount >= 4 ? MatchOfFourOrMore : MatchOfThree;
        message.mParam0 = GameMessage::fromPointer(&group);
        message.mObject = reason;
        bus->dispatch(message);
    }
    for (int i = 0; i < group.mCount; ++i) {
        // Each token gets the default delay; tokens already destroying are skipped by
        // destroyToken.
        destroyToken(group.mTokens[i], reason, false, -1.0f);
    }
}

void GameField::removeToken(GameFieldToken* token, int reason) {
    if (!token || token->mState == TokenDestroying || token->mState == TokenShuffling) {
        return;
    }
    // Components are removed from the top layer down, each with its own hooks, before the token
    // leaves its cell.
    for (int layer = token->mComponentCount - 1; layer >= 0; --layer) {
        GameFieldTokenComponent* component = token->mComponents[layer];
        if (!component) {
            continue;
        }
        component->onRemoved(token, reason);
        notifyComponentRemoved(token, component, reason);
    }
    if (GameFieldCell* cell = getCell(token->mCell.x, token->mCell.y)) {
        // The cell is emptied only if it still holds this token, so a cell that holds another
        // token by now is left untouched.
        if (cell->mToken == token) {
            cell->mToken = nullptr;
        }
    }
    // Elements and neighbours are told before the token is freed, while it can still be read.
    notifyTokenRemoved(token, reason);
    if (mOwner && mOwner->mTokenManager) {
        mOwner->mTokenManager->freeToken(token);
    }
}

void GameField::removeTopComponent(int reason, GameFieldToken* token) {
    if (!token || token->mComponentCount <= 0) {
        return;
    }
    int top = token->mComponentCount - 1;
    GameFieldTokenComponent* component = token->mComponents[top];
    if (component) {
        component->onRemoved(token, reason);
        notifyComponentRemoved(token, component, reason);
        if (mOwner && mOwner->mTokenManager) {
            mOwner->mTokenManager->releaseComponent(component);
        }
    }
    // The slot and its staged definition are cleared even when the component pointer was null, and
    // the count shrinks by one.
    token->mComponents[top] = nullptr;
    token->mStagedDefs[top] = nullptr;
    token->mComponentCount = top;
}

void GameField::destroyElement(IGameElement* element, float delay) {
    // mIsDestroying makes the score message and the removal happen once per element, and notifyAll
    // skips elements that carry it.
    if (!element || element->mIsDestroying) {
        return;
    }
    sendElementMessage(GameElementScored, element, mOwner);
    element->mIsDestroying = 1;
    GameTaskQueue* queue = mOwner ? mOwner->mTaskQueue : nullptr;
    if (delay > kEpsilon && queue) {
        queue->addDestroyGameElementTask(delay)->mElement = element;
    } else {
        removeElement(element);
    }
}

void GameField::notifyComponentDestroyStarted(GameFieldToken* token, GameFieldTokenComponent* component, int reason) {
    notifyAll(NotifyComponentDestroyStarted, token, component, reason);
}

void GameField::notifyTokenDestroyStarted(GameFieldToken* token, int reason) {
    notifyAll(NotifyTokenDestroyStarted, token, nullptr, reason);
}

void GameField::notifyComponentRemoved(GameFieldToken* token, GameFieldTokenComponent* component, int reason) {
    notifyAll(NotifyComponentRemoved, token, component, reason);
}

void GameField::notifyTokenRemoved(GameFieldToken* token, int reason) {
    notifyAll(NotifyTokenRemoved, token, nullptr, reason);
}

void GameField::notifyAll(NotifyKind kind, GameFieldToken* token, GameFieldTokenComponent* component, int reason) {
    static const int kMessages[4] = {TokenDestroyed, TokenDestroyStarted, TokenComponentDestroyed, TokenRemoved};
    // A silent reason holds back only the bus message; element and neighbour hooks still run.
    if (reason != DestroySilent) {
        sendTokenMessage(kMessages[kind], token, component);
    }
    // A crystal the magnet lifts off its token touches nothing around it.
    if (mOwner && mOwner->mLevelStats && mOwner->mLevelStats->mGatheringCrystals) {
        // Returning here skips the element and neighbour hooks and the flush; nothing can be
        // queued, since the iterating flag has not been set.
        return;
    }
    // From here on addElement and removeElement queue instead of acting, until
    // flushPendingElements.
    mIteratingElements = 1;
    // Elements asked for meanwhile are deferred, so the list keeps its
    // size; index it instead of iterating in case a hook reads it.
    for (size_t i = 0; i < mElements.size(); ++i) {
        IGameElement* element = mElements[i];
        if (element->mIsDestroying) {
            continue;
        }
        // Offsets as ints: a token far away must not alias onto the zone.
        TokenCell anchor = worldToCell(element->mPosition);
        // The token's cell is tested against the response zone as an offset from the element's own
        // cell: an element in cell (4, 4) and a token at (5, 3) test bit (1, -1).
        if (!element->mResponseZone.testBit(token->mCell.x - anchor.x, token->mCell.y - anchor.y)) {
            continue;
        }
        switch (kind) {
        case NotifyComponentDestroyStarted:
            element->onComponentDestroyStarted(mOwner, token, component, reason);
            break;
        case NotifyTokenDestroyStarted:
            element->onTokenDestroyStarted(mOwner, token, reason);
            break;
        case NotifyComponentRemoved:
            element->onComponentRemoved(mOwner, token, component, reason);
            break;
        case NotifyTokenRemoved:
            element->onTokenRemoved(mOwner, token, reason);
            break;
        }
    }
    // Component kinds reach the neighbours' component hooks and token kinds their token hooks; all
    // hooks run before the queued element changes are applied.
    if (kind == NotifyComponentDestroyStarted || kind == NotifyComponentRemoved) {
        notifyNeighboursOfComponent(kind, token, component, reason);
    } else {
        notifyNeighbours(kind, token, reason);
    }
    flushPendingElements();
}

template <typename Hook>
void GameField::forEachNeighbourComponent(GameFieldToken* token, Hook hook) {
    // Only the four cells sharing an edge with the token are visited; diagonal cells are not.
    static const int kOffsets[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& offset : kOffsets) {
        GameFieldCell* cell = getCell(token->mCell.x + offset[0], token->mCell.y + offset[1]);
        if (!cell || !cell->mToken || cell->mToken->mComponentCount < 1) {
            continue;
        }
        GameFieldToken* neighbour = cell->mToken;
        // Every component of each neighbour is hooked, bottom layer first, bounded by both the
        // count and kMaxLayers.
        for (int layer = 0; layer < neighbour->mComponentCount && layer < GameFieldToken::kMaxLayers; ++layer) {
            if (GameFieldTokenComponent* hooked = neighbour->mComponents[layer]) {
                hook(hooked);
            }
        }
    }
}

void GameField::notifyNeighbours(NotifyKind kind, GameFieldToken* token, int reason) {
    forEachNeighbourComponent(token, [&](GameFieldTokenComponent* hooked) {
        if (kind == NotifyTokenDestroyStarted) {
            hooked->onNeighbourDestroyStarted(mOwner, token, reason);
        } else {
            hooked->onNeighbourRemoved(mOwner, token, reason);
        }
    });
}

void GameField::notifyNeighboursOfComponent(NotifyKind kind, GameFieldToken* token, GameFieldTokenComponent* component,
                                            int reason) {
    forEachNeighbourComponent(token, [&](GameFieldTokenComponent* hooked) {
        if (kind == NotifyComponentDestroyStarted) {
            hooked->onNeighbourComponentDestroyStarted(mOwner, token, component, reason);
        } else {
            hooked->onNeighbourComponentRemoved(mOwner, token, component, reason);
        }
    });
}

template <typename Visit>
void GameField::forEachVisibleCell(Visit visit) const {
    for (CellCluster* cluster : mVisibleClusters) {
        for (GameFieldCell& cell : cluster->mCells) {
            if (cell.x < mWidth && cell.y < mHeight) {
                visit(cell);
            }
        }
    }
}

void GameField::drawCellBackgrounds(const GameFieldRenderer::CellDrawContext& context) {
    const GameFieldRenderer* renderer = mOwner ? mOwner->mRenderer : nullptr;
    if (!renderer || renderer->mCellVisuals.empty()) {
        return;
    }
    const std::vector<AE::ISceneNode*>& visuals = renderer->mCellVisuals;
    forEachVisibleCell([&](const GameFieldCell& cell) {
        if (cell.mType == CellHole) {
            return;
        }
        // The visuals alternate in a checkerboard: cell (3, 4) gives 1 ^ 0 = 1, the second visual;
        // a cell whose visual is missing or null is not drawn.
        const size_t visual = static_cast<size_t>((cell.x % 2) ^ (cell.y % 2));
        AE::ISceneNode* scene = visual < visuals.size() ? visuals[visual] : nullptr;
        if (!scene) {
            return;
        }
        const KX::Vector2<float> corner = cellToWorld(cell.x, cell.y);
        scene->updateWithWorldMatrix(0.0f,
                                     KX::Matrix3::translation(corner.x - 1.0f, corner.y - 1.0f) * context.camera);
        AE::renderScene(scene);
    });
}

void GameField::updateTokenScenes(const GameFieldRenderer::TokenDrawContext& context) {
    forEachVisibleCell([&](const GameFieldCell& cell) {
        if (cell.mToken) {
            GameFieldRenderer::placeToken(*cell.mToken, context);
        }
    });
}

// Each visible token becomes one draw item with its depth; the list is appended to, not cleared
// first, unlike in collectVisibleTokens.
void GameField::collectTokenDrawItems(std::vector<GameFieldRenderer::DrawItem>& list) const {
    forEachVisibleCell([&](const GameFieldCell& cell) {
        if (cell.mToken) {
            list.push_back(GameFieldRenderer::DrawItem{cell.mToken, nullptr, cell.mToken->mDrawDepth});
        }
    });
}

void GameField::collectVisibleTokens(std::vector<GameFieldToken*>& out) const {
    out.clear();
    forEachVisibleCell([&](const GameFieldCell& cell) {
        // Tokens being destroyed or shuffled are left out.
        if (cell.mToken && cell.mToken->mState != TokenDestroying && cell.mToken->mState != TokenShuffling) {
            out.push_back(cell.mToken);
        }
    });
}

void GameField::drawDebugTokenLinks() {
    KX::RenderSystem* render = KX::RenderSystem::instance();
    if (!render) {
        return;
    }
    const KX::Matrix3& camera = mCamera->mTransform;
    const uint32_t green = KX::Color(0.0f, 1.0f, 0.0f, 1.0f).argb;
    forEachVisibleCell([&](const GameFieldCell& cell) {
        if (const GameFieldToken* token = cell.mToken) {
            // Each green line joins a token's position to the world position of the cell it
            // belongs to, so a token away from its cell shows up as a visible line.
            render->drawLine(camera.transformPoint(token->mPosition),
                             camera.transformPoint(cellToWorld(token->mCell.x, token->mCell.y)), green);
        }
    });
}

void GameField::drawDebugCells(KX::UIFont* font) {
    KX::RenderSystem* render = KX::RenderSystem::instance();
    if (!render) {
        return;
    }
    const KX::Matrix3& camera = mCamera->mTransform;
    const uint32_t red = KX::Color(1.0f, 0.0f, 0.0f, 1.0f).argb;
    forEachVisibleCell([&](const GameFieldCell& cell) {
        const KX::Vector2<float> corner = cellToWorld(cell.x, cell.y);
        // The red line runs from the cell's world position to its token's current position, and
        // has no length when the cell is empty.
        const KX::Vector2<float> to = cell.mToken ? cell.mToken->mPosition : corner;
        render->drawLine(camera.transformPoint(corner), camera.transformPoint(to), red);
        if (font) {
            font->colour = KX::Color(1.0f, 1.0f, 1.0f, 1.0f);
            const KX::Matrix3 m =
                KX::Matrix3::scaling(0.66f, 0.65f) * KX::Matrix3::translation(corner.x, corner.y) * camera;
            font->drawStringTransformed(
                m, GameFieldRenderer::debugCellText(cell.x, cell.y, cell.mToken, cell.mReserved != 0), 1.0f);
        }
    });
}

} // namespace M3
