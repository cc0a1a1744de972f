// The layer that darkens the screen under a modal window: one scene with the
// markers "show" and "hide", switched whenever the topmost visible window
// changes between modal and not modal. The screens with windows update it,
// hide it when they load, and draw it between their own picture and their
// windows.
#pragma once

#include "singleton.h"

namespace AE {
class ISceneNode;
}

namespace M3 {

class ModalUIShader : public KX::Singleton<ModalUIShader> {
public:
    // Loads "modal_ui_shader_scene_xml"; without it only the flag is kept.
    ModalUIShader();
    ~ModalUIShader() override;
    ModalUIShader(const ModalUIShader&) = delete;
    ModalUIShader& operator=(const ModalUIShader&) = delete;

    void show();
    void hide();
    void update(float dt);
    void render();

    AE::ISceneNode* mScene = nullptr;
    bool mDimmed = false;
};

} // namespace M3
