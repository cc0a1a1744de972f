// The pictures a player sees in a shown window, measured from its scene on
// the virtual screen, and the rules every window keeps: each picture lies
// inside the window's frame (its scene's "panel"), no picture lies partly
// over a button, no two buttons overlap and no small mark stands alone; no
// band of nothing runs across the frame of a window laid out for what it
// shows; and no picture of the screen below shows as a strip from under the
// frame.
#pragma once

#include "shown_texts.h"

#include "game/widgets/widget_component_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace GameTest {

// The width of a window frame's rim, which the window's rows stay clear of.
constexpr float kFrameBorder = 8.0f;

struct ShownPicture {
    std::string node;
    KX::Rect rect;
};

inline void collectPictures(AE::ISceneNode* node, std::vector<ShownPicture>& out) {
    if (!node || !node->mVisible) {
        return;
    }
    auto* sprite = dynamic_cast<AE::SpriteSceneNode*>(node);
    if (sprite && sprite->mStencilMode == AE::SpriteSceneNode::StencilNone && visibleInScene(sprite)) {
        const KX::Vector2<float> size = sprite->getSize();
        const KX::Matrix3& m = sprite->mWorldMatrix;
        const float x0 = m.m[2][0];
        const float y0 = m.m[2][1];
        const float x1 = x0 + size.x * m.m[0][0];
        const float y1 = y0 + size.y * m.m[1][1];
        out.push_back({node->mName, KX::Rect(std::fmin(x0, x1), std::fmin(y0, y1), std::fmax(x0, x1), std::fmax(y0, y1))});
    }
    for (AE::ISceneNode* child : node->getChildren()) {
        collectPictures(child, out);
    }
}

inline bool inside(const KX::Rect& inner, const KX::Rect& outer) {
    return inner.left >= outer.left - kSlack && inner.top >= outer.top - kSlack && inner.right <= outer.right + kSlack &&
           inner.bottom <= outer.bottom + kSlack;
}

inline std::string describeRect(const KX::Rect& r) {
    std::ostringstream out;
    out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
    return out.str();
}

// The buttons of a window where the player can click them.
inline std::vector<ShownPicture> shownButtons(const KX::UIWidget* window) {
    std::vector<ShownPicture> buttons;
    for (const KX::UIWidget* child : window->mChildren) {
        if (!child || !child->mVisible || !child->mCustomRectEnabled) {
            continue;
        }
        const KX::Vector2<float> corner = child->getAbsolutePosition();
        const KX::Rect& r = child->mCustomRect;
        buttons.push_back({child->mName, KX::Rect(corner.x + r.left, corner.y + r.top, corner.x + r.right, corner.y + r.bottom)});
    }
    return buttons;
}

// The frame of a shown window: its scene's "panel"; empty when it has none.
inline KX::Rect frameOf(KX::UIWidget* window) {
    std::vector<ShownPicture> pictures;
    collectPictures(window ? M3::sceneOfWidget(window) : nullptr, pictures);
    for (const ShownPicture& p : pictures) {
        if (p.node == "panel") {
            return p.rect;
        }
    }
    return KX::Rect(0, 0, 0, 0);
}

// A picture of the screen below a window that the window hides all but a
// strip of, along the frame's top or bottom edge, reads as a part of the
// window hanging from it. Pictures larger than the frame (the ground) are
// left out, and so are the sides, past which the map scrolls its pictures.
inline void expectNoSliverBeyondTheFrame(KX::UIWidget* window, AE::ISceneNode* below, const std::string& where) {
    const KX::Rect frame = frameOf(window);
    ASSERT_GT(frame.right, frame.left) << where << ": no frame";
    std::vector<ShownPicture> pictures;
    collectPictures(below, pictures);
    for (const ShownPicture& p : pictures) {
        const float width = p.rect.right - p.rect.left;
        const float height = p.rect.bottom - p.rect.top;
        if (!overlaps(p.rect, frame) || inside(p.rect, frame) || width >= frame.right - frame.left ||
            height >= frame.bottom - frame.top) {
            continue;
        }
        const float out[2] = {frame.top - p.rect.top, p.rect.bottom - frame.bottom};
        for (int side = 0; side < 2; ++side) {
            EXPECT_FALSE(out[side] > kSlack && out[side] < height / 4.0f)
                << where << ": " << p.node << " at " << describeRect(p.rect) << " shows a strip of " << out[side]
                << " px from under the frame at " << describeRect(frame);
        }
    }
}

// The tallest strip across the inside of a frame where nothing is drawn,
// from under the top of the frame to its bottom: a window that shows a band
// of nothing between its rows looks unfinished.
inline float tallestEmptyBand(const KX::Rect& frame, std::vector<KX::Rect> drawn) {
    std::sort(drawn.begin(), drawn.end(), [](const KX::Rect& a, const KX::Rect& b) { return a.top < b.top; });
    float reached = frame.top;
    float tallest = 0.0f;
    for (const KX::Rect& r : drawn) {
        tallest = std::max(tallest, r.top - reached);
        reached = std::max(reached, r.bottom);
    }
    return std::max(tallest, frame.bottom - reached);
}

// A small mark (a key, a tick, a lock) that stands with nothing drawn
// within its own size of it is loose: it belongs to nothing the player sees.
inline bool loose(const KX::Rect& mark, const std::vector<KX::Rect>& drawn) {
    const float reach = std::max(mark.right - mark.left, mark.bottom - mark.top);
    for (const KX::Rect& r : drawn) {
        const float gapX = std::max({0.0f, r.left - mark.right, mark.left - r.right});
        const float gapY = std::max({0.0f, r.top - mark.bottom, mark.top - r.bottom});
        if (gapX <= reach && gapY <= reach) {
            return false;
        }
    }
    return true;
}
constexpr float kLargestMark = 48.0f;
constexpr float kTallestBand = 56.0f;

inline void expectPicturesInPlace(KX::UIWidget* window, const std::string& where) {
    ASSERT_NE(window, nullptr) << where;
    AE::ISceneNode* scene = M3::sceneOfWidget(window);
    ASSERT_NE(scene, nullptr) << where;
    std::vector<ShownPicture> pictures;
    collectPictures(scene, pictures);
    const ShownPicture* frame = nullptr;
    for (const ShownPicture& p : pictures) {
        frame = p.node == "panel" && !frame ? &p : frame;
    }
    ASSERT_NE(frame, nullptr) << where << ": " << window->mName << " shows no frame";
    const std::vector<ShownPicture> buttons = shownButtons(window);
    for (const ShownPicture& p : pictures) {
        if (&p == frame) {
            continue;
        }
        EXPECT_TRUE(inside(p.rect, frame->rect))
            << where << ": " << window->mName << "/" << p.node << " at " << describeRect(p.rect)
            << " leaves the frame at " << describeRect(frame->rect);
        for (const ShownPicture& b : buttons) {
            // A picture wholly inside a button is the button's face or its mark.
            EXPECT_TRUE(inside(p.rect, b.rect) || !overlaps(p.rect, b.rect))
                << where << ": " << window->mName << "/" << p.node << " at " << describeRect(p.rect) << " lies over the button "
                << b.node << " at " << describeRect(b.rect);
        }
    }
    // What the window draws inside its frame: pictures and texts.
    std::vector<KX::Rect> drawn;
    for (const ShownPicture& p : pictures) {
        if (&p != frame) {
            drawn.push_back(p.rect);
        }
    }
    std::vector<ShownText> texts;
    collectWindows(window, texts);
    for (const ShownText& t : texts) {
        drawn.push_back(t.glyphs);
    }
    for (const ShownPicture& p : pictures) {
        const float width = p.rect.right - p.rect.left;
        const float height = p.rect.bottom - p.rect.top;
        if (&p != frame && width <= kLargestMark && height <= kLargestMark) {
            const size_t at = size_t(&p - pictures.data()) - (&p > frame ? 1 : 0);
            std::vector<KX::Rect> others = drawn;
            others.erase(others.begin() + long(at));
            EXPECT_FALSE(loose(p.rect, others)) << where << ": " << window->mName << "/" << p.node << " at "
                                                << describeRect(p.rect) << " stands alone, away from everything";
        }
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_TRUE(inside(buttons[i].rect, frame->rect))
            << where << ": " << window->mName << "/" << buttons[i].node << " at " << describeRect(buttons[i].rect)
            << " hangs over the frame at " << describeRect(frame->rect);
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            EXPECT_FALSE(overlaps(buttons[i].rect, buttons[j].rect))
                << where << ": " << window->mName << "'s buttons " << buttons[i].node << " and " << buttons[j].node << " overlap";
        }
    }
}

// Windows whose rows are laid out for every level they show (the start and
// end windows) leave no band of nothing across their frame.
inline void expectNoEmptyBand(KX::UIWidget* window, const std::string& where) {
    ASSERT_NE(window, nullptr) << where;
    std::vector<ShownPicture> pictures;
    collectPictures(M3::sceneOfWidget(window), pictures);
    std::vector<KX::Rect> drawn;
    KX::Rect frame(0, 0, 0, 0);
    for (const ShownPicture& p : pictures) {
        if (p.node == "panel" && frame.right == 0) {
            frame = p.rect;
        } else {
            drawn.push_back(p.rect);
        }
    }
    ASSERT_GT(frame.right, frame.left) << where << ": " << window->mName << " shows no frame";
    std::vector<ShownText> texts;
    collectWindows(window, texts);
    for (const ShownText& t : texts) {
        drawn.push_back(t.glyphs);
    }
    const KX::Rect inner(frame.left, frame.top + kFrameBorder, frame.right, frame.bottom - kFrameBorder);
    EXPECT_LE(tallestEmptyBand(inner, drawn), kTallestBand)
        << where << ": " << window->mName << " shows a band of nothing across its frame at " << describeRect(frame);
}

} // namespace GameTest
