// One horizontal line of the lines mode: a row of coloured blocks behind the
// tokens that slides down when its support goes.
#pragma once

#include "vector2.h"

#include <cstdint>
#include <vector>

namespace AE {
class ISceneNode;
}

namespace M3 {

struct ColourLine {
    struct Block {
        // Shared with every block of the same colour and kind; not owned.
        AE::ISceneNode* scene = nullptr;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        uint8_t crystal = 0;
    };

    int32_t colour = 0;
    int32_t length = 0;
    int32_t alive = 1;
    // The world position of the left block's corner.
    KX::Vector2<float> position;
    int32_t column = 0;
    int32_t row = 0;
    std::vector<Block> blocks;
    uint8_t destroying = 0;
    float destroyTime = 0.0f;
};

} // namespace M3
