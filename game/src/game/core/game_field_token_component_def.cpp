/*
 * Serializes the token layer definitions and the prototype definitions. Each record lists its
 * members once in a template that both the output serializer and the input serializer run, so
 * saving and loading see the same names in the same order.
 */
#include "game/core/game_field_token_component_def.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

// A new member needs only one field line here, and both directions then pick it up.
template <class Io> int GameFieldTokenComponentDef::fields(Io& io) {
    io.field("mName", mName);
    io.field("mScene", mScene);
    io.field("mLightMapFileName", mLightMapFileName);
    io.field("mLightMapSpriteName", mLightMapSpriteName);
    io.field("mScores", mScores);
    io.field("mGroup", mGroup);
    io.field("mCanInteractWithGroup", mCanInteractWithGroup);
    io.field("mStayInPlaceOnSwap", mStayInPlaceOnSwap);
    io.field("mSpawnChance", mSpawnChance);
    io.field("mFXColor", mFXColor);
    io.field("mSwapable", mSwapable);
    io.field("mForceTokenDestroy", mForceTokenDestroy);
    return io.field("mIgnoreShuffling", mIgnoreShuffling);
}

int GameFieldTokenComponentDef::save(SaveGameOutputSerializer& out) { return fields(out); }

int GameFieldTokenComponentDef::load(SaveGameInputSerializer& in) { return fields(in); }

// The three layer members are comma-separated name lists that the token manager splits and
// combines into prototypes.
template <class Io> int GameFieldTokenPrototypeDef::fields(Io& io) {
    io.field("mDropRate", mDropRate);
    io.field("mComponentsLayer0", mComponentsLayer0);
    io.field("mComponentsLayer1", mComponentsLayer1);
    return io.field("mComponentsLayer2", mComponentsLayer2);
}

int GameFieldTokenPrototypeDef::save(SaveGameOutputSerializer& out) { return fields(out); }

int GameFieldTokenPrototypeDef::load(SaveGameInputSerializer& in) { return fields(in); }

} // namespace M3
