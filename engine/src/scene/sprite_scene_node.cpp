/*
 * Draws a KX::Sprite from the sprite manager, choosing its source rectangle from a frame table
 * kept in the "srcRect" track of a FrameAnimation whose clock never runs. loadSprite or
 * loadTexture set the sprite and mFileName, and loadFrameTable then fills the table from cached
 * XML or from a Lua table. Each updateDerived picks the keyed frame's rectangle and offsets it by
 * the texture position into mDrawRect. render draws that rectangle through the world matrix with
 * optional clipping, stencil masking and distortion. The key, snapshot and stream methods carry
 * the sprite parameters and the frame table alongside the base node's.
 */
#include "scene/sprite_scene_node.h"

#include "animation.h"
#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "config_manager.h"
#include "file_system.h"
#include "frame_animation.h"
#include "log_system.h"
#include "lua_script_2.h"
#include "render_system_dx8.h"
#include "scene/frame_data.h"
#include "scene/node_fields.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "transform_2d.h"
#include "xml_cached_files_manager.h"
#include "xml_data_reader.h"

#include <algorithm>

namespace AE {

namespace {

// The result can be null. The methods that create or release sprites check it first.
KX::SpriteManager<KX::Sprite>* spriteManager() { return KX::SpriteManager<KX::Sprite>::instance(); }

// The package a localised resource comes from: the current language's when
// it holds the name, else "default".
std::string packageFor(const std::string& name) {
    const std::string& language = KX::ConfigManager::checkInstance()->mCurrentLanguage;
    // An empty language skips the lookup and always gives "default".
    if (!language.empty() && KX::FileSystem::checkInstance()->isRegistered(language, name)) {
        return language;
    }
    return "default";
}

} // namespace

// ---------------------------------------------------------------- lifecycle

SpriteSceneNode::SpriteSceneNode() {
    mPosX = 0.0f;
    mPosY = 0.0f;
    mRotation = 0.0f;
    mScaleX = 1.0f;
    mScaleY = 1.0f;
    // Without a sprite manager no sprite is created. The drawing, sizing, hit-test and update
    // methods check mSprite for null.
    if (KX::SpriteManager<KX::Sprite>* sprites = spriteManager()) {
        mSprite = sprites->createSpriteFromData(nullptr);
    }
    // The frame animation must exist before bindSpriteParameters runs, because that binds
    // "srcRect" into its tracks.
    mFrameAnimation = new KX::FrameAnimation;
    bindSpriteParameters();
}

SpriteSceneNode::SpriteSceneNode(const SpriteSceneNode& source)
    : ISceneNode(source), mBlendMode(source.mBlendMode), mDistortion(source.mDistortion),
      mSrcRect(source.mSrcRect), mAnimFrameIndex(source.mAnimFrameIndex), mClipEnabled(source.mClipEnabled),
      mClipRect(source.mClipRect), mStencilMode(source.mStencilMode) {
    if (KX::SpriteManager<KX::Sprite>* sprites = spriteManager()) {
        if (source.mSprite != nullptr) {
            // The manager builds a new sprite from the source's, so each node releases its own
            // sprite in its destructor.
            mSprite = sprites->createSprite(*source.mSprite);
        } else {
            mSprite = sprites->createSpriteFromData(nullptr);
            // A node that never had a texture name has nothing to load; asking
            // for an empty name would be a fatal missing texture.
            if (!mFileName.empty()) {
                mSprite->setTexture(mFileName, "default");
            }
        }
    }
    mFrameAnimation = new KX::FrameAnimation;
    bindSpriteParameters();
    // Frames are added back one by one after binding, because addFrame needs the "srcRect" track
    // in the new frame animation. mFrameList is then copied as it is.
    for (unsigned i = 0; i < source.getFrameCount(); ++i) {
        addFrame(source.getFrameRect(i));
    }
    mFrameList = source.mFrameList;
}

SpriteSceneNode::~SpriteSceneNode() {
    // The frame animation belongs to the node and is deleted. The sprite goes back to the manager,
    // or is only forgotten when there is no manager.
    delete mFrameAnimation;
    mFrameAnimation = nullptr;
    mFrameList.clear();
    if (KX::SpriteManager<KX::Sprite>* sprites = spriteManager()) {
        sprites->releaseSprite(mSprite);
    }
    mSprite = nullptr;
}

void SpriteSceneNode::bindSpriteParameters() {
    mAnimation->bindParameter("blendMode", &mBlendMode, false);
    // frameIndex lives in the node animation, while srcRect lives in the frame animation's own
    // tracks. Node keys choose an index, and the frame table maps that index to a rectangle.
    mAnimation->bindParameter("frameIndex", &mFrameIndex, mAnimFrameIndex);
    mAnimation->bindParameter("animFrameIndex", &mAnimFrameIndex);
    mAnimation->bindParameter("texPos", &mTexPos);
    KX::Animation::bindParameter<KX::Rect>(mFrameAnimation->mTracks, "srcRect", &mSrcRect);
    mAnimation->bindParameter("clipEnabled", &mClipEnabled);
    mAnimation->bindParameter("clipRectL", &mClipRect.left);
    mAnimation->bindParameter("clipRectR", &mClipRect.right);
    mAnimation->bindParameter("clipRectT", &mClipRect.top);
    mAnimation->bindParameter("clipRectB", &mClipRect.bottom);
    // A pointer to the frameIndex interpolation switch is kept so updateDerived can set it from
    // mAnimFrameIndex every frame.
    mFrameIndexInterpolation = &mAnimation->getInterpolationSwitch("frameIndex");
}

ISceneNode* SpriteSceneNode::clone(ISceneNode* newParent) const {
    SpriteSceneNode* copy = new SpriteSceneNode(*this);
    cloneSubtree(copy, newParent);
    return copy;
}

// ---------------------------------------------------------------- sprite

void SpriteSceneNode::takeFirstSourceRect() {
    // A missing sprite, or one with no source rectangles, gives a default-constructed rect.
    mSrcRect = mSprite != nullptr && mSprite->getSrcRectCount() > 0 ? mSprite->getSrcRect(0) : KX::Rect();
}

void SpriteSceneNode::setSprite(KX::Sprite* sprite) {
    // Passing the current sprite again returns early, so the manager never releases the sprite
    // being kept.
    if (sprite == mSprite) {
        return;
    }
    if (KX::SpriteManager<KX::Sprite>* sprites = spriteManager()) {
        sprites->releaseSprite(mSprite);
    }
    mSprite = sprite;
    // A null sprite leaves mSrcRect as it was.
    if (mSprite != nullptr) {
        takeFirstSourceRect();
    }
}

void SpriteSceneNode::loadTexture(const std::string& textureName) {
    if (mSprite == nullptr) {
        return;
    }
    // The texture comes from the language package when that package holds the name. Example: a
    // sprite that is 256×128 after loading sets mSrcRect to (0, 0, 256, 128), the whole image.
    mSprite->setTexture(textureName, packageFor(textureName));
    mFileName = textureName;
    const KX::Vector2<float>& size = mSprite->getSize();
    mSrcRect = KX::Rect(0.0f, 0.0f, size.x, size.y);
}

bool SpriteSceneNode::loadSprite(const std::string& scriptName, const std::string& tableName) {
    return loadSprite(scriptName, tableName, nullptr);
}

namespace {

// A sprite from a table of a script that has run already; null (logged as the
// sprite manager does) when the table is missing.
KX::Sprite* spriteFromScript(KX::SpriteManager<KX::Sprite>* sprites, KX::LuaScript& script,
                             const std::string& scriptName, const std::string& tableName) {
    if (!script.openTable(tableName.c_str())) {
        KX::writeLog("ERROR: Failed to load sprite %s %s", scriptName.c_str(), tableName.c_str());
        return nullptr;
    }
    KX::Sprite* sprite = sprites->createSpriteFromData(nullptr);
    // The sprite reads its fields from the opened table, which is closed again afterwards so the
    // caller's table nesting is unchanged.
    sprite->load(script);
    script.closeTable();
    return sprite;
}

} // namespace

bool SpriteSceneNode::loadSprite(const std::string& scriptName, const std::string& tableName, KX::LuaScript* script) {
    KX::SpriteManager<KX::Sprite>* sprites = spriteManager();
    if (sprites == nullptr) {
        return false;
    }
    // The current sprite is released before anything loads. A failed load therefore leaves the
    // node without a sprite, with mFileName and mTableName unchanged.
    sprites->releaseSprite(mSprite);
    mSprite = nullptr;
    KX::Sprite* sprite = nullptr;
    KX::XmlCachedFilesManager* cache = KX::XmlCachedFilesManager::instance();
    // When gRunMode is above zero, the sprite comes from the cached XML for the script, using the
    // language package when it holds the file. The reader is released whether or not the table was
    // found.
    if (KX::gRunMode > 0 && cache != nullptr) {
        std::string package = packageFor(KX::XmlCachedFilesManager::fileNameFor(scriptName));
        KX::XmlDataReader* reader = cache->get(package.c_str(), scriptName.c_str());
        if (reader->openElement(tableName.c_str())) {
            sprite = sprites->createSprite(*reader);
            reader->closeElement();
        }
        cache->release(reader);
    }
    if (sprite == nullptr) {
        // If the XML gave nothing, the already-run script passed in is used; otherwise the manager
        // loads the script itself from the "default" package.
        sprite = script != nullptr ? spriteFromScript(sprites, *script, scriptName, tableName)
                                   : sprites->tryCreateSprite(scriptName, tableName, "default");
    }
    if (sprite == nullptr) {
        return false;
    }
    mSprite = sprite;
    mFileName = scriptName;
    mTableName = tableName;
    takeFirstSourceRect();
    return true;
}

// ---------------------------------------------------------------- frame table

unsigned SpriteSceneNode::getFrameCount() const { return mFrameAnimation->getFrameCount(); }

// The index is not range-checked here; updateDerived checks it before calling.
KX::Rect SpriteSceneNode::getFrameRect(unsigned frame) const {
    return mFrameAnimation->getKey<KX::Rect>("srcRect", frame);
}

void SpriteSceneNode::addFrame(const KX::Rect& srcRect) {
    // The frame animation serves only as a table here: its clock never runs.
    mFrameAnimation->mDurations.push_back(0.0f);
    // Each frame gets one duration and one loop coefficient, appended alongside the one key that
    // each track receives.
    mFrameAnimation->mLoopCoeffs.push_back(1.0f);
    for (KX::Animation::IContainer* track : mFrameAnimation->mTracks) {
        // Every bound track gets one new key, and then the last "srcRect" key is set. With three
        // frames already present, the new rect goes to index 3.
        track->insertKey(-1);
    }
    mFrameAnimation->getKey<KX::Rect>("srcRect", mFrameAnimation->getFrameCount() - 1) = srcRect;
}

void SpriteSceneNode::readFrameTable(const std::vector<KX::Rect>& entries, const FrameRange& range) {
    if (entries.empty()) {
        return;
    }
    int count = int(entries.size());
    // A last of 0 means the end of the table, and a larger last is clamped to it. Example: 10
    // entries with first 2, last 0 and step 3 give last 9, append entries 2, 5 and 8, record 2, 5
    // and 8 in mFrameList, and set mSrcRect to entry 2.
    int last = range.last != 0 ? range.last : count - 1;
    last = std::min(last, count - 1);
    // A step below one would never reach the end of the range.
    int step = range.step > 0 ? range.step : 1;
    // A first index outside the table adds nothing and leaves mSrcRect as it was. Frames that are
    // added go after any already in the table.
    if (range.first < 0 || range.first >= count) {
        return;
    }
    mSrcRect = entries[size_t(range.first)];
    for (int i = range.first; i <= last; i += step) {
        addFrame(entries[size_t(i)]);
        mFrameList.push_back(i);
    }
}

void SpriteSceneNode::loadFrameTable(const FrameRange& range, const std::string& tableName) {
    loadFrameTable(range, tableName, nullptr);
}

namespace {

// The "SrcRect0" of every entry of table › "Animation" › "Frames".
void readLuaFrames(KX::LuaScript& script, const std::string& tableName, std::vector<KX::Rect>& entries) {
    if (!script.openTable(tableName.c_str())) {
        return;
    }
    // A missing table at any level leaves entries as they were.
    if (script.openTable("Animation")) {
        if (script.openTable("Frames")) {
            KX::LuaScript::TableIteration it = script.beginTableIteration();
            while (it.hasElement()) {
                if (!script.openElementTable()) {
                    script.pop(2);
                    break;
                }
                KX::Rect rect;
                // Only the first source rect of each frame entry, "SrcRect0", is taken.
                script.getRect("SrcRect0", &rect);
                entries.push_back(rect);
                script.closeTable();
                it.next();
            }
            script.closeTable();
        }
        script.closeTable();
    }
    script.closeTable();
}

} // namespace

void SpriteSceneNode::loadFrameTable(const FrameRange& range, const std::string& tableName, KX::LuaScript* script) {
    // mFileName must already name the sprite script, as loadSprite leaves it, because the table is
    // looked up in that file.
    std::vector<KX::Rect> entries;
    bool found = false;
    KX::XmlCachedFilesManager* cache = KX::XmlCachedFilesManager::instance();
    if (KX::gRunMode > 0 && cache != nullptr) {
        std::string package = packageFor(KX::XmlCachedFilesManager::fileNameFor(mFileName));
        KX::XmlDataReader* reader = cache->get(package.c_str(), mFileName.c_str());
        if (reader->openElement(tableName.c_str())) {
            // Finding the table in XML counts as found even when it has no Animation or Frames,
            // and then no Lua lookup is tried.
            found = true;
            if (reader->openElement("Animation")) {
                if (reader->openElement("Frames")) {
                    KX::XmlDataReader::ValueCursor cursor = reader->beginValues();
                    KX::XmlDataReader::ValueCursor end = reader->endValues();
                    while (cursor != end) {
                        KX::Rect rect;
                        reader->getRect("SrcRect0", &rect);
                        entries.push_back(rect);
                        reader->nextValue(cursor);
                    }
                    reader->closeElement();
                }
                reader->closeElement();
            }
            reader->closeElement();
        }
        cache->release(reader);
    }
    if (!found) {
        if (script != nullptr) {
            readLuaFrames(*script, tableName, entries);
        } else {
            // Without a caller's script, the file is loaded from the "default" package into a
            // local script. If that load fails, entries stay empty and readFrameTable adds
            // nothing.
            KX::LuaScript own;
            if (own.load(mFileName.c_str(), "default")) {
                readLuaFrames(own, tableName, entries);
            }
        }
    }
    readFrameTable(entries, range);
}

// ---------------------------------------------------------------- update, drawing, hit test

void SpriteSceneNode::updateDerived(float dt) {
    ISceneNode::updateDerived(dt);
    // An out-of-range frame index leaves mSrcRect as the previous frame or the last load set it.
    if (mSprite != nullptr && mFrameIndex >= 0 && unsigned(mFrameIndex) < getFrameCount()) {
        mSrcRect = getFrameRect(unsigned(mFrameIndex));
    }
    // Example: source (0, 0, 32, 32) with texPos (4, -2) gives mDrawRect (4, -2, 36, 30).
    mDrawRect = KX::Rect(mSrcRect.left + mTexPos.x, mSrcRect.top + mTexPos.y, mSrcRect.right + mTexPos.x,
                         mSrcRect.bottom + mTexPos.y);
    if (mSprite != nullptr) {
        mSprite->setBlendMode(mBlendMode);
    }
    *mFrameIndexInterpolation = mAnimFrameIndex;
}

KX::Vector2<float> SpriteSceneNode::getPivotWorldPosition() const {
    // Row 2 of the world matrix holds the translation, so this is the node's origin in world
    // space.
    return KX::Vector2<float>(mWorldMatrix.m[2][0], mWorldMatrix.m[2][1]);
}

KX::Vector2<float> SpriteSceneNode::getSize() const {
    return mSprite != nullptr ? mSprite->getSize() : KX::Vector2<float>(0.0f, 0.0f);
}

void SpriteSceneNode::setSize(const KX::Vector2<float>& size) {
    if (mSprite != nullptr) {
        mSprite->setSize(size);
    }
}

bool SpriteSceneNode::hitTest(float x, float y, bool checkAlpha) const {
    // A scale below 0.0001 on either axis never hits, and that includes any negative scale. With
    // checkAlpha, a fully transparent node never hits either.
    if ((checkAlpha && mWorldColor.a() == 0) || mSprite == nullptr || mScaleX < 0.0001f || mScaleY < 0.0001f) {
        return false;
    }
    KX::Vector2<float> size = getSize();
    KX::Vector2<float> across(mWorldMatrix.m[0][0] * size.x, mWorldMatrix.m[0][1] * size.x);
    KX::Vector2<float> down(mWorldMatrix.m[1][0] * size.y, mWorldMatrix.m[1][1] * size.y);
    KX::Vector2<float> p(x - mWorldMatrix.m[2][0], y - mWorldMatrix.m[2][1]);
    // across and down are the sprite's edges from the node origin: the world axes scaled by the
    // sprite size. p is the point relative to that origin, and st is read as p's position along
    // those edges, so both values in 0 to 1 count as inside.
    KX::Vector2<float> st = KX::intersectLines(across, p, down);
    if (st.x >= 0.0f && st.x <= 1.0f && st.y >= 0.0f && st.y <= 1.0f) {
        return true;
    }
    // A miss falls back to the base test.
    return ISceneNode::hitTest(x, y, checkAlpha);
}

void SpriteSceneNode::render() {
    // A world alpha of 0 or 1 skips drawing altogether.
    if (mSprite == nullptr || !mVisible || mWorldColor.a() <= 1) {
        return;
    }
    // mDrawRect from updateDerived becomes source rect 0. The position is zeroed because the world
    // matrix supplies the placement.
    mSprite->setSrcRect(0, mDrawRect, true);
    mSprite->setPosition(0.0f, 0.0f);
    if (mSprite->isClipping() != mClipEnabled) {
        mSprite->setClipping(mClipEnabled);
    }
    if (mClipEnabled) {
        // Only two corners are mapped: the clip stays an axis-aligned screen rectangle.
        KX::Vector2<float> a = mWorldMatrix.transformPoint(KX::Vector2<float>(mClipRect.left, mClipRect.top));
        KX::Vector2<float> b = mWorldMatrix.transformPoint(KX::Vector2<float>(mClipRect.right, mClipRect.bottom));
        mSprite->mClipRect = KX::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }
    applyCamera();
    mSprite->setColor(mWorldColor);
    // Only blend modes 0 to 3 are set here.
    if (mBlendMode >= 0 && mBlendMode <= 3) {
        mSprite->setBlendMode(mBlendMode);
    }
    // beginMaskedDrawing returns false without a mask ancestor, so endMask runs only when the mask
    // test was actually begun.
    bool masked = mStencilMode == StencilMasked && beginMaskedDrawing(this);
    if (mDistortion) {
        KX::RenderSystem::checkInstance()->beginDistortionLayer();
    }
    // A node in mask mode is not drawn as a sprite here. It appears only through drawMask, as the
    // stencil for its descendants.
    if (mStencilMode != StencilMask) {
        mSprite->applyMatrix(mWorldMatrix);
        mSprite->draw();
    }
    if (masked) {
        KX::RenderSystem::checkInstance()->endMask();
    }
    if (mDistortion) {
        KX::RenderSystem::checkInstance()->endDistortionLayer();
    }
}

void SpriteSceneNode::drawMask() {
    if (mSprite == nullptr) {
        return;
    }
    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    // The sprite is drawn into the mask, and afterwards the colour write mask the render system
    // saved is restored.
    rs->beginMaskWrite();
    mSprite->applyMatrix(mWorldMatrix);
    mSprite->draw();
    rs->endMask();
    const unsigned char* saved = rs->getPreviousColorWriteMask();
    rs->setColorWriteMask(saved[0] != 0, saved[1] != 0, saved[2] != 0, saved[3] != 0);
    // Recording this node lets beginMaskedDrawing skip clearing and redrawing the mask for further
    // nodes under the same mask.
    gStencilMaskNode = this;
}

SpriteSceneNode* findMaskAncestor(const ISceneNode* node) {
    for (ISceneNode* n = node->mParent; n != nullptr; n = n->mParent) {
        // The nearest ancestor of type 1 in mask mode is used, and masks further up are not
        // combined with it.
        if (n->getType() == 1 && static_cast<SpriteSceneNode*>(n)->mStencilMode == SpriteSceneNode::StencilMask) {
            return static_cast<SpriteSceneNode*>(n);
        }
    }
    return nullptr;
}

bool beginMaskedDrawing(const ISceneNode* node) {
    SpriteSceneNode* mask = findMaskAncestor(node);
    if (mask == nullptr) {
        return false;
    }
    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    // The stencil is cleared and redrawn only when a different mask was drawn last.
    if (mask != gStencilMaskNode) {
        rs->clearMask();
        mask->drawMask();
    }
    rs->beginMaskTest();
    return true;
}

// ---------------------------------------------------------------- keys

void SpriteSceneNode::setFrameKey(float posX, float posY, float posZ, float rotation, float scaleX, float scaleY,
                                  const KX::Color& color, int blendMode, float pivotX, float pivotY, int frameIndex,
                                  float texX, float texY, const KX::Matrix3& shear, bool animFrameIndex,
                                  bool clipEnabled, const KX::Rect& clipRect, int frame) {
    // Every sprite and transform parameter goes into the single key at this frame's index, with
    // shear passed in through addShearKey.
    int index = addShearKey(frame, shear);
    if (index < 0) {
        return; // a frame the track refused
    }
    SceneNodeAnimation& track = *mAnimation;
    unsigned i = unsigned(index);
    track.getFloatKey("posX", i) = posX;
    track.getFloatKey("posY", i) = posY;
    track.getFloatKey("rotation", i) = rotation;
    track.getFloatKey("scaleX", i) = scaleX;
    track.getFloatKey("scaleY", i) = scaleY;
    track.getColorKey("color", i) = color;
    track.getIntKey("blendMode", i) = blendMode;
    track.getVector2Key("pivotPoint", i) = KX::Vector2<float>(pivotX, pivotY);
    track.getFloatKey("posZ", i) = posZ;
    track.getIntKey("frameIndex", i) = frameIndex;
    track.getVector2Key("texPos", i) = KX::Vector2<float>(texX, texY);
    track.getBoolKey("animFrameIndex", i) = animFrameIndex;
    track.getBoolKey("clipEnabled", i) = clipEnabled;
    track.getFloatKey("clipRectL", i) = clipRect.left;
    track.getFloatKey("clipRectR", i) = clipRect.right;
    track.getFloatKey("clipRectT", i) = clipRect.top;
    track.getFloatKey("clipRectB", i) = clipRect.bottom;
}

void SpriteSceneNode::storeKey(int frame) {
    setFrameKey(mPosX, mPosY, mPosZ, mRotation, mScaleX, mScaleY, mColor, mBlendMode, mPivot.x, mPivot.y, mFrameIndex,
                mTexPos.x, mTexPos.y, mShearMatrix, mAnimFrameIndex, mClipEnabled, mClipRect, frame);
}

void SpriteSceneNode::setKey(int frame, const IFrameData& data) {
    ISceneNode::setKey(frame, data);
    SceneNodeAnimation& track = *mAnimation;
    int index = track.keyIndexOfFrame(frame);
    if (index < 0) {
        return; // a frame the track refused
    }
    unsigned i = unsigned(index);
    int blendMode = mBlendMode;
    int frameIndex = mFrameIndex;
    KX::Vector2<float> texPos = mTexPos;
    bool clipEnabled = mClipEnabled;
    KX::Rect clip = mClipRect;
    // Values start as the node's current ones. Sprite frame data overrides them; otherwise a later
    // key takes the previous key's values, so only the first key keeps the node's.
    if (const SpriteFrameData* sprite = dynamic_cast<const SpriteFrameData*>(&data)) {
        blendMode = sprite->mBlendMode;
        frameIndex = sprite->mFrameIndex;
        texPos = sprite->mTexPos;
        clipEnabled = sprite->mClipEnabled;
        clip = KX::Rect(sprite->mClipRectL, sprite->mClipRectT, sprite->mClipRectR, sprite->mClipRectB);
    } else if (i > 0) {
        blendMode = track.getIntKey("blendMode", i - 1);
        frameIndex = track.getIntKey("frameIndex", i - 1);
        texPos = track.getVector2Key("texPos", i - 1);
        clipEnabled = track.getBoolKey("clipEnabled", i - 1);
        clip = KX::Rect(track.getFloatKey("clipRectL", i - 1), track.getFloatKey("clipRectT", i - 1),
                        track.getFloatKey("clipRectR", i - 1), track.getFloatKey("clipRectB", i - 1));
    }
    track.getIntKey("blendMode", i) = blendMode;
    track.getIntKey("frameIndex", i) = frameIndex;
    track.getVector2Key("texPos", i) = texPos;
    track.getBoolKey("clipEnabled", i) = clipEnabled;
    track.getFloatKey("clipRectL", i) = clip.left;
    track.getFloatKey("clipRectR", i) = clip.right;
    track.getFloatKey("clipRectT", i) = clip.top;
    track.getFloatKey("clipRectB", i) = clip.bottom;
}

void SpriteSceneNode::copyKey(int fromFrame, int toFrame) {
    SceneNodeAnimation& track = *mAnimation;
    if (track.hasKeyFrame(toFrame) || !track.hasKeyFrame(fromFrame)) {
        return;
    }
    unsigned i = unsigned(track.keyIndexOfFrame(fromFrame));
    KX::Matrix3 shear;
    // Shear, clip and clipEnabled come from the current interpolated values rather than from the
    // source key. Every other field is copied from the key at fromFrame.
    shear.m[0][0] = getCurrentFloatKey(this, "shear00");
    shear.m[0][1] = getCurrentFloatKey(this, "shear01");
    shear.m[1][0] = getCurrentFloatKey(this, "shear10");
    shear.m[1][1] = getCurrentFloatKey(this, "shear11");
    KX::Rect clip(getCurrentFloatKey(this, "clipRectL"), getCurrentFloatKey(this, "clipRectT"),
                  getCurrentFloatKey(this, "clipRectR"), getCurrentFloatKey(this, "clipRectB"));
    bool clipEnabled = getCurrentBoolKey(this, "clipEnabled");
    KX::Vector2<float> pivot = track.getVector2Key("pivotPoint", i);
    KX::Vector2<float> texPos = track.getVector2Key("texPos", i);
    setFrameKey(track.getFloatKey("posX", i), track.getFloatKey("posY", i), track.getFloatKey("posZ", i),
                track.getFloatKey("rotation", i), track.getFloatKey("scaleX", i), track.getFloatKey("scaleY", i),
                track.getColorKey("color", i), track.getIntKey("blendMode", i), pivot.x, pivot.y,
                track.getIntKey("frameIndex", i), texPos.x, texPos.y, shear, track.getBoolKey("animFrameIndex", i),
                clipEnabled, clip, toFrame);
}

void SpriteSceneNode::insertCurrentKey(int frame) {
    SceneNodeAnimation& track = *mAnimation;
    if (track.hasKeyFrame(frame)) {
        return;
    }
    if (track.mKeyFrames.empty()) {
        storeKey(frame);
        return;
    }
    int current = track.findKeyIndex();
    // A negative current index maps to the first key.
    unsigned c = unsigned(current > 0 ? current : 0);
    int source = track.mKeyFrames[c];
    // The key in effect now, copied whole: copyKey already takes the current
    // shear and clip values.
    copyKey(source, frame);
}

IFrameData* SpriteSceneNode::createFrameData(int frame, bool inWorld) {
    return new SpriteFrameData(this, frame, inWorld);
}

// ---------------------------------------------------------------- snapshots

namespace {

// The snapshot's part of the clip rectangle, which the stream holds in the
// order left, right, top, bottom.
auto clipPart(float KX::Rect::*part) {
    return [part](auto& data) -> auto& { return data.mClipRect.*part; };
}

} // namespace

template <class Node, class Io>
void SpriteSceneNode::fields(Node& node, std::vector<KX::Rect>& frames, Io& io) {
    using Data = SpriteSceneNodeData;
    // The frames arrive as a separate list because they live in the frame animation, not in node
    // members. mFrameList and mAnimFrameIndex pass without SpriteSceneNodeData members.
    ISceneNode::fields(node, io);
    io.field(node.mBlendMode, &Data::mBlendMode);
    io.field(node.mDistortion, &Data::mDistortion);
    io.list(frames, &Data::mFrames, &Data::mFrameCount);
    io.field(node.mFrameIndex, &Data::mFrameIndex);
    io.field(node.mTexPos, &Data::mTexPos);
    io.field(node.mSrcRect, &Data::mSrcRect);
    io.field(node.mDrawRect, &Data::mDrawRect);
    io.list(node.mFrameList);
    io.field(node.mStencilMode, &Data::mStencilMode);
    io.field(node.mAnimFrameIndex);
    io.field(node.mClipEnabled, &Data::mClipEnabled);
    io.field(node.mClipRect.left, clipPart(&KX::Rect::left));
    io.field(node.mClipRect.right, clipPart(&KX::Rect::right));
    io.field(node.mClipRect.top, clipPart(&KX::Rect::top));
    io.field(node.mClipRect.bottom, clipPart(&KX::Rect::bottom));
}

void SpriteSceneNode::getNodeData(ISceneNodeData& data, bool fromMatrices) const {
    // The frame table is first collected into a vector because it is not a node member.
    std::vector<KX::Rect> frames = frameRects();
    takeNodeData<SpriteSceneNodeData>(*this, data, fromMatrices, frames);
}

void SpriteSceneNode::setNodeData(const ISceneNodeData& data) {
    std::vector<KX::Rect> frames;
    // A null result from giveNodeData leaves the frame table and the frame list untouched.
    if (giveNodeData<SpriteSceneNodeData>(*this, data, frames) == nullptr) {
        return;
    }
    setFrames(frames);
    // A snapshot holds no frame list: the frames play in their order.
    mFrameList.clear();
    for (int i = 0; i < int(frames.size()); ++i) {
        mFrameList.push_back(i);
    }
}

ISceneNodeData* SpriteSceneNode::createNodeData(bool fromMatrices) {
    SpriteSceneNodeData* data = new SpriteSceneNodeData();
    getNodeData(*data, fromMatrices);
    return data;
}

// ---------------------------------------------------------------- state stream

std::vector<KX::Rect> SpriteSceneNode::frameRects() const {
    std::vector<KX::Rect> frames;
    for (unsigned i = 0; i < getFrameCount(); ++i) {
        frames.push_back(getFrameRect(i));
    }
    return frames;
}

void SpriteSceneNode::setFrames(const std::vector<KX::Rect>& frames) {
    // The table and its loop coefficients are emptied first, so the given frames replace the table
    // rather than adding to it.
    mFrameAnimation->clear();
    mFrameAnimation->mLoopCoeffs.clear();
    for (const KX::Rect& frame : frames) {
        addFrame(frame);
    }
}

void SpriteSceneNode::writeState(KX::IBinaryStream& stream, bool fromMatrices) const {
    std::vector<KX::Rect> frames = frameRects();
    writeNodeState(*this, stream, fromMatrices, frames);
}

bool SpriteSceneNode::readState(KX::IBinaryStream& stream) {
    std::vector<KX::Rect> frames;
    // After a failed read, neither the frame table nor the sprite is rebuilt.
    if (!readNodeState(*this, stream, frames).ok()) {
        return false;
    }
    setFrames(frames);
    KX::SpriteManager<KX::Sprite>* sprites = spriteManager();
    if (sprites == nullptr) {
        // Without a manager the old sprite is kept.
        return true;
    }
    sprites->releaseSprite(mSprite);
    mSprite = nullptr;
    // A table name of "default" gets a plain texture sprite, built from the texture name when
    // there is one. Any other name loads that table from the script in the "default" package, and
    // a failed load leaves mSprite null.
    if (mTableName == "default") {
        mSprite = sprites->createSpriteFromData(nullptr);
        if (!mFileName.empty()) {
            mSprite->setTexture(mFileName, "default");
        }
    } else {
        mSprite = sprites->tryCreateSprite(mFileName, mTableName, "default");
    }
    return true;
}

} // namespace AE
