// The engine's simple bitmap font: one page texture, a dense glyph table
// indexed by byte code, one line of narrow text per draw. The diagnostic
// overlay uses it; all interface text goes through UIFont instead.
#pragma once

#include "color.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KX {

class LuaScript;
class Sprite;

struct FontGlyph {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // The entry's own table position when its code has a glyph, else -1.
    int32_t index = -1;
};

class Font {
public:
    // Loads the font script of that logical name in package "default"; every
    // load failure is fatal.
    explicit Font(const std::string& logicalName);
    ~Font();

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // One line at position; each glyph advances the pen by its width times
    // advanceScale. Bytes without a glyph are skipped and do not move the pen.
    void drawText(const Vector2<float>& position, const std::string& text, float advanceScale, const Color& colour);

    // Runs the script in the given state; false when it is missing or fails.
    static bool runDescriptionScript(LuaScript& script, const std::string& logicalName);
    // Elements 1 to 5 of the "CharList" row on the stack top; true only when
    // all five are numbers (or numeric strings). The stack is left as it was.
    static bool readCharListEntry(LuaScript& script, float& code, float& x, float& y, float& width, float& height);

    const std::vector<FontGlyph>& getGlyphs() const { return mGlyphs; }
    int32_t getFirstCode() const { return mFirstCode; }
    int32_t getLastCode() const { return mLastCode; }
    uint32_t getGlyphCount() const { return mGlyphCount; }
    Sprite* getPage() const { return mPage; }

private:
    void createPageSprite();

    std::vector<FontGlyph> mGlyphs;
    Sprite* mPage = nullptr;
    int32_t mFirstCode = 0;
    int32_t mLastCode = 0;
    uint32_t mGlyphCount = 0;
};

// Frees a bitmap font whole: its glyph table and the font itself (the page
// sprite stays with the sprite manager). Null is ignored.
void deleteBitmapFont(Font* font);

} // namespace KX
