// The base of every UI element, and the plain grouping widget itself: a named
// node of a window's tree with a position relative to its parent, a size, a
// transparency, named states that animate its properties, components, and
// the flags input routing and drawing read.
#pragma once

#include "color.h"
#include "rect.h"
#include "vector2.h"

#include <map>
#include <string>
#include <vector>

namespace KX {

class IFunction;
class LuaScript;
class UIState;
class UIWidgetComponent;

class UIWidget {
public:
    enum Type {
        TypeWidget = 0,
        TypeButton = 1,
        TypeCheckBox = 2,
        TypeLabel = 3,
        TypeListView = 4,
        TypeParticleFX = 5,
        TypeProgressBar = 6,
        TypeSceneNode = 7,
        TypeSprite = 9,
        TypeTextEdit = 10,
        TypeSceneList = 11,
    };

    // Does not add itself to the parent's children: the builder does.
    UIWidget(const std::string& name, UIWidget* parent);
    // Deletes the states, the children and the components. Detaching from the
    // parent and the UI manager is the caller's job (UIManager::destroyWidget).
    virtual ~UIWidget();

    UIWidget(const UIWidget&) = delete;
    UIWidget& operator=(const UIWidget&) = delete;

    virtual Vector2<float> getSize() const { return mSize; }
    // Takes the handler; a plain widget fires no events and deletes it.
    virtual void addEventHandler(const std::string& event, IFunction* handler);
    virtual int processMessage(int message);
    virtual bool hitTest(const Vector2<float>& point) const;
    virtual void setClipRect(const Rect& rect);
    virtual void setVisible(bool visible) { mVisible = visible; }
    virtual int getType() const { return TypeWidget; }
    virtual void draw() {}
    virtual void drawAfterChildren() {}
    virtual void onUpdate(float dt) { (void)dt; }
    // The keys every widget reads from its layout table.
    virtual void loadProperties(LuaScript& script);
    virtual void onStateChanged(UIState* state) { (void)state; }
    virtual void onClipRectChanged() {}

    void render(bool explicitCall);
    void update(float dt);

    void setState(const std::string& name);
    void setStateInstantly(const std::string& name);
    const std::string& getCurrentStateName() const;
    UIState* findState(const std::string& name) const;
    // Stores the state unless one of that name exists (then it is deleted)
    // and, when enabled, enters it at once.
    void addState(const std::string& name, UIState* state);
    void addDefaultHideState();
    void addDefaultIdleState();

    void show();
    void showForcibly();
    void hide();
    void hideOnOutsideClick();
    void hideForcibly();
    void enable();
    void disable();

    UIWidget* findChild(const std::string& name);
    bool isDescendant(const UIWidget* widget) const;
    // 1 and nothing done for a negative index or a widget already a child.
    int insertChild(UIWidget* child, int index);
    // Takes the child out of the list without deleting it; false when it is
    // no child of this widget.
    bool removeChild(UIWidget* child);
    void deleteChildren();

    Vector2<float> getAbsolutePosition() const;
    Vector2<float> getContentSize() const;
    bool isClippedOut() const;

    // Takes the component unless it is already attached.
    void addComponent(UIWidgetComponent* component);

    std::string mName;
    UIWidget* mParent = nullptr;
    std::vector<UIWidget*> mChildren;
    Vector2<float> mPosition;
    Vector2<float> mOffset;
    Vector2<float> mSize;
    float mTransparency = 1.0f;
    bool mSelected = false;
    bool mShown = true;
    bool mModal = true;
    Rect mClipRect;
    bool mClipped = false;
    float mHideStateDuration = 0.25f;
    bool mNotSelecting = false;
    std::map<std::string, UIState*> mStates;
    UIState* mCurrentState = nullptr;
    bool mVisible = true;
    bool mEnabled = true;
    Color mColor = Color(0xFFFFFFFFu);
    bool mDrawn = false;
    int mProcessMessageReturnValue = 0;
    bool mDrawExplicitly = false;
    Rect mCustomRect;
    bool mCustomRectEnabled = false;
    bool mHideOnOutsideClick = false;
    std::vector<UIWidgetComponent*> mComponents;

private:
    enum class Entry { Animated, Instant };
    void changeState(const std::string& requested, Entry entry);
    void enterState(UIState* state, Entry entry);
    void afterHide();
};

} // namespace KX
