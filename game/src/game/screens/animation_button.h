// Idle and click animations for a button drawn by its parent's scene: the
// idle marker loops while the button rests, the click marker plays once on
// each press.
#pragma once

#include "ui/ui_widget_component.h"

#include <string>

namespace AE {
class Marker;
}

namespace M3 {

class AnimationButton : public KX::UIWidgetComponent {
public:
    void load(KX::LuaScript& script) override;
    void update(float dt) override;
    void onStateChanged(KX::UIState* state) override;
    void onShow() override;
    void onHide() override;
    void onHideForcibly() override;

    AE::Marker* mClickMarker = nullptr;
    AE::Marker* mIdleMarker = nullptr;
    std::string mLastStateName;

private:
    void stopBoth();
    void reset();
};

} // namespace M3
