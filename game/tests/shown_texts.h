// The texts a player sees in the shown windows, measured from the UI tree
// and the fonts: where their glyphs are drawn and the box each belongs in,
// on the virtual screen; and the readability rules every window keeps: no
// "!ERROR!" text, none smaller than 14 virtual pixels, none outside its box
// or over another text of its window, and (from a drawn frame) a contrast of
// at least 4.5:1 against what is drawn behind it.
#pragma once

#include "rect.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/ui_font.h"
#include "ui/ui_manager.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace GameTest {

// A text as the player sees it: its glyphs and the box it belongs in, on the
// virtual screen.
struct ShownText {
    std::string window;
    std::string node;
    std::wstring text;
    KX::Rect glyphs;
    KX::Rect box;
    bool hasBox = false;
    float lineHeight = 0.0f;
};

// Pixel snapping moves glyphs by up to a pixel.
constexpr float kSlack = 1.5f;
constexpr float kSmallestText = 14.0f;
constexpr float kLeastContrast = 4.5f;

inline bool visibleInScene(const AE::ISceneNode* node) {
    for (const AE::ISceneNode* n = node; n; n = n->getParent()) {
        if (!n->mVisible) {
            return false;
        }
    }
    return node->getWorldColor().a() > 0;
}

// Texts drawn through a stencil mask (a scrolled list) show only inside it.
inline void collectTexts(const std::string& window, AE::ISceneNode* node, std::vector<ShownText>& out,
                         const KX::Rect* mask = nullptr) {
    if (!node || !node->mVisible) {
        return;
    }
    KX::Rect ownMask;
    if (auto* sprite = dynamic_cast<AE::SpriteSceneNode*>(node)) {
        if (sprite->mStencilMode == AE::SpriteSceneNode::StencilMask) {
            const KX::Vector2<float> size = sprite->getSize();
            const KX::Matrix3& m = sprite->mWorldMatrix;
            ownMask = KX::Rect(m.m[2][0], m.m[2][1], m.m[2][0] + size.x * m.m[0][0], m.m[2][1] + size.y * m.m[1][1]);
            mask = &ownMask;
        }
    }
    if (auto* text = dynamic_cast<AE::TextSceneNode*>(node)) {
        if (text->getFont() && !text->mText.empty() && !text->mDisplayText.empty() && visibleInScene(text)) {
            const KX::Matrix3& m = text->mDrawMatrix;
            const float sx = m.m[0][0];
            const float sy = m.m[1][1];
            const float tx = m.m[2][0];
            const float ty = m.m[2][1];
            KX::UIFont* font = text->getFont();
            // The block of lines as drawing lays it out: the widest line and
            // the lines' height, aligned in the area.
            std::vector<KX::UIFont::LineSpan> spans(KX::UIFont::kMaxLines);
            const int lines = font->wrapLines(text->mDisplayText.data(), text->mDisplayText.size(), text->mWordWrap,
                                              text->mXCoeff, text->mLayoutArea.x, spans.data());
            float widest = 0.0f;
            for (int i = 0; i < lines; ++i) {
                widest = std::max(widest, spans[size_t(i)].width);
            }
            const float high = font->textHeight(lines, text->mYCoeff);
            const float area[2] = {text->mLayoutArea.x, text->mLayoutArea.y};
            auto start = [](int align, float space, float used) {
                return align == 1 ? (space - used) / 2.0f : (align == 2 ? space - used : 0.0f);
            };
            const float left = start(text->mHAlign, area[0], widest);
            const float top = start(text->mVAlign, area[1], high);
            const KX::Rect local(left, top, left + widest, top + high);
            ShownText shown;
            shown.window = window;
            shown.node = node->mName;
            shown.text = text->mDisplayText;
            shown.glyphs = KX::Rect(tx + local.left * sx, ty + local.top * sy, tx + local.right * sx,
                                    ty + local.bottom * sy);
            shown.hasBox = text->mTextArea.x > 0.0f && text->mTextArea.y > 0.0f;
            shown.box = KX::Rect(tx, ty, tx + text->mLayoutArea.x * sx, ty + text->mLayoutArea.y * sy);
            shown.lineHeight = font->lineHeight(0.0f) * sy;
            if (text->mStencil && mask) {
                shown.glyphs = KX::Rect(std::max(shown.glyphs.left, mask->left), std::max(shown.glyphs.top, mask->top),
                                        std::min(shown.glyphs.right, mask->right),
                                        std::min(shown.glyphs.bottom, mask->bottom));
                shown.hasBox = false;
                if (shown.glyphs.right - shown.glyphs.left <= kSlack ||
                    shown.glyphs.bottom - shown.glyphs.top <= kSlack) {
                    return;
                }
            }
            out.push_back(shown);
        }
    }
    for (AE::ISceneNode* child : node->getChildren()) {
        collectTexts(window, child, out, mask);
    }
}

inline void collectWindows(KX::UIWidget* widget, std::vector<ShownText>& out) {
    if (!widget || !widget->mShown || !widget->mVisible) {
        return;
    }
    if (auto* scene = dynamic_cast<KX::UISceneNode*>(widget)) {
        collectTexts(widget->mName, scene->getSceneNode(), out);
    }
    for (KX::UIWidget* child : widget->mChildren) {
        collectWindows(child, out);
    }
}

// Every text of every window the UI manager holds, shown ones included.
inline std::vector<ShownText> shownTexts(KX::UIManager& ui) {
    std::vector<ShownText> texts;
    std::vector<KX::UIWidget*> windows = ui.getRootWidgets();
    for (KX::UIWidget* w : ui.getShownWidgets()) {
        if (std::find(windows.begin(), windows.end(), w) == windows.end()) {
            windows.push_back(w);
        }
    }
    for (KX::UIWidget* w : windows) {
        collectWindows(w, texts);
    }
    return texts;
}

inline std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

inline std::string describe(const ShownText& t) {
    std::ostringstream s;
    s << t.window << "/" << t.node << " \"" << narrow(t.text) << "\" glyphs (" << t.glyphs.left << ", " << t.glyphs.top
      << ")-(" << t.glyphs.right << ", " << t.glyphs.bottom << ") box (" << t.box.left << ", " << t.box.top << ")-("
      << t.box.right << ", " << t.box.bottom << ")";
    return s.str();
}

inline bool overlaps(const KX::Rect& a, const KX::Rect& b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left) > kSlack &&
           std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > kSlack;
}

// What breaks the rules of a readable window, one line per fault.
inline std::vector<std::string> readabilityFaults(const std::vector<ShownText>& texts) {
    std::vector<std::string> faults;
    for (size_t i = 0; i < texts.size(); ++i) {
        const ShownText& t = texts[i];
        if (t.text.find(L"!ERROR!") != std::wstring::npos) {
            faults.push_back("missing text: " + describe(t));
        }
        if (t.lineHeight < kSmallestText) {
            faults.push_back("smaller than " + std::to_string(int(kSmallestText)) + " px (" +
                             std::to_string(t.lineHeight) + "): " + describe(t));
        }
        if (t.hasBox && !(t.glyphs.left >= t.box.left - kSlack && t.glyphs.right <= t.box.right + kSlack &&
                          t.glyphs.top >= t.box.top - kSlack && t.glyphs.bottom <= t.box.bottom + kSlack)) {
            faults.push_back("spills out of its box: " + describe(t));
        }
        for (size_t j = i + 1; j < texts.size(); ++j) {
            if (texts[j].window == t.window && overlaps(t.glyphs, texts[j].glyphs)) {
                faults.push_back("overlap: " + describe(t) + " and " + describe(texts[j]));
            }
        }
    }
    return faults;
}

// Relative luminance of a drawn pixel (0xAARRGGBB), as the contrast rule
// of the web's accessibility guidelines defines it.
inline double luminance(uint32_t pixel) {
    auto channel = [](uint32_t byte) {
        const double c = double(byte & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(pixel >> 16) + 0.7152 * channel(pixel >> 8) + 0.0722 * channel(pixel);
}

// The contrast of a text against what is drawn behind it, read from a drawn
// frame of the virtual screen (width by height, row by row): the background
// is the middle luminance of a ring of pixels just around the glyphs, the
// text the luminance furthest from it among the glyph pixels (the cores of
// the strokes; their anti-aliased edges lie between the two).
inline double drawnContrast(const ShownText& t, const std::vector<uint32_t>& frame, int width, int height) {
    const int left = std::max(0, int(std::floor(t.glyphs.left)));
    const int top = std::max(0, int(std::floor(t.glyphs.top)));
    const int right = std::min(width - 1, int(std::ceil(t.glyphs.right)));
    const int bottom = std::min(height - 1, int(std::ceil(t.glyphs.bottom)));
    if (frame.size() < size_t(width) * size_t(height) || right <= left || bottom <= top) {
        return 0.0;
    }
    std::vector<double> ring;
    const int gap = 3;
    for (int x = std::max(0, left - gap); x <= std::min(width - 1, right + gap); ++x) {
        for (int y : {top - gap, bottom + gap}) {
            if (y >= 0 && y < height) {
                ring.push_back(luminance(frame[size_t(y) * size_t(width) + size_t(x)]));
            }
        }
    }
    for (int y = std::max(0, top - gap); y <= std::min(height - 1, bottom + gap); ++y) {
        for (int x : {left - gap, right + gap}) {
            if (x >= 0 && x < width) {
                ring.push_back(luminance(frame[size_t(y) * size_t(width) + size_t(x)]));
            }
        }
    }
    if (ring.empty()) {
        return 0.0;
    }
    std::nth_element(ring.begin(), ring.begin() + long(ring.size() / 2), ring.end());
    const double background = ring[ring.size() / 2];
    double text = background;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const double l = luminance(frame[size_t(y) * size_t(width) + size_t(x)]);
            if (std::fabs(l - background) > std::fabs(text - background)) {
                text = l;
            }
        }
    }
    return (std::max(text, background) + 0.05) / (std::min(text, background) + 0.05);
}

} // namespace GameTest
