// The engine's UI service: owns the input controller and the registry of
// widget component builders. Widget trees, layouts and drawing come with the
// widget classes.
#pragma once

#include "singleton.h"

#include <map>
#include <mutex>
#include <string>

namespace KX {

class UIController;
class UIPCController;
class UIWidgetComponentBuilderInterface;

class UIManager : public Singleton<UIManager> {
public:
    UIManager();
    // Deletes the controller and every registered builder.
    ~UIManager() override;

    // Takes the builder; a name already registered keeps its first builder
    // and the new one is deleted.
    void registerComponentBuilder(const std::string& name, UIWidgetComponentBuilderInterface* builder);
    // The builder registered under the name, or null.
    UIWidgetComponentBuilderInterface* findComponentBuilder(const std::string& name) const;

    UIController* getController() const { return mController; }
    // The controller as the mouse-and-keyboard kind it always is.
    UIPCController* getPCController() const;

    std::recursive_mutex& getMutex() { return mMutex; }

private:
    UIController* mController = nullptr;
    mutable std::recursive_mutex mMutex;
    std::map<std::string, UIWidgetComponentBuilderInterface*> mComponentBuilders;
};

} // namespace KX
