#include "game/core/game_field_token_component_def.h"

#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

namespace M3 {

int GameFieldTokenComponentDef::save(SaveGameOutputSerializer& out) {
    out.saveString("mName", mName);
    out.saveString("mScene", mScene);
    out.saveString("mLightMapFileName", mLightMapFileName);
    out.saveString("mLightMapSpriteName", mLightMapSpriteName);
    out.saveInt("mScores", mScores);
    out.saveInt("mGroup", mGroup);
    out.saveBool("mCanInteractWithGroup", mCanInteractWithGroup);
    out.saveBool("mStayInPlaceOnSwap", mStayInPlaceOnSwap);
    out.saveUInt("mSpawnChance", mSpawnChance);
    out.writeColor("mFXColor", mFXColor);
    out.saveBool("mSwapable", mSwapable);
    out.saveBool("mForceTokenDestroy", mForceTokenDestroy);
    return out.saveBool("mIgnoreShuffling", mIgnoreShuffling);
}

int GameFieldTokenComponentDef::load(SaveGameInputSerializer& in) {
    in.loadString("mName", mName);
    in.loadString("mScene", mScene);
    in.loadString("mLightMapFileName", mLightMapFileName);
    in.loadString("mLightMapSpriteName", mLightMapSpriteName);
    in.loadInt("mScores", mScores);
    in.loadInt("mGroup", mGroup);
    in.loadBool("mCanInteractWithGroup", mCanInteractWithGroup);
    in.loadBool("mStayInPlaceOnSwap", mStayInPlaceOnSwap);
    in.loadUInt("mSpawnChance", mSpawnChance);
    in.readColor("mFXColor", mFXColor);
    in.loadBool("mSwapable", mSwapable);
    in.loadBool("mForceTokenDestroy", mForceTokenDestroy);
    return in.loadBool("mIgnoreShuffling", mIgnoreShuffling);
}

int GameFieldTokenPrototypeDef::save(SaveGameOutputSerializer& out) {
    out.saveInt("mDropRate", mDropRate);
    out.saveString("mComponentsLayer0", mComponentsLayer0);
    out.saveString("mComponentsLayer1", mComponentsLayer1);
    return out.saveString("mComponentsLayer2", mComponentsLayer2);
}

int GameFieldTokenPrototypeDef::load(SaveGameInputSerializer& in) {
    in.loadInt("mDropRate", mDropRate);
    in.loadString("mComponentsLayer0", mComponentsLayer0);
    in.loadString("mComponentsLayer1", mComponentsLayer1);
    return in.loadString("mComponentsLayer2", mComponentsLayer2);
}

} // namespace M3
