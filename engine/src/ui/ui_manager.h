// The engine's UI service: owns every window's widget tree, the input
// controller, the queue of event handlers waiting to run, the registry of
// widget component builders and the layout reader that builds trees from Lua
// layout scripts. One recursive mutex guards all of it: windows are loaded on
// the loading job's thread while the main thread routes input and draws.
#pragma once

#include "singleton.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace KX {

class IFunction;
class ILexBinder;
class LuaScript;
class UIController;
class UIEventListenerInterface;
class UIListView;
class UIPCController;
class UIState;
class UIWidget;
class UIWidgetComponentBuilderInterface;

class UIManager : public Singleton<UIManager> {
public:
    // Builds the widget of a layout table's class from the keys its class
    // reads before construction; the common keys are read afterwards.
    typedef UIWidget* (*WidgetReader)(LuaScript& script, const std::string& name, UIWidget* parent);

    UIManager();
    // Deletes every root tree, the controller and every registered builder.
    ~UIManager() override;

    // Builds a tree from table `table` of layout script `script`; a missing
    // script or table is fatal. Without a parent the tree becomes a root.
    UIWidget* loadUI(const std::string& script, const std::string& table, UIWidget* parent,
                     const std::string& package);
    // The same for a root, logging instead of stopping; null on failure.
    UIWidget* tryLoadUI(const std::string& script, const std::string& table, const std::string& package);
    // Builds the widget of the open table under parent (null for a root).
    UIWidget* createWidget(LuaScript& script, UIWidget* parent);
    void loadStates(LuaScript& script, UIWidget* widget);
    void createState(LuaScript& script, UIWidget* widget, UIState* state);
    void loadEvents(LuaScript& script, UIWidget* widget);
    void bindEvent(UIWidget* widget, const std::string& event, const std::string& element,
                   const std::string& command);
    void loadComponents(LuaScript& script, UIWidget* widget);
    // Splits "name:arg, arg" into the name and its non-empty, space-free arguments.
    static void splitCommand(const std::string& command, std::string& name, std::vector<std::string>& arguments);

    // Adds a layout "class"; the first registration of a name stays.
    void registerWidgetClass(const std::string& name, WidgetReader reader);

    void addRootWidget(UIWidget* widget);
    void bringToTop(UIWidget* widget);
    // Detaches the widget from its parent or the roots, from the window list,
    // the capture and the handler queue, then deletes it: at once, or when
    // the running update or handler drain ends. 0 for a root, 1 otherwise.
    int destroyWidget(UIWidget* widget);
    UIWidget* getTopVisibleWidget();
    bool isWidgetReachable(const UIWidget* widget);

    // By widget name, searched root by root in load order; no match, no effect.
    void show(std::string name);
    void showForcibly(std::string name);
    void hide(std::string name);
    void hideForcibly(std::string name);
    UIWidget* findWidget(const std::string& name);

    // Takes the builder; a name already registered keeps its first builder
    // and the new one is deleted.
    void registerComponentBuilder(const std::string& name, UIWidgetComponentBuilderInterface* builder);
    // The builder registered under the name, or null.
    UIWidgetComponentBuilderInterface* findComponentBuilder(const std::string& name) const;

    void addEventListener(UIEventListenerInterface* listener);
    void removeEventListener(UIEventListenerInterface* listener);
    void notifyWidgetShown(UIWidget* widget);
    void notifyWidgetHidden(UIWidget* widget);
    void notifyWidgetDestroyed(UIWidget* widget);

    // Queues the owner's handler list to run after routing.
    void enqueueHandlers(UIWidget* owner, std::vector<IFunction*>* handlers);
    // Runs the queued lists in order, with the mutex released while handlers run.
    void runPendingHandlers();
    void playClickSound();
    // Between these, destroyed trees are detached at once but deleted only
    // when the outermost pair ends (routing, update passes, handler drains).
    void beginDeferral();
    void endDeferral();

    // The controller's update, then the widget trees with the timer's frame time.
    void update();
    // The widget part of update for a given frame time (capped at 0.1 s).
    void updateWidgets(float frameTime);
    void render();

    UIController* getController() const { return mController; }
    // The controller as the mouse-and-keyboard kind it always is.
    UIPCController* getPCController() const;
    std::recursive_mutex& getMutex() { return mMutex; }

    const std::vector<UIWidget*>& getRootWidgets() const { return mRootWidgets; }
    const std::vector<UIWidget*>& getShownWidgets() const { return mShownWidgets; }
    size_t getPendingHandlerCount() const { return mPendingHandlers.size(); }

    UIWidget* mCapturedWidget = nullptr;
    bool mCaptureExclusive = true;
    std::string mClickSoundName = "button_clicked_sound";

private:
    struct PendingHandlers {
        UIWidget* owner;
        std::vector<IFunction*>* handlers;
    };

    UIWidget* loadTree(const std::string& script, const std::string& table, UIWidget* parent,
                       const std::string& package, bool fatal);
    UIWidget* createInstance(LuaScript& script, const std::string& name, UIWidget* parent);
    void addCaption(LuaScript& script, UIWidget* widget);
    void addListScrollArea(LuaScript& script, UIListView* list);
    // Whether `widget` is `ancestor` or lies in its subtree.
    static bool isWithin(const UIWidget* widget, const UIWidget* ancestor);
    void registerBuiltInCallbacks();
    void unregisterBuiltInCallbacks();

    std::vector<UIWidget*> mRootWidgets;
    std::vector<UIWidget*> mShownWidgets;
    UIController* mController = nullptr;
    std::deque<PendingHandlers> mPendingHandlers;
    mutable std::recursive_mutex mMutex;
    std::vector<UIEventListenerInterface*> mEventListeners;
    std::map<std::string, UIWidgetComponentBuilderInterface*> mComponentBuilders;
    std::map<std::string, WidgetReader> mWidgetReaders;

    // While an update pass or a handler drain runs, destroyed trees are only
    // detached; they are deleted when the outermost one ends, so nothing
    // still walking them (the root snapshot, a handler list) sees freed memory.
    int mDeferDepth = 0;
    std::vector<UIWidget*> mDeferredDeletes;
    // The owner of the handler list being run, and whether it was destroyed
    // by one of its own handlers (its later handlers are then skipped).
    UIWidget* mRunningOwner = nullptr;
    bool mRunningOwnerDestroyed = false;

    // The built-in callbacks as registered, to take them back out.
    std::vector<std::pair<std::string, ILexBinder*>> mBuiltInBinders;
};

} // namespace KX
