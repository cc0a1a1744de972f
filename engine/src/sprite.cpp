/*
 * Builds and draws a 2D sprite as a grid of cells laid over one texture region. A description,
 * read from a Lua table or an XML element through one reader interface, supplies the placement,
 * images, source rects, size, clip rect and an optional mesh; init builds the same from a single
 * texture. Local grid points and texel coordinates are kept in vectors, while world positions and
 * colours are written straight into the vertex bytes of mGrid. updateVertices places the local
 * points into mGrid when dirty; draw then copies each cell into the four-vertex mQuad, clipping
 * and mirroring it, and draws it.
 */
#include "sprite.h"

#include "fatal_error.h"
#include "log_system.h"
#include "lua_script_2.h"
#include "math_helpers.h"
#include "matrix3.h"
#include "render_data.h"
#include "render_system_dx8.h"
#include "sprite_setup.h"
#include "texture_dx8.h"
#include "texture_manager.h"
#include "xml_data_reader.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace KX {

namespace {

// Passed as the file name in assertion reports.
const char* const kSourceFile = "sprite";

// A mesh larger than this per axis is a broken description, not a sprite:
// its point arrays alone would take gigabytes.
constexpr int kMaxMeshCells = 4096;

// Reports through assertFailed and then traps. It is declared noreturn, so callers need no path
// after a failure.
[[noreturn]] void fail(const char* description, int line) {
    assertFailed("KX", description, kSourceFile, line);
    breakpointTrap();
}

// Changes under 0.001 do not mark the sprite dirty, so near-identical sets skip the vertex
// rebuild. The new value is still stored.
bool changed(float a, float b) { return std::fabs(a - b) >= 0.001f; }

// Clamps value between a and b whichever is larger, so a clip rect with swapped edges still works:
// middle(5, 10, 0) is 5, middle(12, 10, 0) is 10.
float middle(float value, float a, float b) {
    float lo = a < b ? a : b;
    float hi = a < b ? b : a;
    return value < lo ? lo : (value > hi ? hi : value);
}

const Color kWhite(0xFFFFFFFFu);

} // namespace

// The clip area, 1024 by 768 from the origin, used when a description gives no ClipRect.
Rect defaultClipRect() { return Rect(0.0f, 0.0f, 1024.0f, 768.0f); }

// ------------------------------------------------------------ descriptions

// The two forms of a sprite description behind one reader, so the loading
// steps are written once. Every getter returns whether the key was there and
// well formed, and leaves out untouched when it was not.
class Sprite::Description {
public:
    virtual ~Description() = default;
    virtual bool vector2(const char* key, Vector2<float>& out) = 0;
    virtual bool flag(const char* key, bool& out) = 0;
    virtual bool number(const char* key, float& out) = 0;
    virtual bool integer(const char* key, int& out) = 0;
    virtual bool text(const char* key, std::string& out) = 0;
    virtual bool rect(const char* key, Rect& out) = 0;
    virtual bool color(const char* key, Color& out) = 0;
    virtual bool openMesh() = 0;
    virtual void closeMesh() = 0;
    // Mesh size along one axis; negative when missing or malformed.
    virtual int meshSize(const char* key) = 0;
    // Calls visit once per vertex of "Vertecies", positioned on that vertex.
    virtual void forEachVertex(Sprite& sprite, void (*visit)(Sprite&, Description&, void*), void* context) = 0;
    // The colour of a vertex that names none.
    virtual Color vertexDefaultColor() const = 0;
};

class LuaSpriteDescription : public Sprite::Description {
public:
    explicit LuaSpriteDescription(LuaScript& script) : mScript(script) {}

    bool vector2(const char* key, Vector2<float>& out) override {
        Vector2<float> value;
        if (!mScript.getVector2(key, &value)) {
            return false;
        }
        out = value;
        return true;
    }
    bool flag(const char* key, bool& out) override {
        bool value = false;
        if (!mScript.getBool(key, &value)) {
            return false;
        }
        out = value;
        return true;
    }
    // pushField leaves the field on the Lua stack for readFloat. pop runs whether or not the read
    // worked, so the stack stays balanced.
    bool number(const char* key, float& out) override {
        mScript.pushField(key);
        float value = 0.0f;
        bool ok = mScript.readFloat(value);
        mScript.pop();
        if (ok) {
            out = value;
        }
        return ok;
    }
    bool integer(const char* key, int& out) override {
        mScript.pushField(key);
        int value = 0;
        bool ok = mScript.readInt(value);
        mScript.pop();
        if (ok) {
            out = value;
        }
        return ok;
    }
    bool text(const char* key, std::string& out) override { return mScript.getString(key, &out); }
    bool rect(const char* key, Rect& out) override {
        Rect value;
        if (!mScript.getRect(key, &value)) {
            return false;
        }
        out = value;
        return true;
    }
    bool color(const char* key, Color& out) override {
        Color value;
        if (!mScript.getColor(key, &value)) {
            return false;
        }
        out = value;
        return true;
    }
    bool openMesh() override { return mScript.openTable("Mesh"); }
    void closeMesh() override { mScript.closeTable(); }
    int meshSize(const char* key) override {
        int value = -1;
        return integer(key, value) ? value : -1;
    }
    void forEachVertex(Sprite& sprite, void (*visit)(Sprite&, Sprite::Description&, void*), void* context) override {
        if (!mScript.openTable("Vertecies")) {
            return;
        }
        LuaScript::TableIteration it = mScript.beginTableIteration();
        while (it.hasElement()) {
            // Anything but a table among the vertices names no point.
            if (mScript.openElementTable()) {
                visit(sprite, *this, context);
                mScript.closeTable();
            }
            it.next();
        }
        mScript.closeTable();
    }
    // Lua vertices that name no Color take Color(0u); XML ones take white.
    Color vertexDefaultColor() const override { return Color(0u); }

private:
    LuaScript& mScript;
};

class XmlSpriteDescription : public Sprite::Description {
public:
    explicit XmlSpriteDescription(XmlDataReader& reader) : mReader(reader) {}

    bool vector2(const char* key, Vector2<float>& out) override {
        Vector2<float> value;
        if (!mReader.getVector2(key, &value)) {
            return false;
        }
        out = value;
        return true;
    }
    bool flag(const char* key, bool& out) override {
        bool value = false;
        if (!mReader.getBool(key, &value)) {
            return false;
        }
        out = value;
        return true;
    }
    bool number(const char* key, float& out) override {
        float value = 0.0f;
        if (!mReader.getFloat(key, &value)) {
            return false;
        }
        out = value;
        return true;
    }
    // Integers in "v": decimal or hexadecimal after "0x", with an optional minus sign.
    bool integer(const char* key, int& out) override {
        std::string textValue;
        if (!mReader.getString(key, &textValue)) {
            return false;
        }
        const char* p = textValue.c_str();
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        bool negative = false;
        if (*p == '-') {
            negative = true;
            ++p;
        }
        int base = 10;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        }
        char* end = nullptr;
        errno = 0;
        // Sign and hex prefix are already stripped, so "-0x10" parses 16 and is then negated to
        // -16. Trailing text is ignored ("12abc" gives 12), while no digits at all leaves end at p
        // and is refused.
        long long value = strtoll(p, &end, base);
        if (end == p) {
            return false;
        }
        if (negative) {
            value = -value;
        }
        // Out-of-range values are clamped to the int limits rather than wrapped, so a huge mesh
        // size still reads as too large.
        if (value > INT_MAX) {
            value = INT_MAX;
        }
        if (value < INT_MIN) {
            value = INT_MIN;
        }
        out = int(value);
        return true;
    }
    bool text(const char* key, std::string& out) override { return mReader.getString(key, &out); }
    bool rect(const char* key, Rect& out) override {
        Rect value;
        if (!mReader.getRect(key, &value)) {
            return false;
        }
        out = value;
        return true;
    }
    bool color(const char* key, Color& out) override {
        Color value;
        if (!mReader.getColor(key, &value)) {
            return false;
        }
        out = value;
        return true;
    }
    bool openMesh() override { return mReader.openElement("Mesh"); }
    void closeMesh() override { mReader.closeElement(); }
    // Read signed, so that "-1" is refused rather than taken as four billion.
    int meshSize(const char* key) override {
        int value = -1;
        return integer(key, value) ? value : -1;
    }
    // Each value from beginValues to endValues is visited, with this reader passed as the vertex
    // description.
    void forEachVertex(Sprite& sprite, void (*visit)(Sprite&, Sprite::Description&, void*), void* context) override {
        if (!mReader.openElement("Vertecies")) {
            return;
        }
        XmlDataReader::ValueCursor cursor = mReader.beginValues();
        XmlDataReader::ValueCursor end = mReader.endValues();
        while (cursor != end) {
            visit(sprite, *this, context);
            mReader.nextValue(cursor);
        }
        mReader.closeElement();
    }
    Color vertexDefaultColor() const override { return kWhite; }

private:
    XmlDataReader& mReader;
};

// ------------------------------------------------------------ construction

Sprite::Sprite() = default;

// New RenderData objects are made from the other sprite's. The vertex pointer and offsets are then
// bound to this sprite's own mGrid, and the inverse texture sizes are worked out again from it.
Sprite::Sprite(const Sprite& other)
    : mRotationCenter(other.mRotationCenter),
      mClipRect(other.mClipRect),
      mMirrorH(other.mMirrorH),
      mMirrorV(other.mMirrorV),
      mAngle(other.mAngle),
      mSrcRects(other.mSrcRects),
      mPosition(other.mPosition),
      mScale(other.mScale),
      mSize(other.mSize),
      mClipping(other.mClipping),
      mLocalPoints(other.mLocalPoints),
      mCols(other.mCols),
      mRows(other.mRows),
      mTexCoords(other.mTexCoords),
      mDirty(other.mDirty),
      mHasMesh(other.mHasMesh) {
    if (other.mQuad) {
        mQuad = new RenderData(*other.mQuad);
    }
    if (other.mGrid) {
        mGrid = new RenderData(*other.mGrid);
    }
    bindGridVertices();
    updateTexCoords();
    Texture* first = mGrid && !mGrid->textures.empty() ? mGrid->textures[0] : nullptr;
    mInvTextureWidth = first && first->getWidth() > 0 ? 1.0f / float(first->getWidth()) : 0.0f;
    mInvTextureHeight = first && first->getHeight() > 0 ? 1.0f / float(first->getHeight()) : 0.0f;
}

Sprite::~Sprite() {
    delete mQuad;
    delete mGrid;
}

// Four vertices, because draw fills and submits one cell at a time.
void Sprite::createQuad() {
    delete mQuad;
    mQuad = new RenderData;
    mQuad->allocateVertices(4);
}

// Sized by getPointCount, so mCols and mRows must be set first. Rebinding is needed because the
// cached byte pointer still points into the grid just deleted.
void Sprite::createGrid() {
    delete mGrid;
    mGrid = new RenderData;
    mGrid->allocateVertices(getPointCount());
    bindGridVertices();
}

// mGrid draws nothing itself; it mirrors mQuad's settings and keeps its own
// references so the texture size is at hand.
void Sprite::finishTextures() {
    mGrid->primitiveType = mQuad->primitiveType;
    mGrid->blendMode = mQuad->blendMode;
    mGrid->addressMode = mQuad->addressMode;
    mGrid->addTexturesFrom(*mQuad);
    // draw multiplies texels by these to get 0..1 coordinates. A missing or zero-sized texture
    // gives 0, so every UV becomes 0 instead of dividing by zero.
    Texture* first = mGrid->textures.empty() ? nullptr : mGrid->textures[0];
    mInvTextureWidth = first && first->getWidth() > 0 ? 1.0f / float(first->getWidth()) : 0.0f;
    mInvTextureHeight = first && first->getHeight() > 0 ? 1.0f / float(first->getHeight()) : 0.0f;
}

// The order matters. The grid size comes before the arrays are sized, and the points before
// updateGrid. createGrid comes before setColor, which writes into the grid bytes and does nothing
// while there are none.
void Sprite::init(Texture* texture) {
    resetToWholeTexture(*this, texture);
    mCols = 1;
    mRows = 1;
    mHasMesh = false;
    mLocalPoints.assign(4, Vector2<float>());
    updateGrid();
    mTexCoords.assign(4, Vector2<float>());
    spreadTexCoordsOverTexture();
    createGrid();
    setColor(kWhite);
    updateTexCoords();
    finishTextures();
}

void Sprite::setTexture(const std::string& textureName, const std::string& package) {
    Texture* texture = TextureManager::checkInstance()->getTexture(textureName, package);
    if (!texture) {
        // A texture that cannot be loaded aborts rather than leaving a sprite with no image.
        fail("Failed to load texture", __LINE__);
    }
    init(texture);
}

// ------------------------------------------------------------ loading

void Sprite::load(LuaScript& script) {
    LuaSpriteDescription description(script);
    loadDescription(description);
}

void Sprite::load(XmlDataReader& reader) {
    XmlSpriteDescription description(reader);
    loadDescription(description);
}

void Sprite::loadDescription(Description& d) {
    createQuad();
    mPosition = Vector2<float>(0.0f, 0.0f);
    d.vector2("Pos", mPosition);
    mMirrorH = false;
    d.flag("MirrorH", mMirrorH);
    mMirrorV = false;
    d.flag("MirrorV", mMirrorV);
    mAngle = 0.0f;
    d.number("Angle", mAngle);

    std::string blend;
    // An unknown BlendMode name keeps mode 0, the same as "alpha".
    mQuad->blendMode = 0;
    if (d.text("BlendMode", blend)) {
        if (blend == "alpha") {
            mQuad->blendMode = 0;
        } else if (blend == "color") {
            mQuad->blendMode = 1;
        } else if (blend == "add") {
            mQuad->blendMode = 2;
        }
    }

    loadImages(d);

    // Size defaults to the first source rect only when an image loaded. A 64×32 SrcRect0 gives
    // size 64×32 and rotation centre 32×16, unless Size or rotCenter is given.
    mSize = Vector2<float>(0.0f, 0.0f);
    if (!mQuad->textures.empty() && !mSrcRects.empty()) {
        mSize = Vector2<float>(mSrcRects[0].width(), mSrcRects[0].height());
    }
    d.vector2("Size", mSize);
    mRotationCenter = mSize * 0.5f;
    d.vector2("rotCenter", mRotationCenter);
    mClipRect = defaultClipRect();
    d.rect("ClipRect", mClipRect);

    // Runs after loadImages because spreading texel coordinates reads the first texture.
    loadMesh(d);
    updateTexCoords();
    finishTextures();
}

// Images are read as Image0, Image1, … up to the first missing index, so a gap ends the list. Each
// image must load or loading aborts. PackageN defaults to "default", SrcRect0 to the whole texture
// and later rects to an empty Rect.
void Sprite::loadImages(Description& d) {
    int paired = 0;
    d.integer("ETC1PairedTextures", paired);
    mQuad->pairedTextures = paired;
    for (unsigned i = 0;; ++i) {
        char key[32];
        snprintf(key, sizeof(key), "Image%u", i);
        std::string name;
        if (!d.text(key, name)) {
            break;
        }
        snprintf(key, sizeof(key), "Package%u", i);
        std::string package;
        if (!d.text(key, package)) {
            package = "default";
        }
        Texture* texture = TextureManager::checkInstance()->getTexture(name, package);
        if (!texture) {
            fail("Failed to load texture", __LINE__);
        }
        mQuad->addTexture(texture);
        snprintf(key, sizeof(key), "SrcRect%u", i);
        Rect rect;
        if (!d.rect(key, rect)) {
            rect = i == 0 ? Rect(0.0f, 0.0f, float(texture->getWidth()), float(texture->getHeight())) : Rect();
        }
        // Pads with empty rects until index i exists.
        while (mSrcRects.size() < i + 1) {
            mSrcRects.push_back(Rect());
        }
        mSrcRects[i] = rect;
    }
}

namespace {

// Carries the colour array through the void* context into the vertex callback, which captures
// nothing.
struct MeshLoad {
    std::vector<Color>* colors;
};

} // namespace

void Sprite::loadMesh(Description& d) {
    Color base = kWhite;
    d.color("Color", base);
    std::vector<Color> colors;
    if (d.openMesh()) {
        mHasMesh = true;
        int cols = d.meshSize("sizeX");
        int rows = d.meshSize("sizeY");
        // Zero, negative and absurd sizes are all refused: a negative value
        // must not wrap into a mesh of billions of points.
        if (cols <= 0 || rows <= 0 || cols > kMaxMeshCells || rows > kMaxMeshCells) {
            fail("Bad mesh size specified", __LINE__);
        }
        // Example: sizeX 3 and sizeY 2 give 3×2 cells. Sizes up to kMaxMeshCells pass; 4097 or 0
        // abort.
        mCols = unsigned(cols);
        mRows = unsigned(rows);
        mLocalPoints.assign(getPointCount(), Vector2<float>());
        updateGrid();
        mTexCoords.assign(getPointCount(), Vector2<float>());
        spreadTexCoordsOverTexture();
        // Colours are gathered here first because the grid vertices they go into are made only by
        // createGrid below.
        colors.assign(getPointCount(), base);
        MeshLoad context{&colors};
        d.forEachVertex(
            *this,
            [](Sprite& sprite, Description& v, void* raw) {
                MeshLoad* load = static_cast<MeshLoad*>(raw);
                int x = 0;
                int y = 0;
                // A vertex without x or y goes to 0; a missing uv or Pos stays
                // default-constructed.
                v.integer("x", x);
                v.integer("y", y);
                Color color = v.vertexDefaultColor();
                v.color("Color", color);
                Vector2<float> uv;
                v.vector2("uv", uv);
                Vector2<float> pos;
                v.vector2("Pos", pos);
                // Rows hold mCols + 1 points, so in a 3×2 mesh the vertex x=1, y=2 lands at 4·2+1
                // = 9. The index is worked out in 64 bits so large x or y cannot overflow before
                // the range check.
                long long index = (long long)(sprite.mCols + 1) * y + x;
                if (index < 0 || index >= (long long)sprite.getPointCount()) {
                    fail("Bad index specified", __LINE__);
                }
                sprite.mLocalPoints[size_t(index)] = pos;
                (*load->colors)[size_t(index)] = color;
                sprite.mTexCoords[size_t(index)] = uv;
            },
            &context);
        d.closeMesh();
    } else {
        mHasMesh = false;
        mCols = 1;
        mRows = 1;
        mLocalPoints.assign(4, Vector2<float>());
        updateGrid();
        mTexCoords.assign(4, Vector2<float>());
        spreadTexCoordsOverTexture();
    }
    // The grid is made once the point count is final. Every vertex gets the base colour, then each
    // mesh point gets its own.
    createGrid();
    setColor(base);
    if (mHasMesh) {
        for (unsigned i = 0; i < getPointCount(); ++i) {
            setPointColor(i, colors[i]);
        }
    }
}

void Sprite::loadFromScriptOrAbort(const std::string& table, const std::string& script, const std::string& package) {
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

// Returns 0 on success, or 1 after logging when the script or table cannot be opened; it does not
// trap. The table comes last here but first in loadFromScriptOrAbort.
int Sprite::loadFromScript(const std::string& script, const std::string& package, const std::string& table) {
    LuaScript lua;
    if (!lua.load(script.c_str(), package.c_str()) || !lua.openTable(table.c_str())) {
        writeLog("ERROR: Failed to load sprite %s %s", script.c_str(), table.c_str());
        return 1;
    }
    load(lua);
    return 0;
}

// ------------------------------------------------------------ placement

Sprite& Sprite::setPosition(float x, float y) {
    if (changed(mPosition.x, x) || changed(mPosition.y, y)) {
        mDirty = true;
    }
    mPosition = Vector2<float>(x, y);
    return *this;
}

Sprite& Sprite::setScale(float x, float y) {
    if (changed(mScale.x, x) || changed(mScale.y, y)) {
        mDirty = true;
    }
    mScale = Vector2<float>(x, y);
    return *this;
}

Sprite& Sprite::setSize(const Vector2<float>& size) {
    if (changed(mSize.x, size.x) || changed(mSize.y, size.y)) {
        mDirty = true;
    }
    mSize = size;
    // Local points are spread evenly over the new size at once: two columns at width 100 sit at 0,
    // 50 and 100.
    updateGrid();
    return *this;
}

Sprite& Sprite::setAngle(float degrees) {
    if (changed(mAngle, degrees)) {
        mDirty = true;
    }
    mAngle = degrees;
    return *this;
}

Sprite& Sprite::setClipping(bool clipping) {
    if (clipping != mClipping) {
        mDirty = true;
    }
    mClipping = clipping;
    return *this;
}

// ------------------------------------------------------------ grid

unsigned Sprite::gridIndex(int col, int row) const {
    // Row-major with mCols + 1 points per row. With 2 columns, (col 1, row 1) is 3+1 = 4. An index
    // below 0 or at or past the point count aborts.
    long long index = (long long)row * (long long)(mCols + 1) + col;
    if (index < 0 || index >= (long long)getPointCount()) {
        fail("Bad coordinates specified", __LINE__);
    }
    return unsigned(index);
}

void Sprite::setGridPoint(const Vector2<float>& local, int col, int row) {
    mLocalPoints[gridIndex(col, row)] = local;
    mDirty = true;
}

void Sprite::setGridTexCoord(const Vector2<float>& texels, int col, int row) {
    mTexCoords[gridIndex(col, row)] = texels;
    mDirty = true;
}

// Writing through this reference does not set mDirty.
Vector2<float>& Sprite::getGridTexCoord(int col, int row) { return mTexCoords[gridIndex(col, row)]; }

Vector2<float> Sprite::getGridPoint(int col, int row) { return mLocalPoints[gridIndex(col, row)]; }

// Finds a vertex's position inside mGrid's bytes from the stride and offset cached by
// bindGridVertices. Callers need a bound grid and an index below the point count.
float* Sprite::worldAt(unsigned index) const {
    return reinterpret_cast<float*>(mGridBytes + size_t(index) * mGridStride + mGridPositionOffset);
}

Vector2<float> Sprite::getWorldPoint(unsigned index) const {
    const float* p = worldAt(index);
    return Vector2<float>(p[0], p[1]);
}

// Copies the 4-byte ARGB into every grid vertex; before createGrid it does nothing.
void Sprite::setColor(const Color& color) {
    if (!mGridBytes) {
        return;
    }
    for (unsigned i = 0; i < getPointCount(); ++i) {
        memcpy(mGridBytes + size_t(i) * mGridStride + mGridDiffuseOffset, &color.argb, 4);
    }
}

Color Sprite::getPointColor(unsigned index) const {
    uint32_t argb = 0;
    memcpy(&argb, mGridBytes + size_t(index) * mGridStride + mGridDiffuseOffset, 4);
    return Color(argb);
}

void Sprite::setPointColor(unsigned index, const Color& color) {
    memcpy(mGridBytes + size_t(index) * mGridStride + mGridDiffuseOffset, &color.argb, 4);
}

// Caches the byte pointer, stride and offsets of the vertex layout, so writes to each vertex need
// no lookups. It must run again whenever mGrid is replaced.
void Sprite::bindGridVertices() {
    if (!mGrid || !mGrid->vertices) {
        mGridBytes = nullptr;
        return;
    }
    mGridBytes = mGrid->vertices->bytes;
    mGridStride = uint32_t(getVertexStride());
    mGridPositionOffset = uint32_t(getVertexOffset(kVertexPosition));
    mGridDiffuseOffset = uint32_t(getVertexOffset(kVertexDiffuse));
}

// An index past the end appends a single rect: setSrcRect(5, r) on two rects stores r at index 2.
// Passing rebuild false lets several changes share one updateTexCoords.
void Sprite::setSrcRect(unsigned index, const Rect& texels, bool rebuild) {
    if (index >= mSrcRects.size()) {
        mSrcRects.push_back(Rect());
        index = unsigned(mSrcRects.size() - 1);
    }
    mSrcRects[index] = texels;
    if (rebuild) {
        updateTexCoords();
    }
}

// Example: left 0.5 on a 256×128 texture gives 128 texels. Without a texture every edge becomes 0.
void Sprite::setNormalizedSrcRect(const Rect& fractions) {
    Texture* texture = getTexture();
    float w = texture ? float(texture->getWidth()) : 0.0f;
    float h = texture ? float(texture->getHeight()) : 0.0f;
    if (mSrcRects.empty()) {
        mSrcRects.push_back(Rect());
    }
    mSrcRects[0] = Rect(fractions.left * w, fractions.top * h, fractions.right * w, fractions.bottom * h);
    updateTexCoords();
}

Rect Sprite::getSrcRect(unsigned index) const { return index < mSrcRects.size() ? mSrcRects[index] : Rect(); }

// Spreads SrcRect0 evenly over the grid: u from 0 to 64 over 2 columns gives 0, 32 and 64.
void Sprite::updateTexCoords() {
    if (mSrcRects.empty() || mCols == 0 || mRows == 0) {
        return;
    }
    const Rect& r = mSrcRects[0];
    float stepU = (r.right - r.left) / float(mCols);
    float stepV = (r.bottom - r.top) / float(mRows);
    for (unsigned row = 0; row <= mRows; ++row) {
        for (unsigned col = 0; col <= mCols; ++col) {
            unsigned index = row * (mCols + 1) + col;
            if (index >= mTexCoords.size()) {
                fail("Bad index specified", __LINE__);
            }
            mTexCoords[index] = Vector2<float>(r.left + float(col) * stepU, r.top + float(row) * stepV);
        }
    }
}

// Spaces the points evenly over mSize; mLocalPoints must already hold every grid point.
void Sprite::updateGrid() {
    if (mCols == 0 || mRows == 0) {
        return;
    }
    for (unsigned row = 0; row <= mRows; ++row) {
        for (unsigned col = 0; col <= mCols; ++col) {
            mLocalPoints[row * (mCols + 1) + col] =
                Vector2<float>(mSize.x * float(col) / float(mCols), mSize.y * float(row) / float(mRows));
        }
    }
}

// Spreads texel coordinates over the whole first texture; with no texture nothing changes.
void Sprite::spreadTexCoordsOverTexture() {
    Texture* texture = getTexture();
    if (!texture || mCols == 0 || mRows == 0) {
        return;
    }
    float w = float(texture->getWidth());
    float h = float(texture->getHeight());
    for (unsigned row = 0; row <= mRows; ++row) {
        for (unsigned col = 0; col <= mCols; ++col) {
            mTexCoords[row * (mCols + 1) + col] =
                Vector2<float>(w * float(col) / float(mCols), h * float(row) / float(mRows));
        }
    }
}

Texture* Sprite::getTexture() const { return mQuad && !mQuad->textures.empty() ? mQuad->textures[0] : nullptr; }

int Sprite::getBlendMode() const { return mQuad ? mQuad->blendMode : 0; }

// Both render data objects are kept in step, since finishTextures copies the mode only once.
void Sprite::setBlendMode(int mode) {
    if (mQuad) {
        mQuad->blendMode = mode;
    }
    if (mGrid) {
        mGrid->blendMode = mode;
    }
}

// ------------------------------------------------------------ placing and drawing

void Sprite::updateVertices() {
    // Skipped when nothing changed, so a sprite that stays still is not recomputed.
    if (!mDirty || !mGridBytes) {
        return;
    }
    // Points are scaled, offset by mPosition and rotated by mAngle degrees about mPosition +
    // mRotationCenter. Example: angle 90, position 0, centre (5,5), local (10,5), scale 1: d is
    // (5,0), so world is (5, 10).
    Vector2<float> pivot = mPosition + mRotationCenter;
    float a = mAngle * kDegreesToRadians;
    float c = KX::cosf(a);
    float s = KX::sinf(a);
    unsigned count = getPointCount();
    for (unsigned i = 0; i < count; ++i) {
        const Vector2<float>& local = mLocalPoints[i];
        float dx = local.x * mScale.x + mPosition.x - pivot.x;
        float dy = local.y * mScale.y + mPosition.y - pivot.y;
        float* world = worldAt(i);
        world[0] = pivot.x + c * dx - s * dy;
        world[1] = pivot.y + s * dx + c * dy;
        world[2] = 0.0f;
    }
    mDirty = false;
}

// Places points with an explicit matrix, x' = x·m00 + y·m10 + m20. mDirty is left set, so a later
// updateVertices overwrites this with the position and angle placement.
void Sprite::applyMatrix(const Matrix3& m) {
    if (!mGridBytes) {
        return;
    }
    unsigned count = getPointCount();
    for (unsigned i = 0; i < count; ++i) {
        const Vector2<float>& local = mLocalPoints[i];
        float* world = worldAt(i);
        world[0] = local.x * m.m[0][0] + local.y * m.m[1][0] + m.m[2][0];
        world[1] = local.x * m.m[0][1] + local.y * m.m[1][1] + m.m[2][1];
        world[2] = 0.0f;
    }
    mDirty = true;
}

// Each cell's corners are copied from mGrid into mQuad in the order top-left, top-right,
// bottom-right, bottom-left, and mQuad is drawn once per cell.
void Sprite::draw() {
    if (!mQuad || !mGridBytes || !mQuad->vertices) {
        return;
    }
    RenderSystem* renderSystem = RenderSystem::checkInstance();
    Rect src = mSrcRects.empty() ? Rect() : mSrcRects[0];
    // Mirroring reflects about the middle of the sprite's own source rect, so
    // an atlas sprite keeps showing its own region.
    const float mirrorU = (src.left + src.right) * mInvTextureWidth;
    const float mirrorV = (src.top + src.bottom) * mInvTextureHeight;

    uint8_t* out = mQuad->vertices->bytes;
    const size_t stride = mGridStride;
    const uint32_t posOffset = mGridPositionOffset;
    const uint32_t diffuseOffset = mGridDiffuseOffset;
    const uint32_t uvOffset = uint32_t(getVertexOffset(kVertexTexture0));
    const unsigned rowStride = mCols + 1;

    for (unsigned row = 0; row < mRows; ++row) {
        for (unsigned col = 0; col < mCols; ++col) {
            const unsigned p[4] = {row * rowStride + col, row * rowStride + col + 1,
                                   (row + 1) * rowStride + col + 1, (row + 1) * rowStride + col};
            float du = 0.0f;
            float dv = 0.0f;
            float dx = 0.0f;
            float dy = 0.0f;
            // For clipping, du and dx come from the cell's top edge and dv and dy from its left
            // edge.
            if (mClipping) {
                du = mTexCoords[p[1]].x - mTexCoords[p[0]].x;
                dv = mTexCoords[p[3]].y - mTexCoords[p[0]].y;
                dx = worldAt(p[1])[0] - worldAt(p[0])[0];
                dy = worldAt(p[3])[1] - worldAt(p[0])[1];
            }
            for (unsigned k = 0; k < 4; ++k) {
                const uint8_t* source = mGridBytes + size_t(p[k]) * stride;
                uint8_t* vertex = out + size_t(k) * stride;
                float position[3];
                memcpy(position, source + posOffset, sizeof(position));
                float uOff = 0.0f;
                float vOff = 0.0f;
                if (mClipping) {
                    // Example: a cell over x 0..100 with u 0..50, clip left 20. The left corners
                    // move to x 20 and u gains -50·(0−20)/100 = 10, so the texture does not slide.
                    float xc = middle(position[0], mClipRect.left, mClipRect.right);
                    float yc = middle(position[1], mClipRect.top, mClipRect.bottom);
                    // du / dx is already texels per screen unit along the
                    // cell, whatever the scale or stretch.
                    if (std::fabs(dx) > 1e-10f) {
                        uOff = -du * (position[0] - xc) / dx;
                    }
                    if (std::fabs(dy) > 1e-10f) {
                        vOff = -dv * (position[1] - yc) / dy;
                    }
                    position[0] = xc;
                    position[1] = yc;
                }
                memcpy(vertex + posOffset, position, sizeof(position));
                float uv[2] = {(mTexCoords[p[k]].x + uOff) * mInvTextureWidth,
                               (mTexCoords[p[k]].y + vOff) * mInvTextureHeight};
                // Example: a SrcRect of 64..128 on a 256-wide texture gives mirrorU 0.75, so u
                // 0.25 becomes 0.5.
                if (mMirrorH) {
                    uv[0] = mirrorU - uv[0];
                }
                if (mMirrorV) {
                    uv[1] = mirrorV - uv[1];
                }
                memcpy(vertex + uvOffset, uv, sizeof(uv));
                // The vertex colour is copied unchanged; clipping moves only position and UV.
                memcpy(vertex + diffuseOffset, source + diffuseOffset, 4);
            }
            renderSystem->draw(mQuad);
        }
    }
}

} // namespace KX
