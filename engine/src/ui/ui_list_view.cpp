/*
 * Keeps a list's row style, its scroll area of label rows and the selected index, and draws a
 * selection image over the selected row. loadProperties sets the row style from a font preset or
 * the system font. attachScrollArea adopts the scroll area the manager builds, and addItem creates
 * each row as a label carrying a copy of that style and its own font reference. Each frame,
 * onUpdate clamps the selection to the rows and moves the image onto the selected row. A left
 * release inside the list selects the row under the mouse.
 */
#include "ui/ui_list_view.h"

#include "log_system.h"
#include "lua_script_2.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "ui/ui_font.h"
#include "ui/ui_font_manager.h"
#include "ui/ui_label.h"
#include "ui/ui_manager.h"
#include "ui/ui_message.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_scroll_area.h"

#include <cstdio>

namespace KX {

UIListView::~UIListView() {
    // Null releases the row font; the sprite is given back to the sprite manager if one still
    // exists.
    setRowFont(nullptr);
    if (mSelectionSprite) {
        if (SpriteManager<Sprite>* sprites = SpriteManager<Sprite>::instance()) {
            sprites->releaseSprite(mSelectionSprite);
        }
        mSelectionSprite = nullptr;
    }
}

UIWidget* UIListView::read(LuaScript& script, const std::string& name, UIWidget* parent) {
    (void)script;
    return new UIListView(name, parent);
}

void UIListView::setRowFont(UIFont* font) {
    if (mRowFont && mRowFont != font) {
        if (UIFontManager* fonts = UIFontManager::instance()) {
            fonts->releaseFont(mRowFont);
        }
    }
    mRowFont = font;
}

void UIListView::loadProperties(LuaScript& script) {
    UIWidget::loadProperties(script);
    UIFontManager* fonts = UIFontManager::instance();
    std::string text;
    bool styled = false;
    if (script.getString("fontPreset", &text) && fonts) {
        const size_t colon = text.find(':');
        const std::string presetScript = text.substr(0, colon);
        const std::string presetTable = colon == std::string::npos ? std::string() : text.substr(colon + 1);
        FontPreset preset;
        if (fonts->loadFontPreset(presetTable, presetScript, &preset) == 0) {
            mRowXCoeff = preset.xcoeff;
            mRowYCoeff = preset.ycoeff;
            mRowHAlign = preset.halign;
            mRowVAlign = preset.valign;
            mRowWordWrap = preset.wordWrap;
            mRowColor = preset.color;
            setRowFont(preset.font);
            styled = true;
        }
        // A preset that does not load leaves the rows the system font: without
        // a font no row would show.
    }
    // Used both when there is no preset key and when the preset fails to load; alignment 1 on both
    // axes is also what captions get.
    if (!styled && fonts) {
        setRowFont(fonts->getFont("system_font_fnt"));
        mRowHAlign = 1;
        mRowVAlign = 1;
    }
    std::string image;
    std::string table;
    script.getString("selectionImagename", &image);
    script.getString("selectionTablename", &table);
    // A new image is taken only when both names are given and the sprite is created; otherwise the
    // previous image stays.
    if (!image.empty() && !table.empty()) {
        if (SpriteManager<Sprite>* sprites = SpriteManager<Sprite>::instance()) {
            Sprite* sprite = sprites->tryCreateSprite(image, table, "default");
            if (sprite) {
                if (mSelectionSprite) {
                    sprites->releaseSprite(mSelectionSprite);
                }
                mSelectionSprite = sprite;
            }
        }
    }
    script.getFloat("lineHeight", &mLineHeight);
}

void UIListView::attachScrollArea(UIScrollArea* scrollArea) {
    // Set before the null check, so passing null detaches the list from its rows.
    mScrollArea = scrollArea;
    if (!scrollArea) {
        return;
    }
    // One found deeper in the tree moves up: a widget lives in one child list.
    if (scrollArea->mParent && scrollArea->mParent != this) {
        scrollArea->mParent->removeChild(scrollArea);
    }
    // Refused (1) when it is a child already.
    insertChild(scrollArea, int(mChildren.size()));
}

UIWidget* UIListView::getItem(int index) const {
    if (!mScrollArea || index < 0 || index >= int(mScrollArea->mChildren.size())) {
        return nullptr;
    }
    return mScrollArea->mChildren[size_t(index)];
}

int UIListView::getItemCount() const { return mScrollArea ? int(mScrollArea->mChildren.size()) : 0; }

UILabel* UIListView::addItem() {
    if (!mScrollArea) {
        return nullptr;
    }
    mScrollArea->updateContentRect();
    // Rows are named by a counter that never goes down, so names stay unique after rows are
    // removed: counter 3 gives "label_03" and 123 gives "label_123".
    ++mRowCounter;
    char name[32];
    std::snprintf(name, sizeof(name), "label_%.2i", mRowCounter);
    UILabel* row = new UILabel(name, mScrollArea);
    row->addDefaultHideState();
    row->addDefaultIdleState();
    row->mHAlign = mRowHAlign;
    row->mVAlign = mRowVAlign;
    row->mWordWrap = mRowWordWrap;
    row->mXCoeff = mRowXCoeff;
    row->mYCoeff = mRowYCoeff;
    if (mRowFont) {
        UIFontManager* fonts = UIFontManager::instance();
        // Each row takes its own reference by name instead of sharing the list's, so rows and the
        // list release theirs independently.
        row->setFont(fonts ? fonts->getFont(mRowFont->getName()) : nullptr);
    }
    row->mColor = mRowColor;
    const size_t before = mScrollArea->mChildren.size();
    // Stacked under the rows already there: with 3 rows and line height 32 the new row sits at y
    // 96, as wide as the scroll area's view.
    row->mPosition = Vector2<float>(0.0f, float(before) * mLineHeight);
    row->mSize = Vector2<float>(mScrollArea->mViewSize.x, mLineHeight);
    if (mScrollArea->insertChild(row, int(before)) != 0) {
        // Deleting the refused row also gives its font reference back through the label
        // destructor.
        delete row;
        return nullptr;
    }
    mScrollArea->updateContentRect();
    mSelectedIndex = int(mScrollArea->mChildren.size()) - 1;
    return row;
}

void UIListView::layoutItems() {
    if (!mScrollArea) {
        return;
    }
    for (size_t i = 0; i < mScrollArea->mChildren.size(); ++i) {
        // Only y changes; rows after a removed one close the gap when this runs.
        mScrollArea->mChildren[i]->mPosition.y = float(i) * mLineHeight;
    }
}

void UIListView::onUpdate(float dt) {
    (void)dt;
    if (!mScrollArea) {
        return;
    }
    // The list takes the scroll area's view size every frame.
    mSize = mScrollArea->mViewSize;
    const int rows = int(mScrollArea->mChildren.size());
    if (mSelectedIndex < 0 || rows == 0) {
        return;
    }
    // Owners index their own data with the selection: after rows were taken
    // out it must name a row again, whether or not an image marks it.
    if (mSelectedIndex > rows - 1) {
        mSelectedIndex = rows - 1;
    }
    if (!mSelectionSprite) {
        return;
    }
    const UIWidget* row = mScrollArea->mChildren[size_t(mSelectedIndex)];
    const Vector2<float> spriteSize = mSelectionSprite->getSize();
    const Vector2<float> corner = row->getAbsolutePosition();
    // Centred in the row: row corner (10, 100), view width 200, line height 32 and a 180 × 28
    // image give (20, 102).
    mSelectionSprite->setPosition(corner.x + mScrollArea->mViewSize.x * 0.5f - spriteSize.x * 0.5f,
                                  corner.y + mLineHeight * 0.5f - spriteSize.y * 0.5f);
    // Clipped like the scroll area, so the image is cut off together with rows scrolled out of
    // view.
    mSelectionSprite->mClipRect = mScrollArea->mClipRect;
    mSelectionSprite->setClipping(mScrollArea->mClipped);
}

void UIListView::draw() {
    // An emptied list keeps its index; it has no row to mark.
    if (mSelectedIndex < 0 || !mSelectionSprite || getItemCount() == 0) {
        return;
    }
    mSelectionSprite->setColor(Color(1.0f, 1.0f, 1.0f, mTransparency));
    mSelectionSprite->updateVertices();
    mSelectionSprite->draw();
}

int UIListView::processMessage(int message) {
    UIManager* manager = UIManager::instance();
    if (!manager) {
        return 1;
    }
    switch (uiMessageKind(message)) {
    case UIMessageLeftHeld:
        setState("onPress");
        // Takes the capture only when no other widget holds it, and not exclusively.
        if (!manager->mCapturedWidget) {
            manager->mCapturedWidget = this;
            manager->mCaptureExclusive = false;
        }
        break;
    case UIMessageLeftReleased: {
        if (manager->mCapturedWidget == this) {
            manager->mCapturedWidget = nullptr;
        }
        UIPCController* controller = manager->getPCController();
        // A release outside the list, or with no controller or no scroll area, selects nothing but
        // still ends this list's capture.
        if (!controller || !mScrollArea || !hitTest(controller->mMousePosition)) {
            break;
        }
        for (size_t i = 0; i < mScrollArea->mChildren.size(); ++i) {
            // The first row under the mouse wins; the click sound plays only when a row is hit.
            if (mScrollArea->mChildren[i]->hitTest(controller->mMousePosition)) {
                mSelectedIndex = int(i);
                manager->playClickSound();
                break;
            }
        }
        break;
    }
    default:
        break;
    }
    // 1 is returned on every path, including when there is no manager.
    return 1;
}

} // namespace KX
