#include "font.h"

#include "fatal_error.h"
#include "lua_script_2.h"
#include "rect.h"
#include "sprite.h"
#include "sprite_manager.h"

namespace KX {

namespace {

const char* const kSource = "font";

// Codes are character codes; a row beyond the 16-bit range either way would
// make the dense table absurdly large, so such a script is refused.
constexpr float kHighestCode = 65535.0f;

struct CharListRecord {
    float x, y, width, height;
    int32_t code;
};

[[noreturn]] void failFont(const std::string& description, int line) {
    assertFailed("KX", description, kSource, line);
    breakpointTrap();
}

// The script loads but is damaged (a file cut short can still be whole Lua):
// the report names it, and it stands as the content file at fault, though the
// page has been opened since.
[[noreturn]] void failFontScript(const std::string& logicalName, const std::string& problem, int line) {
    noteContentFile(logicalName, "default");
    failFont("The font script " + logicalName + " in default package " + problem, line);
}

} // namespace

Font::Font(const std::string& logicalName) {
    LuaScript script;
    if (!runDescriptionScript(script, logicalName)) {
        failFont("Failed to load " + logicalName + " in default package", __LINE__);
    }
    std::string image;
    if (!script.getString("Image", &image)) {
        failFontScript(logicalName, "names no \"Image\"", __LINE__);
    }
    createPageSprite();

    if (!script.openTable("CharList")) {
        failFontScript(logicalName, "has no table \"CharList\"", __LINE__);
    }
    std::vector<CharListRecord> records;
    for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
        float code = 0.0f;
        CharListRecord record{};
        if (!readCharListEntry(script, code, record.x, record.y, record.width, record.height)) {
            continue;
        }
        if (!(code > -kHighestCode - 1.0f && code < kHighestCode + 1.0f)) {
            failFontScript(logicalName, "has a character code out of range", __LINE__);
        }
        record.code = int32_t(code);
        records.push_back(record);
    }
    script.closeTable();

    if (records.empty()) {
        return;
    }
    mFirstCode = records.front().code;
    mLastCode = records.back().code;
    const int64_t count = int64_t(mLastCode) - int64_t(mFirstCode) + 1;
    if (count < int64_t(records.size())) {
        failFontScript(logicalName, "lists its characters out of order", __LINE__);
    }
    mGlyphCount = uint32_t(count);
    mGlyphs.assign(mGlyphCount, FontGlyph());
    for (uint32_t i = 0; i < mGlyphCount; ++i) {
        const int32_t code = mFirstCode + int32_t(i);
        for (const CharListRecord& record : records) {
            if (record.code == code) {
                mGlyphs[i] = FontGlyph{record.x, record.y, record.width, record.height, int32_t(i)};
                break;
            }
        }
    }
}

Font::~Font() = default;

void deleteBitmapFont(Font* font) {
    delete font;
}

bool Font::runDescriptionScript(LuaScript& script, const std::string& logicalName) {
    return script.load(logicalName.c_str(), "default");
}

bool Font::readCharListEntry(LuaScript& script, float& code, float& x, float& y, float& width, float& height) {
    float values[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bool all = true;
    for (int i = 0; i < 5 && all; ++i) {
        all = script.getArrayNumber(i + 1, values[i]);
    }
    if (!all) {
        return false;
    }
    code = values[0];
    x = values[1];
    y = values[2];
    width = values[3];
    height = values[4];
    return true;
}

void Font::createPageSprite() {
    // Every bitmap font draws from the one shared page, whatever its script
    // names.
    mPage = SpriteManager<Sprite>::checkInstance()->createSprite(std::string("font2_image"), std::string("default"));
}

void Font::drawText(const Vector2<float>& position, const std::string& text, float advanceScale,
                    const Color& colour) {
    if (!mPage || mGlyphCount == 0) {
        return;
    }
    float pen = 0.0f;
    for (unsigned char c : text) {
        // Codes wrap modulo 256, as a byte index into the table would.
        const uint32_t slot = uint8_t(c - uint8_t(mFirstCode));
        if (slot >= mGlyphCount || mGlyphs[slot].index == -1) {
            continue;
        }
        const FontGlyph& glyph = mGlyphs[slot];
        mPage->setSrcRect(0, Rect(glyph.x, glyph.y, glyph.x + glyph.width, glyph.y + glyph.height), true);
        mPage->setPosition(position.x + pen, position.y);
        mPage->setSize(Vector2<float>(glyph.width, glyph.height));
        mPage->setColor(colour);
        mPage->updateVertices();
        mPage->draw();
        pen += glyph.width * advanceScale;
    }
}

} // namespace KX
