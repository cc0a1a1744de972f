/*
 * Advances every token on the board once per frame. Cells are visited farthest along gravity
 * first. Each token travels toward its target and arrives. A resting token then waits a short
 * staggered delay and falls into the next free cell, and its scenes follow the visibility of the
 * cluster it lands in. Two one-shot holds on wall time shape this: the fall hold keeps resting
 * tokens from starting, and the shuffle hold lets tokens glide without arriving or falling. Visual
 * offsets run in a separate fixed-step damped spring.
 */
#include "game/core/game_field_token_integrator.h"

#include "fatal_error.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/match3_game_base.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kLandingImpulse = 512.0f;
constexpr float kSpringStrength = 32768.0f;
constexpr float kSpringDamping = 0.8f;

// Fall speed, acceleration and spring length are all multiples of this, so motion scales with the
// board; a 64 by 64 cell gives about 90.5.
float cellDiagonal(const KX::Vector2<float>& cell) { return std::sqrt(cell.x * cell.x + cell.y * cell.y); }

bool isMoving(int state) { return state == TokenMoving || state == TokenSwapping || state == TokenSwappingBack; }

} // namespace

GameFieldTokenIntegrator::GameFieldTokenIntegrator(Match3GameBase* owner) : mOwner(owner) {
    mShuffleTimer.mCallback = new KX::Function<GameFieldTokenIntegrator>(this, &GameFieldTokenIntegrator::onShuffleHoldEnd);
    mFallTimer.mCallback = new KX::Function<GameFieldTokenIntegrator>(this, &GameFieldTokenIntegrator::onFallHoldEnd);
    GameField* field = owner ? owner->mField : nullptr;
    // A 64 by 64 cell gives a fall speed of 7 × 90.5 ≈ 634 units per second.
    KX::Vector2<float> cell = field ? field->mCellSize
                                    : KX::Vector2<float>(GameField::kDefaultCellSize, GameField::kDefaultCellSize);
    mFallSpeed = 7.0f * cellDiagonal(cell);
}

GameFieldTokenIntegrator::~GameFieldTokenIntegrator() {
    delete mShuffleTimer.mCallback;
    delete mFallTimer.mCallback;
}

void GameFieldTokenIntegrator::startFallHold(float seconds) {
    mFallHold = 1;
    mFallTimer.mWatch.restart();
    mFallTimer.mInterval = seconds;
}

void GameFieldTokenIntegrator::startShuffleHold(float seconds) {
    mShuffleHold = 1;
    mShuffleTimer.mWatch.restart();
    mShuffleTimer.mInterval = seconds;
}

// A negative interval means stopped. Marking the timer stopped before the callback makes each
// start fire once, and a callback that restarts the hold keeps the new interval.
void GameFieldTokenIntegrator::pollTimer(HoldTimer& timer) {
    if (timer.mInterval < 0.0f) {
        return;
    }
    if (timer.mWatch.getElapsed() > timer.mInterval) {
        timer.mInterval = -1.0f;
        if (timer.mCallback) {
            (*timer.mCallback)();
        }
    }
}

GameFieldCell* GameFieldTokenIntegrator::findLandingCell(const GameFieldCell* from) const {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field || !from) {
        return nullptr;
    }
    // The walk steps by the truncated gravity components. For example, gravity (0,1) from cell
    // (3,2) tries (3,3), then (3,4) if (3,3) is a hole or reserved.
    KX::Vector2<float> g = field->getGravityVector();
    int dx = static_cast<int>(g.x);
    int dy = static_cast<int>(g.y);
    int x = from->x + dx;
    int y = from->y + dy;
    while (GameFieldCell* cell = field->getCell(x, y)) {
        // A cell holding a token is still returned; callers test mToken themselves.
        if (cell->mType != CellHole && !cell->mReserved) {
            return cell;
        }
        x += dx;
        y += dy;
    }
    return nullptr;
}

bool GameFieldTokenIntegrator::canFall(const GameFieldToken* token) const {
    if (!token || (token->mState != TokenResting && token->mState != TokenFallPending)) {
        return false;
    }
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field) {
        return false;
    }
    const GameFieldCell* landing = findLandingCell(field->getCell(token->mCell.x, token->mCell.y));
    return landing && !landing->mToken;
}

void GameFieldTokenIntegrator::update(float dt) {
    // Holds are polled first, so a hold that ended this frame already frees tokens in the same
    // frame.
    pollTimer(mShuffleTimer);
    pollTimer(mFallTimer);
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (field) {
        StepContext context;
        context.field = field;
        // A shuffle hold turns the pass into settling: tokens glide but neither arrive nor fall,
        // and afterwards every cluster's scenes are matched to its visibility.
        context.settle = mShuffleHold != 0;
        context.acceleration = 4.0f * cellDiagonal(field->mCellSize);
        context.gravity = field->getGravityVector();
        context.fallSpeed = mFallSpeed;
        context.dt = dt;
        stepField(context);
        if (context.settle) {
            syncScenes(field);
        }
    }
    stepSprings(dt);
}

void GameFieldTokenIntegrator::orderCells(GameField* field) {
    // The cells farthest along gravity come first, so that a token moving
    // into the next cell lands in a cell already stepped this frame.
    std::vector<GameFieldCell*>& order = field->getCellOrder();
    order.clear();
    int w = field->getWidth();
    int h = field->getHeight();
    switch (field->mGravityDirection) {
    // Case 1 goes in increasing y, case 2 from the rightmost column, case 3 from the leftmost, and
    // the default from y = h-1. By the rule above, these serve gravity toward smaller y, larger x,
    // smaller x and larger y.
    case 1:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) order.push_back(field->getCell(x, y));
        break;
    case 2:
        for (int x = w - 1; x >= 0; --x)
            for (int y = 0; y < h; ++y) order.push_back(field->getCell(x, y));
        break;
    case 3:
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) order.push_back(field->getCell(x, y));
        break;
    default:
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) order.push_back(field->getCell(x, y));
        break;
    }
    if (order.size() > static_cast<size_t>(w) * static_cast<size_t>(h)) {
        KX::assertFailed("KX", "cell order overflow", "game/core/game_field", 518);
        KX::breakpointTrap();
    }
    mOrderedWidth = w;
    mOrderedHeight = h;
    mOrderedGravity = field->mGravityDirection;
    mOrderedLayout = field->getClusters();
}

void GameFieldTokenIntegrator::stepField(const StepContext& context) {
    GameField* field = context.field;
    // A rebuilt board empties the field's order; its new clusters can take
    // the old ones' memory, so the same address does not prove the order.
    const size_t cells = static_cast<size_t>(field->getWidth()) * static_cast<size_t>(field->getHeight());
    if (mOrderedLayout != field->getClusters() || mOrderedWidth != field->getWidth() ||
        mOrderedHeight != field->getHeight() || mOrderedGravity != field->mGravityDirection ||
        field->getCellOrder().size() != cells) {
        orderCells(field);
    }
    for (GameFieldCell* cell : field->getCellOrder()) {
        stepToken(context, cell);
    }
}

void GameFieldTokenIntegrator::stepToken(const StepContext& c, GameFieldCell* cell) {
    GameFieldToken* token = cell->mToken;
    if (!token) {
        return;
    }
    // The entry state decides below whether a resting token first waits (it was resting) or falls
    // on at once (it has just arrived).
    const int s0 = token->mState;
    if (s0 == TokenFallPending) {
        token->mFallDelay = std::max(token->mFallDelay - c.dt, 0.0f);
    }
    if (isMoving(token->mState)) {
        KX::Vector2<float> d = token->mTarget - token->mPosition;
        float dist = d.length();
        KX::Vector2<float> u = d;
        u.normalize();
        token->mVelocity += u * (c.acceleration * c.dt);
        // While settling, arrival is never recorded, so tokens stay in their moving state at the
        // target until the hold ends.
        if (!c.settle && dist < kEpsilon) {
            token->mState = token->mState == TokenSwapping       ? TokenSwapArrived
                            : token->mState == TokenSwappingBack ? TokenSwapBackArrived
                                                                 : TokenResting;
        } else {
            // The step is capped at the remaining distance, so a token never overshoots. It
            // arrives on the next frame, once the distance is below epsilon.
            float step = std::min(std::max(token->mVelocity.length() * c.dt, 0.0f), dist);
            token->mPosition += u * step;
        }
    }
    if (c.settle) {
        return;
    }
    // During a fall hold, a resting token whose velocity components are below epsilon stays put.
    // Pending tokens go on to the checks below.
    if (mFallHold && token->mState == TokenResting && token->mVelocity.x < kEpsilon &&
        token->mVelocity.y < kEpsilon) {
        return;
    }
    if (!(token->mState == TokenResting || (token->mState == TokenFallPending && token->mFallDelay < kEpsilon))) {
        return;
    }
    GameField* field = c.field;
    GameFieldCell* landing = findLandingCell(cell);
    if (!landing || landing->mToken) {
        token->mVelocity = KX::Vector2<float>();
        token->mState = TokenResting;
    } else if (s0 == TokenResting) {
        // The delay staggers by column, or by row for directions 2 and 3: column 7 waits 7 % 5 ×
        // 0.01 = 0.02 s, so neighbouring lines start in a ripple.
        int k = (field->mGravityDirection == 2 || field->mGravityDirection == 3) ? token->mCell.y : token->mCell.x;
        token->mState = TokenFallPending;
        token->mFallDelay = static_cast<float>(k % 5) * 0.01f;
    } else {
        // A pending token whose delay ran out, or one that has just arrived from moving, moves
        // into the landing cell now. Both cell links and mCell switch at once, so the token
        // belongs to its new cell while still travelling there.
        cell->mToken = nullptr;
        landing->mToken = token;
        token->mCell = TokenCell{landing->x, landing->y};
        token->mState = TokenMoving;
        token->mTarget = field->cellToWorld(landing->x, landing->y);
        // A token starting from rest gets the full fall speed toward its target, while one still
        // falling keeps its gathered velocity.
        if (token->mVelocity.length() < kEpsilon) {
            KX::Vector2<float> dir = token->mTarget - token->mPosition;
            dir.normalize();
            token->mVelocity = dir * c.fallSpeed;
        }
        const CellCluster* cluster = field->getClusterOfCell(landing);
        bool allScenes = GameFieldToken::hasAllScenes(token);
        if (allScenes && cluster->mHidden) {
            field->releaseTokenScenes(landing);
        } else if (!allScenes && !cluster->mHidden) {
            field->acquireTokenScenes(landing);
        }
        return;
    }
    // Reached when an arriving token found its landing blocked. Gravity (0,1) kicks the offset
    // velocity to (0,-512), and the spring pulls it back as a landing bounce.
    if (token->mState == TokenResting && s0 == TokenMoving) {
        token->mOffsetVelocity = c.gravity * -kLandingImpulse;
    }
    if (token->mState == TokenResting && !GameFieldToken::hasAllScenes(token) &&
        !field->getClusterOfCell(cell)->mHidden) {
        field->acquireTokenScenes(cell);
    }
}

void GameFieldTokenIntegrator::syncScenes(GameField* field) {
    GameFieldTokenManager* manager = mOwner ? mOwner->mTokenManager : nullptr;
    if (!manager) {
        return;
    }
    CellCluster* clusters = field->getClusters();
    for (int i = 0; i < field->getClusterCount(); ++i) {
        CellCluster& cluster = clusters[i];
        for (GameFieldCell& cell : cluster.mCells) {
            if (cell.x >= field->getWidth() || cell.y >= field->getHeight() || !cell.mToken) {
                continue;
            }
            bool allScenes = GameFieldToken::hasAllScenes(cell.mToken);
            if (allScenes && cluster.mHidden) {
                manager->releaseComponentScenes(cell.mToken);
            } else if (!allScenes && !cluster.mHidden) {
                manager->acquireComponentScenes(cell.mToken);
            }
        }
    }
}

void GameFieldTokenIntegrator::stepSprings(float dt) {
    // Clamping dt to 0.05 s caps a long frame at three steps of 1/60 s; the remainder carries over
    // to the next frame.
    mSpringTime += std::clamp(dt, 0.0f, kMaxSpringTime);
    while (mSpringTime > kSpringStep) {
        mSpringTime -= kSpringStep;
        springStep();
    }
}

void GameFieldTokenIntegrator::springStep() {
    GameField* field = mOwner ? mOwner->mField : nullptr;
    if (!field) {
        return;
    }
    ++mSpringSteps;
    if (mSpringLength <= 0.0f) {
        mSpringLength = cellDiagonal(field->mCellSize);
    }
    for (CellCluster* cluster : field->getVisibleClusters()) {
        for (GameFieldCell& cell : cluster->mCells) {
            GameFieldToken* token = cell.mToken;
            if (!token || cell.x >= field->getWidth() || cell.y >= field->getHeight()) {
                continue;
            }
            KX::Vector2<float> d = token->mOffset * -1.0f;
            float len = d.length();
            // The pull grows with the offset up to one spring length and stays flat beyond. An
            // offset of half that length adds 32768 × 0.5 / 60 ≈ 273 per step toward zero, before
            // the 0.8 damping.
            float ratio = std::min(std::max(len / mSpringLength, 0.0f), 1.0f);
            KX::Vector2<float> v = len > 0.0f ? d / len : d;
            token->mOffsetVelocity += v * (kSpringStrength * ratio * kSpringStep);
            token->mOffsetVelocity *= kSpringDamping;
            token->mOffset += token->mOffsetVelocity * kSpringStep;
        }
    }
}

} // namespace M3
