// The light sprite for things drawn in large numbers every frame (glyphs, UI
// images): always one quad, no grid and no cached placement; the corners are
// recomputed on every draw. Users set the members directly, then draw.
// Created, owned and released by SpriteManager<FastSprite>.
#pragma once

#include "color.h"
#include "rect.h"
#include "vector2.h"

#include <string>
#include <vector>

namespace KX {

class LuaScript;
class RenderData;
class Texture;
struct Matrix3;

class FastSprite {
public:
    FastSprite() = default;
    FastSprite(const FastSprite&) = delete;
    FastSprite& operator=(const FastSprite&) = delete;
    virtual ~FastSprite();

    // Loads the global table of a script; a missing script or table is fatal.
    void loadFromScript(const std::string& table, const std::string& script, const std::string& package);
    // Reads the current Lua table (the sprite description keys, no "Mesh").
    void load(LuaScript& script);

    // Single-quad set-up for one texture; null gives an untextured 32 x 32 quad.
    void init(Texture* texture);
    void setTexture(const std::string& textureName, const std::string& package);

    // An index past the end appends one rect and stores there; the texture
    // coordinates follow.
    void setSrcRect(unsigned index, const Rect& texels);
    // Source rect 0, or an empty rect when there is none.
    Rect getSrcRect() const;
    void updateTexCoords();

    void setColor(const Color& color);
    Color getColor() const;

    void draw();
    // The same through a matrix, without the sprite's own rotation (the UI
    // fonts place their glyphs this way).
    void drawWithMatrix(const Matrix3& matrix);

    RenderData* getQuad() const { return mQuad; }
    Texture* getTexture() const;
    float getInvTextureWidth() const { return mInvTextureWidth; }
    float getInvTextureHeight() const { return mInvTextureHeight; }
    int getBlendMode() const;

    float mAngle = 0.0f;
    std::vector<Rect> mSrcRects;
    Vector2<float> mPosition;
    Vector2<float> mRotationCenter;
    Vector2<float> mScale{1.0f, 1.0f};
    Vector2<float> mSize;
    Rect mClipRect;
    bool mClipping = false;
    bool mMirrorH = false;
    bool mMirrorV = false;

private:
    template <class SpriteType>
    friend void resetToWholeTexture(SpriteType& sprite, Texture* texture);

    void createQuad();
    void finishSetUp();
    void submit(const Vector2<float> corners[4], float shiftU, float shiftV);

    RenderData* mQuad = nullptr;
    float mInvTextureWidth = 0.0f;
    float mInvTextureHeight = 0.0f;
    // Normalised texture coordinates of vertices 0..3 as updateTexCoords left
    // them; every draw starts from these, so a clipped draw leaves nothing behind.
    Vector2<float> mBaseUV[4];
};

} // namespace KX
