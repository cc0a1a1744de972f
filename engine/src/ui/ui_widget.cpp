/*
 * Implements the base widget that every UI element builds on: its lifetime, hit testing and
 * clipping, the layout keys read from Lua, the render and update passes over the tree, the
 * named-state machine, show, hide, enable and disable, tree editing and geometry. render and
 * update walk the tree depth first from the widget they are called on. States are keyed by name,
 * and the names "onIdle", "onHide", "onSelect" and "onDisable" get special handling in changeState
 * and addState. The UIManager singleton is told whenever a widget is shown or hidden.
 */
#include "ui/ui_widget.h"

#include "function.h"
#include "lua_script_2.h"
#include "ui/ui_controller.h"
#include "ui/ui_manager.h"
#include "ui/ui_state.h"
#include "ui/ui_widget_component.h"

namespace KX {

namespace {

// Returned by reference when no state is current, so it must outlive every caller's use; a
// file-level constant gives it that.
const std::string kNoStateName;

} // namespace

UIWidget::UIWidget(const std::string& name, UIWidget* parent) : mName(name), mParent(parent) {}

// States are deleted and mCurrentState cleared before the children and components go, so nothing
// that runs later can reach a deleted state through this widget.
UIWidget::~UIWidget() {
    for (auto& entry : mStates) {
        delete entry.second;
    }
    mStates.clear();
    mCurrentState = nullptr;
    deleteChildren();
    for (UIWidgetComponent* component : mComponents) {
        delete component;
    }
    mComponents.clear();
}

void UIWidget::addEventHandler(const std::string& event, IFunction* handler) {
    (void)event;
    delete handler;
}

// Ignores the message and answers with the value the layout gave under
// "processMessageReturnValue", which is 0 by default.
int UIWidget::processMessage(int message) {
    (void)message;
    return mProcessMessageReturnValue;
}

// The box is the custom rect moved by the absolute origin, or else origin to origin plus size. For
// example, origin (10,20) and size (30,40) give (10,20)-(40,60), so (15,25) hits. A widget marked
// notSelecting refuses the point for its whole subtree.
bool UIWidget::hitTest(const Vector2<float>& point) const {
    if (mNotSelecting) {
        return false;
    }
    const Vector2<float> origin = getAbsolutePosition();
    Rect box;
    if (mCustomRectEnabled) {
        box = Rect(origin.x + mCustomRect.left, origin.y + mCustomRect.top, origin.x + mCustomRect.right,
                   origin.y + mCustomRect.bottom);
    } else {
        const Vector2<float> size = getSize();
        box = Rect(origin.x, origin.y, origin.x + size.x, origin.y + size.y);
    }
    bool clipAllows = true;
    if (mClipped) {
        const bool overlaps = box.left <= mClipRect.right && box.right >= mClipRect.left &&
                              box.top <= mClipRect.bottom && box.bottom >= mClipRect.top;
        // With clipping on, the point must lie inside both the widget's box and the clip rect, and
        // the box must overlap the clip rect.
        clipAllows = overlaps && mClipRect.contains(point);
    }
    if (box.contains(point) && clipAllows) {
        return true;
    }
    // A custom rect replaces the whole subtree's area, so children are not tested.
    if (mCustomRectEnabled) {
        return false;
    }
    // Children are tested even when the point missed this box, so a child drawn outside its parent
    // can still be hit.
    for (const UIWidget* child : mChildren) {
        if (child->hitTest(point)) {
            return true;
        }
    }
    return false;
}

// The same rect overwrites the clip of every descendant, and each descendant's onClipRectChanged
// runs before this widget's own.
void UIWidget::setClipRect(const Rect& rect) {
    mClipRect = rect;
    mClipped = true;
    for (UIWidget* child : mChildren) {
        child->setClipRect(rect);
    }
    onClipRectChanged();
}

// Most keys change a field only when present. "customClientRect" is the exception: without it, the
// custom rect is reset and turned off. The later "enableCustomContentRect" and "customContentRect"
// keys are read after it, so they override its result.
void UIWidget::loadProperties(LuaScript& script) {
    Vector2<float> position;
    if (script.getVector2("position", &position)) {
        mPosition = position;
    }
    bool flag = false;
    if (script.getBool("modal", &flag)) {
        mModal = flag;
    }
    // The new duration is copied to direct children only; grandchildren keep theirs.
    if (script.getFloat("hideStateDuration", &mHideStateDuration)) {
        for (UIWidget* child : mChildren) {
            child->mHideStateDuration = mHideStateDuration;
        }
    }
    Rect rect;
    if (script.getRect("customClientRect", &rect)) {
        mCustomRect = rect;
        mCustomRectEnabled = true;
    } else {
        mCustomRect = Rect();
        mCustomRectEnabled = false;
    }
    // enable or disable runs only when the flag actually changes, so the idle or disable state is
    // not re-entered needlessly.
    if (script.getBool("enabled", &flag) && flag != mEnabled) {
        if (flag) {
            enable();
        } else {
            disable();
        }
    }
    if (script.getBool("notSelecting", &flag)) {
        mNotSelecting = flag;
    }
    script.getInt("processMessageReturnValue", &mProcessMessageReturnValue);
    if (script.getBool("enableCustomContentRect", &flag)) {
        mCustomRectEnabled = flag;
    }
    if (script.getRect("customContentRect", &rect)) {
        mCustomRect = rect;
    }
    if (script.getBool("hideWidgetOnOutsideClick", &flag)) {
        mHideOnOutsideClick = flag;
    }
}

void UIWidget::render(bool explicitCall) {
    // A widget marked draw-explicitly is skipped in the ordinary pass. The flag is passed down to
    // children unchanged. Once mDrawn is set, further calls return at once until that flag is
    // cleared.
    if ((mDrawExplicitly && !explicitCall) || !mVisible || mDrawn) {
        return;
    }
    // At zero transparency the widget's own drawing and its components are skipped, but its
    // children still render.
    if (mTransparency > 0.0f) {
        draw();
        for (UIWidgetComponent* component : mComponents) {
            component->render();
        }
    }
    for (UIWidget* child : mChildren) {
        child->render(explicitCall);
    }
    if (mTransparency > 0.0f) {
        drawAfterChildren();
    }
    mDrawn = true;
}

// The current state animates first, then the widget's own onUpdate, then its components, then its
// children.
void UIWidget::update(float dt) {
    if (mCurrentState) {
        mCurrentState->update(dt);
    }
    onUpdate(dt);
    for (UIWidgetComponent* component : mComponents) {
        component->update(dt);
    }
    // By index: an update may add children.
    for (size_t i = 0; i < mChildren.size(); ++i) {
        mChildren[i]->update(dt);
    }
}

void UIWidget::setState(const std::string& name) { changeState(name, Entry::Animated); }

void UIWidget::setStateInstantly(const std::string& name) { changeState(name, Entry::Instant); }

// While disabled, "onIdle" becomes "onDisable" and "onSelect" is ignored. Any name other than
// "onSelect" clears the selection. For example, a disabled widget asked for "onIdle" enters its
// "onDisable" state, and its children are not told, because the name passed on is now "onDisable".
void UIWidget::changeState(const std::string& requested, Entry entry) {
    const std::string* name = &requested;
    static const std::string kDisable = "onDisable";
    if (!mEnabled) {
        if (requested == "onIdle") {
            name = &kDisable;
        } else if (requested == "onSelect") {
            return;
        }
    }
    if (*name != "onSelect") {
        mSelected = false;
    }
    // A name with no stored state enters nothing. "onIdle" and "onHide" are still passed to the
    // children.
    if (UIState* state = findState(*name)) {
        enterState(state, entry);
    }
    if (*name == "onIdle" || *name == "onHide") {
        for (size_t i = 0; i < mChildren.size(); ++i) {
            mChildren[i]->changeState(*name, entry);
        }
    }
}

// The state-change callbacks fire only when the state differs from the current one, but apply or
// start always runs. So re-entering the same state restarts its animation.
void UIWidget::enterState(UIState* state, Entry entry) {
    if (state != mCurrentState) {
        mCurrentState = state;
        onStateChanged(state);
        for (UIWidgetComponent* component : mComponents) {
            component->onStateChanged(state);
        }
    }
    if (entry == Entry::Instant) {
        state->apply();
    } else {
        state->start();
    }
    // Only the "onHide" state marks the widget as not shown.
    mShown = state->getName() != "onHide";
}

const std::string& UIWidget::getCurrentStateName() const {
    return mCurrentState ? mCurrentState->getName() : kNoStateName;
}

UIState* UIWidget::findState(const std::string& name) const {
    auto found = mStates.find(name);
    return found == mStates.end() ? nullptr : found->second;
}

// Takes ownership. A duplicate name is deleted at once. A disabled widget only stores the state.
// An enabled one enters every added state instantly, so the state added last becomes the current
// one.
void UIWidget::addState(const std::string& name, UIState* state) {
    if (!state) {
        return;
    }
    if (mStates.count(name) != 0) {
        delete state;
        return;
    }
    mStates[name] = state;
    if (!mEnabled) {
        return;
    }
    if (name != "onSelect") {
        mSelected = false;
    }
    enterState(state, Entry::Instant);
    if (name == "onIdle" || name == "onHide") {
        for (UIWidget* child : mChildren) {
            child->setStateInstantly(name);
        }
    }
}

// Fades transparency to 0 over mHideStateDuration. Recursion gives each child the parent's
// duration and its own hide state, even when this widget already had one.
void UIWidget::addDefaultHideState() {
    if (mStates.count("onHide") == 0) {
        UIState* state = new UIState("onHide");
        state->addChange(new UIState::PropertyChange<float>(this, &mTransparency, 0.0f, mHideStateDuration));
        addState("onHide", state);
    }
    for (UIWidget* child : mChildren) {
        child->mHideStateDuration = mHideStateDuration;
        child->addDefaultHideState();
    }
}

// Fades transparency back to 1 over 0.25. Unlike the hide default, it does not recurse into
// children.
void UIWidget::addDefaultIdleState() {
    if (mStates.count("onIdle") != 0) {
        return;
    }
    UIState* state = new UIState("onIdle");
    state->addChange(new UIState::PropertyChange<float>(this, &mTransparency, 1.0f, 0.25f));
    addState("onIdle", state);
}

// Brings the widget to the top after the animated state begins.
void UIWidget::show() {
    setState(mEnabled ? "onIdle" : "onDisable");
    for (UIWidgetComponent* component : mComponents) {
        component->onShow();
    }
    UIManager::checkInstance()->bringToTop(this);
}

void UIWidget::showForcibly() {
    setStateInstantly(mEnabled ? "onIdle" : "onDisable");
    for (UIWidgetComponent* component : mComponents) {
        component->onShowForcibly();
    }
    UIManager::checkInstance()->bringToTop(this);
}

// The controller's active widget becomes the manager's top visible widget. This runs right after
// the hide state starts, not when its fade ends.
void UIWidget::afterHide() {
    UIManager* manager = UIManager::checkInstance();
    if (UIController* controller = manager->getController()) {
        controller->setActiveWidget(manager->getTopVisibleWidget());
    }
    manager->notifyWidgetHidden(this);
}

void UIWidget::hide() {
    setState("onHide");
    for (UIWidgetComponent* component : mComponents) {
        component->onHide();
    }
    afterHide();
}

void UIWidget::hideOnOutsideClick() {
    setState("onHide");
    for (UIWidgetComponent* component : mComponents) {
        component->onHideOnOutsideClick();
    }
    afterHide();
}

void UIWidget::hideForcibly() {
    setStateInstantly("onHide");
    for (UIWidgetComponent* component : mComponents) {
        component->onHideForcibly();
    }
    afterHide();
}

// The flag is set first: while it is false, changeState would turn "onIdle" into "onDisable".
void UIWidget::enable() {
    mEnabled = true;
    setStateInstantly("onIdle");
    for (UIWidgetComponent* component : mComponents) {
        component->onEnable();
    }
}

void UIWidget::disable() {
    setStateInstantly("onDisable");
    mEnabled = false;
    for (UIWidgetComponent* component : mComponents) {
        component->onDisable();
    }
}

// Searches depth first in pre-order, including this widget itself. With duplicate names, the first
// match found wins.
UIWidget* UIWidget::findChild(const std::string& name) {
    if (mName == name) {
        return this;
    }
    for (UIWidget* child : mChildren) {
        if (UIWidget* found = child->findChild(name)) {
            return found;
        }
    }
    return nullptr;
}

// The widget does not count as its own descendant.
bool UIWidget::isDescendant(const UIWidget* widget) const {
    for (const UIWidget* child : mChildren) {
        if (child == widget || child->isDescendant(widget)) {
            return true;
        }
    }
    return false;
}

// Returns 0 on success and 1 for a null child, a negative index or a child already in the list. An
// index past the end appends the child.
int UIWidget::insertChild(UIWidget* child, int index) {
    if (!child || index < 0) {
        return 1;
    }
    for (const UIWidget* existing : mChildren) {
        if (existing == child) {
            return 1;
        }
    }
    child->mParent = this;
    if (size_t(index) >= mChildren.size()) {
        mChildren.push_back(child);
    } else {
        mChildren.insert(mChildren.begin() + index, child);
    }
    return 0;
}

// Searches direct children only and removes just the first occurrence.
bool UIWidget::removeChild(UIWidget* child) {
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
        if (*it == child) {
            mChildren.erase(it);
            return true;
        }
    }
    return false;
}

void UIWidget::deleteChildren() {
    // Taken out first: a child's destructor must not see itself in the list.
    std::vector<UIWidget*> children;
    children.swap(mChildren);
    for (UIWidget* child : children) {
        delete child;
    }
}

// Sums position and offset up the parent chain. For example, a parent at (100,50) and a child with
// position (10,5) and offset (0,2) give (110,57).
Vector2<float> UIWidget::getAbsolutePosition() const {
    Vector2<float> origin = mParent ? mParent->getAbsolutePosition() : Vector2<float>();
    return origin + mPosition + mOffset;
}

// Extends its own box right and down to cover every descendant's content, measured from its own
// origin. For example, a size of (50,20) and a child at (40,10) with content (30,30) give (70,40).
// Children placed left of or above the origin do not enlarge it.
Vector2<float> UIWidget::getContentSize() const {
    const Vector2<float> origin = getAbsolutePosition();
    float right = origin.x + mSize.x;
    float bottom = origin.y + mSize.y;
    for (const UIWidget* child : mChildren) {
        const Vector2<float> corner = child->getAbsolutePosition() + child->getContentSize();
        if (corner.x > right) {
            right = corner.x;
        }
        if (corner.y > bottom) {
            bottom = corner.y;
        }
    }
    return Vector2<float>(right - origin.x, bottom - origin.y);
}

bool UIWidget::isClippedOut() const {
    if (!mClipped) {
        return false;
    }
    const Vector2<float> origin = getAbsolutePosition();
    const Vector2<float> size = getContentSize();
    // Content that only touches a clip edge still counts as inside.
    return origin.x + size.x < mClipRect.left || origin.x > mClipRect.right || origin.y + size.y < mClipRect.top ||
           origin.y > mClipRect.bottom;
}

// A null or already attached component is ignored and not deleted, so in those cases the caller
// keeps ownership.
void UIWidget::addComponent(UIWidgetComponent* component) {
    if (!component) {
        return;
    }
    for (const UIWidgetComponent* existing : mComponents) {
        if (existing == component) {
            return;
        }
    }
    mComponents.push_back(component);
}

} // namespace KX
