// The data records of "token_prototypes_xml": one definition per kind of
// token layer (a colour, a bonus, a crystal ...) and the prototype
// definitions that say which layers combine into tokens.
#pragma once

#include "color.h"
#include "game/shell/save_game_serializer.h"

#include <cstdint>
#include <string>

namespace M3 {

class GameFieldTokenComponentDef final : public ISaveGameRecord {
public:
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);

    std::string mName;
    std::string mScene;
    std::string mLightMapFileName;
    std::string mLightMapSpriteName;
    int32_t mScores = 0;
    int32_t mGroup = -1;
    bool mCanInteractWithGroup = false;
    bool mStayInPlaceOnSwap = false;
    uint32_t mSpawnChance = 0;
    KX::Color mFXColor = KX::Color(0xFFFFFFFFu);
    bool mSwapable = true;
    bool mForceTokenDestroy = false;
    bool mIgnoreShuffling = false;
};

class GameFieldTokenPrototypeDef final : public ISaveGameRecord {
public:
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);

    int32_t mDropRate = 0;
    std::string mComponentsLayer0;
    std::string mComponentsLayer1;
    std::string mComponentsLayer2;
};

} // namespace M3
