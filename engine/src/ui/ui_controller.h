// Turns the frame's mouse and keyboard into UI messages for the widgets. The
// UI manager owns one; KX::UIPCController is the only kind.
#pragma once

namespace KX {

class UIController {
public:
    UIController() = default;
    virtual ~UIController() = default;

    UIController(const UIController&) = delete;
    UIController& operator=(const UIController&) = delete;
};

} // namespace KX
