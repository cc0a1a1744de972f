// The engine's general image on screen: a textured rectangle cut into a grid
// of cells whose points can be placed, coloured and given texture coordinates
// one by one. The default 1 x 1 grid is a plain rotated, scaled quad; a finer
// grid (a "Mesh" description) bends, fades or stretches. Sprites are created,
// owned and destroyed by SpriteManager<Sprite>; a sprite has no lock of its own.
#pragma once

#include "color.h"
#include "rect.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KX {

class LuaScript;
class RenderData;
class Texture;
class XmlDataReader;
struct Matrix3;

class Sprite {
public:
    Sprite();
    Sprite(const Sprite& other);
    Sprite& operator=(const Sprite&) = delete;
    virtual ~Sprite();

    // (Re)initialises the sprite for one texture; null gives an untextured
    // 32 x 32 sprite. The grid falls back to 1 x 1 and turns white again.
    void init(Texture* texture);
    // Found or loaded through the texture manager; none is fatal.
    void setTexture(const std::string& textureName, const std::string& package);

    // Description loaders: the current Lua table or XML element.
    void load(LuaScript& script);
    void load(XmlDataReader& reader);
    // Loads the global table of a script; a missing script or table is fatal.
    void loadFromScriptOrAbort(const std::string& table, const std::string& script, const std::string& package);
    // The same, but a missing script or table is logged and reported: 0 on
    // success, 1 on failure (the sprite is left untouched then).
    int loadFromScript(const std::string& script, const std::string& package, const std::string& table);

    // Placement. A change of 0.001 or more on either axis marks the sprite dirty.
    Sprite& setPosition(float x, float y);
    Sprite& setPosition(const Vector2<float>& position) { return setPosition(position.x, position.y); }
    Sprite& setScale(float x, float y);
    Sprite& setScale(const Vector2<float>& scale) { return setScale(scale.x, scale.y); }
    // Also spreads the new size over the local grid, whether it changed or not.
    Sprite& setSize(const Vector2<float>& size);
    Sprite& setAngle(float degrees);
    Sprite& setClipping(bool clipping);

    // Grid points, addressed by column and row; an index outside the grid is fatal.
    void setGridPoint(const Vector2<float>& local, int col, int row);
    void setGridTexCoord(const Vector2<float>& texels, int col, int row);
    Vector2<float>& getGridTexCoord(int col, int row);
    Vector2<float> getGridPoint(int col, int row);

    // Colours every grid point; read at draw time, so it does not dirty.
    void setColor(const Color& color);
    Color getPointColor(unsigned index) const;
    void setPointColor(unsigned index, const Color& color);

    // An index past the end appends one rect and stores there.
    void setSrcRect(unsigned index, const Rect& texels, bool rebuild);
    // Source rect 0 as fractions of the first texture; the sprite needs a texture.
    void setNormalizedSrcRect(const Rect& fractions);
    // Source rect index, or an empty rect when there is none.
    Rect getSrcRect(unsigned index = 0) const;
    unsigned getSrcRectCount() const { return unsigned(mSrcRects.size()); }

    void updateTexCoords();
    void updateGrid();
    void spreadTexCoordsOverTexture();
    void bindGridVertices();

    // Recomputes the world positions when dirty, then clears the flag.
    void updateVertices();
    // Places every grid point through the matrix instead; marks dirty, so a
    // later updateVertices puts the sprite's own placement back.
    void applyMatrix(const Matrix3& matrix);
    // Submits every grid cell as one quad to the render system.
    void draw();

    const Vector2<float>& getPosition() const { return mPosition; }
    const Vector2<float>& getScale() const { return mScale; }
    const Vector2<float>& getSize() const { return mSize; }
    float getAngle() const { return mAngle; }
    bool isClipping() const { return mClipping; }
    bool isDirty() const { return mDirty; }
    bool hasMesh() const { return mHasMesh; }
    unsigned getCols() const { return mCols; }
    unsigned getRows() const { return mRows; }
    unsigned getPointCount() const { return (mCols + 1) * (mRows + 1); }
    float getInvTextureWidth() const { return mInvTextureWidth; }
    float getInvTextureHeight() const { return mInvTextureHeight; }
    // The world position a grid point was last placed at.
    Vector2<float> getWorldPoint(unsigned index) const;
    Vector2<float> getLocalPoint(unsigned index) const { return mLocalPoints[index]; }
    Vector2<float> getTexCoord(unsigned index) const { return mTexCoords[index]; }
    RenderData* getQuad() const { return mQuad; }
    RenderData* getGrid() const { return mGrid; }
    // The first texture drawn, or null.
    Texture* getTexture() const;
    int getBlendMode() const;
    void setBlendMode(int mode);

    // Pivot of the rotation, relative to the position, in screen units.
    Vector2<float> mRotationCenter;
    // Clips the sprite while clipping is on.
    Rect mClipRect;
    bool mMirrorH = false;
    bool mMirrorV = false;

private:
    class Description;
    friend class LuaSpriteDescription;
    friend class XmlSpriteDescription;
    template <class SpriteType>
    friend void resetToWholeTexture(SpriteType& sprite, Texture* texture);

    void loadDescription(Description& description);
    void loadImages(Description& description);
    void loadMesh(Description& description);
    void createQuad();
    void createGrid();
    void finishTextures();
    unsigned gridIndex(int col, int row) const;
    float* worldAt(unsigned index) const;

    RenderData* mQuad = nullptr;
    RenderData* mGrid = nullptr;
    float mAngle = 0.0f;
    std::vector<Rect> mSrcRects;
    Vector2<float> mPosition;
    Vector2<float> mScale{1.0f, 1.0f};
    Vector2<float> mSize;
    bool mClipping = false;
    std::vector<Vector2<float>> mLocalPoints;
    unsigned mCols = 0;
    unsigned mRows = 0;
    std::vector<Vector2<float>> mTexCoords;
    bool mDirty = true;
    bool mHasMesh = false;
    float mInvTextureWidth = 0.0f;
    float mInvTextureHeight = 0.0f;

    // Where grid point i lives in mGrid: bytes + i * stride + offset.
    uint8_t* mGridBytes = nullptr;
    uint32_t mGridStride = 0;
    uint32_t mGridPositionOffset = 0;
    uint32_t mGridDiffuseOffset = 0;
};

// The clip rectangle a sprite starts with: 1024 x 768 at the origin, whatever
// the screen; callers that clip set their own.
Rect defaultClipRect();

} // namespace KX
