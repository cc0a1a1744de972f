#include "scene/movie_camera.h"

#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"

#include <algorithm>
#include <cmath>

namespace AE {

MovieCamera::MovieCamera() { mParallaxEnabled = false; }

MovieCamera::MovieCamera(const MovieCamera& source)
    : ISceneNode(source), mCameraState(source.mCameraState), mTime(source.mTime),
      mNextActivationTime(source.mNextActivationTime), mNextActivationIndex(source.mNextActivationIndex),
      mLastActivationTime(source.mLastActivationTime), mActivationFrames(source.mActivationFrames),
      mParallaxCoeff(source.mParallaxCoeff) {}

ISceneNode* MovieCamera::clone(ISceneNode* newParent) const {
    // A copied scene keeps a working camera rather than a plain node in its place.
    MovieCamera* copy = new MovieCamera(*this);
    cloneSubtree(copy, newParent);
    return copy;
}

bool MovieCamera::treeCamerasEnabled() const {
    if (mParent == nullptr) {
        return false;
    }
    return mParent->getCamerasEnabled();
}

void MovieCamera::updateDerived(float dt) {
    mCameraState.position = KX::Vector2<float>(-mPosX, -mPosY);
    mCameraState.scale = KX::Vector2<float>(mScaleX, mScaleY);
    mCameraState.angle = mRotation;
    if (!mPlaying || !treeCamerasEnabled()) {
        return;
    }
    mTime += dt;
    if (mNextActivationTime < mTime && mNextActivationIndex < float(mActivationFrames.size())) {
        mLastActivationTime = mNextActivationTime;
        mNextActivationTime = float(mActivationFrames[size_t(mNextActivationIndex)]) / mAnimation->mFps;
        mNextActivationIndex += 1.0f;
    }
}

void MovieCamera::setRotation(float degrees) {
    ISceneNode::setRotation(degrees);
    mCameraState.angle = degrees;
}

void MovieCamera::setScaleX(float x) {
    ISceneNode::setScaleX(x);
    mCameraState.scale.x = x;
}

void MovieCamera::setScaleY(float y) {
    ISceneNode::setScaleY(y);
    mCameraState.scale.y = y;
}

void MovieCamera::setPosition(const KX::Vector2<float>& position) {
    mPosX = position.x;
    mPosY = position.y;
    mCameraState.position = KX::Vector2<float>(-mWorldPosition.x, -mWorldPosition.y);
}

bool MovieCamera::moveKey(int fromFrame, int toFrame) {
    bool moved = mAnimation->moveKeyFrame(fromFrame, toFrame);
    auto it = std::find(mActivationFrames.begin(), mActivationFrames.end(), fromFrame);
    if (it != mActivationFrames.end()) {
        *it = toFrame;
        std::sort(mActivationFrames.begin(), mActivationFrames.end());
    }
    return moved;
}

void MovieCamera::removeKey(int frame) {
    int index = mAnimation->keyIndexOfFrame(frame);
    if (index >= 0) {
        mAnimation->removeKeyAt(unsigned(index));
    }
    auto it = std::find(mActivationFrames.begin(), mActivationFrames.end(), frame);
    if (it != mActivationFrames.end()) {
        mActivationFrames.erase(it);
    }
}

void MovieCamera::storeKey(int frame) { writeKey(frame, mRotation, mPosX, mPosY, mScaleX, mScaleY); }

void MovieCamera::writeKey(int frame, float rotation, float posX, float posY, float scaleX, float scaleY) {
    int index = addShearKey(frame, mShearMatrix);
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
    if (mParent != nullptr && mParent->getActiveCamera() == this) {
        addActivationFrame(frame);
    }
}

void MovieCamera::addActivationFrame(int frame) {
    if (!mAnimation->hasKeyFrame(frame)) {
        return;
    }
    if (std::find(mActivationFrames.begin(), mActivationFrames.end(), frame) != mActivationFrames.end()) {
        return;
    }
    mActivationFrames.push_back(frame);
    std::sort(mActivationFrames.begin(), mActivationFrames.end());
}

void MovieCamera::setTime(float t, bool recursive) {
    mTime = t;
    ISceneNode::setTime(t, recursive);
    pickByTime();
    // No activation frame has been passed until the scan below finds one.
    mLastActivationTime = -1.0f;
    mNextActivationIndex = 0.0f;
    for (size_t i = 0; i < mActivationFrames.size(); ++i) {
        float f = float(mActivationFrames[i]) / mAnimation->mFps;
        if (t <= f) {
            mNextActivationTime = f;
            mNextActivationIndex = float(i);
            break;
        }
        mLastActivationTime = f;
    }
}

void MovieCamera::pickByTime() {
    if (!treeCamerasEnabled()) {
        return;
    }
    int now = int(mAnimation->mFps * mTime);
    int best = now;
    MovieCamera* chosen = nullptr;
    for (ISceneNode* child : mParent->mChildren) {
        if (child->getType() != 5) {
            continue;
        }
        MovieCamera* camera = static_cast<MovieCamera*>(child);
        const std::vector<int>& frames = camera->mActivationFrames;
        if (frames.empty() || frames.front() > now) {
            continue;
        }
        int reached = frames.front();
        for (int frame : frames) {
            if (frame <= now) {
                reached = frame;
            }
        }
        int distance = now - reached;
        if (distance <= best) {
            best = distance;
            chosen = camera;
        }
    }
    mParent->mActiveCamera = chosen;
}

// ---------------------------------------------------------------- snapshots

void MovieCamera::getNodeData(ISceneNodeData& data, bool fromMatrices) const {
    ISceneNode::getNodeData(data, fromMatrices);
    CameraData* camera = dynamic_cast<CameraData*>(&data);
    if (camera == nullptr) {
        return;
    }
    camera->mCameraState = mCameraState;
    camera->mTime = mTime;
    camera->mParallaxCoeff = mParallaxCoeff;
    delete[] camera->mActivationFrames;
    camera->mActivationFrameCount = int(mActivationFrames.size());
    camera->mActivationFrames = new int[mActivationFrames.size() + 1];
    std::copy(mActivationFrames.begin(), mActivationFrames.end(), camera->mActivationFrames);
}

void MovieCamera::setNodeData(const ISceneNodeData& data) {
    ISceneNode::setNodeData(data);
    const CameraData* camera = dynamic_cast<const CameraData*>(&data);
    if (camera == nullptr) {
        return;
    }
    mCameraState = camera->mCameraState;
    mTime = camera->mTime;
    mParallaxCoeff = camera->mParallaxCoeff;
    mActivationFrames.clear();
    if (camera->mActivationFrames != nullptr) {
        mActivationFrames.assign(camera->mActivationFrames, camera->mActivationFrames + camera->mActivationFrameCount);
    }
}

ISceneNodeData* MovieCamera::createNodeData(bool fromMatrices) {
    CameraData* data = new CameraData();
    getNodeData(*data, fromMatrices);
    return data;
}

// ---------------------------------------------------------------- state stream

namespace {

void writeCameraState(KX::IBinaryStream& stream, const KX::CameraState& state) {
    KX::writeRaw(stream, state.position.x);
    KX::writeRaw(stream, state.position.y);
    KX::writeRaw(stream, state.scale.x);
    KX::writeRaw(stream, state.scale.y);
    KX::writeRaw(stream, state.angle);
    uint8_t padded[4] = {uint8_t(state.transformFlag ? 1 : 0), 0, 0, 0};
    KX::writeRaw(stream, padded);
    KX::writeRaw(stream, state.transform.m);
}

bool readCameraState(KX::IBinaryStream& stream, KX::CameraState& state) {
    bool ok = KX::readRaw(stream, state.position.x);
    ok = KX::readRaw(stream, state.position.y) && ok;
    ok = KX::readRaw(stream, state.scale.x) && ok;
    ok = KX::readRaw(stream, state.scale.y) && ok;
    ok = KX::readRaw(stream, state.angle) && ok;
    uint8_t padded[4] = {0, 0, 0, 0};
    ok = KX::readRaw(stream, padded) && ok;
    state.transformFlag = padded[0] != 0;
    ok = KX::readRaw(stream, state.transform.m) && ok;
    return ok;
}

} // namespace

void MovieCamera::writeState(KX::IBinaryStream& stream, bool fromMatrices) const {
    ISceneNode::writeState(stream, fromMatrices);
    writeCameraState(stream, mCameraState);
    KX::writeRaw(stream, mTime);
    KX::writeRaw(stream, mNextActivationTime);
    KX::writeRaw(stream, mNextActivationIndex);
    KX::writeRaw(stream, mLastActivationTime);
    int32_t count = int32_t(mActivationFrames.size());
    KX::writeRaw(stream, count);
    for (int frame : mActivationFrames) {
        KX::writeRaw(stream, int32_t(frame));
    }
    KX::writeRaw(stream, mParallaxCoeff);
}

bool MovieCamera::readState(KX::IBinaryStream& stream) {
    bool ok = ISceneNode::readState(stream);
    ok = ok && readCameraState(stream, mCameraState);
    ok = ok && KX::readRaw(stream, mTime);
    ok = ok && KX::readRaw(stream, mNextActivationTime);
    ok = ok && KX::readRaw(stream, mNextActivationIndex);
    ok = ok && KX::readRaw(stream, mLastActivationTime);
    int32_t count = 0;
    ok = ok && KX::readRaw(stream, count);
    mActivationFrames.clear();
    // A count beyond any real scene is a broken record, not a reason to allocate.
    if (!ok || count < 0 || count > 1 << 20) {
        return false;
    }
    for (int32_t i = 0; i < count && ok; ++i) {
        int32_t frame = 0;
        ok = KX::readRaw(stream, frame);
        if (ok) {
            mActivationFrames.push_back(frame);
        }
    }
    return ok && KX::readRaw(stream, mParallaxCoeff);
}

} // namespace AE
