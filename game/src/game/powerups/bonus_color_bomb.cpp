/*
 * Colour bomb bonus. It collects tokens of its own token's colour group, shuffles and trims them
 * by upgrade level, and builds a path that starts at its own cell. A repeating timer hops along
 * the path during Preparation. Each hop destroys the token there, spawns a pooled explosion,
 * shakes nearby tokens and starts a flight to the next hop, which a coloured flying effect and a
 * ribbon trail follow. Preparation lasts one second plus every segment so the walk fits inside it;
 * Throw stops the timer and Effect returns explosions to the pool.
 */
#include "game/powerups/bonus_color_bomb.h"

#include "game/core/game_field.h"
#include "game/core/game_field_token_manager.h"
#include "game/core/shake_token_task.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/bonus_manager.h"
#include "game/shell/profile_gameplay_params.h"
#include "kx_crt_rand.h"
#include "ribbon.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <algorithm>
#include <cmath>

namespace M3 {

namespace {

// Indexed by colour group; slot 0 has no name, and the loading loop starts at 1.
const char* const kFlyingThingNames[BonusColorBomb::kColours] = {
    nullptr,
    "color_bomb_bonus_flying_thing_blue_fx",
    "color_bomb_bonus_flying_thing_green_fx",
    "color_bomb_bonus_flying_thing_orange_fx",
    "color_bomb_bonus_flying_thing_red_fx",
    "color_bomb_bonus_flying_thing_yellow_fx",
    "color_bomb_bonus_flying_thing_purple_fx",
    "color_bomb_bonus_flying_thing_white_fx"};

// RGB of the trail for each colour group, applied with alpha 0.25.
const float kTrailColours[BonusColorBomb::kColours][3] = {
    {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f},  {1.0f, 0.5f, 0.0f},
    {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.65f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};

// Any group outside 0..kColours-1 maps to the nearest end, so both tables are always indexed in
// range.
int colourIndex(int group) { return std::clamp(group, 0, BonusColorBomb::kColours - 1); }

// Tokens already being destroyed or shuffled are left alone by every hop.
bool beingDestroyed(const GameFieldToken* token) {
    return token->mState == TokenDestroying || token->mState == TokenShuffling;
}

} // namespace

BonusColorBomb::BonusColorBomb(Match3GameExtension* game) : IBonus(game) { initEffects(); }

// A copy builds its own effects, explosion pool and trail rather than sharing the original's.
BonusColorBomb::BonusColorBomb(const BonusColorBomb& other) : IBonus(other) { initEffects(); }

BonusColorBomb::~BonusColorBomb() {
    // Active explosions are moved to the released list first, so the single loop below deletes
    // every record.
    releaseExplosions();
    for (ExplosionEffect* record : mReleasedExplosions) {
        delete record;
    }
    delete mExplosionPrototype;
    if (mTrail) {
        KX::Ribbon::destroy(mTrail);
    }
    if (KX::SpriteManager<KX::Sprite>* sprites = KX::SpriteManager<KX::Sprite>::instance()) {
        sprites->releaseSprite(mTrailSprite);
    }
}

void BonusColorBomb::initEffects() {
    BonusEffect explosion;
    explosion.take("color_bomb_bonus_explosion_fx");
    if (explosion.exists()) {
        mExplosionPrototype = new ExplosionEffect();
        mExplosionPrototype->effect.copyFrom(explosion);
        // Eight ready copies fill the pool; spawnExplosion clones the prototype only once they are
        // all in use.
        for (int i = 0; i < 8; ++i) {
            ExplosionEffect* copy = new ExplosionEffect();
            copy->effect.copyFrom(explosion);
            mReleasedExplosions.push_back(copy);
        }
    }
    for (int i = 1; i < kColours; ++i) {
        mFlyingThings[i].take(kFlyingThingNames[i]);
    }
    KX::SpriteManager<KX::Sprite>* sprites = KX::SpriteManager<KX::Sprite>::instance();
    // Without the sprite manager or the sprite there is no trail; mTrail stays null and every
    // trail step is skipped.
    mTrailSprite =
        sprites ? sprites->createSprite("particles_sprites", "s_aa_color_bomb_bonus_ribbon_psd", "default") : nullptr;
    if (mTrailSprite) {
        mTrailSprite->setColor(KX::Color(0.0f, 0.0f, 1.0f, 1.0f));
        mTrailSprite->setBlendMode(2);
        const KX::Vector2<float> size = mTrailSprite->getSize();
        mTrailSprite->setSize(KX::Vector2<float>(size.x * 1.5f, size.y * 1.5f));
        mTrailSprite->updateGrid();
        mTrail = new KX::Ribbon(mTrailSprite, kTrailDuration, kTrailPoints, KX::Vector2<float>());
    }
}

float BonusColorBomb::keptFraction(int level) {
    static const float kFractions[] = {0.0f, 0.67f, 1.0f, 1.0f, 1.0f};
    // Share of collected targets kept. Level 1 keeps 0.67, so 9 tokens give 6; level 0 keeps none,
    // and the path is then only the bomb's own cell.
    return kFractions[clampLevel(level)];
}

int BonusColorBomb::currentLevel() {
    const ProfileGameplayParams* params = currentParams();
    return clampLevel(params ? params->mEntitiesUpgrades.mBonusColorBomb : 0);
}

BonusEffect& BonusColorBomb::flyingThing() { return mFlyingThings[colourIndex(mGroup)]; }

void BonusColorBomb::init() {
    IBonus::init();
    mPathIndex = 0;
}

float BonusColorBomb::getPreparationDuration() const {
    // One second is added on top of the walk. launch reads this after collectTargets, so the
    // segments sum over the real path.
    float total = 1.0f;
    for (int i = 0; i < static_cast<int>(mPath.size()); ++i) {
        total += getSegmentDuration(i);
    }
    return total;
}

void BonusColorBomb::collectTargets(int) {
    mPath.clear();
    mPathLength = 0;
    // The timer is stopped first, so a failed collection leaves no hop running.
    mHopTimer.mRunning = 0;
    const GameField* board = field();
    const GameFieldCell* own = board ? board->getCell(mCellX, mCellY) : nullptr;
    if (!own || !own->mToken) {
        return;
    }
    const int level = currentLevel();
    mGroup = GameFieldToken::getGroup(own->mToken->mComponents, own->mToken->mComponentCount);
    collectTokensOfGroup(level == 0 ? 0 : mGroup);

    const int n = static_cast<int>(mPath.size());
    // n/2 random swaps shuffle the candidates. With n of 0 or 1 no swap is drawn, so the modulo
    // never sees zero.
    for (int k = 0; k < n / 2; ++k) {
        const int a = KX::crtRand() % n;
        const int b = KX::crtRand() % n;
        std::swap(mPath[static_cast<size_t>(a)], mPath[static_cast<size_t>(b)]);
    }
    // Truncates, so 5 tokens at 0.67 keep int(3.35) = 3.
    const int keep = static_cast<int>(static_cast<float>(n) * keptFraction(level));
    mPath.resize(static_cast<size_t>(keep));
    // The walk starts at the bomb's own cell; the first target it drew goes last.
    mPath.push_back(PathEntry());
    mPath.back() = mPath.front();
    // Kept [A, B, C] becomes [A, B, C, A], then [own, B, C, A]. With nothing kept, front and back
    // are the one new entry, which becomes the own cell and gives a one-step path.
    mPath.front() = PathEntry();
    mPath.front().x = mCellX;
    mPath.front().y = mCellY;
    mPathLength = static_cast<int>(mPath.size());

    // Hop 0 runs at once at the own cell; stepTo then sets the period that spaces each later hop.
    stepTo(0);
    mHopTimer.mElapsed = 0.0f;
    mHopTimer.mPeriod = getSegmentDuration(0);
    mHopTimer.mCount = 0;
    mHopTimer.mUserData = this;
    mHopTimer.mCallback = &BonusColorBomb::onHop;
    mHopTimer.mRunning = mHopTimer.mPeriod > 0.0f ? 1 : 0;
}

void BonusColorBomb::collectTokensOfGroup(int group) {
    const GameField* board = field();
    if (!board) {
        return;
    }
    const CellCluster* clusters = board->getClusters();
    for (int c = 0; c < board->getClusterCount(); ++c) {
        for (const GameFieldCell& cell : clusters[c].mCells) {
            const GameFieldToken* token = cell.mToken;
            // Cells beyond the board's width or height, or without a standing token, are skipped;
            // group -1 accepts every group.
            if (cell.x >= board->getWidth() || cell.y >= board->getHeight() || !token || beingDestroyed(token)) {
                continue;
            }
            if (group != -1 && GameFieldToken::getGroup(token->mComponents, token->mComponentCount) != group) {
                continue;
            }
            PathEntry entry;
            entry.x = cell.x;
            entry.y = cell.y;
            entry.token = token->mHandle;
            entry.hasToken = 1;
            mPath.push_back(entry);
        }
    }
}

void BonusColorBomb::onHop(RepeatingTimer*, void* bomb) {
    BonusColorBomb* self = static_cast<BonusColorBomb*>(bomb);
    // Each timer tick advances the path by one entry; past the last entry, stepTo stops the timer.
    self->stepTo(self->mPathIndex + 1);
}

bool BonusColorBomb::getPathPosition(int index, KX::Vector2<float>& out) const {
    if (index < 0 || index >= static_cast<int>(mPath.size())) {
        return false;
    }
    const PathEntry& entry = mPath[static_cast<size_t>(index)];
    int x = entry.x;
    int y = entry.y;
    // A token that still resolves gives its current cell, so the path follows tokens that fell or
    // moved; otherwise the stored cell is used.
    if (entry.hasToken && mGame && mGame->mTokenManager) {
        if (const GameFieldToken* token = mGame->mTokenManager->getPool().resolve(entry.token)) {
            x = token->mCell.x;
            y = token->mCell.y;
        }
    }
    out = toScreen(cellCentre(x, y));
    return true;
}

float BonusColorBomb::getSegmentDuration(int index) const {
    const GameField* board = field();
    if (!board || index < 0 || index >= static_cast<int>(mPath.size()) - 1) {
        return kMinSegment;
    }
    KX::Vector2<float> from;
    KX::Vector2<float> to;
    getPathPosition(index, from);
    getPathPosition(index + 1, to);
    // Segment time scales with the hop's share of the board diagonal: a hop half the diagonal long
    // takes half of kSegmentFactor. The last index, or a missing board, gets kMinSegment.
    const KX::Vector2<float> extent(static_cast<float>(board->getWidth()) * board->mCellSize.x,
                                   static_cast<float>(board->getHeight()) * board->mCellSize.y);
    const float diagonal = extent.length();
    const float ratio = diagonal > 0.0f ? (to - from).length() / diagonal : 0.0f;
    return kSegmentFactor * std::clamp(ratio, 0.0f, 1.0f);
}

void BonusColorBomb::destroyIfAlive(int x, int y) {
    GameField* board = field();
    const GameFieldCell* cell = board ? board->getCell(x, y) : nullptr;
    if (cell && cell->mToken && !beingDestroyed(cell->mToken)) {
        board->destroyToken(cell->mToken, mDestroyReason, false, -1.0f);
    }
}

void BonusColorBomb::stepTo(int index) {
    mPathIndex = index;
    // Past the end the walk is over; at level 3 one dynamite is then added to a random token.
    if (index >= mPathLength) {
        mHopTimer.mRunning = 0;
        for (BonusEffect& effect : mFlyingThings) {
            effect.setEmission(false);
        }
        if (currentLevel() == 3 && mGame && mGame->mBonusManager) {
            mGame->mBonusManager->addDynamiteToRandomToken();
        }
        return;
    }
    const int level = currentLevel();
    const PathEntry& entry = mPath[static_cast<size_t>(index)];
    int hopX = entry.x;
    int hopY = entry.y;
    GameField* board = field();
    // The token is looked up by handle, so a token that moved is hit at its current cell.
    GameFieldToken* token =
        entry.hasToken && mGame && mGame->mTokenManager ? mGame->mTokenManager->getPool().resolve(entry.token) : nullptr;
    if (token) {
        hopX = token->mCell.x;
        hopY = token->mCell.y;
        if (board && !beingDestroyed(token)) {
            board->destroyToken(token, mDestroyReason, false, -1.0f);
        }
    }
    KX::Vector2<float> position;
    getPathPosition(index, position);
    spawnExplosion(position);
    // Level 4 also destroys the four orthogonal neighbours of the hop cell.
    if (level == 4) {
        destroyIfAlive(hopX - 1, hopY);
        destroyIfAlive(hopX + 1, hopY);
        destroyIfAlive(hopX, hopY - 1);
        destroyIfAlive(hopX, hopY + 1);
    }
    if (board) {
        ShakePointParams shake;
        shake.game = mGame;
        shake.origin = cellCentre(hopX, hopY);
        shake.amplitude = kHopShake;
        shake.baseDelay = 0.0f;
        shakeTokensFromPoint(board, shake);
    }
    mFlightStart = position;
    mFlightEnd = position;
    mFlightPosition = position;
    mFlightTime = 0.0f;
    mSegmentTime = getSegmentDuration(index);
    // The last entry has no next position, so its flight stays in place.
    if (index < mPathLength - 1) {
        getPathPosition(index + 1, mFlightEnd);
    }
    if (mTrailSprite) {
        const float* rgb = kTrailColours[colourIndex(mGroup)];
        mTrailSprite->setColor(KX::Color(rgb[0], rgb[1], rgb[2], 0.25f));
    }
    playSound("bonus_color_bomb_sound");
    // The next tick waits for this segment, so the next hop lands when the flight reaches it.
    mHopTimer.mPeriod = getSegmentDuration(index);
}

void BonusColorBomb::spawnExplosion(const KX::Vector2<float>& position) {
    ExplosionEffect* record = nullptr;
    // Released records are reused from the front. A fresh clone of the prototype is made only when
    // the pool is empty, and nothing spawns without a prototype.
    if (!mReleasedExplosions.empty()) {
        record = mReleasedExplosions.front();
        mReleasedExplosions.erase(mReleasedExplosions.begin());
    } else if (mExplosionPrototype) {
        record = new ExplosionEffect();
        record->effect.copyFrom(mExplosionPrototype->effect);
    }
    if (!record) {
        return;
    }
    ++mAcquiredExplosions;
    record->elapsed = 0.0f;
    mActiveExplosions.push_back(record);
    record->effect.setEmission(true);
    record->effect.restart();
    record->effect.setPosition(position);
}

void BonusColorBomb::updateExplosions(float dt) {
    // Compaction in place: live records slide down to kept, expired ones go back to the pool, and
    // the tail is cut once.
    size_t kept = 0;
    for (ExplosionEffect* record : mActiveExplosions) {
        record->effect.update(dt);
        record->elapsed += dt;
        if (record->elapsed > record->life) {
            mReleasedExplosions.push_back(record);
            --mAcquiredExplosions;
        } else {
            mActiveExplosions[kept++] = record;
        }
    }
    mActiveExplosions.resize(kept);
}

void BonusColorBomb::drawExplosions() {
    for (ExplosionEffect* record : mActiveExplosions) {
        record->effect.draw();
    }
}

void BonusColorBomb::releaseExplosions() {
    for (ExplosionEffect* record : mActiveExplosions) {
        mReleasedExplosions.push_back(record);
        --mAcquiredExplosions;
    }
    mActiveExplosions.clear();
}

void BonusColorBomb::update(float dt) {
    IBonus::update(dt);
    mHopTimer.update(dt);
    updateExplosions(dt);
    updateFlight(dt);
}

void BonusColorBomb::updateFlight(float dt) {
    mFlightTime += dt;
    // u runs from 0 to 1 across the segment, so at 0.3 s of a 0.6 s segment the effect sits
    // halfway. Segments at or under kMinSegment keep it at the start.
    const float u = mSegmentTime > kMinSegment ? std::clamp(mFlightTime / mSegmentTime, 0.0f, 1.0f) : 0.0f;
    mFlightPosition = mFlightStart + (mFlightEnd - mFlightStart) * u;
    BonusEffect& effect = flyingThing();
    effect.setPosition(mFlightPosition);
    effect.update(dt);
    if (mTrail) {
        mTrail->head = mFlightPosition;
        mTrail->update(dt);
    }
}

void BonusColorBomb::render() {
    drawFlight();
    drawExplosions();
}

void BonusColorBomb::drawFlight() {
    flyingThing().draw();
    if (mTrail) {
        for (int i = 0; i < 3; ++i) {
            mTrail->draw();
        }
    }
}

void BonusColorBomb::onPreparation() {
    // The trail is reset at the path's first position, where the flight begins.
    flyingThing().setEmission(true);
    KX::Vector2<float> start;
    getPathPosition(0, start);
    if (mTrail) {
        mTrail->reset(start);
    }
}

// Throw ends any remaining hops, even when the walk has not finished.
void BonusColorBomb::onThrow() { mHopTimer.mRunning = 0; }

void BonusColorBomb::onEffect() { releaseExplosions(); }

} // namespace M3
