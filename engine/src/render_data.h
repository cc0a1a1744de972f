// The engine's one vertex format and the unit of geometry handed to the
// render system: vertices in that format, counted texture references and the
// draw settings.
#pragma once

#include <cstdint>
#include <vector>

namespace KX {

class Texture;

enum VertexElement {
    kVertexPosition = 1,
    kVertexNormal = 2,
    kVertexDiffuse = 4,
    kVertexSpecular = 8,
    kVertexTexture0 = 16,
};

// The configured vertex format flags (the engine sets 21: position, diffuse,
// texture set 0). The configuration manager owns this value once it exists.
int getVertexFormatFlags();
void setVertexFormatFlags(int flags);

// Recomputes the cached layout when the flags changed; returns the stride.
int updateVertexLayout();
// Byte offset of an element (one of the bit values) in a vertex.
int getVertexOffset(int elementBit);
int getVertexStride();
uint32_t getVertexFVF();

struct VertexArray {
    uint8_t* bytes = nullptr;
    uint32_t count = 0;
};

class RenderData {
public:
    RenderData() = default;
    RenderData(const RenderData& other);
    RenderData& operator=(const RenderData&) = delete;
    virtual ~RenderData();

    // Replaces the vertex array with count zeroed vertices in the current format.
    void allocateVertices(uint32_t count);
    void freeVertices();
    uint8_t* vertex(uint32_t index) const;
    void setPosition(uint32_t index, float x, float y, float z = 0.0f);
    void setDiffuse(uint32_t index, uint32_t argb);
    void setTexCoord(uint32_t index, float u, float v);
    uint32_t getDiffuse(uint32_t index) const;
    uint32_t getVertexCount() const { return vertices ? vertices->count : 0; }

    void releaseTextures();
    void addTexturesFrom(const RenderData& other);
    // Appends a texture and takes a reference on it (null entries take none).
    void addTexture(Texture* texture);

    VertexArray* vertices = nullptr;
    std::vector<Texture*> textures;
    int primitiveType = 0;
    int blendMode = 0;
    int addressMode = 0;
    int pairedTextures = 0;
};

} // namespace KX
