// A snapshot of every keyed value of one node at one key frame, exchanged
// between the track, the node's key operations and the scene loader.
#pragma once

#include "color.h"
#include "matrix3.h"
#include "vector2.h"

namespace AE {

class ISceneNode;

// Base record for every node kind, with load virtual so a caller holding the base type refills the
// whole derived record.
class IFrameData {
public:
    // Keeps the member defaults without reading any track.
    IFrameData() = default;
    // Loads immediately, which needs node's animation track to exist.
    IFrameData(ISceneNode* node, int frame, bool inWorld);
    virtual ~IFrameData() = default;
    virtual void load(ISceneNode* node, int frame, bool inWorld);
    // A numeric tag telling record kinds apart, with each subclass overriding it.
    virtual int getTypeId() const { return 124; }

    float mPosX = 0.0f;
    float mPosY = 0.0f;
    float mPosXBezier = 0.0f;
    float mPosYBezier = 0.0f;
    float mPosXBezierCoeff = 0.0f;
    float mPosYBezierCoeff = 0.0f;
    // One flag shared by the X and Y position curves.
    bool mPositionBezierEnabled = false;
    KX::Vector2<float> mPivotPoint;
    float mRotation = 0.0f;
    float mRotationBezier = 0.0f;
    float mRotationBezierCoeff = 0.5f;
    bool mRotationBezierEnabled = false;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mScaleXBezier = 0.0f;
    float mScaleYBezier = 0.0f;
    float mScaleXBezierCoeff = 0.0f;
    float mScaleYBezierCoeff = 0.0f;
    bool mScaleBezierEnabled = false;
    float mPosZ = 0.0f;
    KX::Color mColor;
    // Only the 2x2 part is keyed, and it is replaced by the decomposed shear in world mode.
    KX::Matrix3 mShear;
};

class TextFrameData : public IFrameData {
public:
    TextFrameData() = default;
    // Runs this class's load, which reads the base keys before the text keys.
    TextFrameData(ISceneNode* node, int frame, bool inWorld);
    void load(ISceneNode* node, int frame, bool inWorld) override;
    int getTypeId() const override { return 168; }

    KX::Vector2<float> mTextArea;
    KX::Vector2<float> mClipLT;
    KX::Vector2<float> mClipRB;
    float mXCoeff = 0.0f;
    float mYCoeff = 0.0f;
    int mHAlign = 0;
    int mVAlign = 0;
    int mMaxChar = 0;
};

class SpriteFrameData : public IFrameData {
public:
    SpriteFrameData() = default;
    SpriteFrameData(ISceneNode* node, int frame, bool inWorld);
    void load(ISceneNode* node, int frame, bool inWorld) override;
    int getTypeId() const override { return 144; }

    int mBlendMode = 0;
    int mFrameIndex = 0;
    // Read with the bool accessor, unlike the int frame index.
    bool mAnimFrameIndex = false;
    KX::Vector2<float> mTexPos;
    bool mClipEnabled = false;
    float mClipRectL = 0.0f;
    float mClipRectT = 0.0f;
    float mClipRectR = 0.0f;
    float mClipRectB = 0.0f;
};

class ParticleFrameData : public IFrameData {
public:
    ParticleFrameData() = default;
    ParticleFrameData(ISceneNode* node, int frame, bool inWorld);
    void load(ISceneNode* node, int frame, bool inWorld) override;
    int getTypeId() const override { return 132; }

    float mEmitCoef = 0.0f;
    // Read as an int key.
    int mPlay = 0;
};

class SoundFrameData : public IFrameData {
public:
    SoundFrameData() = default;
    SoundFrameData(ISceneNode* node, int frame, bool inWorld);
    void load(ISceneNode* node, int frame, bool inWorld) override;
    int getTypeId() const override { return 132; }

    int mPlay = 0;
    // Read as a float key.
    float mVolume = 0.0f;
};

} // namespace AE
