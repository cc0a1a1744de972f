/*
 * Builds and draws a sprite as one four-vertex RenderData. load or init sets up the quad, its
 * textures and source rects. finishSetUp turns texture 0's size into inverse factors, and
 * updateTexCoords turns source rect 0 into normalised base UVs. Each draw recomputes the corners
 * from position, size and scale, then rotates them or runs them through a matrix. submit then
 * clamps them to the clip rect, shifts the UVs to match, mirrors, writes the vertex buffer and
 * hands the quad to the render system.
 */
#include "fast_sprite.h"

#include "fatal_error.h"
#include "lua_script_2.h"
#include "math_helpers.h"
#include "matrix3.h"
#include "render_data.h"
#include "render_system_dx8.h"
#include "sprite.h"
#include "sprite_setup.h"
#include "texture_dx8.h"
#include "texture_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace KX {

namespace {

const char* const kSourceFile = "fast_sprite";

// Corner order top-left, top-right, bottom-left, bottom-right to vertex index.
constexpr unsigned kCornerVertex[4] = {0, 1, 3, 2};

// Clamps value into the range between a and b, whichever is larger: middle(5, 10, 0) is 5 and
// middle(-3, 10, 0) is 0.
float middle(float value, float a, float b) {
    float lo = a < b ? a : b;
    float hi = a < b ? b : a;
    return value < lo ? lo : (value > hi ? hi : value);
}

// Zero for scales whose magnitude is at most about 1.19e-7, so a collapsed sprite gives no
// infinite texture shift.
float inverseScale(float scale) { return std::fabs(scale) > 1.1920929e-7f ? 1.0f / scale : 0.0f; }

} // namespace

FastSprite::~FastSprite() { delete mQuad; }

void FastSprite::createQuad() {
    // Each call frees the earlier quad, so only the newest one is owned.
    delete mQuad;
    mQuad = new RenderData;
    mQuad->allocateVertices(4);
}

Texture* FastSprite::getTexture() const { return mQuad && !mQuad->textures.empty() ? mQuad->textures[0] : nullptr; }

int FastSprite::getBlendMode() const { return mQuad ? mQuad->blendMode : 0; }

void FastSprite::finishSetUp() {
    Texture* first = getTexture();
    // With no texture or a zero size the factor is 0, which makes every texture coordinate 0.
    mInvTextureWidth = first && first->getWidth() > 0 ? 1.0f / float(first->getWidth()) : 0.0f;
    mInvTextureHeight = first && first->getHeight() > 0 ? 1.0f / float(first->getHeight()) : 0.0f;
    updateTexCoords();
}

void FastSprite::init(Texture* texture) {
    resetToWholeTexture(*this, texture);
    setColor(Color(0xFFFFFFFFu));
    finishSetUp();
}

void FastSprite::setTexture(const std::string& textureName, const std::string& package) {
    Texture* texture = TextureManager::checkInstance()->getTexture(textureName, package);
    if (!texture) {
        assertFailed("KX", "Failed to load texture", kSourceFile, __LINE__);
        breakpointTrap();
    }
    init(texture);
}

void FastSprite::loadFromScript(const std::string& table, const std::string& script, const std::string& package) {
    LuaScript lua;
    if (!lua.load(script.c_str(), package.c_str())) {
        std::string text = formatString("Failed to load script '%s' from package '%s' ", script.c_str(), package.c_str());
        assertFailed("KX", text, kSourceFile, __LINE__);
        breakpointTrap();
    }
    if (!lua.openTable(table.c_str())) {
        std::string text = formatString("Failed to open table '%s' in script '%s' from package '%s' ", table.c_str(),
                                        script.c_str(), package.c_str());
        assertFailed("KX", text, kSourceFile, __LINE__);
        breakpointTrap();
    }
    load(lua);
}

void FastSprite::load(LuaScript& script) {
    createQuad();
    Vector2<float> v;
    // Missing keys fall back to the origin, no mirroring, angle 0 and opaque white.
    mPosition = script.getVector2("Pos", &v) ? v : Vector2<float>(0.0f, 0.0f);
    bool flag = false;
    // The && makes a missing key read as false whatever flag held before.
    mMirrorH = script.getBool("MirrorH", &flag) && flag;
    mMirrorV = script.getBool("MirrorV", &flag) && flag;
    script.pushField("Angle");
    float angle = 0.0f;
    mAngle = script.readFloat(angle) ? angle : 0.0f;
    script.pop();
    Color color;
    if (!script.getColor("Color", &color)) {
        color = Color(0xFFFFFFFFu);
    }
    std::string blend;
    mQuad->blendMode = 0;
    if (script.getString("BlendMode", &blend)) {
        // Any other string gives mode 0, as a missing key does.
        mQuad->blendMode = blend == "color" ? 1 : (blend == "add" ? 2 : 0);
    }

    script.pushField("ETC1PairedTextures");
    int paired = 0;
    script.readInt(paired);
    script.pop();
    mQuad->pairedTextures = paired;
    // Reads Image0, Image1 and so on up to the first missing index, so a gap ends the list.
    for (unsigned i = 0;; ++i) {
        char key[32];
        snprintf(key, sizeof(key), "Image%u", i);
        std::string name;
        if (!script.getString(key, &name)) {
            break;
        }
        snprintf(key, sizeof(key), "Package%u", i);
        std::string package;
        // A missing PackageN uses the "default" package.
        if (!script.getString(key, &package)) {
            package = "default";
        }
        Texture* texture = TextureManager::checkInstance()->getTexture(name, package);
        if (!texture) {
            assertFailed("KX", "Failed to load texture", kSourceFile, __LINE__);
            breakpointTrap();
        }
        mQuad->addTexture(texture);
        snprintf(key, sizeof(key), "SrcRect%u", i);
        Rect rect;
        if (!script.getRect(key, &rect)) {
            // Only rect 0 defaults to the whole texture; later images default to an empty rect.
            rect = i == 0 ? Rect(0.0f, 0.0f, float(texture->getWidth()), float(texture->getHeight())) : Rect();
        }
        // Grows the list so that index i exists; rects past the last image read are kept from
        // before.
        while (mSrcRects.size() < i + 1) {
            mSrcRects.push_back(Rect());
        }
        mSrcRects[i] = rect;
        // Recomputed on every pass, but the factors always come from texture 0.
        finishSetUp();
    }

    mSize = Vector2<float>(0.0f, 0.0f);
    if (getTexture() && !mSrcRects.empty()) {
        // For example, SrcRect0 from 16,16 to 48,64 gives a size of 32 x 48 unless "Size"
        // overrides it.
        mSize = Vector2<float>(mSrcRects[0].width(), mSrcRects[0].height());
    }
    if (script.getVector2("Size", &v)) {
        mSize = v;
    }
    // Defaults to the middle of the final size, so a "Size" key moves the pivot too.
    mRotationCenter = script.getVector2("rotCenter", &v) ? v : mSize * 0.5f;
    Rect clip;
    mClipRect = script.getRect("ClipRect", &clip) ? clip : defaultClipRect();
    // Applied only now, after createQuad has made the vertices that setColor needs.
    setColor(color);
    finishSetUp();
}

void FastSprite::setSrcRect(unsigned index, const Rect& texels) {
    // Any index past the end appends just one rect: with one rect, index 5 stores at index 1.
    if (index >= mSrcRects.size()) {
        mSrcRects.push_back(Rect());
        index = unsigned(mSrcRects.size() - 1);
    }
    mSrcRects[index] = texels;
    updateTexCoords();
}

Rect FastSprite::getSrcRect() const { return mSrcRects.empty() ? Rect() : mSrcRects[0]; }

void FastSprite::updateTexCoords() {
    if (mSrcRects.empty()) {
        return;
    }
    // Only rect 0 drives the coordinates; further rects are kept but not used here.
    const Rect& r = mSrcRects[0];
    // For example, left 16 and right 48 on a texture 64 texels wide give u from 0.25 to 0.75.
    const Vector2<float> corners[4] = {
        Vector2<float>(r.left * mInvTextureWidth, r.top * mInvTextureHeight),     // top-left
        Vector2<float>(r.right * mInvTextureWidth, r.top * mInvTextureHeight),    // top-right
        Vector2<float>(r.left * mInvTextureWidth, r.bottom * mInvTextureHeight),  // bottom-left
        Vector2<float>(r.right * mInvTextureWidth, r.bottom * mInvTextureHeight), // bottom-right
    };
    for (unsigned i = 0; i < 4; ++i) {
        mBaseUV[kCornerVertex[i]] = corners[i];
        // mBaseUV is written even without vertices, and submit takes its UVs only from it.
        if (mQuad && mQuad->vertices) {
            mQuad->setTexCoord(kCornerVertex[i], corners[i].x, corners[i].y);
        }
    }
}

void FastSprite::setColor(const Color& color) {
    // Without vertices the colour is not stored anywhere and is lost.
    if (!mQuad || !mQuad->vertices) {
        return;
    }
    for (uint32_t i = 0; i < 4; ++i) {
        mQuad->setDiffuse(i, color.argb);
    }
}

// Vertex 0 stands for all four, since setColor writes them alike.
Color FastSprite::getColor() const { return mQuad && mQuad->vertices ? Color(mQuad->getDiffuse(0)) : Color(); }

// Writes the corners, clamps them into the clip rectangle when clipping
// (shifting the texture by shiftU / shiftV per unit moved), mirrors about the
// middle of the source rect, and submits. The texture coordinates always
// start from those updateTexCoords computed, so no draw leaves its clipping
// behind for the next, and mirroring works clipped or not.
void FastSprite::submit(const Vector2<float> corners[4], float shiftU, float shiftV) {
    uint8_t* bytes = mQuad->vertices->bytes;
    const size_t stride = size_t(getVertexStride());
    const int posOffset = getVertexOffset(kVertexPosition);
    const int uvOffset = getVertexOffset(kVertexTexture0);
    const Rect src = mSrcRects.empty() ? Rect() : mSrcRects[0];
    // The sum of the edges, so u' = mirrorU - u swaps them: with src 0..64 on 128 texels mirrorU
    // is 0.5, so u 0 becomes 0.5 and 0.5 becomes 0.
    const float mirrorU = (src.left + src.right) * mInvTextureWidth;
    const float mirrorV = (src.top + src.bottom) * mInvTextureHeight;
    for (unsigned k = 0; k < 4; ++k) {
        float x = corners[k].x;
        float y = corners[k].y;
        float u = mBaseUV[k].x;
        float v = mBaseUV[k].y;
        if (mClipping) {
            float xc = middle(x, mClipRect.left, mClipRect.right);
            float yc = middle(y, mClipRect.top, mClipRect.bottom);
            // A corner clamped by d units moves its UV by d times the shift in the same direction,
            // so the visible texels stay where they were.
            u -= (x - xc) * shiftU;
            v -= (y - yc) * shiftV;
            x = xc;
            y = yc;
        }
        if (mMirrorH) {
            u = mirrorU - u;
        }
        if (mMirrorV) {
            v = mirrorV - v;
        }
        uint8_t* vertex = bytes + stride * k;
        const float position[3] = {x, y, 0.0f};
        const float uv[2] = {u, v};
        // Only the position and the first texture coordinate are rewritten; the diffuse set by
        // setColor stays.
        memcpy(vertex + posOffset, position, sizeof(position));
        memcpy(vertex + uvOffset, uv, sizeof(uv));
    }
    RenderSystem::checkInstance()->draw(mQuad);
}

void FastSprite::draw() {
    if (!mQuad || !mQuad->vertices) {
        return;
    }
    const float w = mSize.x * mScale.x;
    const float h = mSize.y * mScale.y;
    Vector2<float> corners[4] = {mPosition, mPosition + Vector2<float>(w, 0.0f), mPosition + Vector2<float>(w, h),
                                 mPosition + Vector2<float>(0.0f, h)};
    // Small angles draw unrotated, which keeps upright text free of trigonometry.
    if (std::fabs(mAngle) > 1.0f) {
        const Vector2<float> pivot = mPosition + mRotationCenter;
        const float a = mAngle * kDegreesToRadians;
        const float c = KX::cosf(a);
        const float s = KX::sinf(a);
        for (Vector2<float>& p : corners) {
            const float dx = p.x - pivot.x;
            const float dy = p.y - pivot.y;
            p = Vector2<float>(pivot.x + c * dx - s * dy, pivot.y + s * dx + c * dy);
        }
    }
    float shiftU = 0.0f;
    float shiftV = 0.0f;
    if (mClipping) {
        const Rect src = getSrcRect();
        // Texels per screen unit: with size 32, src width 64 and scale 2 this is 64/32 x 1/2 = 1,
        // so shiftU becomes 1/textureWidth.
        const float cx = 1.0f / (mSize.x / std::fabs(src.right - src.left)) * inverseScale(mScale.x);
        const float cy = 1.0f / (mSize.y / std::fabs(src.bottom - src.top)) * inverseScale(mScale.y);
        // A top edge with no horizontal extent, as after a quarter turn, gets no U shift.
        if (std::fabs(corners[1].x - corners[0].x) > 1e-10f) {
            shiftU = mInvTextureWidth * cx;
        }
        if (std::fabs(corners[3].y - corners[0].y) > 1e-10f) {
            shiftV = mInvTextureHeight * cy;
        }
    }
    submit(corners, shiftU, shiftV);
}

void FastSprite::drawWithMatrix(const Matrix3& m) {
    if (!mQuad || !mQuad->vertices) {
        return;
    }
    const float w = mSize.x * mScale.x;
    const float h = mSize.y * mScale.y;
    Vector2<float> corners[4] = {mPosition, mPosition + Vector2<float>(w, 0.0f), mPosition + Vector2<float>(w, h),
                                 mPosition + Vector2<float>(0.0f, h)};
    for (Vector2<float>& p : corners) {
        p = m.transformPoint(p);
    }
    float shiftU = 0.0f;
    float shiftV = 0.0f;
    if (mClipping) {
        if (std::fabs(corners[1].x - corners[0].x) > 1e-10f) {
            // inverseScale(s) x s is 1, or 0 for a near-zero scale, so the shift is one texel per
            // unit whatever the size and source rect.
            shiftU = inverseScale(mScale.x) * mScale.x * mInvTextureWidth;
        }
        if (std::fabs(corners[3].y - corners[0].y) > 1e-10f) {
            shiftV = inverseScale(mScale.y) * mScale.y * mInvTextureHeight;
        }
    }
    submit(corners, shiftU, shiftV);
}

} // namespace KX
