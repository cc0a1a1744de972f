/*
 * Loads a font from its Lua script into per-level glyph rectangles and a code-to-row index, then
 * lays out and draws text with it. parse fills the levels and the index. selectLevel picks the
 * level whose scale is nearest the screen's and holds the one page sprite that every glyph draw
 * reuses, resetting its state each time. Layout always measures with level-0 widths plus spacing,
 * so line breaks do not change with the chosen level. wrapLines splits text into LineSpans, and
 * walkGlyphs turns them into per-glyph offsets for the bounds and draw methods.
 */
#include "ui/ui_font.h"

#include "config_manager.h"
#include "fast_sprite.h"
#include "fatal_error.h"
#include "log_system.h"
#include "lua_script_2.h"
#include "matrix3.h"
#include "screen_fit.h"
#include "sprite_manager.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstdio>

namespace KX {

namespace {

const char* const kSource = "ui_font";

// Reports through assertFailed and then traps, so no caller continues past it; the line passed in
// is the caller's.
[[noreturn]] void fail(const std::string& description, int line) {
    assertFailed("KX", description, kSource, line);
    breakpointTrap();
}

// Physical pixels per virtual unit; 1 when there is no screen to fit.
float screenScale() {
    // getScreenFit fills size, offset and scale, but only scale is used. A non-positive scale also
    // falls back to 1, so callers may divide by the result.
    Vector2<float> size;
    Vector2<float> offset;
    float scale = 1.0f;
    getScreenFit(size, offset, scale);
    return scale > 0.0f ? scale : 1.0f;
}

Vector2<float> snapWithScale(const Vector2<float>& p, float scale) {
    // Rounds on the physical grid. Positive fractions above one half go up; a fraction of exactly
    // one half, and any negative value, go toward zero. Example: 10.3 at scale 2 gives q = 20.6,
    // rounded to 21, returned as 10.5.
    auto snap = [scale](float value) {
        const float q = value * scale;
        float whole = std::trunc(q);
        if (q - whole > 0.5f) {
            whole += 1.0f;
        }
        return whole / scale;
    };
    return Vector2<float>(snap(p.x), snap(p.y));
}

// Truncates toward zero on the physical grid: 10.3 at scale 2 gives 20.6, cut to 20, returned as
// 10.
float cutToPixel(float value, float scale) { return std::trunc(value * scale) / scale; }

// Japanese, Korean and Chinese text may wrap after any character above Latin-1.
bool wrapsAnywhere() {
    ConfigManager* config = ConfigManager::instance();
    if (!config) {
        return false;
    }
    const std::string& l = config->mCurrentLanguage;
    // Both letter cases are accepted; any other language, or no configuration, uses the ordinary
    // break rule.
    return l == "ja" || l == "JA" || l == "ko" || l == "KO" || l == "ch" || l == "CH";
}

BreakInfo breakFor(uint32_t c, uint32_t next, bool anywhere) {
    BreakInfo info;
    info.character = uint16_t(c);
    // With the anywhere rule, a break before one of these four following codes is refused, so no
    // wrap point falls just before them. The character is still reported.
    if (anywhere && (next == 0x3001 || next == 0x3002 || next == 0xFF1F || next == 0xFF01)) {
        return info;
    }
    // The breaks are the space (0x20) and the newline (0x0A). With the anywhere rule, every code
    // above 0xFF is a break too, so each such character may end a line.
    info.isBreak = c == 0x20 || c == 0x0A || (anywhere && c > 0xFF);
    return info;
}

float verticalOffset(int valign, float areaHeight, float textHeight) {
    // A valign of 1 centres and 2 aligns to the bottom; any other value keeps the top. Example:
    // area 100, text 40 and valign 1 give 30.
    if (valign == 1) {
        return (areaHeight - textHeight) * 0.5f;
    }
    if (valign == 2) {
        return areaHeight - textHeight;
    }
    return 0.0f;
}

float horizontalOffset(int halign, float areaWidth, float lineWidth) {
    // Same scheme for each line: 1 centres, 2 aligns right, anything else stays left. The width is
    // that line's own measured width.
    if (halign == 1) {
        return (areaWidth - lineWidth) * 0.5f;
    }
    if (halign == 2) {
        return areaWidth - lineWidth;
    }
    return 0.0f;
}

} // namespace

// Our narrow text is UTF-8; bytes outside a well-formed sequence keep the
// widening single-byte text always had.
void widenNarrowText(const std::string& text, std::wstring& out) {
    // out is cleared first, so it holds only this text. Each branch below consumes one whole
    // sequence or, when all of them fail, a single byte.
    out.clear();
    const size_t n = text.size();
    const auto byte = [&text](size_t i) { return uint8_t(text[i]); };
    // continuation also checks the bound, so a sequence cut short by the end of the text fails its
    // branch instead of reading past it.
    const auto continuation = [&](size_t i) { return i < n && (byte(i) & 0xC0) == 0x80; };
    for (size_t i = 0; i < n;) {
        const uint8_t b = byte(i);
        if (b < 0x80) {
            out.push_back(wchar_t(b));
            ++i;
            continue;
        }
        // Two-byte form; starting at 0xC2 leaves out the overlong leads 0xC0 and 0xC1. Example: C3
        // A9 gives (0x03 << 6) | 0x29 = 0xE9.
        if (b >= 0xC2 && b <= 0xDF && continuation(i + 1)) {
            out.push_back(wchar_t(((b & 0x1F) << 6) | (byte(i + 1) & 0x3F)));
            i += 2;
            continue;
        }
        if (b >= 0xE0 && b <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
            const uint32_t code = ((b & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
            // Overlong three-byte forms (below 0x800) and surrogate codes fall through to the
            // byte-wise widening below.
            if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) {
                out.push_back(wchar_t(code));
                i += 3;
                continue;
            }
        }
        if (b >= 0xF0 && b <= 0xF4 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
            const uint32_t code = ((b & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) |
                                  ((byte(i + 2) & 0x3Fu) << 6) | (byte(i + 3) & 0x3Fu);
            // A code above 0xFFFF is stored as one wchar_t. glyphRow returns -1 for any code from
            // kIndexSize up, so such characters are skipped when measured and drawn.
            if (code >= 0x10000 && code <= 0x10FFFF) {
                out.push_back(wchar_t(code));
                i += 4;
                continue;
            }
        }
        // Only the lead byte is consumed, so the rest of a broken sequence is widened byte by byte
        // on the following passes. Example: a lone 0xE9 becomes 0xFFE9.
        out.push_back(wchar_t(0xFF00u | b));
        ++i;
    }
}

namespace {

// Calls visit(row, u, v) for every glyph of the laid-out lines, u and v being
// the glyph's offset from the area's top-left corner; visit returns false to stop.
template <class Visit>
void walkGlyphs(const UIFont& font, const wchar_t* text, const UIFont::LineSpan* spans, int count, int halign,
                int valign, float xcoeff, float ycoeff, float areaWidth, float areaHeight, Visit&& visit) {
    // The vertical offset is taken once for the whole block from the line count, while each line
    // gets its own horizontal offset from its width.
    const float lineHeight = font.lineHeight(ycoeff);
    const float yOffset = verticalOffset(valign, areaHeight, font.textHeight(count, ycoeff));
    float lineY = 0.0f;
    for (int i = 0; i < count; ++i) {
        const UIFont::LineSpan& span = spans[i];
        const float xOffset = horizontalOffset(halign, areaWidth, span.width);
        float pen = 0.0f;
        // A line that was opened but never closed draws nothing, yet it still takes a line's
        // height because lineY grows below regardless.
        if (span.last != UIFont::kOpenSpan) {
            for (uint32_t k = span.first; k <= span.last; ++k) {
                const int row = font.glyphRow(uint32_t(text[k]));
                // A character without a glyph is skipped and adds no advance.
                if (row < 0) {
                    continue;
                }
                if (!visit(row, xOffset + pen, lineY + yOffset)) {
                    return;
                }
                // The pen moves after the visit, by the level-0 width plus scaled spacing, so a
                // glyph's offset never includes its own advance.
                pen += font.advance(row, xcoeff);
            }
        }
        lineY += lineHeight;
    }
}

void setGlyphSource(FastSprite* page, const UIGlyphRect& source) {
    // Glyph rectangles are kept as origin and size; the sprite source takes left, top, right and
    // bottom.
    page->setSrcRect(0, Rect(source.x, source.y, source.x + source.width, source.y + source.height));
}

void setClipping(FastSprite* page, bool clip, const Rect& clipRect) {
    // With clipping off, the page's previous clip rectangle is left as it was.
    page->mClipping = clip;
    if (clip) {
        page->mClipRect = clipRect;
    }
}

// Reused by the narrow-text draws, which run on the main thread only.
std::wstring& narrowScratch() {
    // Each narrow draw overwrites this buffer, so its contents hold only until the next such call.
    static std::wstring scratch;
    return scratch;
}

} // namespace

Vector2<float> snapToPixel(const Vector2<float>& position) { return snapWithScale(position, screenScale()); }

UIFont::UIFont(const std::string& name, const std::string& package)
    : mName(name), mPackage(package), mGlyphIndex(new uint16_t[kIndexSize]) {
    // Every entry starts as kNoGlyph, so for fonts of at most 0xFFFF rows, a code that no CharList
    // row names gets -1 from glyphRow.
    for (uint32_t i = 0; i < kIndexSize; ++i) {
        mGlyphIndex[i] = kNoGlyph;
    }
    load();
}

UIFont::~UIFont() { releaseLevels(); }

void UIFont::load() {
    // computeLargestGlyph reads the level-0 rectangles and the index that parse fills, so parse
    // must run first.
    parse();
    computeLargestGlyph();
}

void UIFont::releaseLevels() {
    // Pages go back to the sprite manager; glyph tables and names stay until parse overwrites
    // them.
    for (UIFontLevel& level : levels) {
        if (level.page) {
            SpriteManager<FastSprite>::checkInstance()->releaseSprite(level.page);
        }
        level.page = nullptr;
        level.scale = 1.0f;
    }
    levelCount = 0;
}

void UIFont::parse() {
    LuaScript script;
    // No damaged report here: the script itself did not load, so no content file is noted.
    if (!script.load(mName.c_str(), mPackage.c_str())) {
        fail(formatString("Failed to load %s in %s package", mName.c_str(), mPackage.c_str()), __LINE__);
    }
    // A script that loads but lacks its tables is damaged (a file cut short
    // can still be whole Lua). The report names it, and it stands as the
    // content file at fault: its pages have been opened since.
    const auto damaged = [this](const std::string& description, int line) {
        noteContentFile(mName, mPackage);
        fail(description, line);
    };
    const std::string where = formatString("font %s in %s package", mName.c_str(), mPackage.c_str());
    // Old pages are released before the levels are rebuilt, so a reparse keeps no sprites of the
    // previous load.
    releaseLevels();

    char key[32];
    // Level 0's texture is named by "Image" and level n's by "MIPn". A missing name leaves no gap:
    // the next texture found takes the next slot. Its scale is still read under its own number n
    // and defaults to 1 when that key holds no number.
    for (int n = 0; n < int(kMaxLevels); ++n) {
        std::string texture;
        if (n == 0) {
            script.getString("Image", &texture);
        } else {
            snprintf(key, sizeof(key), "MIP%i", n);
            script.getString(key, &texture);
        }
        if (texture.empty()) {
            continue;
        }
        UIFontLevel& level = levels[levelCount++];
        level.textureName = texture;
        level.package = mPackage;
        level.page = nullptr;
        snprintf(key, sizeof(key), "MIP%iScale", n);
        script.pushField(key);
        if (!script.readFloat(level.scale)) {
            level.scale = 1.0f;
        }
        script.pop();
    }
    selectLevel();

    if (!script.openTable("CharList")) {
        damaged("The " + where + " has no table \"CharList\"", __LINE__);
    }
    // The row count of "CharList" sizes every level's table; the other level tables are checked
    // against it, not counted.
    glyphCount = 0;
    for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next()) {
        ++glyphCount;
    }
    script.closeTable();

    // Glyph tables are named by slot t ("CharList", "CharList1", ...), not by the script's MIP
    // number.
    for (uint32_t t = 0; t < levelCount; ++t) {
        if (t == 0) {
            snprintf(key, sizeof(key), "CharList");
        } else {
            snprintf(key, sizeof(key), "CharList%u", t);
        }
        UIFontLevel& level = levels[t];
        // Rows that a shorter level table does not reach stay zero-sized rectangles.
        level.glyphs.assign(glyphCount, UIGlyphRect());
        if (!script.openTable(key)) {
            damaged(std::string("Failed to open font CharList table! ") + key + " of the " + where, __LINE__);
        }
        uint32_t row = 0;
        // row counts every element, kept or skipped, so after the loop it holds the table's full
        // length.
        for (LuaScript::TableIteration walk = script.beginTableIteration(); walk.hasElement(); walk.next(), ++row) {
            if (!script.openElementTable()) {
                damaged(formatString("Row %u of %s in the %s is not a table", row, key, where.c_str()), __LINE__);
            }
            // A level table longer than "CharList" has no room for its extra
            // rows: they are left out rather than written past the end.
            if (row >= glyphCount) {
                script.closeTable();
                continue;
            }
            // Element 1 is the code. Elements 2 to 5 are x, y, width and height, stored in
            // values[1] to values[4]; values[0] is never filled.
            const uint16_t code16 = readCharCode(script);
            float values[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
            for (int i = 1; i < 5; ++i) {
                script.getArrayNumber(i + 1, values[i]);
            }
            script.closeTable();
            // A code of 0xFFFF would equal the index's empty marker; for example, a code of -1
            // truncates to it and lands here.
            if (code16 == kNoGlyph) {
                damaged(formatString("Row %u of %s in the %s has the character code 0xFFFF, which is no glyph", row,
                                     key, where.c_str()),
                        __LINE__);
            }
            UIGlyphRect& glyph = level.glyphs[row];
            glyph.x = values[1];
            glyph.y = values[2];
            glyph.width = values[3];
            glyph.height = values[4];
            // Each level writes the index. A code listed in several tables keeps its row from the
            // last of them, and a code repeated within a table keeps its later row.
            mGlyphIndex[code16] = uint16_t(row);
        }
        script.closeTable();
        // Equal counts are normal; only a longer table is logged, and only when a log system
        // exists.
        if (row > glyphCount && LogSystem::instance()) {
            writeLog("ERROR: Font %s: %s has %u rows, CharList %u; the extra rows are ignored", mName.c_str(), key,
                     row, glyphCount);
        }
    }
}

uint16_t UIFont::readCharCode(LuaScript& script) {
    float code = 0.0f;
    // After the bound check the value is truncated and masked: 65.7 gives 65, 0x1F600 gives
    // 0xF600, and -1 gives 0xFFFF, which parse rejects.
    script.getArrayNumber(1, code);
    // Codes are kept in 16 bits; a number too large for that arithmetic is no
    // code at all.
    return std::fabs(code) < 9.0e15f ? uint16_t(int64_t(code) & 0xFFFF) : kNoGlyph;
}

void UIFont::computeLargestGlyph() {
    // Sizes are measured on level 0, the units layout uses. Only a strictly larger size replaces
    // the record, so the first row wins ties.
    maxGlyphWidth = 0.0f;
    maxGlyphHeight = 0.0f;
    if (levelCount == 0 || glyphCount == 0) {
        return;
    }
    // Scans the whole index for the lowest code that maps to row, or 0 when none does. It runs
    // only when a new maximum is found.
    const auto lowestCodeOf = [this](uint32_t row) {
        for (uint32_t code = 0; code < kIndexSize; ++code) {
            if (mGlyphIndex[code] == row) {
                return uint16_t(code);
            }
        }
        return uint16_t(0);
    };
    const std::vector<UIGlyphRect>& glyphs = levels[0].glyphs;
    for (uint32_t row = 0; row < glyphCount; ++row) {
        if (glyphs[row].width > maxGlyphWidth) {
            maxGlyphWidth = glyphs[row].width;
            widestCode = lowestCodeOf(row);
        }
        if (glyphs[row].height > maxGlyphHeight) {
            maxGlyphHeight = glyphs[row].height;
            tallestCode = lowestCodeOf(row);
        }
    }
}

UIFontLevel* UIFont::selectLevel() {
    if (levelCount == 0) {
        return nullptr;
    }
    // Ties go to the later level because of <=. Example: screen scale 2 with level scales 1, 2 and
    // 2 picks slot 2.
    const float scale = screenScale();
    uint32_t best = 0;
    float bestDistance = std::fabs(scale - levels[0].scale);
    for (uint32_t i = 1; i < levelCount; ++i) {
        const float distance = std::fabs(scale - levels[i].scale);
        if (distance <= bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    SpriteManager<FastSprite>* sprites = SpriteManager<FastSprite>::checkInstance();
    // Only the chosen level keeps a page; the other levels' sprites go back, so each font holds at
    // most one page.
    for (uint32_t i = 0; i < levelCount; ++i) {
        if (i != best && levels[i].page) {
            sprites->releaseSprite(levels[i].page);
            levels[i].page = nullptr;
        }
    }
    UIFontLevel& chosen = levels[best];
    if (!chosen.page) {
        // beginDraw treats a null page as nothing to draw.
        chosen.page = sprites->createSprite(chosen.textureName, chosen.package);
    }
    return &chosen;
}

float UIFont::lineHeight(float ycoeff) const {
    // The height comes from row 0 on level 0, not from the tallest glyph, plus scaled spacing.
    // Example: spacingY 5, ycoeff 1 and a row-0 height of 20 give 25.
    const float first = levelCount > 0 && glyphCount > 0 ? levels[0].glyphs[0].height : 0.0f;
    return spacingY * ycoeff + first;
}

float UIFont::textHeight(int lines, float ycoeff) const {
    // There is no spacing after the last line: 3 lines of height 25 with spacing 5 give 75 - 5 =
    // 70. Zero lines still give one line's height.
    if (lines <= 1) {
        return lineHeight(ycoeff);
    }
    return float(lines) * lineHeight(ycoeff) - spacingY * ycoeff;
}

float UIFont::measureWidth(const wchar_t* begin, const wchar_t* end, float xcoeff) const {
    if (levelCount == 0) {
        return 0.0f;
    }
    float width = 0.0f;
    // Each glyph adds its width plus spacing, the last one included. Example: two glyphs 10 wide,
    // spacing 5 and xcoeff 1 give 30.
    for (const wchar_t* c = begin; c < end; ++c) {
        const int row = glyphRow(uint32_t(*c));
        if (row >= 0) {
            width += advance(row, xcoeff);
        }
    }
    return width;
}

// Reads the language on every call, unlike wrapLines, which reads it once per layout.
BreakInfo UIFont::breakAt(uint32_t character, uint32_t next) { return breakFor(character, next, wrapsAnywhere()); }

int UIFont::wrapLines(const wchar_t* text, size_t length, bool wordWrap, float xcoeff, float areaWidth,
                      LineSpan* spans) const {
    if (length == 0) {
        return 0;
    }
    // Without word wrap the text is a single line, even when it holds newline characters or is
    // wider than the area.
    if (!wordWrap) {
        spans[0] = LineSpan{0, uint32_t(length - 1), measureWidth(text, text + length, xcoeff)};
        return 1;
    }
    const bool anywhere = wrapsAnywhere();
    int current = 0;
    spans[0] = LineSpan{};
    // The table has a fixed size: lines past it are not laid out.
    const auto open = [&](uint32_t first, uint32_t last) {
        if (current + 1 >= kMaxLines) {
            return false;
        }
        spans[++current] = LineSpan{first, last, 0.0f};
        return true;
    };
    const auto measure = [&](uint32_t first, uint32_t last) {
        return measureWidth(text + first, text + last + 1, xcoeff);
    };
    // words counts the break points reached on the current line; it decides whether an overlong
    // line wraps or keeps its only word.
    int words = 0;
    for (uint32_t p = 0; p < length; ++p) {
        const bool lastPosition = p + 1 == length;
        BreakInfo info = breakFor(uint32_t(text[p]), lastPosition ? 0 : uint32_t(text[p + 1]), anywhere);
        // A break is forced at the last character so the final word is placed. Because it is
        // forced as a space, a trailing newline opens no empty line when a word already stands on
        // this line.
        if (lastPosition && words > 0) {
            info = BreakInfo{true, 0x20};
        }
        if (!info.isBreak && !lastPosition) {
            continue;
        }
        ++words;
        const bool newline = info.isBreak && info.character == 0x0A;
        const float width = measure(spans[current].first, p);
        if (width < areaWidth || words == 1) {
            // It fits, or it is a single word wider than the area, which keeps
            // a line of its own.
            spans[current].last = p;
            spans[current].width = width;
            if (newline || width >= areaWidth) {
                if (!open(p + 1, kOpenSpan)) {
                    break;
                }
                words = 0;
            }
        } else {
            // The new line starts right after the last break that fitted, so it takes the word
            // that overflowed.
            const uint32_t first = spans[current].last + 1;
            if (!open(first, p)) {
                break;
            }
            spans[current].width = measure(first, p);
            words = 1;
            if (newline) {
                if (!open(p + 1, kOpenSpan)) {
                    break;
                }
                words = 0;
            }
        }
    }
    // A line opened by a newline or an overlong word but never filled is not counted.
    return current + (spans[current].last != kOpenSpan ? 1 : 0);
}

UIFontLevel* UIFont::beginDraw(size_t textLength) {
    // Nothing is drawn for empty text, a fully transparent colour, or a font without levels or
    // glyphs.
    if (textLength == 0 || colour.a() == 0 || levelCount == 0 || glyphCount == 0) {
        return nullptr;
    }
    UIFontLevel* level = selectLevel();
    if (!level || !level->page) {
        return nullptr;
    }
    // The colour is set once on the shared page, and every glyph of this draw uses it.
    level->page->setColor(colour);
    return level;
}

Rect UIFont::layoutText(const Vector2<float>& position, const std::wstring& text, bool wordWrap, int halign,
                        int valign, float xcoeff, float ycoeff, float areaWidth, float areaHeight) {
    // Bounds start as an empty rectangle at position, so the result always contains position.
    Rect bounds(position.x, position.y, position.x, position.y);
    if (text.empty() || levelCount == 0 || glyphCount == 0) {
        return bounds;
    }
    LineSpan spans[kMaxLines];
    const int count = wrapLines(text.data(), text.size(), wordWrap, xcoeff, areaWidth, spans);
    const float scale = screenScale();
    // Unlike the draws, this needs no level page and ignores the colour; it measures with level-0
    // sizes and always snaps.
    const std::vector<UIGlyphRect>& glyphs = levels[0].glyphs;
    walkGlyphs(*this, text.data(), spans, count, halign, valign, xcoeff, ycoeff, areaWidth, areaHeight,
               [&](int row, float u, float v) {
                   const Vector2<float> p = snapWithScale(Vector2<float>(position.x + u, position.y + v), scale);
                   const UIGlyphRect& g = glyphs[size_t(row)];
                   bounds.left = std::min(bounds.left, p.x);
                   bounds.top = std::min(bounds.top, p.y);
                   bounds.right = std::max(bounds.right, p.x + g.width);
                   bounds.bottom = std::max(bounds.bottom, p.y + g.height);
                   return true;
               });
    return bounds;
}

void UIFont::drawText(const Rect& clipRect, const Vector2<float>& position, const std::wstring& text, bool wordWrap,
                      int halign, int valign, float xcoeff, float ycoeff, bool clip, bool snap, float areaWidth,
                      float areaHeight) {
    UIFontLevel* level = beginDraw(text.size());
    if (!level) {
        return;
    }
    LineSpan spans[kMaxLines];
    const int count = wrapLines(text.data(), text.size(), wordWrap, xcoeff, areaWidth, spans);
    const float scale = screenScale();
    FastSprite* page = level->page;
    // Source rectangles come from the selected level and sizes from level 0, so a finer level is
    // drawn at level 0's size.
    const std::vector<UIGlyphRect>& layout = levels[0].glyphs;
    walkGlyphs(*this, text.data(), spans, count, halign, valign, xcoeff, ycoeff, areaWidth, areaHeight,
               [&](int row, float u, float v) {
                   Vector2<float> p(position.x + u, position.y + v);
                   if (snap) {
                       p = snapWithScale(p, scale);
                   }
                   // Every glyph shares the page, so source, size, position and clipping are set
                   // again before each draw.
                   setGlyphSource(page, level->glyphs[size_t(row)]);
                   page->mSize = Vector2<float>(layout[size_t(row)].width, layout[size_t(row)].height);
                   page->mPosition = p;
                   setClipping(page, clip, clipRect);
                   page->draw();
                   return true;
               });
}

void UIFont::drawString(const Rect& clipRect, const Vector2<float>& position, const std::string& text, int valign,
                        float xcoeff, float ycoeff, bool clip, const Vector2<float>& areaSize) {
    std::wstring& wide = narrowScratch();
    // The widened text goes into the shared scratch buffer, which keeps its capacity between
    // calls.
    widenNarrowText(text, wide);
    // One line, vertically centred only with valign 1, always on whole pixels.
    drawText(clipRect, position, wide, false, 0, valign == 1 ? 1 : 0, xcoeff, ycoeff, clip, true, areaSize.x,
             areaSize.y);
}

void UIFont::drawTextTransformed(const Vector2<float>& areaSize, const Matrix3& transform, const std::wstring& text,
                                 bool wordWrap, int halign, int valign, float xcoeff, float ycoeff, bool clip,
                                 const Rect& clipRect, bool snap, int maxGlyphs) {
    UIFontLevel* level = beginDraw(text.size());
    if (!level) {
        return;
    }
    LineSpan spans[kMaxLines];
    const int count = wrapLines(text.data(), text.size(), wordWrap, xcoeff, areaSize.x, spans);
    const float scale = screenScale();
    // Sizes are adjusted only with snapping and a level whose scale is not 1.
    const bool adjustSize = snap && std::fabs(level->scale - 1.0f) > FLT_MIN;
    FastSprite* page = level->page;
    // Placement comes from the matrix alone, so the sprite's own position, rotation centre and
    // angle are zeroed once for all glyphs.
    page->mPosition = Vector2<float>(0.0f, 0.0f);
    page->mRotationCenter = Vector2<float>(0.0f, 0.0f);
    page->mAngle = 0.0f;
    int drawn = 0;
    walkGlyphs(*this, text.data(), spans, count, halign, valign, xcoeff, ycoeff, areaSize.x, areaSize.y,
               [&](int row, float u, float v) {
                   // A maxGlyphs above 0 caps the glyphs drawn and ends the walk there; 0 or less
                   // draws them all.
                   if (maxGlyphs > 0 && drawn >= maxGlyphs) {
                       return false;
                   }
                   // The glyph's offset goes through the matrix's linear part and is added to its
                   // translation, so the text turns and scales with the transform.
                   const float x = u * transform.m[0][0] + v * transform.m[1][0];
                   const float y = u * transform.m[0][1] + v * transform.m[1][1];
                   const UIGlyphRect& source = level->glyphs[size_t(row)];
                   // Dividing by the level scale gives level-0 units: a 40-wide source on a level
                   // of scale 2 is 20 wide. At screen scale 1.5, a width of 21 is cut to 31 / 1.5,
                   // about 20.67.
                   Vector2<float> size(source.width / level->scale, source.height / level->scale);
                   if (adjustSize) {
                       size = Vector2<float>(cutToPixel(size.x, scale), cutToPixel(size.y, scale));
                   }
                   page->mSize = size;
                   setGlyphSource(page, source);
                   setClipping(page, clip, clipRect);
                   Matrix3 placed = transform;
                   placed.m[2][0] += x;
                   placed.m[2][1] += y;
                   // Only the translation is cut to whole pixels; the linear part is left as
                   // given.
                   if (snap) {
                       placed.m[2][0] = cutToPixel(placed.m[2][0], scale);
                       placed.m[2][1] = cutToPixel(placed.m[2][1], scale);
                   }
                   page->drawWithMatrix(placed);
                   ++drawn;
                   return true;
               });
}

void UIFont::drawStringTransformed(const Matrix3& transform, const std::string& text, float xcoeff) {
    std::wstring& wide = narrowScratch();
    widenNarrowText(text, wide);
    UIFontLevel* level = beginDraw(wide.size());
    if (!level) {
        return;
    }
    const float scale = screenScale();
    // Here size adjustment depends only on the level's scale, and the translation is always cut,
    // with no snap flag.
    const bool adjustSize = level->scale != 1.0f;
    FastSprite* page = level->page;
    page->mPosition = Vector2<float>(0.0f, 0.0f);
    page->mRotationCenter = Vector2<float>(0.0f, 0.0f);
    page->mAngle = 0.0f;
    // No clipping, wrapping or alignment: the text is one line from the transform's origin.
    page->mClipping = false;
    float pen = 0.0f;
    for (wchar_t c : wide) {
        const int row = glyphRow(uint32_t(c));
        if (row < 0) {
            continue;
        }
        const UIGlyphRect& source = level->glyphs[size_t(row)];
        Vector2<float> size(source.width / level->scale, source.height / level->scale);
        if (adjustSize) {
            size = Vector2<float>(cutToPixel(size.x, scale), cutToPixel(size.y, scale));
        }
        page->mSize = size;
        setGlyphSource(page, source);
        Matrix3 placed = transform;
        // The pen runs along the transform's first row, its x axis, starting from the original
        // translation.
        placed.m[2][0] = cutToPixel(placed.m[2][0] + pen * transform.m[0][0], scale);
        placed.m[2][1] = cutToPixel(placed.m[2][1] + pen * transform.m[0][1], scale);
        page->drawWithMatrix(placed);
        pen += advance(row, xcoeff);
    }
}

} // namespace KX
