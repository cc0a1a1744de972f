// The layer that darkens the screen under a modal window. The level state
// updates, hides and draws it; until the dimming scene exists it draws
// nothing.
#pragma once

#include "singleton.h"

namespace M3 {

class ModalUIShader : public KX::Singleton<ModalUIShader> {
public:
    ModalUIShader() = default;

    void update(float dt) { (void)dt; }
    void hide() { mShown = false; }
    void render() {}

    bool mShown = false;
};

} // namespace M3
