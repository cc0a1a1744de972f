// Damage tracking. A software rasterizer pays for every fragment, and most
// of a frame's pixels are those of the frame before. Each target (render
// textures and the back buffer) keeps its pixels between frames; a frame is
// compared with the last one presented, command by command in order within
// each pass on a target, and redrawn only inside the boxes where they differ.
// Commands drawn inside a box are all the frame's commands there, in order,
// so the pixels inside come out as drawing the whole frame gives them; the
// pixels outside are those of the frame before, which drew them the same.

#include "d3d8_device_gl.h"

#include <cstddef>

namespace {

constexpr int kTile = 16;          // damage is drawn in whole tiles of this many pixels
constexpr size_t kMostRuns = 32;   // more boxes than this: coarser tiles
constexpr size_t kMostBoxes = 6;   // boxes drawn per target

bool empty(const PixelBox& b) { return b.x0 >= b.x1 || b.y0 >= b.y1; }

PixelBox intersection(const PixelBox& a, const PixelBox& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

PixelBox boxUnion(const PixelBox& a, const PixelBox& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

int64_t area(const PixelBox& b) { return empty(b) ? 0 : int64_t(b.x1 - b.x0) * (b.y1 - b.y0); }

PixelBox wholeTarget(const CommandObjects& objects) {
    return {0, 0, int(objects.target->width), int(objects.target->height)};
}

// The pixels a primitive between these pixel coordinates can touch: pixel i
// has its centre at i, and a pixel to spare on each side.
PixelBox pixelsAround(float x0, float y0, float x1, float y1, const PixelBox& target) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        return target;
    }
    auto clampTo = [](float v, int lo, int hi) { return int(std::max(float(lo), std::min(float(hi), v))); };
    return {clampTo(std::floor(x0) - 1.0f, 0, target.x1), clampTo(std::floor(y0) - 1.0f, 0, target.y1),
            clampTo(std::ceil(x1) + 2.0f, 0, target.x1), clampTo(std::ceil(y1) + 2.0f, 0, target.y1)};
}

struct Span {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    void add(float x, float y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
};

// One target's damage in a frame.
struct TargetDamage {
    uint64_t serial = 0;
    PixelBox whole{};
    bool all = false;  // the whole target
    bool cleared = true;  // its first command clears its colour
    std::vector<PixelBox> raw;
    std::vector<PixelBox> boxes;  // merged: disjoint, whole tiles
    bool merged = false;
    void add(const PixelBox& box) {
        PixelBox b = intersection(box, whole);
        if (all || empty(b)) {
            return;
        }
        if (area(b) == area(whole)) {
            all = true;
            raw.clear();
            return;
        }
        raw.push_back(b);
    }
    void merge();
};

// Marks the tiles the raw boxes touch and reads them back as boxes: runs of
// tiles in a row, joined to the row above where it has the same run.
void tileBoxes(const std::vector<PixelBox>& raw, const PixelBox& whole, int tile, std::vector<PixelBox>& boxes) {
    const int columns = (whole.x1 + tile - 1) / tile;
    const int rows = (whole.y1 + tile - 1) / tile;
    std::vector<uint8_t> marked(size_t(columns) * size_t(rows), 0);
    for (const PixelBox& b : raw) {
        for (int y = b.y0 / tile; y <= (b.y1 - 1) / tile; ++y) {
            for (int x = b.x0 / tile; x <= (b.x1 - 1) / tile; ++x) {
                marked[size_t(y) * size_t(columns) + size_t(x)] = 1;
            }
        }
    }
    boxes.clear();
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns;) {
            if (!marked[size_t(y) * size_t(columns) + size_t(x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < columns && marked[size_t(y) * size_t(columns) + size_t(end)]) {
                ++end;
            }
            PixelBox run{x * tile, y * tile, std::min(end * tile, whole.x1), std::min((y + 1) * tile, whole.y1)};
            bool joined = false;
            for (PixelBox& b : boxes) {
                if (b.y1 == run.y0 && b.x0 == run.x0 && b.x1 == run.x1) {
                    b.y1 = run.y1;
                    joined = true;
                    break;
                }
            }
            if (!joined) {
                boxes.push_back(run);
            }
            x = end;
        }
    }
}

// Few disjoint boxes over the damage: each box redraws the commands that
// reach into it, so many boxes cost the main thread more than the pixels
// they spare. Disjoint, because a pass that does not begin with a clear
// (a target drawn twice in a frame) must not draw a pixel twice.
void TargetDamage::merge() {
    if (merged) {
        return;
    }
    merged = true;
    boxes.clear();
    if (all) {
        boxes.push_back(whole);
        return;
    }
    if (raw.empty()) {
        return;
    }
    for (int tile = kTile;; tile *= 2) {
        tileBoxes(raw, whole, tile, boxes);
        if (boxes.size() <= kMostRuns || tile >= std::max(whole.x1, whole.y1)) {
            break;
        }
    }
    while (boxes.size() > kMostBoxes) {
        size_t bestA = 0, bestB = 1;
        int64_t bestWaste = INT64_MAX;
        for (size_t a = 0; a < boxes.size(); ++a) {
            for (size_t b = a + 1; b < boxes.size(); ++b) {
                int64_t waste = area(boxUnion(boxes[a], boxes[b])) - area(boxes[a]) - area(boxes[b]);
                if (waste < bestWaste) {
                    bestWaste = waste, bestA = a, bestB = b;
                }
            }
        }
        PixelBox joined = boxUnion(boxes[bestA], boxes[bestB]);
        boxes.erase(boxes.begin() + std::ptrdiff_t(bestB));
        boxes.erase(boxes.begin() + std::ptrdiff_t(bestA));
        // The joined box may now overlap others: it takes them in.
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (!empty(intersection(boxes[i], joined))) {
                    joined = boxUnion(joined, boxes[i]);
                    boxes.erase(boxes.begin() + std::ptrdiff_t(i));
                    grew = true;
                    break;
                }
            }
        }
        boxes.push_back(joined);
    }
}

// Consecutive commands on one target.
struct Pass {
    uint64_t target;
    size_t begin, end;
};

std::vector<Pass> passesOf(const RecordedFrame& frame) {
    std::vector<Pass> passes;
    for (size_t i = 0; i < frame.commands.size(); ++i) {
        uint64_t target = frame.commands[i].targetSerial;
        if (passes.empty() || passes.back().target != target) {
            passes.push_back({target, i, i});
        }
        passes.back().end = i + 1;
    }
    return passes;
}

// What each pass's target texture has been given by uploads: a render
// texture written other than by drawing no longer holds what was drawn.
std::vector<uint64_t> targetVersions(const RecordedFrame& frame, const std::vector<Pass>& passes) {
    std::vector<uint64_t> versions;
    for (const Pass& pass : passes) {
        const IDirect3DTexture8* texture = frame.objects[pass.begin].target->texture;
        versions.push_back(texture ? texture->version : 0);
    }
    return versions;
}

// Everything a draw's pixels depend on but where its vertices lie.
bool sameStates(const Command& a, const Command& b) {
    return memcmp(&a, &b, offsetof(Command, vertexBytes)) == 0 && a.mode == b.mode;
}

bool sameBytes(const RecordedFrame& now, const Command& a, const RecordedFrame& before, const Command& b,
               size_t firstVertex, size_t vertices) {
    const size_t from = firstVertex * a.stride;
    const size_t bytes = vertices * a.stride;
    if (from + bytes > a.vertexBytes || from + bytes > b.vertexBytes) {
        return false;
    }
    return memcmp(now.vertices.data() + a.vertexOffset + from, before.vertices.data() + b.vertexOffset + from,
                  bytes) == 0;
}

// Adds to the damage where command i of the new frame and command j of the
// previous one draw differently.
void compareCommand(const RecordedFrame& now, size_t i, const RecordedFrame& before, size_t j, TargetDamage& damage) {
    const Command& a = now.commands[i];
    const Command& b = before.commands[j];
    const CommandShape& sa = now.shapes[i];
    const CommandShape& sb = before.shapes[j];
    if (a.kind == Command::kClear || b.kind == Command::kClear) {
        if (a.kind != b.kind || memcmp(&a, &b, sizeof(Command)) != 0) {
            damage.add(damage.whole);
        }
        return;
    }
    if (!sameStates(a, b)) {
        damage.add(sa.box);
        damage.add(sb.box);
        return;
    }
    if (sa.quadCount && sb.quadCount) {
        // Batched quads: a quad whose four vertices are the same draws the same pixels.
        const uint32_t paired = std::min(sa.quadCount, sb.quadCount);
        for (uint32_t q = 0; q < std::max(sa.quadCount, sb.quadCount); ++q) {
            const QuadShape* qa = q < sa.quadCount ? &now.quads[sa.firstQuad + q] : nullptr;
            const QuadShape* qb = q < sb.quadCount ? &before.quads[sb.firstQuad + q] : nullptr;
            if (q < paired && qa->vertex == qb->vertex && sameBytes(now, a, before, b, qa->vertex, 4)) {
                continue;
            }
            if (q < paired && qa->vertex != qb->vertex) {
                const size_t bytes = size_t(a.stride) * 4;
                const size_t fa = size_t(qa->vertex) * a.stride;
                const size_t fb = size_t(qb->vertex) * b.stride;
                if (fa + bytes <= a.vertexBytes && fb + bytes <= b.vertexBytes &&
                    memcmp(now.vertices.data() + a.vertexOffset + fa, before.vertices.data() + b.vertexOffset + fb,
                           bytes) == 0) {
                    continue;
                }
            }
            if (qa) damage.add(qa->box);
            if (qb) damage.add(qb->box);
        }
        return;
    }
    const bool same = a.kind == b.kind && a.first == b.first && a.count == b.count && a.startIndex == b.startIndex &&
                      a.baseVertex == b.baseVertex && a.indexSerial == b.indexSerial &&
                      a.indexVersion == b.indexVersion && sa.vertexLo == sb.vertexLo && sa.vertexHi == sb.vertexHi &&
                      sameBytes(now, a, before, b, sa.vertexLo, sa.vertexHi - sa.vertexLo);
    if (!same) {
        damage.add(sa.box);
        damage.add(sb.box);
    }
}

// Where a quad that samples a render texture shows the texels in the boxes:
// each box mapped through the quad's texture coordinates to its pixels, with
// a texel and a pixel to spare for filtering. A quad that does not show its
// texture upright and unrepeated counts whole where it shows any damage.
void addSampledDamage(const DrawGeometry& geometry, const size_t* corner, const PixelBox& quadBox,
                      const IDirect3DTexture8* texture, const std::vector<PixelBox>& texels, TargetDamage& damage) {
    if (texels.empty()) {
        return;
    }
    float x[4], y[4], u[4], v[4];
    for (int k = 0; k < 4; ++k) {
        geometry.position(corner[k], x[k], y[k]);
        geometry.texCoord(corner[k], u[k], v[k]);
    }
    bool upright = true;
    for (int p = 0; p < 4 && upright; ++p) {
        for (int q = p + 1; q < 4 && upright; ++q) {
            auto same = [](float s, float t) { return std::fabs(s - t) < 1e-4f; };
            // u follows x alone and v follows y alone.
            if ((same(x[p], x[q]) && !same(u[p], u[q])) || (same(y[p], y[q]) && !same(v[p], v[q])) ||
                (!same(x[p], x[q]) && same(u[p], u[q])) || (!same(y[p], y[q]) && same(v[p], v[q]))) {
                upright = false;
            }
        }
    }
    Span uv;
    for (int k = 0; k < 4; ++k) {
        uv.add(u[k], v[k]);
    }
    if (!upright || uv.x0 < 0.0f || uv.y0 < 0.0f || uv.x1 > 1.0f || uv.y1 > 1.0f) {
        damage.add(quadBox);
        return;
    }
    // The corner with the least x, and the one with the most.
    int lo = 0, hi = 0, top = 0, bottom = 0;
    for (int k = 1; k < 4; ++k) {
        if (x[k] < x[lo]) lo = k;
        if (x[k] > x[hi]) hi = k;
        if (y[k] < y[top]) top = k;
        if (y[k] > y[bottom]) bottom = k;
    }
    const float w = float(texture->width);
    const float h = float(texture->height);
    const PixelBox target = damage.whole;
    for (const PixelBox& t : texels) {
        const float tu0 = float(t.x0 - 1) / w, tu1 = float(t.x1 + 1) / w;
        const float tv0 = float(t.y0 - 1) / h, tv1 = float(t.y1 + 1) / h;
        const float sx = (x[hi] - x[lo]) / (u[hi] - u[lo]);
        const float sy = (y[bottom] - y[top]) / (v[bottom] - v[top]);
        const float ax = x[lo] + (tu0 - u[lo]) * sx, bx = x[lo] + (tu1 - u[lo]) * sx;
        const float ay = y[top] + (tv0 - v[top]) * sy, by = y[top] + (tv1 - v[top]) * sy;
        PixelBox shown = pixelsAround(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by), target);
        damage.add(intersection(shown, quadBox));
    }
}

// Where a texture repeats, filtering at one edge reads texels of the
// opposite edge: damage along an edge also lies beyond the other one.
std::vector<PixelBox> wrappedAround(const std::vector<PixelBox>& boxes, const PixelBox& whole, const DWORD* stage) {
    std::vector<PixelBox> texels = boxes;
    const bool wrapU = stage[D3DTSS_ADDRESSU] != D3DTADDRESS_CLAMP;
    const bool wrapV = stage[D3DTSS_ADDRESSV] != D3DTADDRESS_CLAMP;
    for (const PixelBox& b : boxes) {
        PixelBox across = b;
        if (wrapU && b.x0 <= 0) across.x1 = whole.x1 + 1, across.x0 = whole.x1;
        if (wrapU && b.x1 >= whole.x1) across.x0 = whole.x0 - 1, across.x1 = whole.x0;
        PixelBox down = b;
        if (wrapV && b.y0 <= 0) down.y1 = whole.y1 + 1, down.y0 = whole.y1;
        if (wrapV && b.y1 >= whole.y1) down.y0 = whole.y0 - 1, down.y1 = whole.y0;
        if (across.x0 != b.x0) texels.push_back(across);
        if (down.y0 != b.y0) texels.push_back(down);
        if (across.x0 != b.x0 && down.y0 != b.y0) texels.push_back({across.x0, down.y0, across.x1, down.y1});
    }
    return texels;
}

TargetDamage* damageOf(std::vector<TargetDamage>& damage, uint64_t serial) {
    for (TargetDamage& d : damage) {
        if (d.serial == serial) {
            return &d;
        }
    }
    return nullptr;
}

// A draw's share of the damage through the render textures it samples that
// the frame drew into before it.
void addSampledDamage(const RecordedFrame& frame, size_t i, std::vector<TargetDamage>& damage, TargetDamage& mine) {
    const Command& command = frame.commands[i];
    const CommandObjects& objects = frame.objects[i];
    const CommandShape& shape = frame.shapes[i];
    for (int stage = 0; stage < kStages; ++stage) {
        const IDirect3DTexture8* texture = objects.textures[stage];
        TargetDamage* drawn = texture ? damageOf(damage, texture->serial) : nullptr;
        if (!drawn) {
            continue;
        }
        drawn->merge();
        if (drawn->boxes.empty()) {
            continue;
        }
        const std::vector<PixelBox> texels = wrappedAround(drawn->boxes, drawn->whole, command.stageStates[stage]);
        DrawGeometry geometry(frame, command, objects);
        const bool strip = command.kind == Command::kDraw && command.mode == GL_TRIANGLE_STRIP && command.count == 4;
        if (!geometry.known() || (!shape.quadCount && !strip)) {
            mine.add(shape.box);
            continue;
        }
        if (strip) {
            const size_t corner[4] = {size_t(command.first), size_t(command.first) + 1, size_t(command.first) + 2,
                                      size_t(command.first) + 3};
            addSampledDamage(geometry, corner, shape.box, texture, texels, mine);
            continue;
        }
        for (uint32_t q = 0; q < shape.quadCount; ++q) {
            const QuadShape& quad = frame.quads[shape.firstQuad + q];
            const size_t corner[4] = {quad.vertex, quad.vertex + 1, quad.vertex + 2, quad.vertex + 3};
            addSampledDamage(geometry, corner, quad.box, texture, texels, mine);
        }
    }
}

enum class Damage { Whole, Drawn };

// Works out each target's damage; false when the frame must be drawn whole.
bool findDamage(const KXGLDeviceState* gl, const std::vector<Pass>& passes, std::vector<TargetDamage>& damage) {
    const RecordedFrame& now = gl->frame;
    const RecordedFrame& before = gl->previous;
    if (!gl->previousComplete || gl->damaged || now.executed != 0 || now.truncated || before.truncated ||
        before.shapes.size() != before.commands.size() || now.commands.empty()) {
        return false;
    }
    const std::vector<Pass> previous = passesOf(before);
    if (previous.size() != passes.size() || targetVersions(now, passes) != gl->previousTargetVersions) {
        return false;
    }
    for (size_t p = 0; p < passes.size(); ++p) {
        if (passes[p].target != previous[p].target) {
            return false;  // targets drawn in another order
        }
        const Pass& pass = passes[p];
        if (!damageOf(damage, pass.target)) {
            TargetDamage d;
            d.serial = pass.target;
            d.whole = wholeTarget(now.objects[pass.begin]);
            // A target not cleared first keeps what earlier frames drew: it is drawn whole.
            const Command& first = now.commands[pass.begin];
            d.cleared = first.kind == Command::kClear && (first.clearFlags & D3DCLEAR_TARGET);
            d.all = !d.cleared;
            damage.push_back(d);
        }
    }
    for (size_t i = 0; i < now.commands.size(); ++i) {
        const Command& command = now.commands[i];
        const CommandObjects& objects = now.objects[i];
        const DWORD* rs = command.renderStates;
        if (command.kind != Command::kClear && objects.depth && rs[D3DRS_ZENABLE]) {
            return false;  // depth is cleared only when first tested, once per frame
        }
        // A render texture sampled before the frame has finished drawing it
        // shows a picture that is in no target at the end: drawn whole.
        for (const IDirect3DTexture8* texture : objects.textures) {
            TargetDamage* drawn = texture ? damageOf(damage, texture->serial) : nullptr;
            if (!drawn) {
                continue;
            }
            for (size_t later = i + 1; later < now.commands.size(); ++later) {
                if (now.commands[later].targetSerial == texture->serial) {
                    drawn->all = true;
                    break;
                }
            }
        }
    }
    for (size_t p = 0; p < passes.size(); ++p) {
        const Pass& pass = passes[p];
        const Pass& old = previous[p];
        TargetDamage& mine = *damageOf(damage, pass.target);
        const size_t count = pass.end - pass.begin;
        const size_t oldCount = old.end - old.begin;
        for (size_t k = 0; k < std::max(count, oldCount) && !mine.all; ++k) {
            if (k < count && k < oldCount) {
                compareCommand(now, pass.begin + k, before, old.begin + k, mine);
            } else if (k < count) {
                mine.add(now.shapes[pass.begin + k].box);
            } else {
                mine.add(before.shapes[old.begin + k].box);
            }
        }
        for (size_t i = pass.begin; i < pass.end && !mine.all; ++i) {
            if (now.commands[i].kind != Command::kClear) {
                addSampledDamage(now, i, damage, mine);
            }
        }
    }
    return true;
}

// Reads the back buffer's pixels as they are stored, or as drawn straight
// into the window (rows bottom up).
std::vector<uint32_t> readBackBuffer(KXGLDeviceState* gl, bool window) {
    const IDirect3DSurface8* back = gl->backBuffer;
    std::vector<uint32_t> pixels(size_t(back->width) * back->height);
    if (window) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->readFramebuffer);
        attachColour(GL_READ_FRAMEBUFFER, gl->backBuffer);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, GLsizei(back->width), GLsizei(back->height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->drawFramebuffer);
    return pixels;
}

// Draws the frame whole once more over what its damage drew, and counts a
// frame whose picture differs.
void checkAgainstWhole(KXGLDeviceState* gl, bool straight) {
    const std::vector<uint32_t> partial = readBackBuffer(gl, straight);
    gl->replayToWindow = straight;
    replayRange(gl, gl->frame, 0, gl->frame.commands.size());
    gl->replayToWindow = false;
    const std::vector<uint32_t> whole = readBackBuffer(gl, straight);
    ++gStatistics.checkedPresents;
    for (size_t i = 0; i < whole.size(); ++i) {
        if ((partial[i] & 0xFFFFFF) != (whole[i] & 0xFFFFFF)) {
            ++gStatistics.mismatchedPresents;
            fprintf(stderr, "damage tracking: present %llu differs from the whole frame at (%zu, %zu): %06x, not %06x\n",
                    (unsigned long long)gStatistics.presents, i % gl->backBuffer->width, i / gl->backBuffer->width,
                    partial[i] & 0xFFFFFF, whole[i] & 0xFFFFFF);
            break;
        }
    }
}

// A fade: the last draw of a pass is a quad over its whole target, with the
// same pixels under it frame after frame and another colour each time. The
// target then changes whole, yet only the quad needs drawing: the pixels
// before it are kept (UnderVeil) and copied back while the commands that drew
// them stay the same.

// Whether command i of the frame draws as kept command k: the same command
// (where its vertex bytes lie in the frame aside) reading the same bytes.
bool drawsAsKept(const RecordedFrame& frame, size_t i, const Command& kept, const unsigned char* keptBytes) {
    const Command& command = frame.commands[i];
    constexpr size_t kOffsetEnd = offsetof(Command, vertexOffset) + sizeof(Command::vertexOffset);
    if (memcmp(&command, &kept, offsetof(Command, vertexOffset)) != 0 ||
        memcmp(reinterpret_cast<const char*>(&command) + kOffsetEnd, reinterpret_cast<const char*>(&kept) + kOffsetEnd,
               sizeof(Command) - kOffsetEnd) != 0) {
        return false;
    }
    return command.kind == Command::kClear ||
           memcmp(frame.vertices.data() + command.vertexOffset, keptBytes, command.vertexBytes) == 0;
}

// Whether the pass's commands before its last draw as the kept commands
// given, whose vertex bytes lie in the given store.
bool drawsUnderAs(const RecordedFrame& frame, const Pass& pass, const Command* kept, const unsigned char* keptVertices) {
    for (size_t k = 0; k < pass.end - 1 - pass.begin; ++k) {
        if (!drawsAsKept(frame, pass.begin + k, kept[k], keptVertices + kept[k].vertexOffset)) {
            return false;
        }
    }
    return true;
}

// Whether the pass's commands before its last are those of the other frame's pass.
bool samePictureUnder(const RecordedFrame& frame, const Pass& pass, const RecordedFrame& other, const Pass& otherPass) {
    return otherPass.end - otherPass.begin >= pass.end - 1 - pass.begin &&
           drawsUnderAs(frame, pass, other.commands.data() + otherPass.begin, other.vertices.data());
}

bool keptUnder(const UnderVeil& kept, const RecordedFrame& frame, const Pass& pass) {
    return kept.target == pass.target && kept.commands.size() == pass.end - 1 - pass.begin &&
           drawsUnderAs(frame, pass, kept.commands.data(), kept.vertices.data());
}

// Whether a pass ends in a veil whose picture under it can be kept: a render
// texture drawn once in the frame, cleared first, its last command a draw
// over all of it, and nothing before that sampling a target the frame draws
// (whose pixels the commands do not tell).
bool veiled(const RecordedFrame& frame, const Pass& pass, const std::vector<Pass>& passes,
            std::vector<TargetDamage>& damage) {
    const TargetDamage* mine = damageOf(damage, pass.target);
    const size_t last = pass.end - 1;
    if (!mine || !mine->cleared || pass.end - pass.begin < 2 || !frame.objects[pass.begin].target->texture ||
        frame.commands[last].kind == Command::kClear || area(frame.shapes[last].box) != area(mine->whole)) {
        return false;
    }
    for (const Pass& other : passes) {
        if (&other != &pass && other.target == pass.target) {
            return false;
        }
    }
    for (size_t i = pass.begin; i < last; ++i) {
        for (const IDirect3DTexture8* texture : frame.objects[i].textures) {
            if (texture && damageOf(damage, texture->serial)) {
                return false;
            }
        }
    }
    return true;
}

// Copies a texture's level 0 into another of the same size.
void copyTexture(KXGLDeviceState* gl, GLuint from, GLuint to, UINT width, UINT height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl->drawFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to, 0);
    attachDepth(GL_DRAW_FRAMEBUFFER, nullptr);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(0, 0, GLint(width), GLint(height), 0, 0, GLint(width), GLint(height), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    DWORD mask = gl->applied.valid ? gl->applied.renderStates[D3DRS_COLORWRITEENABLE] : 0xF;
    glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->drawFramebuffer);
    gl->applied.targetSerial = 0;  // the next command binds its own target
}

// Keeps the target's pixels, drawn by the pass up to its last command.
void keepUnder(KXGLDeviceState* gl, const RecordedFrame& frame, const Pass& pass) {
    UnderVeil& kept = gl->underVeil;
    const IDirect3DSurface8* target = frame.objects[pass.begin].target;
    if (kept.texture && (kept.width != target->width || kept.height != target->height)) {
        dropUnderVeil(gl);
    }
    if (!kept.texture) {
        glGenTextures(1, &kept.texture);
        glBindTexture(GL_TEXTURE_2D, kept.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(target->width), GLsizei(target->height), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        kept.width = target->width;
        kept.height = target->height;
        KXP::countMemory(KXP::MemoryKind::RenderTargets, int64_t(kept.width) * kept.height * 4);
    }
    copyTexture(gl, target->texture->name, kept.texture, kept.width, kept.height);
    kept.target = pass.target;
    kept.commands.clear();
    kept.vertices.clear();
    for (size_t i = pass.begin; i + 1 < pass.end; ++i) {
        Command command = frame.commands[i];
        const unsigned char* bytes = frame.vertices.data() + command.vertexOffset;
        command.vertexOffset = kept.vertices.size();
        if (command.kind != Command::kClear) {
            kept.vertices.insert(kept.vertices.end(), bytes, bytes + command.vertexBytes);
        }
        kept.commands.push_back(command);
    }
}

} // namespace

namespace KXGL {

void dropUnderVeil(KXGLDeviceState* gl) {
    UnderVeil& kept = gl->underVeil;
    if (kept.texture) {
        glDeleteTextures(1, &kept.texture);
        KXP::countMemory(KXP::MemoryKind::RenderTargets, -int64_t(kept.width) * kept.height * 4);
    }
    kept = UnderVeil{};
}

void shapeCommands(RecordedFrame& frame) {
    for (size_t i = frame.shapes.size(); i < frame.commands.size(); ++i) {
        const Command& command = frame.commands[i];
        const CommandObjects& objects = frame.objects[i];
        CommandShape shape{};
        const PixelBox target = wholeTarget(objects);
        shape.box = target;
        if (command.kind == Command::kClear) {
            frame.shapes.push_back(shape);
            continue;
        }
        DrawGeometry geometry(frame, command, objects);
        shape.vertexLo = 0;
        shape.vertexHi = uint32_t(geometry.vertexCount());
        Span span;
        bool read = true;
        if (command.kind == Command::kDraw) {
            shape.vertexLo = uint32_t(command.first);
            shape.vertexHi = uint32_t(std::min(size_t(command.first) + size_t(command.count), geometry.vertexCount()));
            for (uint32_t v = shape.vertexLo; v < shape.vertexHi && geometry.known(); ++v) {
                float x, y;
                geometry.position(v, x, y);
                span.add(x, y);
            }
        } else {
            uint32_t lo = UINT32_MAX, hi = 0;
            for (int32_t n = 0; n < command.count && read; ++n) {
                size_t v = 0;
                read = geometry.vertexIndex(n, v);
                if (read) {
                    lo = std::min(lo, uint32_t(v));
                    hi = std::max(hi, uint32_t(v) + 1);
                    if (geometry.known()) {
                        float x, y;
                        geometry.position(v, x, y);
                        span.add(x, y);
                    }
                }
            }
            if (read && lo < hi) {
                shape.vertexLo = lo;
                shape.vertexHi = hi;
            }
        }
        if (geometry.known() && read && span.x0 <= span.x1) {
            shape.box = pixelsAround(span.x0, span.y0, span.x1, span.y1, target);
        }
        if (geometry.known() && read && engineQuads(geometry, command)) {
            shape.firstQuad = uint32_t(frame.quads.size());
            shape.quadCount = uint32_t(command.count / 6);
            for (int32_t n = 0; n < command.count; n += 6) {
                size_t v = 0;
                geometry.vertexIndex(n, v);
                Span quad;
                for (size_t k = 0; k < 4; ++k) {
                    float x, y;
                    geometry.position(v + k, x, y);
                    quad.add(x, y);
                }
                frame.quads.push_back({uint32_t(v), pixelsAround(quad.x0, quad.y0, quad.x1, quad.y1, target)});
            }
        }
        frame.shapes.push_back(shape);
    }
}

DamageDrawn drawDamage(KXGLDeviceState* gl, bool straightPossible) {
    RecordedFrame& frame = gl->frame;
    shapeCommands(frame);
    const std::vector<Pass> passes = passesOf(frame);
    std::vector<TargetDamage> damage;
    const bool partial = findDamage(gl, passes, damage);
    gl->previousTargetVersions = targetVersions(frame, passes);
    if (!partial) {
        dropUnderVeil(gl);
        return DamageDrawn::Whole;
    }
    // A pass changed whole under a veil: its picture is copied back where
    // kept, or kept once it stayed the same since the previous frame.
    const Pass* veil = nullptr;
    bool restore = false;
    const std::vector<Pass> previous = passesOf(gl->previous);
    for (size_t p = 0; p < passes.size() && !veil; ++p) {
        if (damageOf(damage, passes[p].target)->all && veiled(frame, passes[p], passes, damage)) {
            restore = keptUnder(gl->underVeil, frame, passes[p]);
            if (restore || samePictureUnder(frame, passes[p], gl->previous, previous[p])) {
                veil = &passes[p];
            }
        }
    }
    if (!veil) {
        dropUnderVeil(gl);
        if (std::all_of(damage.begin(), damage.end(), [](const TargetDamage& d) { return d.all; })) {
            return DamageDrawn::Whole;
        }
    }
    // A back buffer that changed whole is drawn straight into the window, as
    // a whole frame is; one drawn in part starts from the picture shown.
    const TargetDamage* back = damageOf(damage, gl->backBuffer->serial);
    const bool straight = straightPossible && back && back->all;
    if (straight) {
        dropShownCommands(gl);  // this frame replaces the picture
    }
    fillBackBuffer(gl);
    int64_t started = threadCpuNanoseconds();
    judgeFrame(gl, frame);
    gStatistics.glCpuNanoseconds += uint64_t(threadCpuNanoseconds() - started);
    for (const Pass& pass : passes) {
        TargetDamage& d = *damageOf(damage, pass.target);
        d.merge();
        gl->replayToWindow = straight && pass.target == gl->backBuffer->serial;
        if (&pass == veil) {
            const size_t last = pass.end - 1;
            const IDirect3DSurface8* target = frame.objects[pass.begin].target;
            gl->clip = nullptr;
            glDisable(GL_SCISSOR_TEST);
            if (restore) {
                copyTexture(gl, gl->underVeil.texture, target->texture->name, target->width, target->height);
                ++gStatistics.underVeilPresents;
            } else {
                // Drawn as if the veil were not there yet: nothing under it is left out for it.
                judgeCommands(frame, 0, gl->verdicts, gl->runs, gl->bands, last);
                replayRange(gl, frame, pass.begin, last);
                keepUnder(gl, frame, pass);
                judgeFrame(gl, frame);
            }
            replayRange(gl, frame, last, pass.end);
            continue;
        }
        for (const PixelBox& box : d.boxes) {
            gl->clip = &box;
            glEnable(GL_SCISSOR_TEST);
            glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
            replayRange(gl, frame, pass.begin, pass.end);
        }
    }
    gl->replayToWindow = false;
    gl->clip = nullptr;
    glDisable(GL_SCISSOR_TEST);
    ++gStatistics.partialPresents;
    // Drawing again whole is drawing twice where a target keeps what it held.
    const bool redrawable = std::all_of(damage.begin(), damage.end(), [](const TargetDamage& d) { return d.cleared; });
    if (gl->checkDamage && redrawable && frame.objects.back().target == gl->backBuffer) {
        checkAgainstWhole(gl, straight);
    }
    frame.executed = frame.commands.size();
    ++gl->batch;  // what was sampled has been drawn; textures may change now
    return straight ? DamageDrawn::Straight : DamageDrawn::InPart;
}

} // namespace KXGL
