/*
 * Runs a scene camera: each update copies the node's placement into a render camera state, with
 * the position negated. While the camera plays, the update also moves its clock past its sorted
 * activation frames. Key edits keep the activation list in step with the key-frame track. setTime
 * resets the clock and lets pickByTime choose, among the parent's type-5 children, the camera
 * whose latest reached activation frame is nearest the current frame. Snapshots and the state
 * stream both walk the one field list in fields.
 */
#include "scene/movie_camera.h"

#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "scene/node_fields.h"

#include <algorithm>
#include <cmath>

namespace AE {

MovieCamera::MovieCamera() { mParallaxEnabled = false; }

MovieCamera::MovieCamera(const MovieCamera& source)
    : ISceneNode(source), mCameraState(source.mCameraState), mTime(source.mTime),
      mNextActivationTime(source.mNextActivationTime), mNextActivationIndex(source.mNextActivationIndex),
      mLastActivationTime(source.mLastActivationTime), mActivationFrames(source.mActivationFrames),
      mParallaxCoef(source.mParallaxCoef) {}

ISceneNode* MovieCamera::clone(ISceneNode* newParent) const {
    // A copied scene keeps a working camera rather than a plain node in its place.
    MovieCamera* copy = new MovieCamera(*this);
    cloneSubtree(copy, newParent);
    return copy;
}

// Without a parent there is no tree switch to read, so the camera counts as disabled. Both the
// clock in updateDerived and the choice in pickByTime then stop.
bool MovieCamera::treeCamerasEnabled() const {
    if (mParent == nullptr) {
        return false;
    }
    return mParent->getCamerasEnabled();
}

void MovieCamera::updateDerived(float dt) {
    // The camera state is rebuilt from the placement on every update, even when paused, so
    // rendering follows the node. The position is negated: a node at (100, 40) gives a camera
    // offset of (-100, -40).
    mCameraState.position = KX::Vector2<float>(-mPosX, -mPosY);
    mCameraState.scale = KX::Vector2<float>(mScaleX, mScaleY);
    mCameraState.angle = mRotation;
    if (!mPlaying || !treeCamerasEnabled()) {
        return;
    }
    mTime += dt;
    // At most one activation is passed per update, even if dt skips several; the float index is
    // compared with the list size. Example at 25 fps with frames {25, 75}: the next time becomes
    // 75 / 25 = 3.0 s.
    if (mNextActivationTime < mTime && mNextActivationIndex < float(mActivationFrames.size())) {
        mLastActivationTime = mNextActivationTime;
        mNextActivationTime = float(mActivationFrames[size_t(mNextActivationIndex)]) / mAnimation->mFps;
        mNextActivationIndex += 1.0f;
    }
}

void MovieCamera::setRotation(float degrees) {
    ISceneNode::setRotation(degrees);
    // The setters copy the value into the camera state at once, so rendering sees it before the
    // next update.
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
    if (toFrame < 0) {
        return moved; // the track refused the frame: the activation stays with its key
    }
    // The activation frame follows its key only when toFrame is not negative. The list is sorted
    // again because setTime and pickByTime read it in ascending order.
    auto it = std::find(mActivationFrames.begin(), mActivationFrames.end(), fromFrame);
    if (it != mActivationFrames.end()) {
        *it = toFrame;
        std::sort(mActivationFrames.begin(), mActivationFrames.end());
    }
    return moved;
}

void MovieCamera::removeKey(int frame) {
    // The key and the activation entry are removed independently; a missing one is skipped.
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
    // addShearKey gives the key's index, or a negative number when the frame is refused. The five
    // placement values go into that key.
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
    // Only the parent's active camera marks the frame as a takeover point, so keying an inactive
    // camera leaves the choice of camera unchanged.
    if (mParent != nullptr && mParent->getActiveCamera() == this) {
        addActivationFrame(frame);
    }
}

void MovieCamera::addActivationFrame(int frame) {
    // An activation frame needs a key at the same frame, and each frame appears once. Sorting
    // keeps the ascending order that setTime and pickByTime rely on.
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
    // mTime is set before pickByTime, which reads it to find the current frame.
    mTime = t;
    ISceneNode::setTime(t, recursive);
    pickByTime();
    mLastActivationTime = 0.0f;
    mNextActivationIndex = 0.0f;
    // Finds the first activation frame at or after t; the frames before it set the last activation
    // time. Example at 25 fps with frames {25, 75} and t = 2.0: 1.0 s is passed (last = 1.0), and
    // 3.0 s is next with index 1.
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
    // The frame comes from truncating this camera's clock times its fps, and it is used for every
    // sibling. best starts at now, so a camera whose reached frame is 0 still qualifies.
    int now = int(mAnimation->mFps * mTime);
    int best = now;
    MovieCamera* chosen = nullptr;
    for (ISceneNode* child : mParent->mChildren) {
        if (child->getType() != 5) {
            continue;
        }
        MovieCamera* camera = static_cast<MovieCamera*>(child);
        const std::vector<int>& frames = camera->mActivationFrames;
        // Cameras with no activation frame at or before now are skipped; for the rest, the latest
        // reached frame is found.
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
        // Ties go to the later child because of <=. Example with now = 50: frames {10, 40} give
        // distance 10 and frames {48} give 2, so the second camera wins. If no camera qualifies,
        // the active camera becomes null.
        if (distance <= best) {
            best = distance;
            chosen = camera;
        }
    }
    mParent->mActiveCamera = chosen;
}

// ---------------------------------------------------------------- snapshots

template <class Node, class Io> void MovieCamera::fields(Node& node, Io& io) {
    using Data = CameraData;
    ISceneNode::fields(node, io);
    io.field(node.mCameraState, &Data::mCameraState);
    io.field(node.mTime, &Data::mTime);
    // These three clock members have no mirror, so they travel only through the state stream, and
    // a snapshot leaves them as they are.
    io.field(node.mNextActivationTime);
    io.field(node.mNextActivationIndex);
    io.field(node.mLastActivationTime);
    // In a snapshot the list becomes an owned array plus a count, freed by CameraData's
    // destructor.
    io.list(node.mActivationFrames, &Data::mActivationFrames, &Data::mActivationFrameCount);
    io.field(node.mParallaxCoef, &Data::mParallaxCoef);
}

void MovieCamera::getNodeData(ISceneNodeData& data, bool fromMatrices) const {
    // A snapshot of another kind receives only the base members.
    takeNodeData<CameraData>(*this, data, fromMatrices);
}

void MovieCamera::setNodeData(const ISceneNodeData& data) {
    giveNodeData<CameraData>(*this, data);
}

ISceneNodeData* MovieCamera::createNodeData(bool fromMatrices) {
    CameraData* data = new CameraData();
    // The caller owns the returned snapshot.
    getNodeData(*data, fromMatrices);
    return data;
}

// ---------------------------------------------------------------- state stream

void MovieCamera::writeState(KX::IBinaryStream& stream, bool fromMatrices) const {
    writeNodeState(*this, stream, fromMatrices);
}

bool MovieCamera::readState(KX::IBinaryStream& stream) {
    // Reading stops at the first unreadable value; members read before it keep their new values,
    // and false is returned.
    return readNodeState(*this, stream).ok();
}

} // namespace AE
