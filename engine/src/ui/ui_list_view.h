// A vertical list of one-line text rows with one selected row marked by a
// selection image. The rows are labels inside the list's scroll area
// "childScrollArea", which does the scrolling; a click on a row selects it
// and the owner reads mSelectedIndex (no event is fired).
#pragma once

#include "ui/ui_widget.h"

namespace KX {

class Sprite;
class UIFont;
class UILabel;
class UIScrollArea;

class UIListView : public UIWidget {
public:
    UIListView(const std::string& name, UIWidget* parent) : UIWidget(name, parent) {}
    // Gives back the row font reference and the selection image.
    ~UIListView() override;

    static UIWidget* read(LuaScript& script, const std::string& name, UIWidget* parent);

    int getType() const override { return TypeListView; }
    int processMessage(int message) override;
    void onUpdate(float dt) override;
    void draw() override;
    void loadProperties(LuaScript& script) override;

    // Appends a row in the list's row style and selects it; null without a
    // scroll area.
    UILabel* addItem();
    // Puts every row at its index × mLineHeight, keeping its x.
    void layoutItems();
    // Makes the scroll area the list's own and its child.
    void attachScrollArea(UIScrollArea* scrollArea);
    // The row of that index, or null.
    UIWidget* getItem(int index) const;
    int getItemCount() const;
    // Replaces the row font; takes over one reference already held for it.
    void setRowFont(UIFont* font);

    UIScrollArea* mScrollArea = nullptr;
    float mRowXCoeff = 0.0f;
    float mRowYCoeff = 0.0f;
    int mRowHAlign = 0;
    int mRowVAlign = 0;
    bool mRowWordWrap = false;
    UIFont* mRowFont = nullptr;
    Color mRowColor = Color(0u);
    int mRowCounter = 0;
    int mSelectedIndex = -1;
    Sprite* mSelectionSprite = nullptr;
    float mLineHeight = 32.0f;
};

} // namespace KX
