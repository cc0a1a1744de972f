/*
 * Drives a bar widget from a value in 0..1: setValue and setValueImmediately store the value (a
 * kinetic bar stores a target instead), and onUpdate eases towards the target, measures the track
 * once, follows the pointer while dragging, finds the "bar" and "thumb" children by name on first
 * use, then lays both out. layOutBar stretches the bar sprite and its source rectangle to match
 * the value, and layOutThumb slides the thumb along the track. processMessage only starts or ends
 * a drag and takes or gives back the manager's pointer capture.
 */
#include "ui/ui_progress_bar.h"

#include "fast_sprite.h"
#include "lua_script_2.h"
#include "ui/ui_manager.h"
#include "ui/ui_message.h"
#include "ui/ui_pc_controller.h"
#include "ui/ui_sprite.h"

#include <algorithm>
#include <cmath>

namespace KX {

namespace {

// Null for a missing widget or one that is not a sprite, so layout skips children of any other
// type.
FastSprite* spriteOf(UIWidget* widget) {
    if (!widget || widget->getType() != UIWidget::TypeSprite) {
        return nullptr;
    }
    return static_cast<UISprite*>(widget)->mSprite;
}

} // namespace

UIWidget* UIProgressBar::read(LuaScript& script, const std::string& name, UIWidget* parent) {
    (void)script;
    return new UIProgressBar(name, parent);
}

void UIProgressBar::loadProperties(LuaScript& script) {
    UIWidget::loadProperties(script);
    std::string text;
    if (script.getString("bar", &text)) {
        mBarName = text;
    }
    Vector2<float> offsets;
    if (script.getVector2("lrOffsets", &offsets)) {
        mEndOffsets[0] = offsets.x;
        mEndOffsets[1] = offsets.y;
    }
    if (script.getString("thumb", &text)) {
        mThumbName = text;
    }
    script.getInt("orientation", &mVertical);
    bool flag = false;
    if (script.getBool("kinetic", &flag)) {
        mKinetic = flag;
    }
    script.getFloat("kineticSpeed", &mKineticSpeed);
    script.getFloat("step", &mStep);
    if (script.getBool("locked", &flag)) {
        mDragLocked = flag;
    }
}

void UIProgressBar::setValue(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    // A kinetic bar only moves its target here; stepKinetic in onUpdate carries mValue towards it
    // over the following frames.
    if (mKinetic) {
        mTarget = value;
    } else {
        mValue = value;
    }
}

void UIProgressBar::setValueImmediately(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    mValue = value;
    // Setting the target too keeps a kinetic bar from easing back to the old target.
    if (mKinetic) {
        mTarget = value;
    }
}

void UIProgressBar::stepKinetic(float dt) {
    const float diff = mTarget - mValue;
    const float length = std::fabs(mTrackLength) > 1.1920929e-7f ? mTrackLength : 1e-10f;
    // The speed factor grows with the square of the distance left over the track length, with a
    // floor of 0.02. Before the track is measured mTrackLength is -1, so f is negative and takes
    // the floor. Example: speed 0.5, floor f, dt 0.016 gives share 0.08, so each frame closes 8%
    // of the gap.
    float f = diff * diff / length;
    if (f <= 0.02f) {
        f = 0.02f;
    }
    const float share = mKineticSpeed * 500.0f * f * dt;
    // A long frame would carry the value past its target (and out of 0..1);
    // a step that would reach it lands on it.
    if (share >= 1.0f || share < 0.0f) {
        mValue = mTarget;
    } else {
        mValue += diff * share;
    }
    mValue = std::clamp(mValue, 0.0f, 1.0f);
}

void UIProgressBar::onUpdate(float dt) {
    if (mKinetic) {
        stepKinetic(dt);
    }
    // The track is measured once, on the first update: the content length along the axis less both
    // end offsets.
    if (mTrackLength < 0.0f) {
        const Vector2<float> content = getContentSize();
        mTrackLength = (mVertical ? content.y : content.x) - mEndOffsets[0] - mEndOffsets[1];
    }
    // While dragging, the pointer's offset from the bar's absolute position along the axis, over
    // the track length, is the new value; a zero-length track gives 0.
    if (mDragging) {
        UIManager* manager = UIManager::instance();
        if (UIPCController* controller = manager ? manager->getPCController() : nullptr) {
            const Vector2<float> origin = getAbsolutePosition();
            const float position =
                mVertical ? controller->mMousePosition.y - origin.y : controller->mMousePosition.x - origin.x;
            setValue(mTrackLength > 0.0f ? std::clamp(position / mTrackLength, 0.0f, 1.0f) : 0.0f);
        }
    }
    // Children are looked up once; the bar's full source rectangle and size are kept here so later
    // layouts can shrink it from the full extent.
    if (!mBarBound) {
        mBarBound = true;
        mBarWidget = mBarName.empty() ? nullptr : findChild(mBarName);
        if (FastSprite* bar = spriteOf(mBarWidget)) {
            mBarSourceRect = bar->mSrcRects.empty() ? Rect() : bar->mSrcRects[0];
            mBarSize = bar->mSize;
        }
    }
    if (!mThumbBound) {
        mThumbBound = true;
        mThumbWidget = mThumbName.empty() ? nullptr : findChild(mThumbName);
    }
    layOutBar();
    layOutThumb();
}

void UIProgressBar::layOutBar() {
    FastSprite* bar = spriteOf(mBarWidget);
    if (!bar) {
        return;
    }
    const float v = mValue;
    const Rect& source = mBarSourceRect;
    const float start = mEndOffsets[0];
    const float end = mEndOffsets[1];
    Rect shown = source;
    if (mVertical) {
        // The visible length runs from the start offset at 0 to the full size less the end offset
        // at 1. Example: size 200, offsets 10 and 10, value 0.5: (200 - 20) * 0.5 + 10 = 100, and
        // the source rectangle is cut to the same length.
        bar->mSize = Vector2<float>(mBarSize.x, (mBarSize.y - start - end) * v + start);
        shown.bottom = source.top + start + (source.bottom - source.top - start - end) * v;
    } else {
        bar->mSize = Vector2<float>((mBarSize.x - start - end) * v + start, mBarSize.y);
        shown.right = source.left + start + (source.right - source.left - start - end) * v;
    }
    bar->setSrcRect(0, shown);
}

void UIProgressBar::layOutThumb() {
    FastSprite* thumb = spriteOf(mThumbWidget);
    if (!thumb) {
        return;
    }
    const float half = (mVertical ? thumb->mSize.y : thumb->mSize.x) * 0.5f;
    const float start = mEndOffsets[0];
    // The thumb centre sits at the value's point on the track, clamped so its leading edge stays
    // between start and track length less half the thumb; the lower bound is applied last and
    // wins. Example: track 180, start 10, thumb 20: value 0 gives 0, raised to 10; value 1 gives
    // 180, cut to 170.
    float along = mValue * mTrackLength + start - half;
    along = std::min(along, mTrackLength - half);
    along = std::max(along, start);
    if (mVertical) {
        mThumbWidget->mPosition.y = along;
    } else {
        mThumbWidget->mPosition.x = along;
    }
}

int UIProgressBar::processMessage(int message) {
    UIManager* manager = UIManager::instance();
    if (!manager) {
        return 0;
    }
    // A left-held message starts a drag unless dragging is locked; the capture is taken,
    // non-exclusively, only if no widget holds it.
    if (uiMessageKind(message) == UIMessageLeftHeld && !mDragLocked) {
        mDragging = true;
        if (!manager->mCapturedWidget) {
            manager->mCapturedWidget = this;
            manager->mCaptureExclusive = false;
        }
    } else {
        // Any other message ends the drag and gives back the capture only if this bar holds it.
        mDragging = false;
        if (manager->mCapturedWidget == this) {
            manager->mCapturedWidget = nullptr;
        }
    }
    // Always 0, so the message stays unconsumed for the controller.
    return 0;
}

} // namespace KX
