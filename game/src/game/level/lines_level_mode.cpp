/*
 * Runs the lines mode: coloured lines of blocks fall down the board under the tokens. Removing a
 * token of a line's colour over one of its blocks destroys that line and every touching line of
 * the same colour, launching and scoring its crystals. start reads the config, loads the shared
 * block scenes and makes the first lines. Each update refills the supply below a low-water mark,
 * sorts the lines bottom first and lets each fall until it rests. It also deletes destroyed lines
 * once their animation time is over. Lines are owned in mLines, and their blocks point into the
 * scenes held in mLineScenes.
 */
#include "game/level/lines_level_mode.h"


#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/game_field_token.h"
#include "game/core/game_field_token_spawner.h"
#include "game/level/colour_line.h"
#include "game/level/level_mode_start.h"
#include "game/level/level_stats_ext.h"
#include "game/level/lines_minimap.h"
#include "game/level/match3_game_extension.h"
#include "game/level/mode_config_reader.h"
#include "game/level/token_crystals_ui.h"
#include "game/level/stencil_mask.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "kx_crt_rand.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "scene/scene_node.h"
#include "sound_system/sound_manager.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace M3 {

namespace {

// Per colour: the scene names for plain and crystal blocks, the minimap block names and the
// crystal kind launched for that colour.
struct ColourPictures {
    const char* line;
    const char* crystalLine;
    const char* block;
    const char* crystalBlock;
    int crystalKind;
};

// Row k belongs to colour k + 1. The crystal kinds do not follow the row order.
const ColourPictures kPictures[LinesLevelMode::kColourCount] = {
    {"blue_line_xml", "blue_cristal_line_xml", "blue_block", "blue_cristal_block", 1},
    {"green_line_xml", "green_cristal_line_xml", "green_block", "green_cristal_block", 2},
    {"orange_line_xml", "orange_cristal_line_xml", "orange_block", "orange_cristal_block", 3},
    {"red_line_xml", "red_cristal_line_xml", "red_block", "red_cristal_block", 4},
    {"yellow_line_xml", "yellow_cristal_line_xml", "yellow_block", "yellow_cristal_block", 7},
    {"purple_line_xml", "purple_cristal_line_xml", "purple_block", "purple_cristal_block", 5},
    {"white_line_xml", "white_cristal_line_xml", "white_block", "white_cristal_block", 6},
};

const char* const kConfigResource = "lines_level_mode_config_xml";
const char* const kDestroySound = "destroy_line_sound";

constexpr size_t kLowWaterLines = 16;
constexpr int kStartLines = 15;
constexpr int kRefillLines = 25;

// Divides crtRand's result by 32767, so a result of 32767 gives exactly 1.0.
double unitRand() { return static_cast<double>(KX::crtRand()) / 32767.0; }

} // namespace

LinesLevelMode::~LinesLevelMode() { release(); }

// Colours run from 1 to kColourCount; anything else gives null.
const char* LinesLevelMode::lineSceneName(int colour, bool crystal) {
    if (colour < 1 || colour > kColourCount) {
        return nullptr;
    }
    return crystal ? kPictures[colour - 1].crystalLine : kPictures[colour - 1].line;
}

const char* LinesLevelMode::minimapBlockName(int colour, bool crystal) {
    if (colour < 1 || colour > kColourCount) {
        return nullptr;
    }
    return crystal ? kPictures[colour - 1].crystalBlock : kPictures[colour - 1].block;
}

// Colours out of range fall back to crystal kind 1.
int LinesLevelMode::crystalKind(int colour) {
    return colour >= 1 && colour <= kColourCount ? kPictures[colour - 1].crystalKind : 1;
}

// Every owned pointer is deleted and nulled, so release can run again from start or the
// destructor. The lines go with it, whose blocks only borrow the scenes deleted above. Sound id 0
// stands for no sound held.
void LinesLevelMode::release() {
    for (auto& scenes : mLineScenes) {
        for (AE::ISceneNode*& scene : scenes) {
            delete scene;
            scene = nullptr;
        }
    }
    delete mStencil;
    mStencil = nullptr;
    for (ColourLine* line : mLines) {
        delete line;
    }
    mLines.clear();
    delete mMinimap;
    mMinimap = nullptr;
    if (mDestroyEffect) {
        if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
            particles->releaseParticleFX(mDestroyEffect);
        }
        mDestroyEffect = nullptr;
    }
    if (mDestroySound != 0) {
        if (KX::SoundManager* sound = KX::SoundManager::instance()) {
            sound->releaseSound(mDestroySound);
        }
        mDestroySound = 0;
    }
}

// A read config sets both values and a missing one zeroes both. A broken one keeps whatever they
// held before; with a speed of 0 no line falls.
void LinesLevelMode::readConfig() {
    pugi::xml_document document;
    switch (readModeConfig(kConfigResource, document)) {
    case ModeConfigRead:
        LinesSpeeed = modeConfigFloat(document, "LinesSpeeed");
        LinesToIncDifficulty = modeConfigInt(document, "LinesToIncDifficulty");
        break;
    case ModeConfigMissing:
        LinesSpeeed = 0.0f;
        LinesToIncDifficulty = 0;
        break;
    case ModeConfigBroken:
        break;
    }
}

// A step below 1 cannot divide the lines made: it counts as 1.
int LinesLevelMode::difficultyStep() const { return std::max(LinesToIncDifficulty, 1); }

// Releasing first lets start run again for a new level without leaking the last one's lines and
// scenes.
void LinesLevelMode::start() {
    release();
    mPaused = 0;
    mUnlimited = 1;
    readConfig();
    standardModeStart(mGame, true);
    mStencil = loadBoardScene("lines_stencil_xml");
    for (int colour = 1; colour <= kColourCount; ++colour) {
        mLineScenes[colour - 1][0] = loadBoardScene(lineSceneName(colour, false));
        mLineScenes[colour - 1][1] = loadBoardScene(lineSceneName(colour, true));
    }
    KX::crtSrandFromCounter();
    mMinimumLength = 4;
    // Lines are at least 4 and at most the board's width long.
    mMaximumLength = boardWidth();
    mCellWidth = cellSize().x;
    mLinesMade = 0;
    mLastColour = -1;
    mLinesDestroyed = 0;
    generateLines(kStartLines);
    mMinimap = new LinesMinimap();
    if (KX::ParticleSystem* particles = KX::ParticleSystem::instance()) {
        mDestroyEffect = particles->getParticleFX("destroy_line_cell_fx", true);
        if (mDestroyEffect) {
            // Advanced by this mode, and only while lines are destroyed.
            particles->unregisterActive(mDestroyEffect);
        }
    }
    if (KX::SoundManager* sound = KX::SoundManager::instance()) {
        mDestroySound = sound->acquireSound(kDestroySound);
        // When the sound is not already loaded, acquireSound gives 0 and the sound is loaded by
        // name.
        if (mDestroySound == 0) {
            KX::SoundDesc desc;
            desc.name = kDestroySound;
            mDestroySound = sound->loadSound(desc);
        }
    }
}

// World position of cell (0, 0); without a field the origin is zero.
KX::Vector2<float> LinesLevelMode::boardOrigin() const {
    return mGame && mGame->mField ? mGame->mField->cellToWorld(0, 0) : KX::Vector2<float>();
}

int LinesLevelMode::boardWidth() const { return mGame && mGame->mField ? mGame->mField->getWidth() : 0; }

int LinesLevelMode::boardHeight() const { return mGame && mGame->mField ? mGame->mField->getHeight() : 0; }

KX::Vector2<float> LinesLevelMode::cellSize() const {
    return mGame && mGame->mField ? mGame->mField->mCellSize : KX::Vector2<float>(1.0f, 1.0f);
}

// difficulty is lines made divided by the step. With a step of 10 and 25 lines made it is 2: up to
// mBaseColours + 2 colours (at most 7) are used, and a colour's run is 2 lines shorter, but at
// least 1.
void LinesLevelMode::generateLines(int count) {
    int colours = mBaseColours;
    for (int i = 0; i < count; ++i) {
        const int difficulty = mLinesMade / difficultyStep();
        const int run = std::max(mRunBase - difficulty, 1);
        colours = std::min(difficulty + mBaseColours, kColourCount);
        // A new colour is picked every run lines, counted from the start of this call.
        if (i % run == 0) {
            int colour = 0;
            do {
                // unitRand · (colours − 0.01) truncates to 0..colours − 1, so colour lands in
                // 1..colours. A repeat of the last colour is drawn again, so neighbouring runs
                // differ.
                colour = static_cast<int>(unitRand() * (colours - 0.01)) + 1;
            } while (colour == mLastColour);
            mLastColour = colour;
        }
        addLine(mLastColour);
    }
    if (count > 0) {
        // The spawner gets the colour count of the last line generated.
        restrictSpawnerToColours(colours);
    }
}

// The spawn list is in colour order, so the first entries are the colours
// the lines use so far.
void LinesLevelMode::restrictSpawnerToColours(int colours) {
    // The first colours entries get an unlimited count (-1) and the rest 0, on a copy given back
    // through setSpawnInfos. With colours 3, entries 0–2 may spawn.
    GameFieldTokenSpawner* spawner = mGame ? mGame->mSpawner : nullptr;
    if (!spawner) {
        return;
    }
    std::vector<LevelInfo::TokenSpawnInfo> infos = spawner->mSpawnInfos;
    for (size_t k = 0; k < infos.size(); ++k) {
        infos[k].mMaximumCountOnField = static_cast<int>(k) < colours ? -1 : 0;
    }
    spawner->setSpawnInfos(infos);
}

void LinesLevelMode::addLine(int colour) {
    int length = mMinimumLength;
    if (mMaximumLength > mMinimumLength) {
        // With a minimum of 4 on a 9-wide board, the length is 4..8; 9 only when unitRand gives
        // exactly 1.
        length = static_cast<int>(mMinimumLength + (mMaximumLength - mMinimumLength) * unitRand());
    }
    int column = 0;
    int row = 0;
    // The first line sits on the bottom row at a random column. Every later one goes one row above
    // mLines.back(), which after sorting is the highest line.
    if (mLines.empty()) {
        const int room = boardWidth() - length;
        column = room > 0 ? static_cast<int>(room * unitRand()) : 0;
        row = boardHeight() - 1;
    } else {
        const ColourLine& top = *mLines.back();
        column = placeAbove(length, top);
        row = top.row - 1;
    }
    const KX::Vector2<float> cell = cellSize();
    const KX::Vector2<float> origin = boardOrigin();
    auto* line = new ColourLine();
    line->colour = colour;
    line->length = length;
    line->column = column;
    line->row = row;
    line->position = KX::Vector2<float>(origin.x + static_cast<float>(column) * cell.x,
                                        origin.y + static_cast<float>(row) * cell.y);
    line->blocks.resize(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        ColourLine::Block& block = line->blocks[static_cast<size_t>(i)];
        // Each block has about a 5% chance of holding a crystal.
        block.crystal = unitRand() > 0.95 ? 1 : 0;
        // Blocks are spaced by the cell width taken at start. offsetY keeps its default.
        block.offsetX = static_cast<float>(i) * mCellWidth;
        if (colour >= 1 && colour <= kColourCount) {
            // Blocks share the colour's plain or crystal scene and do not own it.
            block.scene = mLineScenes[colour - 1][block.crystal];
        }
    }
    mLines.push_back(line);
    ++mLinesMade;
}

// Picks a cell r of the previous line and aligns the new line's end near it. Then it shifts right
// by a random amount, at most length − 1 and never past the board's edge. Previous column 2,
// length 5, r = 3 gives end 5. A new length of 4 gives base 1, and on a 9-wide board slack min(3,
// 4) = 3 gives a column in 1..3.
int LinesLevelMode::placeAbove(int length, const ColourLine& previous) const {
    const double span = previous.length - 0.01;
    const int r = span > 0.0 ? static_cast<int>(span * unitRand()) : 0;
    const int end = r + previous.column;
    const int base = std::max(end - length, 0);
    const int slack = std::min(length - 1, boardWidth() - base - length);
    if (slack <= 0) {
        return base;
    }
    return base + static_cast<int>(slack * unitRand());
}

// a's box is grown by the margins to the left and top only, and both boxes are one cell width
// tall. Touching edges count as overlap (<=), so a line resting directly on another overlaps it.
bool LinesLevelMode::linesOverlap(const ColourLine& a, const ColourLine& b, float marginX, float marginY) const {
    const float w = mCellWidth;
    const float ax0 = a.position.x - marginX;
    const float ax1 = a.position.x + static_cast<float>(a.length) * w;
    const float ay0 = a.position.y - marginY;
    const float ay1 = a.position.y + w;
    const float bx0 = b.position.x;
    const float bx1 = b.position.x + static_cast<float>(b.length) * w;
    const float by0 = b.position.y;
    const float by1 = b.position.y + w;
    return ax0 <= bx1 && bx0 <= ax1 && ay0 <= by1 && by0 <= ay1;
}

// A point hits when it lies within cell width − 5 pixels of a block's corner on both axes, after
// truncation to whole pixels. With 64-pixel cells that is 59.
bool LinesLevelMode::lineContainsPoint(const ColourLine& line, const KX::Vector2<float>& point) const {
    const int px = static_cast<int>(point.x);
    const int py = static_cast<int>(point.y);
    const int reach = static_cast<int>(mCellWidth) - 5;
    for (const ColourLine::Block& block : line.blocks) {
        const int bx = static_cast<int>(line.position.x + block.offsetX);
        const int by = static_cast<int>(line.position.y + block.offsetY);
        if (std::abs(px - bx) <= reach && std::abs(py - by) <= reach) {
            return true;
        }
    }
    return false;
}

// Scenes keep animating while paused, but lines neither refill, fall nor get removed.
void LinesLevelMode::update(float dt) {
    if (mStencil) {
        mStencil->update(dt);
    }
    for (auto& scenes : mLineScenes) {
        for (AE::ISceneNode* scene : scenes) {
            if (scene) {
                scene->update(dt);
            }
        }
    }
    if (mPaused) {
        return;
    }
    // Under kLowWaterLines (16) lines, kRefillLines (25) more are added above the highest one.
    if (mLines.size() < kLowWaterLines) {
        generateLines(kRefillLines);
    }
    // Sorting bottom row first puts every line below a given line at a smaller index, which fall
    // relies on. Rows and columns are then taken again from the pixel positions.
    sortAndPlaceLines();
    for (size_t i = 0; i < mLines.size(); ++i) {
        fall(mLines[i], i, dt);
    }
    if (mMinimap) {
        mMinimap->update(dt);
    }
    removeFinishedLines(dt);
}

void LinesLevelMode::sortAndPlaceLines() {
    std::stable_sort(mLines.begin(), mLines.end(),
                     [](const ColourLine* a, const ColourLine* b) { return a->row > b->row; });
    const KX::Vector2<float> origin = boardOrigin();
    const KX::Vector2<float> cell = cellSize();
    if (!(cell.x > 0.0f) || !(cell.y > 0.0f)) {
        return;
    }
    for (ColourLine* line : mLines) {
        line->column = static_cast<int>(std::floor((line->position.x - origin.x) / cell.x));
        line->row = static_cast<int>(std::floor((line->position.y - origin.y) / cell.y));
    }
}

// A line on the bottom row, or resting on any line below it, stays. Otherwise it moves down by
// speed · dt. If that makes it overlap a lower line, checked nearest first, it is snapped one cell
// above that line. Finally it is clamped to the bottom row.
void LinesLevelMode::fall(ColourLine* line, size_t index, float dt) {
    const int height = boardHeight();
    if (line->row >= height - 1) {
        return;
    }
    for (size_t j = 0; j < index; ++j) {
        if (linesOverlap(*line, *mLines[j], -1.0f, 0.0f)) {
            return;
        }
    }
    line->position.y += LinesSpeeed * dt;
    const KX::Vector2<float> cell = cellSize();
    for (size_t j = index; j-- > 0;) {
        if (linesOverlap(*line, *mLines[j], -1.0f, 0.0f)) {
            line->position.y = mLines[j]->position.y - cell.y;
            return;
        }
    }
    // Top edge of the bottom row: origin.y + cell.y · (height − 1).
    const float bottom = boardOrigin().y + cell.y * static_cast<float>(height - 1);
    if (line->position.y > bottom) {
        line->position.y = bottom;
    }
}

// Destroying lines count up their destroyTime and are deleted after kDestroyDuration. erase keeps
// the bottom-first order. The shared destroy effect is advanced once per frame here.
void LinesLevelMode::removeFinishedLines(float dt) {
    for (size_t i = 0; i < mLines.size();) {
        ColourLine* line = mLines[i];
        if (line->destroying) {
            line->destroyTime += dt;
            if (line->destroyTime >= kDestroyDuration) {
                delete line;
                mLines.erase(mLines.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
    if (mDestroyEffect) {
        mDestroyEffect->update(dt);
    }
}

// The mode stays on the bus between its levels; a token removed in a level
// of another mode must not reach lines left over from an earlier one.
void LinesLevelMode::onGameMessage(GameMessage& message) {
    if (message.mType != TokenRemoved) {
        return;
    }
    auto* token = GameMessage::toPointer<GameFieldToken>(message.mParam0);
    if (!token) {
        return;
    }
    // The token's colour group is compared directly with line colours 1..7; -1 means the token has
    // no group.
    const int colour = GameFieldToken::getGroup(token->mComponents, token->mComponentCount);
    if (colour == -1) {
        return;
    }
    for (ColourLine* line : mLines) {
        // Only the first matching line is destroyed per token, and markLine spreads the
        // destruction from there.
        if (line->colour == colour && !line->destroying && lineContainsPoint(*line, token->mPosition)) {
            destroyLine(line);
            // Counts one per token, however many lines the chain marked.
            ++mLinesDestroyed;
            return;
        }
    }
}

// The effect restarts and one LineDestroyed message goes out with no parameters, whatever the
// chain size.
void LinesLevelMode::destroyLine(ColourLine* line) {
    markLine(line);
    if (mDestroyEffect) {
        mDestroyEffect->restart();
    }
    if (GameMessageDispatcher* bus = GameMessageDispatcher::instance()) {
        GameMessage destroyed;
        destroyed.mType = LineDestroyed;
        bus->dispatch(destroyed);
    }
}

// destroying is set first, so the recursion below never marks a line twice. Each crystal block
// launches a crystal from its screen position and adds one to the statistics, which are taken as
// LevelStatsExt. The sound plays once for every marked line.
void LinesLevelMode::markLine(ColourLine* line) {
    line->destroying = 1;
    auto* stats = mGame ? static_cast<LevelStatsExt*>(mGame->mLevelStats) : nullptr;
    TokenCrystalsUI* crystals = mGame ? mGame->mCrystalsUI : nullptr;
    const Camera* camera = mGame && mGame->mField ? mGame->mField->getCamera() : nullptr;
    for (const ColourLine::Block& block : line->blocks) {
        if (!block.crystal) {
            continue;
        }
        if (crystals && camera) {
            const KX::Vector2<float> corner(line->position.x + block.offsetX, line->position.y + block.offsetY);
            crystals->launchCrystal(crystalKind(line->colour), camera->mTransform.transformPoint(corner));
        }
        if (stats) {
            stats->addCrystal();
        }
    }
    if (mDestroySound != 0) {
        if (KX::SoundManager* sound = KX::SoundManager::instance()) {
            sound->playSoundId(mDestroySound);
        }
    }
    // The chain reaches same-colour lines within a tenth of a cell to the left or top, 6.4 pixels
    // with 64-pixel cells.
    const float margin = 0.1f * mCellWidth;
    for (ColourLine* other : mLines) {
        if (other != line && other->colour == line->colour && !other->destroying &&
            linesOverlap(*line, *other, margin, margin)) {
            markLine(other);
        }
    }
}

void LinesLevelMode::drawUnderTokens() {
    if (!mGame || !mGame->mField) {
        return;
    }
    // Without its stencil the board would hide every line: draw them unmasked.
    const bool masked = beginStencilByScene(mStencil);
    const KX::Matrix3& camera = mGame->mField->getCamera()->mTransform;
    // Only the first kDrawnLines lines, the lowest after sorting, are drawn.
    const size_t drawn = std::min(mLines.size(), static_cast<size_t>(kDrawnLines));
    for (size_t i = 0; i < drawn; ++i) {
        const ColourLine& line = *mLines[i];
        for (const ColourLine::Block& block : line.blocks) {
            if (!block.scene) {
                continue;
            }
            const KX::Vector2<float> corner(line.position.x + block.offsetX, line.position.y + block.offsetY);
            // One scene serves many blocks, so it is moved, refreshed with a zero step and
            // rendered again for each block.
            block.scene->setPosition(camera.transformPoint(corner));
            block.scene->update(0.0f);
            AE::renderScene(block.scene);
        }
    }
    if (mDestroyEffect) {
        // The single destroy effect is moved to and drawn at the centre of every block of every
        // destroying line.
        const KX::Vector2<float> half(cellSize().x / 2.0f, cellSize().y / 2.0f);
        for (const ColourLine* line : mLines) {
            if (!line->destroying) {
                continue;
            }
            for (const ColourLine::Block& block : line->blocks) {
                const KX::Vector2<float> centre(line->position.x + block.offsetX + half.x,
                                                line->position.y + block.offsetY + half.y);
                mDestroyEffect->mPosition = camera.transformPoint(centre);
                mDestroyEffect->draw();
            }
        }
    }
    if (masked) {
        endStencil();
    }
}

void LinesLevelMode::drawOverTokens() {
    if (!mMinimap || !mGame || !mGame->mField) {
        return;
    }
    const KX::Vector2<float> cell = cellSize();
    // The minimap gets all lines and the board's size in pixels, width and height in cells times
    // the cell size.
    mMinimap->draw(mLines, KX::Vector2<float>(cell.x * static_cast<float>(boardWidth()),
                                              cell.y * static_cast<float>(boardHeight())));
}

} // namespace M3
