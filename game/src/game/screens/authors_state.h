// The credits: one window whose content area is filled when the state loads,
// department by department, from hidden template nodes of its own scene. Its
// close button goes back to the main menu.
#pragma once

#include "game/shell/app_state.h"

#include "singleton.h"

#include <initializer_list>

namespace AE {
class ISceneNode;
}

namespace KX {
class UIWidget;
}

namespace M3 {

class SceneAligment;

class AuthorsState : public IAppState, public KX::Singleton<AuthorsState> {
public:
    // Vertical spacing of the credits, in scene units.
    static constexpr float kLineHeight = 64.0f;
    static constexpr float kDepartmentGap = 128.0f;
    static constexpr float kPublisherGap = 256.0f;

    AuthorsState();
    ~AuthorsState() override;

    const char* getName() const override { return "AuthorsState"; }
    void render() override;
    void load() override;
    void unload() override;
    void onActivate() override;
    void onInput(AppInputEvent& event) override;

    void btnCloseClick();

    // Fills "#content" from "#templates" and hides the templates.
    void fillCredits();
    // A clone of the icon template at the running position; y moves past it.
    void addIcon(const char* templateName, float& y);
    void addDepartment(const char* titleKey, std::initializer_list<const char*> nameKeys, float& y);

    KX::UIWidget* mWindow = nullptr;
    AE::ISceneNode* mScene = nullptr;
    AE::ISceneNode* mContent = nullptr;
    AE::ISceneNode* mTemplates = nullptr;
    SceneAligment* mSceneAligment = nullptr;

private:
    // A template's copy placed under "#content"; null when the template is missing.
    AE::ISceneNode* cloneTemplate(const char* name, float y);
    void returnToMenu();
};

} // namespace M3
