// Usage: fontgen <media folder> [font folder]. Rasterises two DejaVu faces into
// one atlas at two resolutions and writes the font scripts that describe them:
//   <media>/textures/font2.png     level 0 of both fonts ("font2_image")
//   <media>/textures/font2_2x.png  the same glyphs at twice the size
//   <media>/fonts/font2.fnt        the game's font (DejaVu Sans)
//   <media>/fonts/system_font.fnt  the engine's overlay font (DejaVu Sans Mono)
// Each glyph cell is its advance wide and the face's line tall, so a font
// without spacing terms lays text out with the face's own metrics.
#include "image_fixtures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Size of the level-0 atlas. main doubles both sides for the level-1 atlas.
constexpr uint32_t kAtlasWidth = 512;
constexpr uint32_t kAtlasHeight = 512;

// Latin with Western European letters, Cyrillic and the usual punctuation.
std::vector<uint32_t> characterSet() {
    // 95 printable ASCII codes, 96 from 0xA0 to 0xFF, 2 ligatures, 81 Cyrillic and 8 punctuation
    // marks: 282 codes in all.
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x20; c <= 0x7E; ++c) {
        codes.push_back(c);
    }
    for (uint32_t c = 0xA0; c <= 0xFF; ++c) {
        codes.push_back(c);
    }
    codes.push_back(0x152);
    codes.push_back(0x153);
    for (uint32_t c = 0x401; c <= 0x451; ++c) {
        codes.push_back(c);
    }
    for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2026u, 0x20ACu}) {
        codes.push_back(c);
    }
    return codes;
}

// A glyph's place and size in atlas pixels, written out in this field order by charListText.
struct Cell {
    uint32_t code;
    uint32_t x, y, width, height;
};

class Atlas {
public:
    Atlas(uint32_t width, uint32_t height) : mWidth(width), mHeight(height), mAlpha(size_t(width) * height, 0) {}

    uint32_t width() const { return mWidth; }
    uint32_t height() const { return mHeight; }

    // Keeps the largest coverage seen, so a later draw never lowers a pixel. Writes outside the
    // atlas are ignored.
    void blend(uint32_t x, uint32_t y, uint8_t coverage) {
        if (x >= mWidth || y >= mHeight) {
            return;
        }
        uint8_t& a = mAlpha[size_t(y) * mWidth + x];
        if (coverage > a) {
            a = coverage;
        }
    }

    // White everywhere, the coverage in alpha: the font colour tints it.
    std::string png() const {
        // Four output bytes for every alpha byte.
        std::vector<uint8_t> rgba(mAlpha.size() * 4);
        for (size_t i = 0; i < mAlpha.size(); ++i) {
            rgba[i * 4 + 0] = 255;
            rgba[i * 4 + 1] = 255;
            rgba[i * 4 + 2] = 255;
            rgba[i * 4 + 3] = mAlpha[i];
        }
        return KXTest::encodePng(mWidth, mHeight, 4, rgba);
    }

private:
    uint32_t mWidth;
    uint32_t mHeight;
    std::vector<uint8_t> mAlpha;
};

// Places cells left to right in rows of one height, one pixel apart.
class ShelfPacker {
public:
    ShelfPacker(uint32_t width, uint32_t top) : mWidth(width), mY(top) {}

    // Wraps to a new row when the cell plus its one-pixel gap would pass the width. For example,
    // with mX 500 and w 12, 500 + 12 + 1 = 513 > 512, so x goes back to 1 and y drops by the row
    // height plus 1. It returns false when the cell would pass limit; otherwise it reports the
    // top-left and advances.
    bool place(uint32_t w, uint32_t h, uint32_t limit, uint32_t& x, uint32_t& y) {
        if (mX + w + 1 > mWidth) {
            mX = 1;
            mY += mRowHeight + 1;
            mRowHeight = 0;
        }
        if (mY + h + 1 > limit) {
            return false;
        }
        x = mX;
        y = mY;
        mX += w + 1;
        if (h > mRowHeight) {
            mRowHeight = h;
        }
        return true;
    }

    // The first free y below the current row, one-pixel gap included. main uses it to start the
    // next face.
    uint32_t bottom() const { return mY + mRowHeight + 1; }

private:
    uint32_t mWidth;
    uint32_t mX = 1;
    uint32_t mY;
    uint32_t mRowHeight = 0;
};

struct FaceMetrics {
    int ascender = 0;
    int lineHeight = 0;
};

// FreeType gives metrics in 26.6 fixed point, and >> 6 turns them into whole pixels. The descender
// is negative, so ascender minus descender is the full line.
FaceMetrics sizeFace(FT_Face face, uint32_t pixels) {
    FT_Set_Pixel_Sizes(face, 0, pixels);
    FaceMetrics m;
    m.ascender = int(face->size->metrics.ascender >> 6);
    m.lineHeight = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    return m;
}

// Draws the glyph of code into the cell whose top-left is (x, y), clipped to it.
void drawGlyph(FT_Face face, const FaceMetrics& metrics, uint32_t code, Atlas& atlas, uint32_t x, uint32_t y,
               uint32_t w, uint32_t h) {
    // On a load failure the cell is left blank.
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
        return;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (uint32_t row = 0; row < bitmap.rows; ++row) {
        for (uint32_t col = 0; col < bitmap.width; ++col) {
            int px = slot->bitmap_left + int(col);
            // Puts the baseline at metrics.ascender rows below the cell top. With ascender 19 and
            // bitmap_top 15, the bitmap's first row lands at py 4.
            int py = metrics.ascender - slot->bitmap_top + int(row);
            // Clips to the cell, so ink beyond the advance or the line height never bleeds into a
            // neighbour.
            if (px < 0 || py < 0 || px >= int(w) || py >= int(h)) {
                continue;
            }
            // Rows are indexed by pitch, not width, because FreeType may pad each row.
            atlas.blend(x + uint32_t(px), y + uint32_t(py), bitmap.buffer[row * bitmap.pitch + col]);
        }
    }
}

uint32_t advanceOf(FT_Face face, uint32_t code) {
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) {
        return 0;
    }
    // Rounds the 26.6 advance to the nearest pixel. 672 (10.5 px) plus 32 gives 704, and 704 >> 6
    // is 11.
    return uint32_t((face->glyph->advance.x + 32) >> 6);
}

struct FontRecipe {
    const char* name;
    const char* faceFile;
    uint32_t pixels;
};

struct FontCells {
    std::vector<Cell> level0;
    std::vector<Cell> level1;
};

// Rasterises one face at its size into atlas 0 and at twice the size into atlas
// 1; the level-1 cells are exactly twice the level-0 ones, so both levels
// describe the same layout.
bool rasterise(FT_Library library, const std::string& fontFolder, const FontRecipe& recipe,
               const std::vector<uint32_t>& codes, Atlas& atlas0, ShelfPacker& packer0, Atlas& atlas1,
               ShelfPacker& packer1, FontCells& out) {
    FT_Face face = nullptr;
    std::string path = fontFolder + "/" + recipe.faceFile;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        fprintf(stderr, "fontgen: cannot open %s\n", path.c_str());
        return false;
    }
    FaceMetrics small = sizeFace(face, recipe.pixels);
    std::vector<uint32_t> advances;
    for (uint32_t code : codes) {
        // A code the face has no glyph for gets advance 0 and so no cell. Space and no-break space
        // are measured whatever their index.
        advances.push_back(FT_Get_Char_Index(face, code) != 0 || code == 0x20 || code == 0xA0 ? advanceOf(face, code)
                                                                                               : 0);
    }
    for (size_t i = 0; i < codes.size(); ++i) {
        uint32_t w = advances[i];
        if (w == 0) {
            continue;
        }
        // Every cell of a face is the face's line height tall, so its rows pack evenly.
        uint32_t h = uint32_t(small.lineHeight);
        Cell cell{codes[i], 0, 0, w, h};
        // On a full atlas the face is closed and false is returned. main then stops without
        // writing the atlases.
        if (!packer0.place(w, h, atlas0.height(), cell.x, cell.y)) {
            fprintf(stderr, "fontgen: atlas full at %s U+%04X\n", recipe.name, codes[i]);
            FT_Done_Face(face);
            return false;
        }
        drawGlyph(face, small, codes[i], atlas0, cell.x, cell.y, w, h);
        out.level0.push_back(cell);
    }
    // The face is re-sized for level 1, but level-1 cells are the level-0 sizes doubled rather
    // than measured anew. drawGlyph clips the larger glyphs to them.
    FaceMetrics large = sizeFace(face, recipe.pixels * 2);
    for (const Cell& c0 : out.level0) {
        Cell cell{c0.code, 0, 0, c0.width * 2, c0.height * 2};
        if (!packer1.place(cell.width, cell.height, atlas1.height(), cell.x, cell.y)) {
            fprintf(stderr, "fontgen: 2x atlas full at %s U+%04X\n", recipe.name, c0.code);
            FT_Done_Face(face);
            return false;
        }
        drawGlyph(face, large, cell.code, atlas1, cell.x, cell.y, cell.width, cell.height);
        out.level1.push_back(cell);
    }
    FT_Done_Face(face);
    return true;
}

// One line of the form "{ code, x, y, width, height }" per cell. Five values of at most ten digits
// each fit easily in the 96-byte buffer.
std::string charListText(const char* name, const std::vector<Cell>& cells) {
    std::string text = std::string(name) + " = {\n";
    char line[96];
    for (const Cell& c : cells) {
        snprintf(line, sizeof(line), "    { %u, %u, %u, %u, %u },\n", c.code, c.x, c.y, c.width, c.height);
        text += line;
    }
    return text + "}\n";
}

// Both fonts name the same two images, because they share both atlases.
std::string fontScript(const FontRecipe& recipe, const FontCells& cells) {
    std::string text = std::string("-- ") + recipe.faceFile + " at " + std::to_string(recipe.pixels) +
                       " pixels, made by content/tools/fontgen.\n"
                       "-- Level 0 is the layout; MIP1 is the same glyphs at twice the resolution.\n"
                       "Image = \"font2_image\"\n"
                       "MIP0Scale = 1.0\n"
                       "MIP1 = \"font2_2x_image\"\n"
                       "MIP1Scale = 2.0\n";
    return text + charListText("CharList", cells.level0) + charListText("CharList1", cells.level1);
}

// Creates any missing folders. The result is the stream's state after the write, so it is false if
// opening or writing failed.
bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 means bad usage; 1 means any other failure.
    if (argc < 2) {
        fprintf(stderr, "usage: fontgen <media folder> [font folder]\n");
        return 2;
    }
    const std::filesystem::path media = argv[1];
    const std::string fontFolder = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu";

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        fprintf(stderr, "fontgen: FreeType failed to start\n");
        return 1;
    }
    const std::vector<uint32_t> codes = characterSet();
    // font2 at 20 pixels and system_font at 14, in that order, one below the other in each atlas.
    const FontRecipe recipes[] = {
        {"font2", "DejaVuSans.ttf", 20},
        {"system_font", "DejaVuSansMono.ttf", 14},
    };
    Atlas atlas0(kAtlasWidth, kAtlasHeight);
    Atlas atlas1(kAtlasWidth * 2, kAtlasHeight * 2);
    // Both packers start at y 1, leaving a one-pixel top margin.
    ShelfPacker packer0(atlas0.width(), 1);
    ShelfPacker packer1(atlas1.width(), 1);
    bool ok = true;
    for (const FontRecipe& recipe : recipes) {
        FontCells cells;
        // Each face starts on a fresh row so the two fonts never share one.
        packer0 = ShelfPacker(atlas0.width(), packer0.bottom());
        // On the first pass bottom() is 1 + 0 + 1 = 2, so the first face's rows start at y 2.
        packer1 = ShelfPacker(atlas1.width(), packer1.bottom());
        if (!rasterise(library, fontFolder, recipe, codes, atlas0, packer0, atlas1, packer1, cells)) {
            ok = false;
            break;
        }
        // writeFile runs before && ok is tested, so every script is still attempted after a failed
        // write. Any one failure leaves ok false.
        ok = writeFile(media / "fonts" / (std::string(recipe.name) + ".fnt"), fontScript(recipe, cells)) && ok;
    }
    // FreeType is released before the PNGs are written, since the atlases no longer need it.
    FT_Done_FreeType(library);
    if (!ok) {
        return 1;
    }
    // The atlases are written only when both fonts were rasterised and their scripts were written.
    if (!writeFile(media / "textures" / "font2.png", atlas0.png()) ||
        !writeFile(media / "textures" / "font2_2x.png", atlas1.png())) {
        fprintf(stderr, "fontgen: cannot write the atlases\n");
        return 1;
    }
    return 0;
}
