// A bar showing a value in 0..1 through a child sprite ("bar") whose visible
// length follows the value, with an optional thumb child the pointer drags.
#pragma once

#include "ui/ui_widget.h"

namespace KX {

class UIProgressBar : public UIWidget {
public:
    UIProgressBar(const std::string& name, UIWidget* parent) : UIWidget(name, parent) {}

    static UIWidget* read(LuaScript& script, const std::string& name, UIWidget* parent);

    int processMessage(int message) override;
    int getType() const override { return TypeProgressBar; }
    void onUpdate(float dt) override;
    void loadProperties(LuaScript& script) override;

    // Clamped to [0, 1]; a kinetic bar eases towards it.
    void setValue(float value);
    // Clamped to [0, 1]; shown at once.
    void setValueImmediately(float value);

    std::string mBarName;
    UIWidget* mBarWidget = nullptr;
    bool mBarBound = false;
    float mValue = 0.0f;
    float mTarget = 0.0f;
    bool mKinetic = false;
    float mKineticSpeed = 10.0f;
    Rect mBarSourceRect;
    Vector2<float> mBarSize;
    float mEndOffsets[2] = {0.0f, 0.0f};
    UIWidget* mThumbWidget = nullptr;
    bool mThumbBound = false;
    std::string mThumbName;
    bool mDragging = false;
    float mTrackLength = -1.0f;
    int mVertical = 0;
    float mStep = 0.15f;
    bool mDragLocked = false;

private:
    void stepKinetic(float dt);
    void layOutBar();
    void layOutThumb();
};

} // namespace KX
