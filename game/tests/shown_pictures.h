// The pictures a player sees in a shown window, measured from its scene on
// the virtual screen, and the rules every window keeps: each picture lies
// inside the window's frame (its scene's "panel"), no picture lies partly
// over a button, and no two buttons overlap.
#pragma once

#include "shown_texts.h"

#include "game/widgets/widget_component_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace GameTest {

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

} // namespace GameTest
