// The font of all interface text: UTF-16 codes indexed over the whole 16-bit
// range, up to four texture levels of different resolution (the one nearest
// the screen scale draws), and spacing metrics that text styles scale. Fonts
// are shared and counted by UIFontManager; layout and drawing are below.
#pragma once

#include "color.h"
#include "rect.h"
#include "vector2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KX {

class LuaScript;
class FastSprite;
struct Matrix3;

struct UIGlyphRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct UIFontLevel {
    // Created on demand by the fast-sprite manager; null while not in use.
    FastSprite* page = nullptr;
    // Resolution relative to level 0.
    float scale = 1.0f;
    std::vector<UIGlyphRect> glyphs;
    std::string textureName;
    std::string package;
};

struct BreakInfo {
    bool isBreak = false;
    uint16_t character = 0;
};

class UIFont {
public:
    static constexpr uint32_t kMaxLevels = 4;
    // Codes 0..0xFFFE have an index entry; 0xFFFF is "no glyph".
    static constexpr uint32_t kIndexSize = 0xFFFF;
    static constexpr uint16_t kNoGlyph = 0xFFFF;
    static constexpr int kMaxLines = 128;
    static constexpr uint32_t kOpenSpan = 0xFFFFFFFFu;

    // One laid-out line: characters first..last inclusive; last is kOpenSpan
    // while the line is opened but not closed.
    struct LineSpan {
        uint32_t first = 0;
        uint32_t last = 0;
        float width = 0.0f;
    };

    // Loads the font script name of package; a broken script is fatal.
    UIFont(const std::string& name, const std::string& package);
    ~UIFont();

    UIFont(const UIFont&) = delete;
    UIFont& operator=(const UIFont&) = delete;

    void load();
    void releaseLevels();
    // The level nearest the current screen scale (the later one on a tie),
    // with its page sprite created; the other levels' pages are released.
    UIFontLevel* selectLevel();

    // Row of code in the glyph tables, or -1 when it has none.
    int glyphRow(uint32_t code) const {
        if (code >= kIndexSize) {
            return -1;
        }
        const uint16_t row = mGlyphIndex[code];
        return row < glyphCount ? int(row) : -1;
    }
    float advance(int row, float xcoeff) const { return spacingX * xcoeff + levels[0].glyphs[size_t(row)].width; }
    float lineHeight(float ycoeff) const;
    float textHeight(int lines, float ycoeff) const;

    float measureWidth(const wchar_t* begin, const wchar_t* end, float xcoeff) const;
    static BreakInfo breakAt(uint32_t character, uint32_t next);

    // Splits text into lines as drawing does; returns the line count (at most
    // kMaxLines: text past the last line is not laid out).
    int wrapLines(const wchar_t* text, size_t length, bool wordWrap, float xcoeff, float areaWidth,
                  LineSpan* spans) const;

    // The rectangle (left, top, right, bottom) the glyphs of drawText would
    // cover with pixel snapping; the position itself when nothing would be drawn.
    Rect layoutText(const Vector2<float>& position, const std::wstring& text, bool wordWrap, int halign, int valign,
                    float xcoeff, float ycoeff, float areaWidth, float areaHeight);

    void drawString(const Rect& clipRect, const Vector2<float>& position, const std::string& text, int valign,
                    float xcoeff, float ycoeff, bool clip, const Vector2<float>& areaSize);
    void drawText(const Rect& clipRect, const Vector2<float>& position, const std::wstring& text, bool wordWrap,
                  int halign, int valign, float xcoeff, float ycoeff, bool clip, bool snap, float areaWidth,
                  float areaHeight);
    void drawTextTransformed(const Vector2<float>& areaSize, const Matrix3& transform, const std::wstring& text,
                             bool wordWrap, int halign, int valign, float xcoeff, float ycoeff, bool clip,
                             const Rect& clipRect, bool snap, int maxGlyphs);
    void drawStringTransformed(const Matrix3& transform, const std::string& text, float xcoeff);

    const std::string& getName() const { return mName; }
    const std::string& getPackage() const { return mPackage; }

    uint32_t glyphCount = 0;
    Color colour;
    float spacingX = 5.0f;
    float spacingY = 5.0f;
    int32_t refCount = 0;
    float maxGlyphWidth = 0.0f;
    float maxGlyphHeight = 0.0f;
    uint16_t tallestCode = 0;
    uint16_t widestCode = 0;
    UIFontLevel levels[kMaxLevels];
    uint32_t levelCount = 0;

private:
    void parse();
    // The first element of the open glyph row as a 16-bit code unit (a number
    // or numeric string, truncated); 0 when it is not numeric.
    uint16_t readCharCode(LuaScript& script);
    void computeLargestGlyph();
    // The level to draw with and its page, or null when nothing may be drawn.
    UIFontLevel* beginDraw(size_t textLength);

    std::string mName;
    std::string mPackage;
    std::unique_ptr<uint16_t[]> mGlyphIndex;
};

// Narrow text as code units: UTF-8 sequences decoded; a byte that starts no
// well-formed sequence is widened as a signed byte (0xE9 becomes 0xFFE9).
void widenNarrowText(const std::string& text, std::wstring& out);

// Rounds a virtual-screen position to the nearest physical pixel.
Vector2<float> snapToPixel(const Vector2<float>& position);

} // namespace KX
