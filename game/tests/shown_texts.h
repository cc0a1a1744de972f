// The texts a player sees, measured from the UI tree and the font's own
// layout: where each text's glyphs are on the virtual screen and the box it
// belongs in; and what makes them readable: inside their box, apart from one
// another, tall enough, and contrasting with what is drawn behind them.
#pragma once

#include "color.h"
#include "rect.h"
#include "scene/scene_node.h"
#include "scene/sprite_scene_node.h"
#include "scene/text_scene_node.h"
#include "ui/ui_font.h"
#include "ui/ui_scene_node.h"
#include "ui/ui_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace ShownTexts {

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
    KX::Color colour;
};

// Pixel snapping moves glyphs by up to a pixel.
constexpr float kSlack = 1.5f;
constexpr float kSmallestLine = 14.0f;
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
            shown.colour = text->getWorldColor();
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

inline bool inside(const KX::Rect& inner, const KX::Rect& outer) {
    return inner.left >= outer.left - kSlack && inner.right <= outer.right + kSlack && inner.top >= outer.top - kSlack &&
           inner.bottom <= outer.bottom + kSlack;
}

// What makes the texts hard to read: "!ERROR!" in place of a string, a line
// under 14 virtual pixels, a text out of its box, two texts of one window
// over each other.
inline std::vector<std::string> layoutFaults(const std::vector<ShownText>& texts) {
    std::vector<std::string> faults;
    for (size_t i = 0; i < texts.size(); ++i) {
        const ShownText& t = texts[i];
        if (t.text.find(L"!ERROR!") != std::wstring::npos) {
            faults.push_back("a missing string: " + describe(t));
        }
        if (t.lineHeight < kSmallestLine) {
            faults.push_back("lines " + std::to_string(t.lineHeight) + " pixels high: " + describe(t));
        }
        if (t.hasBox && !inside(t.glyphs, t.box)) {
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

// The relative luminance of an sRGB colour, as contrast ratios are measured.
inline double luminance(double r, double g, double b) {
    auto linear = [](double c) {
        c /= 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

inline double contrastRatio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The contrast of a text against what is drawn behind it, from a frame of
// the virtual screen (1024 x 768, 0xAARRGGBB row by row): the background is
// the median luminance of the glyphs' rectangle (the strokes cover far less
// than half of it), the text's colour is its drawn colour blended over that
// background by its alpha.
inline double contrastOnFrame(const ShownText& t, const std::vector<uint32_t>& frame, int width = 1024,
                              int height = 768) {
    const int x0 = std::max(0, int(std::floor(t.glyphs.left)));
    const int y0 = std::max(0, int(std::floor(t.glyphs.top)));
    const int x1 = std::min(width, int(std::ceil(t.glyphs.right)));
    const int y1 = std::min(height, int(std::ceil(t.glyphs.bottom)));
    std::vector<uint32_t> pixels;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            pixels.push_back(frame[size_t(y * width + x)]);
        }
    }
    if (pixels.empty()) {
        return 0.0;
    }
    auto lum = [](uint32_t p) { return luminance(double((p >> 16) & 255), double((p >> 8) & 255), double(p & 255)); };
    std::nth_element(pixels.begin(), pixels.begin() + long(pixels.size() / 2), pixels.end(),
                     [&](uint32_t a, uint32_t b) { return lum(a) < lum(b); });
    const uint32_t back = pixels[pixels.size() / 2];
    const double alpha = t.colour.af();
    auto blend = [&](int fore, int shift) { return alpha * fore + (1.0 - alpha) * double((back >> shift) & 255); };
    const double text = luminance(blend(t.colour.r(), 16), blend(t.colour.g(), 8), blend(t.colour.b(), 0));
    return contrastRatio(text, lum(back));
}

} // namespace ShownTexts
