/*
 * Wraps the render system's mask calls: beginStencilByScene draws a scene into the mask only and
 * turns the mask test on; endStencil ends masking. The two calls bracket the drawing to be
 * clipped.
 */
#include "game/level/stencil_mask.h"

#include "render_system_dx8.h"
#include "scene/scene_node.h"

namespace M3 {

bool beginStencilByScene(AE::ISceneNode* mask) {
    KX::RenderSystem* rs = KX::RenderSystem::instance();
    if (!rs || !mask) {
        return false;
    }
    rs->clearMask();
    rs->beginMaskWrite();
    AE::renderScene(mask);
    rs->endMask();
    // The colour write mask saved before mask writing is put back, so drawing after this step
    // shows colour again.
    const unsigned char* saved = rs->getPreviousColorWriteMask();
    rs->setColorWriteMask(saved[0] != 0, saved[1] != 0, saved[2] != 0, saved[3] != 0);
    rs->beginMaskTest();
    return true;
}

void endStencil() {
    if (KX::RenderSystem* rs = KX::RenderSystem::instance()) {
        rs->endMask();
    }
}

} // namespace M3
