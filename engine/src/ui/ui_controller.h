// Turns the frame's mouse and keyboard into UI messages for the widgets. The
// UI manager owns one; KX::UIPCController is the only kind.
#pragma once

namespace KX {

class UIWidget;

class UIController {
public:
    UIController() = default;
    virtual ~UIController() = default;

    UIController(const UIController&) = delete;
    UIController& operator=(const UIController&) = delete;

    // Reads the input and routes the frame's message.
    virtual void update() = 0;
    // Told of the top visible window whenever one is brought to the top or hidden.
    virtual void setActiveWidget(UIWidget* widget) { (void)widget; }
};

} // namespace KX
