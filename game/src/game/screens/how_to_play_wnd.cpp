/*
 * Runs a paged help window. The constructor registers the close, previous and next handler names,
 * loads the layout that binds them, starts it hidden and unregisters the names. open resets to the
 * first page and shows the window. Each page move clamps mPage and calls refresh, which shows only
 * the matching "page<i>" node, writes the counter and enables or disables the two buttons.
 */
#include "game/screens/how_to_play_wnd.h"

#include "game/widgets/widget_component_helpers.h"

#include "function.h"
#include "scene/scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/lex_binded_function_manager.h"
#include "ui/lex_binder.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <string>

namespace M3 {

namespace {

const char* const kCloseName = "btnCloseClick";
const char* const kPrevName = "openPrevPage";
const char* const kNextName = "openNextPage";

// Looks up the holder widget, then its "btn" child; it calls enable or disable only when the state
// actually changes.
void setButtonEnabled(KX::UIWidget* window, const char* holder, bool enabled) {
    KX::UIWidget* parent = window->findChild(holder);
    KX::UIWidget* button = parent ? parent->findChild("btn") : nullptr;
    if (!button || button->mEnabled == enabled) {
        return;
    }
    if (enabled) {
        button->enable();
    } else {
        button->disable();
    }
}

} // namespace

HowToPlayWnd::HowToPlayWnd(int pageCount, int page) : mPage(page), mPageCount(pageCount) {
    KX::LexBindedFunctionManager* names = KX::LexBindedFunctionManager::instance();
    if (names) {
        using Binder = KX::LexBinder<HowToPlayWnd>;
        using Call = KX::Function<HowToPlayWnd>;
        names->registerFunction(kCloseName, new Binder(new Call(this, &HowToPlayWnd::btnCloseClick)));
        names->registerFunction(kPrevName, new Binder(new Call(this, &HowToPlayWnd::openPrevPage)));
        names->registerFunction(kNextName, new Binder(new Call(this, &HowToPlayWnd::openNextPage)));
    }
    if (KX::UIManager* ui = KX::UIManager::instance()) {
        mWindow = ui->loadUI("how_to_play_wnd_ui", "HowToPlayWnd", nullptr, "default");
    }
    if (mWindow) {
        mWindow->hideForcibly();
    }
    if (names) {
        names->unregisterFunction(kCloseName);
        names->unregisterFunction(kPrevName);
        names->unregisterFunction(kNextName);
    }
}

HowToPlayWnd::~HowToPlayWnd() {
    if (mWindow) {
        if (KX::UIManager* ui = KX::UIManager::instance()) {
            ui->destroyWidget(mWindow);
        }
    }
}

void HowToPlayWnd::open() {
    // Any starting page given to the constructor is replaced here by the first page.
    mPage = 0;
    refresh();
    if (mWindow) {
        mWindow->show();
    }
}

void HowToPlayWnd::btnCloseClick() {
    if (mWindow) {
        mWindow->hide();
    }
}

void HowToPlayWnd::openPrevPage() {
    // With 5 pages and mPage 0, max(-1, 0) is 0 and min(0, 4) keeps it at 0.
    mPage = std::min(std::max(mPage - 1, 0), mPageCount - 1);
    refresh();
}

void HowToPlayWnd::openNextPage() {
    // On the last of 5 pages, min(5, 4) keeps mPage at 4.
    mPage = std::min(mPage + 1, mPageCount - 1);
    refresh();
}

void HowToPlayWnd::refresh() {
    AE::ISceneNode* scene = sceneOfWidget(mWindow);
    if (!scene) {
        return;
    }
    if (AE::ISceneNode* content = scene->findChild("content")) {
        // Missing page nodes are skipped; only the node whose index equals mPage stays visible.
        for (int i = 0; i < mPageCount; ++i) {
            if (AE::ISceneNode* page = content->findChild("page" + std::to_string(i))) {
                page->setVisible(i == mPage);
            }
        }
    }
    if (auto* counter = dynamic_cast<AE::TextSceneNode*>(scene->findChild("page_counter"))) {
        // The counter is one-based: mPage 2 of 5 reads "3/5".
        counter->setText(std::to_string(mPage + 1) + "/" + std::to_string(mPageCount));
    }
    setButtonEnabled(mWindow, "open_prev_page_btn", mPage > 0);
    setButtonEnabled(mWindow, "open_next_page_btn", mPage < mPageCount - 1);
}

} // namespace M3
