/*
 * Runs the white totem's three timed phases. Preparation draws a colour from 1 to 7, collects
 * candidate tokens for it from the bonus manager, shuffles them, keeps as many as the upgrade
 * level allows and records their cells. The throw phase flies one effect to each recorded cell.
 * The repaint phase gives each target token the plain token prototype of the drawn colour.
 * mTargets carries the cells from preparation to the later phases, so repainting finds tokens
 * again by position rather than through the pointers in mCandidates.
 */
#include "game/powerups/totem_white.h"

#include "game/core/game_field.h"
#include "game/core/game_field_cell.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_field_token_component_def.h"
#include "game/core/game_field_token_manager.h"
#include "game/powerups/bonus_manager.h"
#include "game/level/match3_game_extension.h"
#include "game/powerups/totems_manager.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"
#include "kx_crt_rand.h"

#include <utility>

namespace M3 {

// Save and load walk the same member list, so the stored order stays in step; only the result of
// the last field is returned.
template <class Io> int TotemWhite::Parameters::fields(Io& io) {
    io.field("mPreparationStateDuration", mPreparationStateDuration);
    io.field("mThrowThingStateDuration", mThrowThingStateDuration);
    io.field("mRepaintTokensStateDuration", mRepaintTokensStateDuration);
    io.field("mFlyingThingStartPosition", mFlyingThingStartPosition);
    return io.field("mFlyingThingWaveLength", mFlyingThingWaveLength);
}

int TotemWhite::Parameters::save(SaveGameOutputSerializer& out) { return fields(out); }

int TotemWhite::Parameters::load(SaveGameInputSerializer& in) { return fields(in); }

// Durations are listed in the order of Phase values 0, 1 and 2; the two effect keys registered
// here are the ones the later phases start.
TotemWhite::TotemWhite(Match3GameExtension* game) : ITotem(game, TotemsManager::White) {
    loadParameters("totem_white_config_xml", "TotemWhiteParameters", mParameters);
    const float durations[] = {mParameters.mPreparationStateDuration, mParameters.mThrowThingStateDuration,
                               mParameters.mRepaintTokensStateDuration};
    queuePhases(durations, 3);
    addBasicPrototype(ActionKey, "white_totem_action_fx");
    addFlyingPrototype(FlyingThingKey, "white_totem_flying_thing_fx");
}

// Index 0 is never read; level 2 gives 9 repaints, and level 0 or 5 gives none.
int TotemWhite::repaintsForLevel(int level) {
    static const int kRepaints[] = {0, 6, 9, 10, 11};
    return level >= 1 && level <= 4 ? kRepaints[level] : 0;
}

// Slot 0 is null, so colour 0 maps to no name just as out-of-range values do.
const char* TotemWhite::colourName(int colour) {
    static const char* const kNames[] = {nullptr,     "token_blue",   "token_green",  "token_orange",
                                         "token_red", "token_yellow", "token_purple", "token_white"};
    return colour >= 1 && colour <= 7 ? kNames[colour] : nullptr;
}

void TotemWhite::onPhase(int phase) {
    switch (phase) {
    case Preparation:
        prepare();
        break;
    case ThrowThing:
        throwThings();
        break;
    case RepaintTokens:
        repaint();
        break;
    default:
        break;
    }
}

void TotemWhite::prepare() {
    // crtRand() % 7 + 1 keeps the colour within 1..7, the range colourName accepts.
    mColour = KX::crtRand() % 7 + 1;
    mCandidates.clear();
    BonusManager::collectBonusCandidates(field(), mCandidates, mColour);
    const size_t count = mCandidates.size();
    // count random swaps shuffle the list; with no candidates the loop never runs, so the modulo
    // by a zero count is never reached.
    for (size_t round = 0; round < count; ++round) {
        const size_t i = static_cast<size_t>(KX::crtRand()) % count;
        const size_t j = static_cast<size_t>(KX::crtRand()) % count;
        std::swap(mCandidates[i], mCandidates[j]);
    }
    // Example: at level 3 with 14 candidates the first 10 after shuffling are kept; at level 0
    // every candidate is dropped and nothing is targeted.
    const size_t wanted = static_cast<size_t>(repaintsForLevel(level()));
    if (mCandidates.size() > wanted) {
        mCandidates.resize(wanted);
    }
    mTargets.clear();
    // Cells are copied now so that the throw and repaint phases can find the tokens by position.
    for (const GameFieldToken* token : mCandidates) {
        mTargets.push_back(token->mCell);
    }
}

void TotemWhite::throwThings() {
    const GameField* board = field();
    std::vector<uint8_t> sides;
    // Without a board the height passed is 0; sides gets one flag per target and is read by the
    // same index below.
    assignSideFlags(mTargets, board ? board->getHeight() : 0, sides);
    for (size_t i = 0; i < mTargets.size(); ++i) {
        // The flight lasts exactly the throw phase, so each thing reaches its cell as that phase
        // ends.
        startFlying(FlyingThingKey, mParameters.mFlyingThingStartPosition,
                    cellCentreOnScreen(mTargets[i].x, mTargets[i].y), sides[i] != 0,
                    mParameters.mFlyingThingWaveLength, mParameters.mThrowThingStateDuration);
    }
    playSound("totem_white1_sound");
}

const GameFieldTokenComponent* TotemWhite::findColourPrototype() const {
    const char* name = colourName(mColour);
    const GameFieldTokenManager* tokens = mGame ? mGame->mTokenManager : nullptr;
    // No name means the colour lies outside 1..7.
    if (!name || !tokens) {
        return nullptr;
    }
    return tokens->mComponentCache.findPrototype(
        [name](const GameFieldTokenComponent* component) { return component->mDef && component->mDef->mName == name; });
}

void TotemWhite::repaintToken(GameFieldToken* token, const GameFieldTokenComponent* prototype) const {
    GameFieldTokenManager* tokens = mGame->mTokenManager;
    // Read before the components are released, because the check looks at the old component.
    const bool shown = token->mComponents[0] && token->mComponents[0]->mResource;
    tokens->releaseTokenComponents(token);
    // Only definition slot 0 is staged; repaint calls this only for tokens with exactly one
    // component.
    token->mStagedDefs[0] = prototype->mDef;
    tokens->acquireComponents(token);
    // A token off screen gets its scene when it comes into view.
    if (shown) {
        tokens->acquireComponentScenes(token);
    }
    token->mRefresh = 1;
}

void TotemWhite::repaint() {
    const GameFieldTokenComponent* prototype = findColourPrototype();
    const GameField* board = field();
    // Stays true when the prototype or the board is missing, since no target is then visited.
    bool visitedAll = true;
    if (prototype && board) {
        for (const TokenCell& target : mTargets) {
            const GameFieldCell* cell = board->getCell(target.x, target.y);
            GameFieldToken* token = cell ? cell->mToken : nullptr;
            // The first unfit target stops the loop: earlier targets stay repainted and later ones
            // keep their colour.
            if (!token || token->mState == TokenDestroying || token->mState == TokenShuffling ||
                token->mComponentCount != 1) {
                visitedAll = false;
                break;
            }
            repaintToken(token, prototype);
        }
    }
    // A visit cut short keeps its candidates until the next preparation.
    if (visitedAll) {
        mCandidates.clear();
    }
    // Effects play at every target, whether it was repainted or not.
    for (const TokenCell& target : mTargets) {
        startBasic(ActionKey, cellCentreOnScreen(target.x, target.y));
    }
    playSound("totem_white2_sound");
}

} // namespace M3
