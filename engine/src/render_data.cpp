/*
 * Keeps one process-wide vertex layout derived from a bit mask of element flags, caching each
 * element's byte offset and the stride until the flags change, and lets RenderData read and write
 * vertices through those offsets. RenderData owns its vertex array and holds a counted reference
 * on each non-null texture in its list: the copy constructor, addTexture and addTexturesFrom take
 * references, while releaseTextures and the destructor drop them. Every vertex access goes through
 * getVertexStride and getVertexOffset, so vertices must be allocated and written under the same
 * flags they are read with.
 */
#include "render_data.h"

#include "texture_dx8.h"

#include <cstring>

namespace KX {

namespace {

// Defaults to 21, which is position, diffuse and texture set 0: a stride of 12 + 4 + 8 = 24 bytes.
int gVertexFormatFlags = 21;
// Zero means nothing is cached yet, so flags of 0 are recomputed on every call.
int gCachedFlags = 0;
int gStride = 0;
// Offset of each of the 32 possible element bits, indexed by bit position.
int gOffsets[32] = {};

// Bytes an element takes: 12 for position and normal, 4 for each colour, 8 for each bit from 16 to
// 2048, and 0 for any other bit.
int elementSize(uint32_t bit) {
    switch (bit) {
    case 1: return 12;
    case 2: return 12;
    case 4: return 4;
    case 8: return 4;
    default: return bit >= 16 && bit <= 2048 ? 8 : 0;
    }
}

} // namespace

int getVertexFormatFlags() { return gVertexFormatFlags; }

void setVertexFormatFlags(int flags) { gVertexFormatFlags = flags; }

int updateVertexLayout() {
    int flags = gVertexFormatFlags;
    if (flags == gCachedFlags && gCachedFlags != 0) {
        return gStride;
    }
    int offset = 0;
    for (int i = 0; i < 32; ++i) {
        uint32_t bit = 1u << i;
        // Absent elements point at where the next present one starts.
        gOffsets[i] = offset;
        if ((static_cast<uint32_t>(flags) & bit) != 0) {
            offset += elementSize(bit);
        }
    }
    gStride = offset;
    gCachedFlags = flags;
    return gStride;
}

// With flags 21 the offsets come out as position 0, diffuse 12 and texture set 0 at 16; a value
// with zero or several bits set gives 0.
int getVertexOffset(int elementBit) {
    updateVertexLayout();
    uint32_t bit = static_cast<uint32_t>(elementBit);
    if (bit == 0 || (bit & (bit - 1)) != 0) {
        return 0; // not a single element
    }
    return gOffsets[__builtin_ctz(bit)];
}

int getVertexStride() { return updateVertexLayout(); }

// Reads the flags directly, not the cache; each table entry pairs an element bit with the value
// ORed in when that bit is set.
uint32_t getVertexFVF() {
    static const uint32_t table[11][2] = {
        {1, 0x002},    {4, 0x040},    {16, 0x100},   {32, 0x200},   {64, 0x300},  {128, 0x400},
        {256, 0x500},  {512, 0x600},  {1024, 0x700}, {2048, 0x800}, {2, 0x010},
    };
    uint32_t fvf = 0;
    for (const auto& entry : table) {
        if (static_cast<uint32_t>(gVertexFormatFlags) & entry[0]) {
            fvf |= entry[1];
        }
    }
    return fvf;
}

// Copies the vertices at the current stride and takes a reference on each non-null texture the
// copied list holds.
RenderData::RenderData(const RenderData& other)
    : textures(other.textures),
      primitiveType(other.primitiveType),
      blendMode(other.blendMode),
      addressMode(other.addressMode),
      pairedTextures(other.pairedTextures) {
    if (other.vertices) {
        allocateVertices(other.vertices->count);
        memcpy(vertices->bytes, other.vertices->bytes, size_t(other.vertices->count) * size_t(getVertexStride()));
    }
    for (Texture* texture : textures) {
        if (texture) {
            texture->addRef();
        }
    }
}

RenderData::~RenderData() {
    releaseTextures();
    freeVertices();
}

// Allocates one byte more than count times stride, zero-filled by the trailing (); the old array
// is freed first.
void RenderData::allocateVertices(uint32_t count) {
    freeVertices();
    vertices = new VertexArray;
    vertices->count = count;
    vertices->bytes = new uint8_t[size_t(count) * size_t(getVertexStride()) + 1]();
}

void RenderData::freeVertices() {
    if (vertices) {
        delete[] vertices->bytes;
        delete vertices;
        vertices = nullptr;
    }
}

// Checks neither vertices nor index: callers must have allocated and must stay below
// getVertexCount.
uint8_t* RenderData::vertex(uint32_t index) const {
    return vertices->bytes + size_t(index) * size_t(getVertexStride());
}

void RenderData::setPosition(uint32_t index, float x, float y, float z) {
    float xyz[3] = {x, y, z};
    memcpy(vertex(index) + getVertexOffset(kVertexPosition), xyz, sizeof(xyz));
}

void RenderData::setDiffuse(uint32_t index, uint32_t argb) {
    // Stored little-endian: bytes B, G, R, A.
    memcpy(vertex(index) + getVertexOffset(kVertexDiffuse), &argb, 4);
}

void RenderData::setTexCoord(uint32_t index, float u, float v) {
    float uv[2] = {u, v};
    memcpy(vertex(index) + getVertexOffset(kVertexTexture0), uv, sizeof(uv));
}

uint32_t RenderData::getDiffuse(uint32_t index) const {
    uint32_t argb = 0;
    memcpy(&argb, vertex(index) + getVertexOffset(kVertexDiffuse), 4);
    return argb;
}

void RenderData::releaseTextures() {
    for (Texture* texture : textures) {
        if (texture) {
            texture->release();
        }
    }
    textures.clear();
}

void RenderData::addTexturesFrom(const RenderData& other) {
    for (Texture* texture : other.textures) {
        if (texture) {
            texture->addRef();
            textures.push_back(texture);
        }
    }
}

void RenderData::addTexture(Texture* texture) {
    if (texture) {
        texture->addRef();
    }
    textures.push_back(texture);
}

} // namespace KX
