/*
 * Builds widget trees from Lua layout tables and runs them as windows. createWidget turns one
 * table into a widget through a class reader registered by name. It then recurses into the
 * children and adds captions, list scroll areas, states, event handlers and components; trees
 * loaded without a parent become roots. Shown roots sit in a stack that render draws from bottom
 * to top and whose top the controller makes active. Queued handler lists run in
 * runPendingHandlers, and while a deferral is open destroyWidget only unlinks a widget, deleting
 * it when the outermost deferral ends.
 */
#include "ui/ui_manager.h"

#include "fatal_error.h"
#include "function.h"
#include "log_system.h"
#include "lua_script_2.h"
#include "sound_system/sound_manager.h"
#include "timer_manager.h"
#include "ui/lex_binded_function.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_button.h"
#include "ui/ui_check_box.h"
#include "ui/ui_event_listener_interface.h"
#include "ui/ui_label.h"
#include "ui/ui_list_view.h"
#include "ui/ui_particle_fx.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_progress_bar.h"
#include "ui/ui_scene_list.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_scroll_area.h"
#include "ui/ui_sprite.h"
#include "ui/ui_state.h"
#include "ui/ui_text_edit.h"
#include "ui/ui_widget.h"
#include "ui/ui_widget_component.h"

#include <algorithm>

namespace KX {

namespace {

// Recursive, because locked methods call other locked ones: show locks and then calls findWidget,
// which locks again.
typedef std::lock_guard<std::recursive_mutex> Lock;

// Callers rely on this never returning: code after a failed check goes on as if the check had
// passed.
[[noreturn]] void fail(const std::string& description, int line) {
    assertFailed("KX", description, "ui_manager", line);
    breakpointTrap();
}

// Widgets nest through child tables, instances of other tables and related
// windows; a table that reaches itself again (an instance of itself, a cyclic
// childs list) would nest for ever. No real window comes near this depth.
constexpr int kMaxTreeDepth = 64;
// Kept per thread, so a tree loading on one thread does not add to the depth of another.
thread_local int tTreeDepth = 0;

// Counts one level for each createWidget frame and gives it back on every way out of that frame.
class TreeDepthScope {
public:
    TreeDepthScope() { ++tTreeDepth; }
    ~TreeDepthScope() { --tTreeDepth; }
    TreeDepthScope(const TreeDepthScope&) = delete;
    TreeDepthScope& operator=(const TreeDepthScope&) = delete;
};

UIWidget* readPlainWidget(LuaScript& script, const std::string& name, UIWidget* parent) {
    (void)script;
    return new UIWidget(name, parent);
}

template <class T>
bool contains(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T>
void eraseItem(std::vector<T*>& list, const T* item) {
    // Only the first match is removed; the lists handled through it are kept free of duplicates by
    // their callers.
    auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end()) {
        list.erase(found);
    }
}

// Run after every render so each frame's drawing starts with all flags cleared.
void clearDrawnFlags(UIWidget* widget) {
    widget->mDrawn = false;
    for (UIWidget* child : widget->mChildren) {
        clearDrawnFlags(child);
    }
}

} // namespace

UIManager::UIManager() : mController(nullptr) {
    mController = new UIPCController(this);
    // Each reader is found by the "class" string of a layout table; an unknown class is built as a
    // plain UIWidget.
    registerWidgetClass("UIWidget", readPlainWidget);
    registerWidgetClass("UIButton", UIButton::read);
    registerWidgetClass("UICheckBox", UICheckBox::read);
    registerWidgetClass("UILabel", UILabel::read);
    registerWidgetClass("UISprite", UISprite::read);
    registerWidgetClass("UIParticleFX", UIParticleFX::read);
    registerWidgetClass("UIProgressBar", UIProgressBar::read);
    registerWidgetClass("UIScrollArea", UIScrollArea::read);
    registerWidgetClass("UISceneNode", UISceneNode::read);
    registerWidgetClass("UISceneList", UISceneList::read);
    registerWidgetClass("UITextEdit", UITextEdit::read);
    registerWidgetClass("UIListView", UIListView::read);
    registerBuiltInCallbacks();
}

UIManager::~UIManager() {
    {
        Lock lock(mMutex);
        std::vector<UIWidget*> roots;
        // The root list, shown list, queued handlers and capture are emptied before any widget is
        // deleted, so none of them still names a widget during the deletions.
        roots.swap(mRootWidgets);
        mShownWidgets.clear();
        mPendingHandlers.clear();
        mCapturedWidget = nullptr;
        for (UIWidget* root : roots) {
            delete root;
        }
        for (UIWidget* widget : mDeferredDeletes) {
            delete widget;
        }
        mDeferredDeletes.clear();
        delete mController;
        mController = nullptr;
        // Builders belong to the registry, so they are deleted here along with the controller.
        for (auto& entry : mComponentBuilders) {
            delete entry.second;
        }
        mComponentBuilders.clear();
    }
    // Outside the lock, since this touches the function manager, not this manager's lists.
    unregisterBuiltInCallbacks();
}

void UIManager::registerBuiltInCallbacks() {
    LexBindedFunctionManager* functions = LexBindedFunctionManager::checkInstance();
    typedef Function1<std::string, UIManager> Call;
    typedef LexBinder1<std::string, UIManager> Binder;
    // Names that scripts can call, each bound to the method that takes a widget name.
    const std::pair<const char*, Call::Method> calls[] = {
        {"hide", &UIManager::hide},
        {"hideForcibly", &UIManager::hideForcibly},
        {"show", &UIManager::show},
        {"showForcibly", &UIManager::showForcibly},
    };
    for (const auto& call : calls) {
        // Each binder wraps a call of that method on this manager; bindEvent later clones it with
        // the arguments of each command.
        Binder* binder = new Binder(new Call(this, call.second, std::string()), std::string());
        functions->registerFunction(call.first, binder);
        // The first registration of a name wins; ours may have been refused.
        if (functions->findFunction(call.first) == binder) {
            mBuiltInBinders.emplace_back(call.first, binder);
        }
    }
}

void UIManager::unregisterBuiltInCallbacks() {
    // If no function manager exists there is nothing to unregister.
    LexBindedFunctionManager* functions = LexBindedFunctionManager::instance();
    if (functions) {
        // A binder left behind would call a deleted manager, and would keep a
        // later manager from registering its own.
        for (const auto& entry : mBuiltInBinders) {
            // Only names still bound to this manager's own binder are removed; a name taken by
            // another binder is left alone.
            if (functions->findFunction(entry.first) == entry.second) {
                functions->unregisterFunction(entry.first);
            }
        }
    }
    mBuiltInBinders.clear();
}

void UIManager::registerWidgetClass(const std::string& name, WidgetReader reader) {
    Lock lock(mMutex);
    mWidgetReaders.emplace(name, reader);
}

// Layout loading

UIWidget* UIManager::loadUI(const std::string& script, const std::string& table, UIWidget* parent,
                            const std::string& package) {
    // Fatal on a missing script or table; a tree loaded without a parent becomes a root.
    return loadTree(script, table, parent, package, true);
}

UIWidget* UIManager::tryLoadUI(const std::string& script, const std::string& table, const std::string& package) {
    // Never fatal and always a root: failures are logged and give null.
    return loadTree(script, table, nullptr, package, false);
}

UIWidget* UIManager::loadTree(const std::string& scriptName, const std::string& table, UIWidget* parent,
                              const std::string& package, bool fatal) {
    UIWidget* widget = nullptr;
    {
        // Scoped so the script is closed before the tree is registered as a root.
        LuaScript script;
        if (!script.load(scriptName.c_str(), package.c_str())) {
            const std::string text = formatString("Failed to load ui script %s", scriptName.c_str());
            if (fatal) {
                fail(text, 118);
            }
            writeLog("%s", text.c_str());
            return nullptr;
        }
        if (!script.openTable(table.c_str())) {
            const std::string text = formatString("Failed to load UI table %s from %s", table.c_str(), scriptName.c_str());
            if (fatal) {
                fail(text, 120);
            }
            writeLog("%s", text.c_str());
            return nullptr;
        }
        widget = createWidget(script, parent);
        script.closeTable();
    }
    if (!parent) {
        // Only parentless trees join the root list; a tree loaded under a parent lives among that
        // parent's children.
        addRootWidget(widget);
    }
    return widget;
}

UIWidget* UIManager::createWidget(LuaScript& script, UIWidget* parent) {
    TreeDepthScope depth;
    // Checked after the scope is counted, so the 65th nested level is the first to fail.
    if (tTreeDepth > kMaxTreeDepth) {
        fail("UI tree nests too deeply", 190);
    }
    // Related windows load first, each as its own root from the "default" package; an entry
    // missing filename or id is skipped.
    if (script.openTable("related")) {
        for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
            if (!script.openElementTable()) {
                continue;
            }
            std::string fileName;
            std::string id;
            script.getString("filename", &fileName);
            script.getString("id", &id);
            script.closeTable();
            if (!fileName.empty() && !id.empty()) {
                loadUI(fileName, id, nullptr, "default");
            }
        }
        script.closeTable();
    }

    std::string name;
    // id and class are required of every table, an instance table included, even though the
    // instance path never uses the class.
    if (!script.getString("id", &name)) {
        fail("Failed to read UI identity", 167);
    }
    std::string className;
    if (!script.getString("class", &className)) {
        fail("Failed to read UI class name", 168);
    }

    // An "instance" key builds the widget from another table; only otherwise is a class reader
    // used and the properties loaded here.
    UIWidget* widget = createInstance(script, name, parent);
    if (!widget) {
        auto reader = mWidgetReaders.find(className);
        if (reader == mWidgetReaders.end()) {
            writeLog("ERROR: UIManager::createWidget unknown class '%s', widget '%s'; built as a plain UIWidget",
                     className.c_str(), name.c_str());
            widget = new UIWidget(name, parent);
        } else {
            widget = reader->second(script, name, parent);
        }
        widget->loadProperties(script);
        // Inserted at the end unless the reader already placed it among the parent's children, so
        // no widget appears twice.
        if (parent && !contains(parent->mChildren, widget)) {
            parent->insertChild(widget, int(parent->mChildren.size()));
        }
    }

    // Children are built before captions and scroll areas, so a "caption" or "childScrollArea"
    // child given in the table is reused instead of duplicated.
    if (script.openTable("childs")) {
        for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
            if (!script.openElementTable()) {
                continue;
            }
            createWidget(script, widget);
            script.closeTable();
        }
        script.closeTable();
    }

    const int type = widget->getType();
    if (type == UIWidget::TypeButton || type == UIWidget::TypeCheckBox || type == UIWidget::TypeTextEdit) {
        addCaption(script, widget);
    }
    if (type == UIWidget::TypeListView) {
        addListScrollArea(script, static_cast<UIListView*>(widget));
    }

    // States come after the children because property changes name their targets, which findChild
    // must be able to reach.
    loadStates(script, widget);
    loadEvents(script, widget);
    loadComponents(script, widget);
    widget->addDefaultHideState();

    // The initial state applies only to a widget that is both enabled and visible; any other
    // widget is put into onDisable at once.
    if (widget->mEnabled && widget->mVisible) {
        std::string initial;
        if (script.getString("initialState", &initial)) {
            widget->setStateInstantly(initial);
        }
    } else {
        widget->setStateInstantly("onDisable");
    }
    return widget;
}

UIWidget* UIManager::createInstance(LuaScript& script, const std::string& name, UIWidget* parent) {
    std::string url;
    // Only values starting with '#' are instances; any other value, or none, falls back to a class
    // reader.
    if (!script.getString("instance", &url) || url.empty() || url[0] != '#') {
        return nullptr;
    }
    // "#menus:okButton" gives script "menus" and table "okButton"; "#menus" and "#menus:" both
    // fail.
    const std::string path = url.substr(1);
    const size_t colon = path.find(':');
    const std::string scriptId = path.substr(0, colon);
    if (scriptId.empty()) {
        fail("Bad url specified in UI", 180);
    }
    if (colon == std::string::npos || colon + 1 >= path.size()) {
        fail("Bad url specified in UI", 181);
    }
    // Loaded under the parent from the "default" package, then renamed to this table's id, with
    // this table's properties read over the template's.
    UIWidget* widget = loadUI(scriptId, path.substr(colon + 1), parent, "default");
    widget->mName = name;
    widget->loadProperties(script);
    return widget;
}

void UIManager::addCaption(LuaScript& script, UIWidget* widget) {
    UIWidget* found = widget->findChild("caption");
    UILabel* caption = nullptr;
    bool made = false;
    // A "caption" child of another class cannot take the label keys: left as it is.
    if (found && found->getType() == UIWidget::TypeLabel) {
        caption = static_cast<UILabel*>(found);
    } else if (!found) {
        caption = new UILabel("caption", widget);
        made = true;
    }
    if (!caption) {
        return;
    }
    // Starts as one unwrapped line, alignment 1 on both axes and sized to the widget's content
    // area; keys in the widget's own table then override it.
    caption->mSize = widget->getContentSize();
    caption->mHAlign = 1;
    caption->mVAlign = 1;
    caption->mWordWrap = false;
    caption->loadLabelKeys(script);
    if (made) {
        caption->addDefaultIdleState();
        int order = int(widget->mChildren.size());
        // captionOrder picks the child position of a new caption; without it the caption goes
        // last.
        script.getInt("captionOrder", &order);
        if (widget->insertChild(caption, order) != 0) {
            // A negative order: the caption still belongs to the widget.
            widget->insertChild(caption, int(widget->mChildren.size()));
        }
    }
}

void UIManager::addListScrollArea(LuaScript& script, UIListView* list) {
    UIWidget* found = list->findChild("childScrollArea");
    // dynamic_cast tells a scroll area from another widget of that name; such a widget leaves the
    // list with no scroll area at all.
    UIScrollArea* area = dynamic_cast<UIScrollArea*>(found);
    if (found && !area) {
        writeLog("ERROR: UIListView '%s' has a child 'childScrollArea' that is no scroll area; the list has no rows",
                 list->mName.c_str());
        return;
    }
    const bool made = !area;
    if (made) {
        area = new UIScrollArea("childScrollArea", list);
    }
    // Scroll area keys are read from the list's own table, for a found area as well as a new one.
    area->loadScrollAreaKeys(script);
    if (made) {
        area->addDefaultIdleState();
    }
    list->attachScrollArea(area);
}

void UIManager::loadStates(LuaScript& script, UIWidget* widget) {
    if (script.openTable("states")) {
        for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
            if (!script.openElementTable()) {
                continue;
            }
            std::string id;
            // A state needs both an id and a propertyChanges table; entries lacking either are
            // skipped.
            if (script.getString("id", &id) && script.openTable("propertyChanges")) {
                UIState* state = new UIState(id);
                for (LuaScript::TableIteration changes = script.beginTableIteration(); changes.hasElement();
                     changes.next()) {
                    if (script.openElementTable()) {
                        createState(script, widget, state);
                        script.closeTable();
                    }
                }
                script.closeTable();
                // A state whose changes all failed is dropped instead of being added empty.
                if (state->getChanges().empty()) {
                    delete state;
                } else {
                    widget->addState(id, state);
                }
            }
            script.closeTable();
        }
        script.closeTable();
    }
    // Reapplies the current state, if one is set, after the states are built.
    if (widget->mCurrentState) {
        widget->mCurrentState->apply();
    }
}

void UIManager::createState(LuaScript& script, UIWidget* widget, UIState* state) {
    std::string targetName;
    std::string property;
    float duration = 0.0f;
    script.getString("target", &targetName);
    script.getString("property", &property);
    script.getFloat("duration", &duration);
    UIWidget* target = widget->findChild(targetName);
    // A target that findChild cannot reach drops only this change, with a log entry; the state's
    // other changes still load.
    if (!target) {
        writeLog("ERROR: UIManager::createState bad target widget specified '%s', widget '%s'", targetName.c_str(),
                 widget->mName.c_str());
        return;
    }
    if (property == "transparency") {
        float value = 0.0f;
        script.getFloat("value", &value);
        state->addChange(new UIState::PropertyChange<float>(target, &target->mTransparency, value, duration));
    } else if (property == "offset") {
        Vector2<float> value;
        script.getVector2("value", &value);
        state->addChange(new UIState::PropertyChange<Vector2<float>>(target, &target->mOffset, value, duration));
    } else if (property == "color") {
        Color value;
        script.getColor("value", &value);
        state->addChange(new UIState::PropertyChange<Color>(target, &target->mColor, value, duration));
    } else if (property == "scale" && target->getType() == UIWidget::TypeSprite) {
        Vector2<float> value;
        script.getVector2("value", &value);
        UISprite* sprite = static_cast<UISprite*>(target);
        state->addChange(new UIState::PropertyChange<Vector2<float>>(target, &sprite->mScale, value, duration));
    } else {
        writeLog("ERROR: UIManager::createState bad property change specified '%s', widget '%s'", property.c_str(),
                 widget->mName.c_str());
    }
}

void UIManager::loadEvents(LuaScript& script, UIWidget* widget) {
    if (!script.openTable("events")) {
        return;
    }
    for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
        if (!script.openElementTable()) {
            continue;
        }
        std::string element;
        std::string slot;
        std::string command;
        script.getString("element", &element);
        script.getString("slot", &slot);
        script.getString("command", &command);
        // The element table is closed before binding, so bindEvent works on the strings alone.
        script.closeTable();
        bindEvent(widget, slot, element, command);
    }
    script.closeTable();
}

void UIManager::splitCommand(const std::string& command, std::string& name, std::vector<std::string>& arguments) {
    arguments.clear();
    const size_t colon = command.find(':');
    name = command.substr(0, colon);
    // Without a colon the whole command is the name and there are no arguments.
    if (colon == std::string::npos) {
        return;
    }
    std::string argument;
    // Runs one past the end so the last argument is flushed: "show: main , options" gives name
    // "show" and arguments "main" and "options". Spaces inside an argument are dropped and empty
    // arguments skipped, so "x:a b,,c" gives "ab" and "c".
    for (size_t i = colon + 1; i <= command.size(); ++i) {
        if (i == command.size() || command[i] == ',') {
            if (!argument.empty()) {
                arguments.push_back(argument);
            }
            argument.clear();
        } else if (command[i] != ' ') {
            argument += command[i];
        }
    }
}

void UIManager::bindEvent(UIWidget* widget, const std::string& event, const std::string& element,
                          const std::string& command) {
    // The handler goes on the widget found under the name in element, not on the widget whose
    // table lists the event; an unknown element binds nothing.
    UIWidget* target = widget->findChild(element);
    if (!target) {
        return;
    }
    std::string name;
    std::vector<std::string> arguments;
    splitCommand(command, name, arguments);
    // Names shorter than two characters, and names with no registered function, are ignored
    // without a log entry.
    if (name.size() < 2) {
        return;
    }
    ILexBinder* binder = LexBindedFunctionManager::checkInstance()->findFunction(name);
    if (!binder) {
        return;
    }
    // Each handler gets a clone made with this event's arguments.
    target->addEventHandler(event, new LexBindedFunction(binder->clone(arguments)));
}

void UIManager::loadComponents(LuaScript& script, UIWidget* widget) {
    if (!script.openTable("components")) {
        return;
    }
    for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
        if (!script.openElementTable()) {
            continue;
        }
        std::string className;
        UIWidgetComponentBuilderInterface* builder =
            script.getString("class", &className) ? findComponentBuilder(className) : nullptr;
        // A component needs a class with a registered builder; its widget is set before load, so
        // loading can reach it.
        if (UIWidgetComponent* component = builder ? builder->create() : nullptr) {
            component->mWidget = widget;
            component->load(script);
            widget->addComponent(component);
        }
        script.closeTable();
    }
    script.closeTable();
}

// Windows

void UIManager::addRootWidget(UIWidget* widget) {
    if (!widget) {
        return;
    }
    // Adding twice keeps one entry; a root that is already shown is also moved to the top of the
    // shown stack.
    Lock lock(mMutex);
    if (!contains(mRootWidgets, widget)) {
        mRootWidgets.push_back(widget);
    }
    if (widget->mShown) {
        bringToTop(widget);
    }
}

void UIManager::bringToTop(UIWidget* widget) {
    Lock lock(mMutex);
    // Moved to the end: render draws in list order, so the last window draws over the rest and is
    // the one made active.
    eraseItem(mShownWidgets, widget);
    mShownWidgets.push_back(widget);
    if (mController) {
        mController->setActiveWidget(widget);
    }
    notifyWidgetShown(widget);
}

bool UIManager::isWithin(const UIWidget* widget, const UIWidget* ancestor) {
    // The widget itself counts as being within itself.
    for (const UIWidget* at = widget; at; at = at->mParent) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

int UIManager::destroyWidget(UIWidget* widget) {
    if (!widget) {
        return 1;
    }
    Lock lock(mMutex);
    // Listeners hear of the widget before it is unlinked.
    notifyWidgetDestroyed(widget);
    // Capture is dropped whichever widget held it.
    mCapturedWidget = nullptr;
    // Nothing may still point into the tree once it is gone: queued handler
    // lists, the list being run, and windows shown from inside it.
    for (auto it = mPendingHandlers.begin(); it != mPendingHandlers.end();) {
        it = isWithin(it->owner, widget) ? mPendingHandlers.erase(it) : it + 1;
    }
    if (mRunningOwner && isWithin(mRunningOwner, widget)) {
        mRunningOwnerDestroyed = true;
    }
    mShownWidgets.erase(std::remove_if(mShownWidgets.begin(), mShownWidgets.end(),
                                       [widget](const UIWidget* shown) { return isWithin(shown, widget); }),
                        mShownWidgets.end());
    // 0 only for a root; a child removed from its parent, or a widget in neither place, still
    // gives 1.
    int result = 1;
    auto root = std::find(mRootWidgets.begin(), mRootWidgets.end(), widget);
    if (root != mRootWidgets.end()) {
        mRootWidgets.erase(root);
        result = 0;
    } else if (widget->mParent) {
        widget->mParent->removeChild(widget);
        widget->mParent = nullptr;
    }
    // Inside a deferral the unlinked widget waits in mDeferredDeletes, added once, until the
    // outermost deferral ends.
    if (mDeferDepth > 0) {
        if (!contains(mDeferredDeletes, widget)) {
            mDeferredDeletes.push_back(widget);
        }
    } else {
        delete widget;
    }
    return result;
}

void UIManager::beginDeferral() {
    Lock lock(mMutex);
    ++mDeferDepth;
}

void UIManager::endDeferral() {
    Lock lock(mMutex);
    // Nested deferrals count up: an end that takes the depth from 2 to 1 deletes nothing, and only
    // the end that reaches 0 deletes.
    if (--mDeferDepth > 0) {
        return;
    }
    std::vector<UIWidget*> doomed;
    // Swapped out first so destructors that destroy more widgets do not change the list being
    // walked.
    doomed.swap(mDeferredDeletes);
    for (UIWidget* widget : doomed) {
        delete widget;
    }
}

UIWidget* UIManager::getTopVisibleWidget() {
    Lock lock(mMutex);
    // Scans from the top down; entries still listed but no longer shown are skipped.
    for (auto it = mShownWidgets.rbegin(); it != mShownWidgets.rend(); ++it) {
        if ((*it)->mShown) {
            return *it;
        }
    }
    return nullptr;
}

bool UIManager::isWidgetReachable(const UIWidget* widget) {
    Lock lock(mMutex);
    // From the top down, a shown modal window blocks everything under it: with main shown below a
    // modal dialog, a widget in main is unreachable while one in the dialog is reachable.
    for (auto it = mShownWidgets.rbegin(); it != mShownWidgets.rend(); ++it) {
        const UIWidget* window = *it;
        if (!window->mShown) {
            continue;
        }
        if (isWithin(widget, window)) {
            return true;
        }
        if (window->mModal) {
            return false;
        }
    }
    return false;
}

UIWidget* UIManager::findWidget(const std::string& name) {
    Lock lock(mMutex);
    // Roots are searched in load order; the first match wins when names repeat across windows.
    for (UIWidget* root : mRootWidgets) {
        if (UIWidget* found = root->findChild(name)) {
            return found;
        }
    }
    return nullptr;
}

void UIManager::show(std::string name) {
    Lock lock(mMutex);
    if (UIWidget* widget = findWidget(name)) {
        widget->show();
    }
}

void UIManager::showForcibly(std::string name) {
    Lock lock(mMutex);
    if (UIWidget* widget = findWidget(name)) {
        widget->showForcibly();
    }
}

void UIManager::hide(std::string name) {
    Lock lock(mMutex);
    if (UIWidget* widget = findWidget(name)) {
        widget->hide();
    }
}

void UIManager::hideForcibly(std::string name) {
    Lock lock(mMutex);
    if (UIWidget* widget = findWidget(name)) {
        widget->hideForcibly();
    }
}

// Registries and listeners

void UIManager::registerComponentBuilder(const std::string& name, UIWidgetComponentBuilderInterface* builder) {
    Lock lock(mMutex);
    // The first builder registered under a name is kept.
    if (mComponentBuilders.count(name) != 0) {
        // The registry owns builders: one it does not keep would leak.
        delete builder;
        return;
    }
    mComponentBuilders[name] = builder;
}

UIWidgetComponentBuilderInterface* UIManager::findComponentBuilder(const std::string& name) const {
    Lock lock(mMutex);
    auto found = mComponentBuilders.find(name);
    return found == mComponentBuilders.end() ? nullptr : found->second;
}

void UIManager::addEventListener(UIEventListenerInterface* listener) {
    Lock lock(mMutex);
    if (listener && !contains(mEventListeners, listener)) {
        mEventListeners.push_back(listener);
    }
}

void UIManager::removeEventListener(UIEventListenerInterface* listener) {
    Lock lock(mMutex);
    eraseItem(mEventListeners, listener);
}

void UIManager::notifyWidgetShown(UIWidget* widget) {
    // Indexed with the size read again each step, so a listener added or removed during a callback
    // leaves no invalid iterator.
    for (size_t i = 0; i < mEventListeners.size(); ++i) {
        mEventListeners[i]->onWidgetShown(widget);
    }
}

void UIManager::notifyWidgetHidden(UIWidget* widget) {
    for (size_t i = 0; i < mEventListeners.size(); ++i) {
        mEventListeners[i]->onWidgetHidden(widget);
    }
}

void UIManager::notifyWidgetDestroyed(UIWidget* widget) {
    for (size_t i = 0; i < mEventListeners.size(); ++i) {
        mEventListeners[i]->onWidgetDestroyed(widget);
    }
}

// Handlers

void UIManager::enqueueHandlers(UIWidget* owner, std::vector<IFunction*>* handlers) {
    if (!handlers) {
        return;
    }
    Lock lock(mMutex);
    // The handler list is stored by pointer and must outlive the run; the owner lets destroyWidget
    // drop entries of a destroyed tree.
    mPendingHandlers.push_back(PendingHandlers{owner, handlers});
}

void UIManager::runPendingHandlers() {
    beginDeferral();
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    // Handlers queued while the drain runs are picked up by the same loop.
    while (!mPendingHandlers.empty()) {
        PendingHandlers entry = mPendingHandlers.front();
        mPendingHandlers.pop_front();
        // Saved and restored so a handler that drains the queue again from inside leaves the outer
        // run's owner intact.
        UIWidget* const previousOwner = mRunningOwner;
        const bool previousDestroyed = mRunningOwnerDestroyed;
        mRunningOwner = entry.owner;
        mRunningOwnerDestroyed = false;
        // The lock is released while handlers run so other threads can use the manager meanwhile.
        lock.unlock();
        // The owner stays alive until the drain ends even when a handler
        // destroys it; its remaining handlers are then skipped.
        for (size_t i = 0; i < entry.handlers->size() && !mRunningOwnerDestroyed; ++i) {
            (*entry.handlers)[i]->invoke();
        }
        lock.lock();
        mRunningOwner = previousOwner;
        mRunningOwnerDestroyed = previousDestroyed;
    }
    lock.unlock();
    endDeferral();
}

void UIManager::playClickSound() {
    if (SoundManager* sounds = SoundManager::instance()) {
        sounds->playSound(mClickSoundName);
    }
}

// Frame

void UIManager::update() {
    if (mController) {
        mController->update();
    }
    TimerManager* timer = TimerManager::instance();
    // Without a timer manager, widgets update with a zero step.
    updateWidgets(timer ? float(timer->getFrameTime()) : 0.0f);
}

void UIManager::updateWidgets(float frameTime) {
    Lock lock(mMutex);
    // Steps are capped at 0.1 s: a 0.5 s frame updates by 0.1, while a 0.016 s frame updates by
    // 0.016.
    const float dt = frameTime < 0.1f ? frameTime : 0.1f;
    // Opened by hand and closed by endDeferral, so widgets destroyed during the pass are deleted
    // after it.
    ++mDeferDepth;
    // A copy, so roots added or removed during the pass do not disturb the loop.
    const std::vector<UIWidget*> roots = mRootWidgets;
    for (UIWidget* root : roots) {
        // A root destroyed earlier in this pass waits for deletion; leave it be.
        if (!contains(mDeferredDeletes, root)) {
            root->update(dt);
        }
    }
    endDeferral();
}

void UIManager::render() {
    Lock lock(mMutex);
    for (size_t i = 0; i < mShownWidgets.size(); ++i) {
        // Only shown windows draw, bottom first.
        mShownWidgets[i]->render(false);
    }
    for (UIWidget* root : mRootWidgets) {
        clearDrawnFlags(root);
    }
}

// The cast matches the constructor, which creates the controller as a UIPCController.
UIPCController* UIManager::getPCController() const { return static_cast<UIPCController*>(mController); }

} // namespace KX
