/*
 * Fills per-node snapshots of the keyed values at one key frame. The base load reads the
 * transform, Bezier settings, color and shear by key name. When inWorld is set, it folds the
 * parent's world matrix into position, rotation, scale and shear. Each derived constructor uses
 * the default base constructor and then its own load, which calls the base load first, so the base
 * keys are read once. Each load resolves the same key index for the frame.
 */
#include "scene/frame_data.h"

#include "animationeditor/scene_node_animation.h"
#include "scene/scene_node.h"
#include "transform_2d.h"

namespace AE {

namespace {

// A frame without a key has no index; the key accessors then stop with
// "Bad frameIndex specified" instead of reading another frame's key.
unsigned keyIndexFor(const ISceneNode* node, int frame) {
    int i = node->mAnimation->keyIndexOfFrame(frame);
    // For example, with 3 keys a frame that has no key maps to index 3, one past the end.
    return i >= 0 ? unsigned(i) : unsigned(node->mAnimation->mKeyFrames.size());
}

} // namespace

IFrameData::IFrameData(ISceneNode* node, int frame, bool inWorld) { load(node, frame, inWorld); }

void IFrameData::load(ISceneNode* node, int frame, bool inWorld) {
    SceneNodeAnimation& track = *node->mAnimation;
    unsigned i = keyIndexFor(node, frame);
    mPosX = track.getFloatKey("posX", i);
    mPosY = track.getFloatKey("posY", i);
    mPosXBezier = track.getFloatKeyBezier("posX", i);
    mPosYBezier = track.getFloatKeyBezier("posY", i);
    mPosXBezierCoeff = track.getFloatKeyBezierCoeff("posX", i);
    mPosYBezierCoeff = track.getFloatKeyBezierCoeff("posY", i);
    // A single flag covers both axes, and it is read from posX only.
    mPositionBezierEnabled = track.getFloatKeyBezierEnabled("posX", i);
    mRotation = track.getFloatKey("rotation", i);
    mRotationBezier = track.getFloatKeyBezier("rotation", i);
    mRotationBezierCoeff = track.getFloatKeyBezierCoeff("rotation", i);
    mRotationBezierEnabled = track.getFloatKeyBezierEnabled("rotation", i);
    mPivotPoint = track.getVector2Key("pivotPoint", i);
    mScaleX = track.getFloatKey("scaleX", i);
    mScaleY = track.getFloatKey("scaleY", i);
    mScaleXBezier = track.getFloatKeyBezier("scaleX", i);
    mScaleYBezier = track.getFloatKeyBezier("scaleY", i);
    mScaleXBezierCoeff = track.getFloatKeyBezierCoeff("scaleX", i);
    mScaleYBezierCoeff = track.getFloatKeyBezierCoeff("scaleY", i);
    // As with position, the scale Bezier flag comes from scaleX alone.
    mScaleBezierEnabled = track.getFloatKeyBezierEnabled("scaleX", i);
    mPosZ = track.getFloatKey("posZ", i);
    mColor = track.getColorKey("color", i);
    // Only the four upper-left entries come from keys, and the rest keep the default-constructed
    // matrix.
    mShear = KX::Matrix3();
    mShear.m[0][0] = track.getFloatKey("shear00", i);
    mShear.m[0][1] = track.getFloatKey("shear01", i);
    mShear.m[1][0] = track.getFloatKey("shear10", i);
    mShear.m[1][1] = track.getFloatKey("shear11", i);

    if (!inWorld) {
        // Local values are kept as they were read.
        return;
    }
    KX::Matrix3 m = KX::composeTransform(mShear, KX::Vector2<float>(mScaleX, mScaleY), mPivotPoint,
                                         KX::Vector2<float>(mPosX, mPosY), mRotation);
    if (node->mParent != nullptr) {
        // The local matrix is on the left and the parent's world matrix at the same frame is on
        // the right. That matrix comes from the parent's own getWorldMatrixAtFrame.
        m = m * node->mParent->getWorldMatrixAtFrame(frame);
    }
    // The result's rotation is multiplied into degrees. Pivot, Bezier fields, Z and color stay
    // local.
    KX::DecomposedTransform d = KX::decomposeTransform(m, mPivotPoint, mRotation);
    mPosX = d.position.x;
    mPosY = d.position.y;
    mRotation = d.rotation * 57.2957763671875f;
    mScaleX = d.scale.x;
    mScaleY = d.scale.y;
    mShear = d.shear;
}

TextFrameData::TextFrameData(ISceneNode* node, int frame, bool inWorld) { load(node, frame, inWorld); }

void TextFrameData::load(ISceneNode* node, int frame, bool inWorld) {
    // Base fields come first, including the world conversion when inWorld is set.
    IFrameData::load(node, frame, inWorld);
    SceneNodeAnimation& track = *node->mAnimation;
    unsigned i = keyIndexFor(node, frame);
    mTextArea = track.getVector2Key("textArea", i);
    mMaxChar = track.getIntKey("maxChar", i);
    mXCoeff = track.getFloatKey("xcoeff", i);
    mYCoeff = track.getFloatKey("ycoeff", i);
    mHAlign = track.getIntKey("halign", i);
    mVAlign = track.getIntKey("valign", i);
    mClipLT = track.getVector2Key("clipLT", i);
    mClipRB = track.getVector2Key("clipRB", i);
}

SpriteFrameData::SpriteFrameData(ISceneNode* node, int frame, bool inWorld) { load(node, frame, inWorld); }

void SpriteFrameData::load(ISceneNode* node, int frame, bool inWorld) {
    IFrameData::load(node, frame, inWorld);
    SceneNodeAnimation& track = *node->mAnimation;
    unsigned i = keyIndexFor(node, frame);
    mBlendMode = track.getIntKey("blendMode", i);
    mFrameIndex = track.getIntKey("frameIndex", i);
    mTexPos = track.getVector2Key("texPos", i);
    mAnimFrameIndex = track.getBoolKey("animFrameIndex", i);
    mClipEnabled = track.getBoolKey("clipEnabled", i);
    mClipRectL = track.getFloatKey("clipRectL", i);
    mClipRectR = track.getFloatKey("clipRectR", i);
    mClipRectT = track.getFloatKey("clipRectT", i);
    mClipRectB = track.getFloatKey("clipRectB", i);
}

ParticleFrameData::ParticleFrameData(ISceneNode* node, int frame, bool inWorld) { load(node, frame, inWorld); }

void ParticleFrameData::load(ISceneNode* node, int frame, bool inWorld) {
    IFrameData::load(node, frame, inWorld);
    SceneNodeAnimation& track = *node->mAnimation;
    unsigned i = keyIndexFor(node, frame);
    mEmitCoef = track.getFloatKey("emitCoef", i);
    mPlay = track.getIntKey("play", i);
}

SoundFrameData::SoundFrameData(ISceneNode* node, int frame, bool inWorld) { load(node, frame, inWorld); }

void SoundFrameData::load(ISceneNode* node, int frame, bool inWorld) {
    IFrameData::load(node, frame, inWorld);
    SceneNodeAnimation& track = *node->mAnimation;
    unsigned i = keyIndexFor(node, frame);
    mPlay = track.getIntKey("play", i);
    mVolume = track.getFloatKey("volume", i);
}

} // namespace AE
