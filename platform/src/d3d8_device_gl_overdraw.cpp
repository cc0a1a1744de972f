// Hidden draws. A software rasterizer pays for every fragment. Before a batch
// of recorded commands is carried out, draws whose every pixel a later opaque
// quad on the same target overwrites are left out, and draws that cannot show
// what lies below them are drawn without blending or the alpha test. Both
// leave every pixel as drawing it all would.

#include "d3d8_device_gl.h"

namespace {

bool textureOpaque(const IDirect3DTexture8* texture) {
    if (!texture || texture->format == D3DFMT_X8R8G8B8) {
        return true;  // an empty stage samples white; a format without alpha samples it as full
    }
    if (texture->usage & D3DUSAGE_RENDERTARGET) {
        return false;
    }
    uint32_t all = texture->levels >= 32 ? 0xFFFFFFFFu : (1u << texture->levels) - 1;
    return (texture->opaqueLevels & all) == all;
}

// Texture coordinates a quad samples between.
struct TexRect {
    float u0, v0, u1, v1;
};

// Whether every texel that filtering may read for the coordinates has full
// alpha: the whole texture, or the blocks of its one level that the
// rectangle touches with a texel to spare.
bool textureOpaqueIn(const IDirect3DTexture8* texture, const TexRect& r) {
    if (textureOpaque(texture)) {
        return true;
    }
    if (texture->levels != 1 || (texture->usage & D3DUSAGE_RENDERTARGET) || texture->opaqueBlocks.empty() ||
        r.u0 < 0.0f || r.v0 < 0.0f || r.u1 > 1.0f || r.v1 > 1.0f) {
        return false;
    }
    int columns = int((texture->width + 15) / 16);
    int x0 = std::max(0, int(std::floor(r.u0 * float(texture->width))) - 1) / 16;
    int y0 = std::max(0, int(std::floor(r.v0 * float(texture->height))) - 1) / 16;
    int x1 = std::min(int(texture->width) - 1, int(std::ceil(r.u1 * float(texture->width))) + 1) / 16;
    int y1 = std::min(int(texture->height) - 1, int(std::ceil(r.v1 * float(texture->height))) + 1) / 16;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (!texture->opaqueBlocks[size_t(y) * size_t(columns) + size_t(x)]) {
                return false;
            }
        }
    }
    return true;
}

// Whether the combiner's alpha is 1 (`one`) or 0 for every fragment, given
// whether the vertex colours' alpha is and whether each stage's texture
// samples it.
bool combinerAlphaIs(bool one, const Command& command, const bool* stageTexture, bool diffuse) {
    bool current = diffuse;
    for (int stage = 0; stage < 2; ++stage) {
        const DWORD* s = command.stageStates[stage];
        if (s[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            break;
        }
        auto arg = [&](DWORD a) {
            switch (a & 15) {
            case D3DTA_DIFFUSE: return diffuse;
            case D3DTA_TEXTURE: return stageTexture[stage];
            case D3DTA_TFACTOR: return (command.renderStates[D3DRS_TEXTUREFACTOR] >> 24) == (one ? 0xFFu : 0u);
            default: return current;
            }
        };
        bool a1 = arg(s[D3DTSS_ALPHAARG1]);
        bool a2 = arg(s[D3DTSS_ALPHAARG2]);
        switch (s[D3DTSS_ALPHAOP]) {
        case D3DTOP_DISABLE: break;
        case D3DTOP_SELECTARG1: current = a1; break;
        case D3DTOP_SELECTARG2: current = a2; break;
        case D3DTOP_ADD: current = one ? a1 || a2 : a1 && a2; break;
        default: current = one ? a1 && a2 : a1 || a2; break;  // the products
        }
    }
    return current;
}

bool alphaTestPasses(DWORD func, int a, int reference) {
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return a < reference;
    case D3DCMP_EQUAL: return a == reference;
    case D3DCMP_LESSEQUAL: return a <= reference;
    case D3DCMP_GREATER: return a > reference;
    case D3DCMP_NOTEQUAL: return a != reference;
    case D3DCMP_GREATEREQUAL: return a >= reference;
    default: return true;
    }
}

// Whether a draw whose fragments all have alpha 0 leaves the target, its
// depth and its stencil as they were: the alpha test drops every fragment, or
// blending by source alpha keeps the colour and nothing else is written.
bool keepsTargetWithAlphaZero(const DWORD* rs, bool colourOnly) {
    if (rs[D3DRS_ALPHATESTENABLE] && !alphaTestPasses(rs[D3DRS_ALPHAFUNC], 0, int(rs[D3DRS_ALPHAREF] & 0xFF))) {
        return true;
    }
    return colourOnly && rs[D3DRS_ALPHABLENDENABLE] && rs[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA &&
           (rs[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA || rs[D3DRS_DESTBLEND] == D3DBLEND_ONE);
}

// Whether a draw whose fragments all have alpha 1 writes exactly its own
// colour and alpha, whatever the target held.
bool overwritesWithAlphaOne(const DWORD* rs, bool depthBound) {
    if (rs[D3DRS_STENCILENABLE] || rs[D3DRS_COLORWRITEENABLE] != 0xF || rs[D3DRS_FILLMODE] != D3DFILL_SOLID ||
        (rs[D3DRS_ZENABLE] && depthBound)) {
        return false;
    }
    if (rs[D3DRS_ALPHATESTENABLE] && !alphaTestPasses(rs[D3DRS_ALPHAFUNC], 255, int(rs[D3DRS_ALPHAREF] & 0xFF))) {
        return false;
    }
    if (!rs[D3DRS_ALPHABLENDENABLE]) {
        return true;
    }
    DWORD src = rs[D3DRS_SRCBLEND];
    DWORD dst = rs[D3DRS_DESTBLEND];
    return (src == D3DBLEND_ONE || src == D3DBLEND_SRCALPHA) && (dst == D3DBLEND_ZERO || dst == D3DBLEND_INVSRCALPHA);
}

// A rectangle in the target's pixel coordinates, where pixel (i, j) has its
// centre at (i, j), as in Direct3D.
struct PixelRect {
    float x0, y0, x1, y1;
};

// The pixels of a target that later opaque quads overwrite, a bit each.
class CoverageGrid {
public:
    void reset(UINT width, UINT height) {
        mWidth = int(width);
        mHeight = int(height);
        mWords = (mWidth + 63) / 64;
        mBits.assign(size_t(mWords) * size_t(mHeight), 0);
    }
    void coverAll() {
        for (int y = 0; y < mHeight; ++y) {
            setSpan(y, 0, mWidth - 1);
        }
    }
    // Marks the pixels whose centre lies inside the rectangle by more than the
    // rasterizer's rounding, so that no edge rule can leave them out.
    void cover(const PixelRect& r) {
        constexpr float kMargin = 1.0f / 64.0f;
        int x0 = std::max(0, int(std::ceil(r.x0 + kMargin)));
        int y0 = std::max(0, int(std::ceil(r.y0 + kMargin)));
        int x1 = std::min(mWidth - 1, int(std::floor(r.x1 - kMargin)));
        int y1 = std::min(mHeight - 1, int(std::floor(r.y1 - kMargin)));
        for (int y = y0; y <= y1 && x0 <= x1; ++y) {
            setSpan(y, x0, x1);
        }
    }
    // Whether every pixel a draw within the bounds (a pixel to spare) can touch is covered.
    bool covers(const PixelRect& r) const {
        int x0 = std::max(0, int(std::floor(r.x0)) - 1);
        int y0 = std::max(0, int(std::floor(r.y0)) - 1);
        int x1 = std::min(mWidth - 1, int(std::ceil(r.x1)) + 1);
        int y1 = std::min(mHeight - 1, int(std::ceil(r.y1)) + 1);
        for (int y = y0; y <= y1 && x0 <= x1; ++y) {
            const uint64_t* row = &mBits[size_t(y) * size_t(mWords)];
            for (int w = x0 / 64; w <= x1 / 64; ++w) {
                uint64_t want = spanMask(w, x0, x1);
                if ((row[w] & want) != want) {
                    return false;
                }
            }
        }
        return true;  // also when wholly outside the target
    }
    // The pixels a draw within the bounds (a pixel to spare) can touch that
    // are not covered, as boxes: runs of uncovered pixels, each row's joined
    // to the row above where both rows leave the same runs uncovered; false
    // when that takes more than `most` boxes.
    bool uncoveredBoxes(const PixelRect& r, size_t most, std::vector<PixelBox>& boxes) const {
        int x0 = std::max(0, int(std::floor(r.x0)) - 1);
        int y0 = std::max(0, int(std::floor(r.y0)) - 1);
        int x1 = std::min(mWidth - 1, int(std::ceil(r.x1)) + 1);
        int y1 = std::min(mHeight - 1, int(std::ceil(r.y1)) + 1);
        const size_t first = boxes.size();
        size_t band = first;  // the boxes of the rows above that this row may join
        std::vector<PixelBox> runs;
        for (int y = y0; y <= y1 && x0 <= x1; ++y) {
            const uint64_t* row = &mBits[size_t(y) * size_t(mWords)];
            runs.clear();
            for (int w = x0 / 64; w <= x1 / 64; ++w) {
                uint64_t open = ~row[w] & spanMask(w, x0, x1);
                while (open) {
                    const int from = w * 64 + __builtin_ctzll(open);
                    const uint64_t rest = ~open & ~((uint64_t(1) << (from - w * 64)) - 1);  // the covered bits above from
                    const int to = rest ? w * 64 + __builtin_ctzll(rest) : w * 64 + 64;
                    open &= to - w * 64 >= 64 ? 0 : ~((uint64_t(1) << (to - w * 64)) - 1);
                    if (!runs.empty() && runs.back().x1 == from) {
                        runs.back().x1 = to;  // a run across a word's edge
                    } else {
                        runs.push_back({from, y, to, y + 1});
                    }
                }
            }
            bool joins = !runs.empty() && boxes.size() - band == runs.size() && boxes.back().y1 == y;
            for (size_t i = 0; joins && i < runs.size(); ++i) {
                joins = boxes[band + i].x0 == runs[i].x0 && boxes[band + i].x1 == runs[i].x1;
            }
            if (joins) {
                for (size_t i = band; i < boxes.size(); ++i) {
                    boxes[i].y1 = y + 1;
                }
                continue;
            }
            if (boxes.size() - first + runs.size() > most) {
                boxes.resize(first);
                return false;
            }
            band = boxes.size();
            boxes.insert(boxes.end(), runs.begin(), runs.end());
        }
        return true;
    }

private:
    static uint64_t spanMask(int word, int x0, int x1) {
        int from = std::max(x0 - word * 64, 0);
        int to = std::min(x1 - word * 64, 63);
        uint64_t upTo = to == 63 ? ~uint64_t(0) : (uint64_t(1) << (to + 1)) - 1;
        return upTo & ~((uint64_t(1) << from) - 1);
    }
    void setSpan(int y, int x0, int x1) {
        uint64_t* row = &mBits[size_t(y) * size_t(mWords)];
        for (int w = x0 / 64; w <= x1 / 64; ++w) {
            row[w] |= spanMask(w, x0, x1);
        }
    }
    int mWidth = 0, mHeight = 0, mWords = 0;
    std::vector<uint64_t> mBits;
};

// The rectangle four vertices span when they are its corners with v0, v2 of
// one triangle pair opposite (a quad of the engine's index pattern) or v0, v3
// opposite (a strip).
bool axisAlignedRect(const float* x, const float* y, bool strip, PixelRect& out) {
    auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    int a = 0, b = strip ? 3 : 2;  // one diagonal
    int c = 1, d = strip ? 2 : 3;  // the other
    bool aligned = (same(x[a], x[c]) && same(y[a], y[d]) && same(x[b], x[d]) && same(y[b], y[c])) ||
                   (same(x[a], x[d]) && same(y[a], y[c]) && same(x[b], x[c]) && same(y[b], y[d]));
    if (!aligned) {
        return false;
    }
    out = {std::min(x[a], x[b]), std::min(y[a], y[b]), std::max(x[a], x[b]), std::max(y[a], y[b])};
    return true;
}

// Whether a quad shows texels of a render texture one to a pixel on whole
// pixels, its colour the texel's: it then writes exactly the texels it
// covers (a texture without alpha samples alpha 1) and a blit does the same
// without shading. `corner` holds its four vertices.
bool exactTextureCopy(const Command& command, const CommandObjects& objects, const DrawGeometry& geometry,
                      const size_t* corner, DrawVerdict& verdict) {
    const IDirect3DTexture8* texture = objects.textures[0];
    if (!texture || !(texture->usage & D3DUSAGE_RENDERTARGET) || texture->levels != 1 ||
        texture->format != D3DFMT_X8R8G8B8 || objects.target->texture == texture ||
        objects.target->format != D3DFMT_X8R8G8B8 || command.stageStates[1][D3DTSS_COLOROP] != D3DTOP_DISABLE) {
        return false;
    }
    const DWORD* stage = command.stageStates[0];
    DWORD op = stage[D3DTSS_COLOROP];
    DWORD a1 = stage[D3DTSS_COLORARG1] & 15;
    DWORD a2 = stage[D3DTSS_COLORARG2] & 15;
    bool modulated = op == D3DTOP_MODULATE && ((a1 == D3DTA_TEXTURE && a2 == D3DTA_DIFFUSE) ||
                                               (a1 == D3DTA_DIFFUSE && a2 == D3DTA_TEXTURE));
    if (!modulated && !(op == D3DTOP_SELECTARG1 && a1 == D3DTA_TEXTURE) &&
        !(op == D3DTOP_SELECTARG2 && a2 == D3DTA_TEXTURE)) {
        return false;
    }
    auto whole = [](float value) { return std::fabs(value - std::round(value)) < 1e-3f; };
    float width = float(texture->width);
    float height = float(texture->height);
    float offsetX = 0.0f, offsetY = 0.0f;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int k = 0; k < 4; ++k) {
        if (modulated && (geometry.diffuse(corner[k]) & 0xFFFFFF) != 0xFFFFFF) {
            return false;
        }
        float x, y, u, v;
        geometry.position(corner[k], x, y);
        geometry.texCoord(corner[k], u, v);
        // Pixel edges, and the texel edge each lands on.
        x += 0.5f;
        y += 0.5f;
        float dx = u * width - x;
        float dy = v * height - y;
        if (!whole(x) || !whole(y) || !whole(dx) || !whole(dy) ||
            (k > 0 && (std::fabs(dx - offsetX) > 1e-3f || std::fabs(dy - offsetY) > 1e-3f))) {
            return false;
        }
        offsetX = dx;
        offsetY = dy;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    PixelBox to{std::max(0, int(std::lround(x0))), std::max(0, int(std::lround(y0))),
                std::min(int(objects.target->width), int(std::lround(x1))),
                std::min(int(objects.target->height), int(std::lround(y1)))};
    int ox = int(std::lround(offsetX));
    int oy = int(std::lround(offsetY));
    PixelBox from{to.x0 + ox, to.y0 + oy, to.x1 + ox, to.y1 + oy};
    if (to.x1 <= to.x0 || to.y1 <= to.y0 || from.x0 < 0 || from.y0 < 0 || from.x1 > int(texture->width) ||
        from.y1 > int(texture->height)) {
        return false;
    }
    verdict.copy = true;
    verdict.copyFrom = from;
    verdict.copyTo = to;
    return true;
}

// A quad that later opaque quads overwrite but for a few boxes (a picture
// behind a grid of tiles that leaves its edges and seams open) is drawn in
// those boxes only, when that leaves out most of its pixels. Its draw writes
// colour only.
void visibleBands(const CoverageGrid& grid, const PixelRect& box, std::vector<PixelBox>& bands,
                  DrawVerdict& verdict) {
    constexpr size_t kMostBands = 64;
    const size_t first = bands.size();
    if (!grid.uncoveredBoxes(box, kMostBands, bands)) {
        return;
    }
    int64_t shown = 0;
    for (size_t i = first; i < bands.size(); ++i) {
        shown += int64_t(bands[i].x1 - bands[i].x0) * (bands[i].y1 - bands[i].y0);
    }
    const double whole = double(box.x1 - box.x0 + 2.0f) * double(box.y1 - box.y0 + 2.0f);
    if (double(shown) * 2.0 > whole) {
        bands.resize(first);
        return;
    }
    verdict.firstBand = first;
    verdict.bandCount = bands.size() - first;
}

// Reads a draw's vertices a quad at a time, last first where it draws the
// engine's quads (else whole): a quad that later opaque quads hide, or that
// writes alpha 0 where that changes nothing, is left out; a quad that writes
// alpha 1 everywhere (vertex alphas and the texels it samples) hides what
// lies below it. The quads still drawn make up `runs`.
DrawVerdict judgeDraw(const RecordedFrame& frame, const Command& command, const CommandObjects& objects,
                      CoverageGrid& grid, std::vector<IndexRun>& runs, std::vector<PixelBox>& bands) {
    DrawVerdict verdict;
    DrawGeometry geometry(frame, command, objects);
    if (!geometry.known() || command.count <= 0) {
        return verdict;
    }
    const DWORD* rs = command.renderStates;
    bool colourOnly = !rs[D3DRS_STENCILENABLE] && !(rs[D3DRS_ZENABLE] && rs[D3DRS_ZWRITEENABLE] && objects.depth);
    bool overwrites = command.pixelShader == 0 && overwritesWithAlphaOne(rs, objects.depth != nullptr);
    bool keeps = command.pixelShader == 0 && keepsTargetWithAlphaZero(rs, colourOnly);
    bool quads = engineQuads(geometry, command);
    bool strip = command.mode == GL_TRIANGLE_STRIP && command.kind == Command::kDraw && command.count == 4;
    int32_t unit = quads ? 6 : command.count;
    int corners = quads || strip ? 4 : int(command.count);
    int32_t units = command.count / unit;
    static const int kCornerAt[4] = {0, 1, 2, 4};  // a quad's four vertices within its six indices
    static const bool kUnknownTexels[2] = {false, false};  // no texture is known to sample alpha 0
    static std::vector<uint8_t> shown;  // per quad; the device is used from one thread
    shown.assign(size_t(units), 0);
    int32_t shownCount = 0;
    bool allOne = overwrites && (quads || strip);
    size_t corner[4] = {};
    for (int32_t q = units; q-- > 0;) {
        float x[4], y[4];
        bool inDepth = true;
        bool diffuseOne = true;
        bool diffuseZero = true;
        TexRect uv{1e30f, 1e30f, -1e30f, -1e30f};
        PixelRect box{1e30f, 1e30f, -1e30f, -1e30f};
        for (int k = 0; k < corners; ++k) {
            size_t index = 0;
            if (!geometry.vertexIndex(q * unit + (quads ? kCornerAt[k] : k), index)) {
                return DrawVerdict{};
            }
            float px, py;
            inDepth = geometry.position(index, px, py) && inDepth;
            uint32_t alpha = geometry.diffuse(index) >> 24;
            diffuseOne = diffuseOne && alpha == 0xFF;
            diffuseZero = diffuseZero && alpha == 0;
            float u, v;
            geometry.texCoord(index, u, v);
            uv = {std::min(uv.u0, u), std::min(uv.v0, v), std::max(uv.u1, u), std::max(uv.v1, v)};
            box = {std::min(box.x0, px), std::min(box.y0, py), std::max(box.x1, px), std::max(box.y1, py)};
            if (k < 4) {
                x[k] = px;
                y[k] = py;
                corner[k] = index;
            }
        }
        bool changesNothing = keeps && combinerAlphaIs(false, command, kUnknownTexels, diffuseZero);
        if ((colourOnly && grid.covers(box)) || changesNothing) {
            continue;
        }
        shown[size_t(q)] = 1;
        ++shownCount;
        if (colourOnly && units == 1) {
            visibleBands(grid, box, bands, verdict);
        }
        if (!overwrites || !(quads || strip)) {
            continue;
        }
        bool stageOpaque[2] = {textureOpaqueIn(objects.textures[0], uv), textureOpaqueIn(objects.textures[1], uv)};
        bool one = combinerAlphaIs(true, command, stageOpaque, diffuseOne);
        allOne = allOne && one;
        PixelRect rect;
        if (one && inDepth && axisAlignedRect(x, y, strip, rect)) {
            grid.cover(rect);
        }
    }
    if (shownCount == 0) {
        verdict.hidden = true;
        return verdict;
    }
    verdict.opaque = allOne;
    if (shownCount < units) {
        verdict.firstRun = runs.size();
        for (int32_t q = 0; q < units; ++q) {
            if (!shown[size_t(q)]) {
                continue;
            }
            if (q > 0 && shown[size_t(q - 1)]) {
                runs.back().count += unit;
            } else {
                runs.push_back({q * unit, unit});
            }
        }
        verdict.runCount = runs.size() - verdict.firstRun;
    }
    if (allOne && units == 1 && !verdict.bandCount) {
        exactTextureCopy(command, objects, geometry, corner, verdict);
    }
    return verdict;
}

// Whether what the grid has seen covers every pixel of the command's target.
bool coversWholeTarget(const CoverageGrid& grid, const CommandObjects& objects) {
    return grid.covers({0.0f, 0.0f, float(objects.target->width) - 1.0f, float(objects.target->height) - 1.0f});
}

} // namespace

namespace KXGL {

// Judges the commands from `begin` on, last first: what a later opaque quad
// on the same target overwrites is hidden (of a clear, its colour); a clear
// of the colour hides everything before it.
void judgeCommands(const RecordedFrame& frame, size_t begin, std::vector<DrawVerdict>& verdicts,
                   std::vector<IndexRun>& runs, std::vector<PixelBox>& bands, size_t end) {
    verdicts.assign(frame.commands.size(), DrawVerdict{});
    runs.clear();
    bands.clear();
    CoverageGrid grid;
    uint64_t gridTarget = 0;
    for (size_t i = std::min(end, frame.commands.size()); i-- > begin;) {
        const Command& command = frame.commands[i];
        const CommandObjects& objects = frame.objects[i];
        if (command.targetSerial != gridTarget) {
            gridTarget = command.targetSerial;
            grid.reset(objects.target->width, objects.target->height);
        }
        if (command.kind == Command::kClear) {
            if (command.clearFlags & D3DCLEAR_TARGET) {
                // Colour that later opaque quads overwrite everywhere is not cleared.
                verdicts[i].hidden = coversWholeTarget(grid, objects);
                grid.coverAll();
            }
            continue;
        }
        verdicts[i] = judgeDraw(frame, command, objects, grid, runs, bands);
    }
}

bool overwritesWholeTarget(const RecordedFrame& frame, size_t index) {
    const CommandObjects& objects = frame.objects[index];
    CoverageGrid grid;
    grid.reset(objects.target->width, objects.target->height);
    std::vector<IndexRun> runs;
    std::vector<PixelBox> bands;
    judgeDraw(frame, frame.commands[index], objects, grid, runs, bands);
    return coversWholeTarget(grid, objects);
}

} // namespace KXGL
