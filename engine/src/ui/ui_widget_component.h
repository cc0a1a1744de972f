// Behaviour attached to any widget by class name from its layout, and the
// builders that the UI manager creates components with.
#pragma once

namespace KX {

class LuaScript;
class UIState;
class UIWidget;

class UIWidgetComponent {
public:
    UIWidgetComponent() = default;
    virtual ~UIWidgetComponent() = default;

    UIWidgetComponent(const UIWidgetComponent&) = delete;
    UIWidgetComponent& operator=(const UIWidgetComponent&) = delete;

    virtual void load(LuaScript& script) { (void)script; }
    virtual void render() {}
    virtual void update(float dt) { (void)dt; }
    virtual void onStateChanged(UIState* state) { (void)state; }
    virtual void onShow() {}
    virtual void onShowForcibly() {}
    virtual void onHide() {}
    virtual void onHideOnOutsideClick() {}
    virtual void onHideForcibly() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    // The class name game code looks components up by.
    virtual const char* getName() const { return "UIWidgetComponent"; }

    // The widget it belongs to; not owned.
    UIWidget* mWidget = nullptr;
};

class UIWidgetComponentBuilderInterface {
public:
    virtual ~UIWidgetComponentBuilderInterface() = default;
    virtual UIWidgetComponent* create() = 0;
};

template <class T>
class UIWidgetComponentBuilder : public UIWidgetComponentBuilderInterface {
public:
    UIWidgetComponent* create() override { return new T; }
};

} // namespace KX
