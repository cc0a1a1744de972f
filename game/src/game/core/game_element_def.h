// One element definition of "game_elements_xml": what a level names when it
// places an element, and the shape and zones the element covers.
#pragma once

#include "game/core/bit_field.h"
#include "game/shell/save_game_serializer.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace M3 {

class GameElementDef final : public ISaveGameRecord {
public:
    int save(SaveGameOutputSerializer& out) override;
    int load(SaveGameInputSerializer& in) override;
    // The stored members in stored order, for save() and load() alike.
    template <class Io> int fields(Io& io);

    std::string mName;
    std::string mType;
    std::string mSceneFileName;
    std::vector<ElementBox> mShapeAABBs;
    std::vector<ElementBox> mReserveZones;
    std::vector<ElementBox> mResponseZones;
    KX::Vector2<float> mPosition;
    int32_t mZOrder = 0;
    int32_t mScore = 0;
    // Position in the manager's list; not stored in the file.
    int32_t mIndex = -1;
};

} // namespace M3
