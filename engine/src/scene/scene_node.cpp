/*
 * Holds the base scene node: a tree that owns its children and markers, with one animation track
 * per node whose bound parameters are the node's own position, rotation, scale, pivot, depth,
 * colour and shear. Setting the track's time writes into those fields. updateTransforms then turns
 * them into a local matrix and a world matrix, recomposing only when a value moved or the parent's
 * matrix changed, and working top-down so each parent is done before its children. update runs the
 * frame in order: animate, updateTransforms, updateDerived for world colour and markers, then
 * pickCamera. The key-writing helpers, the path lookup and renderScene build on the same fields.
 * renderScene collects a subtree, sorts it by depth and calls each node's render while saving and
 * restoring the camera of the installed camera target.
 */
#include "scene/scene_node.h"

#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "log_system.h"
#include "math_helpers.h"
#include "scene/frame_data.h"
#include "scene/marker.h"
#include "scene/movie_camera.h"
#include "scene/node_fields.h"
#include "scene/scene_camera.h"
#include "transform_2d.h"

#include <algorithm>
#include <cmath>

namespace KX {
// Ranged playback in animate loops only while this is above 0; otherwise a looping range stops at
// its end.
int gRunMode = 0;
}

namespace AE {

// Cleared at the start of every renderScene call.
ISceneNode* gStencilMaskNode = nullptr;

namespace {

// Null until setCameraTarget installs one. While it is null, applyCamera and renderScene never
// touch a camera.
ICameraTarget* gCameraTarget = nullptr;

// For example, 1.0 against 1.0005 differs by 0.0005 and does not count as a move.
bool movedBeyond(float a, float b) { return std::fabs(a - b) > 0.001f; }

} // namespace

void setCameraTarget(ICameraTarget* target) { gCameraTarget = target; }
ICameraTarget* getCameraTarget() { return gCameraTarget; }

// ---------------------------------------------------------------- lifecycle

ISceneNode::ISceneNode() {
    // The track is created and its fields bound before the first composition, so a new node has a
    // valid world matrix straight away.
    mAnimation = new SceneNodeAnimation(true);
    bindBaseParameters();
    composeTransforms();
}

// Children, markers and the parent are not copied here; cloneSubtree supplies them. mPlaying is
// not copied either.
ISceneNode::ISceneNode(const ISceneNode& source)
    : mFileName(source.mFileName), mName(source.mName), mTableName(source.mTableName), mPosZ(source.mPosZ),
      mPosX(source.mPosX), mPosY(source.mPosY), mWorldPosition(source.mWorldPosition), mRotation(source.mRotation),
      mPivot(source.mPivot), mScaleX(source.mScaleX), mScaleY(source.mScaleY), mColor(source.mColor),
      mWorldColor(source.mWorldColor), mActiveCamera(source.mActiveCamera), mVisible(source.mVisible),
      mLooped(source.mLooped), mReverse(source.mReverse), mRangeFirst(source.mRangeFirst),
      mRangeLast(source.mRangeLast), mCamerasEnabled(source.mCamerasEnabled), mWorldMatrix(source.mWorldMatrix),
      mShearMatrix(source.mShearMatrix), mParallaxEnabled(source.mParallaxEnabled) {
    mReservedFlags[3] = source.mReservedFlags[3];
    // The copy gets a track of its own, deep-copied from the source. bindBaseParameters then binds
    // it to this node's fields.
    mAnimation = new SceneNodeAnimation(*source.mAnimation);
    bindBaseParameters();
    composeTransforms();
}

// Markers are deleted after the children, because each child's detachment also removes its entries
// from the markers of this node and its ancestors. The final setParent removes this node from its
// own parent.
ISceneNode::~ISceneNode() {
    // Each child's destructor detaches it from this node.
    while (!mChildren.empty()) {
        delete mChildren.back();
    }
    for (Marker* marker : mMarkers) {
        delete marker;
    }
    mMarkers.clear();
    delete mAnimation;
    mAnimation = nullptr;
    setParent(nullptr, true);
}

// These names are the ones the key writers below look up, so a parameter renamed here must be
// renamed there too.
void ISceneNode::bindBaseParameters() {
    mAnimation->bindParameter("posX", &mPosX);
    mAnimation->bindParameter("posY", &mPosY);
    mAnimation->bindParameter("rotation", &mRotation);
    mAnimation->bindParameter("scaleX", &mScaleX);
    mAnimation->bindParameter("scaleY", &mScaleY);
    mAnimation->bindParameter("pivotPoint", &mPivot);
    mAnimation->bindParameter("posZ", &mPosZ);
    mAnimation->bindParameter("color", &mColor);
    mAnimation->bindParameter("shear00", &mShearMatrix.m[0][0]);
    mAnimation->bindParameter("shear01", &mShearMatrix.m[0][1]);
    mAnimation->bindParameter("shear10", &mShearMatrix.m[1][0]);
    mAnimation->bindParameter("shear11", &mShearMatrix.m[1][1]);
}

// The copy is attached to newParent with its local values kept, and the caller owns it once
// newParent is null.
ISceneNode* ISceneNode::clone(ISceneNode* newParent) const {
    ISceneNode* copy = new ISceneNode(*this);
    cloneSubtree(copy, newParent);
    return copy;
}

// Children are cloned under the copy before the markers are rebuilt, so their paths resolve inside
// the copied tree. For example, an item on grandchild A/B of this node gives the path "/A/B". Its
// empty first component matches the copy's name as a prefix, and "B" is then matched exactly. An
// item on this node itself gives "/", which findByPath resolves to the copy.
void ISceneNode::cloneSubtree(ISceneNode* copy, ISceneNode* newParent) const {
    copy->setParent(newParent, true);
    for (ISceneNode* child : mChildren) {
        child->clone(copy);
    }
    for (const Marker* marker : mMarkers) {
        Marker* copied = new Marker(marker->mName);
        for (const MarkerPlayItem* item : marker->mItems) {
            // Items without a node, and items whose from and to are both -1, are not carried over.
            if (item->mNode == nullptr || (item->mFrom == -1 && item->mTo == -1)) {
                continue;
            }
            ISceneNode* target = copy->findByPath(getPath(item->mNode, this));
            if (target != nullptr) {
                copied->addItem(target, item->mFrom, item->mTo, item->mRecursive, item->mLooped);
            }
        }
        copy->addMarker(copied);
    }
}

// ---------------------------------------------------------------- hierarchy

bool ISceneNode::isSelfOrAncestorOf(const ISceneNode* node) const {
    // Walks up from node and returns true when it meets this node, including when node is this
    // node.
    for (const ISceneNode* n = node; n != nullptr; n = n->mParent) {
        if (n == this) {
            return true;
        }
    }
    return false;
}

// This function, addChild and removeChild call each other. The early return when mParent already
// equals newParent is what ends the recursion. For example, setParent(P) sets mParent, then
// P->addChild pushes this node and calls setParent(P) again, which returns at once.
void ISceneNode::setParent(ISceneNode* newParent, bool keepLocal) {
    if (newParent == mParent) {
        return;
    }
    // A node under its own subtree would make the tree a cycle.
    if (newParent != nullptr && isSelfOrAncestorOf(newParent)) {
        return;
    }
    if (mParent != nullptr) {
        // Leaving a parent keeps the local transform.
        mParent->removeChild(this, true);
        mParent = nullptr;
    }
    // mParent must be set before placeUnderParent, which reads the parent's world matrix.
    mParent = newParent;
    if (newParent != nullptr) {
        if (!keepLocal) {
            // Without keepLocal, the local values are recomputed so that the node keeps its place
            // on screen under the new parent.
            placeUnderParent();
        }
        newParent->addChild(this, keepLocal);
    }
}

void ISceneNode::placeUnderParent() {
    // World matrices are local times parent world, so multiplying by the parent's inverse gives
    // the matrix relative to the parent. The current pivot and rotation guide the decomposition.
    KX::Matrix3 relative = mWorldMatrix * KX::inverseAffine(mParent->mWorldMatrix);
    KX::DecomposedTransform d = KX::decomposeTransform(relative, mPivot, mRotation);
    setRotation(d.rotation * KX::kRadiansToDegrees);
    setScaleX(d.scale.x);
    setScaleY(d.scale.y);
    // setPosition and the shear assignment do not recompose. The next updateTransforms picks them
    // up through isDirty.
    setPosition(d.position);
    mShearMatrix = d.shear;
}

void ISceneNode::addChild(ISceneNode* child, bool keepLocal) {
    // Refuses a null child, and refuses any node that is this node or one of its ancestors, since
    // adding it would make a cycle. A child already in the list is ignored.
    if (child == nullptr || child->isSelfOrAncestorOf(this)) {
        return;
    }
    if (std::find(mChildren.begin(), mChildren.end(), child) != mChildren.end()) {
        return;
    }
    // Append order is the order of update, lookup and pre-order collection.
    mChildren.push_back(child);
    child->setParent(this, keepLocal);
}

void ISceneNode::removeChild(ISceneNode* child, bool keepLocal) {
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end()) {
        return;
    }
    mChildren.erase(it);
    // No play-list entry may outlive its node's place in this tree.
    for (ISceneNode* a = this; a != nullptr; a = a->mParent) {
        for (Marker* marker : a->mMarkers) {
            marker->removeNode(child);
        }
    }
    child->setParent(nullptr, keepLocal);
}

// ---------------------------------------------------------------- lookup

ISceneNode* ISceneNode::findChild(const std::string& name) {
    // Breadth-first and including this node, so the shallowest match wins, and among equals the
    // earliest in child order. The vector grows while it is read by index, which keeps the walk
    // valid across reallocation.
    std::vector<ISceneNode*> work;
    work.reserve(32);
    work.push_back(this);
    for (size_t i = 0; i < work.size(); ++i) {
        ISceneNode* n = work[i];
        if (n->mName == name) {
            return n;
        }
        work.insert(work.end(), n->mChildren.begin(), n->mChildren.end());
    }
    return nullptr;
}

// Splits on "/". For example, "Sc/Btn" gives ["Sc", "Btn"], and "/Btn" gives ["", "Btn"], whose
// empty first part matches any name as a prefix. Every component except an exact last one matches
// as a prefix. For example, "Sc/Btn" finds a child named exactly "Btn" under a node whose name
// starts with "Sc".
ISceneNode* ISceneNode::findByPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            parts.push_back(path.substr(start));
            break;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    // A trailing "/" names the node matched by the component before it.
    bool lastExact = true;
    // For example, "Sc/Bt/" drops the trailing empty part and finds the first child whose name
    // starts with "Bt". A lone "/" becomes [""] and matches this node.
    if (parts.size() > 1 && parts.back().empty()) {
        parts.pop_back();
        lastExact = false;
    }
    return findByPathFrom(parts, 0, lastExact);
}

// The search is depth-first and returns the first match in child order. Only this node is tested
// against parts[index], and its children are tested against the next part.
ISceneNode* ISceneNode::findByPathFrom(const std::vector<std::string>& parts, size_t index, bool lastExact) {
    const std::string& part = parts[index];
    bool last = index + 1 == parts.size();
    bool matches = (last && lastExact) ? mName == part : mName.compare(0, part.size(), part) == 0;
    if (!matches) {
        return nullptr;
    }
    if (last) {
        return this;
    }
    for (ISceneNode* child : mChildren) {
        ISceneNode* found = child->findByPathFrom(parts, index + 1, lastExact);
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// For a root R with child A and grandchild B, getPath(B, R) and getPath(B, nullptr) both give
// "/A/B". A node given as its own ancestor gives "/". When ancestor is not above node, the walk
// runs to the top and the root's name is included as well, as in "/R/A/B".
std::string ISceneNode::getPath(const ISceneNode* node, const ISceneNode* ancestor) {
    if (node == nullptr) {
        return std::string();
    }
    if (ancestor == nullptr) {
        ancestor = node;
        while (ancestor->mParent != nullptr) {
            ancestor = ancestor->mParent;
        }
    }
    if (node == ancestor) {
        return "/";
    }
    if (node->mParent == nullptr) {
        return node->mName;
    }
    std::vector<const std::string*> names;
    for (const ISceneNode* n = node; n != nullptr && n != ancestor; n = n->mParent) {
        names.push_back(&n->mName);
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += "/";
        path += **it;
    }
    return path;
}

// Pre-order, with this node first; renderScene relies on this order for equal depths.
void ISceneNode::collectSubtree(std::vector<ISceneNode*>& list) {
    list.push_back(this);
    for (ISceneNode* child : mChildren) {
        child->collectSubtree(list);
    }
}

// Breadth-first, excluding this node. The list grows while it is read by index.
std::vector<ISceneNode*> ISceneNode::collectDescendants() {
    std::vector<ISceneNode*> list(mChildren.begin(), mChildren.end());
    for (size_t i = 0; i < list.size(); ++i) {
        list.insert(list.end(), list[i]->mChildren.begin(), list[i]->mChildren.end());
    }
    return list;
}

// Only the root's camera counts. pickCamera stores it there and applyCamera reads it back.
MovieCamera* ISceneNode::getActiveCamera() const {
    const ISceneNode* root = this;
    while (root->mParent != nullptr) {
        root = root->mParent;
    }
    return root->mActiveCamera;
}

bool ISceneNode::getCamerasEnabled() const {
    const ISceneNode* root = this;
    while (root->mParent != nullptr) {
        root = root->mParent;
    }
    return root->mCamerasEnabled;
}

// Sums rotations up the chain, ignoring scale and shear.
float ISceneNode::getWorldRotation() const {
    return mParent != nullptr ? mRotation + mParent->getWorldRotation() : mRotation;
}

// Overwrites the flag on the whole subtree, including children that were hidden on their own.
void ISceneNode::setVisible(bool visible) {
    mVisible = visible;
    for (ISceneNode* child : mChildren) {
        child->setVisible(visible);
    }
}

// ---------------------------------------------------------------- markers

Marker* ISceneNode::findMarker(const std::string& name) const {
    // Linear, returning the first marker with that name.
    for (Marker* marker : mMarkers) {
        if (marker->mName == name) {
            return marker;
        }
    }
    return nullptr;
}

// Same as findMarker, but a miss is logged with both names.
Marker* ISceneNode::getMarker(const std::string& name) const {
    Marker* marker = findMarker(name);
    if (marker == nullptr) {
        KX::writeLog("ERROR: Can't find marker '%s' in node '%s'", name.c_str(), mName.c_str());
    }
    return marker;
}

void ISceneNode::stopMarkers(bool recursive, bool rewind) {
    for (Marker* marker : mMarkers) {
        if (rewind) {
            marker->play(true);
        }
        for (MarkerPlayItem* item : marker->mItems) {
            item->mNode->setPlaying(false, item->mRecursive);
        }
        // A marker with elapsed time counts as paused, so it can be resumed; one with none counts
        // as stopped.
        marker->mState = marker->mElapsed != 0.0f ? Marker::Paused : Marker::Stopped;
    }
    if (recursive) {
        for (ISceneNode* child : mChildren) {
            child->stopMarkers(true, rewind);
        }
    }
}

// Null is ignored; the node deletes its markers in its destructor.
void ISceneNode::addMarker(Marker* marker) {
    if (marker != nullptr) {
        mMarkers.push_back(marker);
    }
}

// ---------------------------------------------------------------- playback

void ISceneNode::play(bool recursive) { playDirected(false, recursive); }

void ISceneNode::playDirected(bool reverse, bool recursive) {
    mPlaying = true;
    mAnimation->mPlaying = true;
    mReverse = reverse;
    // A 0..0 range means animate plays the whole track instead of a range.
    mRangeFirst = 0;
    mRangeLast = 0;
    if (recursive) {
        for (ISceneNode* child : mChildren) {
            child->playDirected(reverse, true);
        }
    }
}

void ISceneNode::stop(bool recursive) {
    mPlaying = false;
    mAnimation->mPlaying = false;
    // Stopping rewinds the track to 0, unlike setPlaying(false).
    mAnimation->setTime(0.0f);
    stopDerived();
    if (recursive) {
        for (ISceneNode* child : mChildren) {
            child->stop(true);
        }
    }
}

void ISceneNode::pause(bool recursive) {
    mPlaying = false;
    mAnimation->mPlaying = false;
    if (recursive) {
        for (ISceneNode* child : mChildren) {
            child->stop(true);
        }
    }
}

// The track time is left where it is.
void ISceneNode::setPlaying(bool playing, bool recursive) {
    mPlaying = playing;
    mAnimation->mPlaying = playing;
    if (recursive) {
        for (ISceneNode* child : mChildren) {
            child->setPlaying(playing, true);
        }
    }
}

// advance(0) applies the track at the new time to the bound fields. update(0) then recomposes the
// transforms and the world colour before the children are given the same time.
void ISceneNode::setTime(float t, bool recursive) {
    mAnimation->setTime(t);
    mAnimation->advance(0.0f);
    update(0.0f);
    if (recursive) {
        for (size_t i = 0; i < mChildren.size(); ++i) {
            mChildren[i]->setTime(t, true);
        }
    }
}

// For example, frame 12 with a frame time of 1/24 s seeks to 0.5 s.
void ISceneNode::setFrame(int frame) { setTime(float(frame) * mAnimation->mFrameTime, false); }

void ISceneNode::animate(float dt) {
    SceneNodeAnimation& track = *mAnimation;
    // A zero step still applies the track, so fields written by hand snap back to the track's
    // values.
    if (dt == 0.0f) {
        track.advance(0.0f);
    }
    // Only a visible playing node moves its own track, but the children below are animated either
    // way.
    if (mPlaying && mVisible) {
        track.mLooped = mLooped;
        if (mRangeFirst == 0 && mRangeLast == 0) {
            track.advance(mReverse ? -dt : dt);
        } else {
            // Range ends are frames converted to seconds. For example, a range of 10..20 at 25 fps
            // covers 0.4..0.8 s. Playing forward at t = 0.75 with dt = 0.04, 0.8 > 0.79 advances
            // the track. At t = 0.77, 0.8 > 0.81 fails, so the track jumps back to 0.4 when it is
            // looping and the run mode is above 0, or otherwise stops at 0.8.
            float first = float(mRangeFirst) / track.mFps;
            float last = float(mRangeLast) / track.mFps;
            float t = track.mTime;
            if (!mReverse) {
                if (last > t + dt) {
                    track.advance(dt);
                } else if (track.isLooping() && KX::gRunMode > 0) {
                    track.setTime(first);
                    track.advance(0.0f);
                } else {
                    mPlaying = false;
                    track.setTime(last);
                    track.advance(0.0f);
                    track.mPlaying = false;
                }
            } else {
                if (first < t - dt) {
                    track.advance(-dt);
                } else if (track.isLooping() && KX::gRunMode > 0) {
                    track.setTime(last);
                    track.advance(0.0f);
                } else {
                    mPlaying = false;
                    track.setTime(first);
                    track.advance(0.0f);
                    track.mPlaying = false;
                }
            }
        }
    }
    // A playing child's track lives in blocks of its own, and a large tree
    // does not stay in the cache from one frame to the next: ask for them a
    // few children ahead, each stage reading only what an earlier one fetched
    // (the node's play flags share a line with its track pointer).
    const size_t count = mChildren.size();
    for (size_t i = 0; i < count; ++i) {
        // Stages at distances 6, 4 and 2 each touch what the stage before them fetched two
        // iterations earlier.
        if (i + 6 < count) {
            __builtin_prefetch(&mChildren[i + 6]->mAnimation);
        }
        if (i + 4 < count && mChildren[i + 4]->mPlaying) {
            __builtin_prefetch(mChildren[i + 4]->mAnimation);
        }
        if (i + 2 < count && mChildren[i + 2]->mPlaying) {
            mChildren[i + 2]->mAnimation->prefetch();
        }
        mChildren[i]->animate(dt);
    }
}

// ---------------------------------------------------------------- keys

bool ISceneNode::hasKey(int frame) const { return mAnimation->hasKeyFrame(frame); }

// Returns a copy, so editing the result does not change the track.
std::vector<int32_t> ISceneNode::getKeyFrames() const { return mAnimation->mKeyFrames; }

// Adds the frame to the track, or finds it if already there, and writes the shear. The key's index
// is returned for the other writers, or -1 when the track has no index for the frame.
int ISceneNode::addShearKey(int frame, const KX::Matrix3& shear) {
    SceneNodeAnimation& track = *mAnimation;
    track.addKeyFrame(frame);
    int index = track.keyIndexOfFrame(frame);
    if (index < 0) {
        return -1;
    }
    unsigned i = unsigned(index);
    track.getFloatKey("shear00", i) = shear.m[0][0];
    track.getFloatKey("shear01", i) = shear.m[0][1];
    track.getFloatKey("shear10", i) = shear.m[1][0];
    track.getFloatKey("shear11", i) = shear.m[1][1];
    return index;
}

// Writes values only; each key's bezier settings stay as they were.
void ISceneNode::writeKey(int frame, float posX, float posY, float posZ, float rotation, float scaleX, float scaleY,
                          const KX::Color& color, const KX::Matrix3& shear, float pivotX, float pivotY) {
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
    track.getVector2Key("pivotPoint", i) = KX::Vector2<float>(pivotX, pivotY);
    track.getFloatKey("posZ", i) = posZ;
    track.getColorKey("color", i) = color;
}

// Keys the node's current field values.
void ISceneNode::storeKey(int frame) {
    writeKey(frame, mPosX, mPosY, mPosZ, mRotation, mScaleX, mScaleY, mColor, mShearMatrix, mPivot.x, mPivot.y);
}

// Position and scale each have one bezier flag shared by x and y. Pivot, depth, colour and shear
// get plain values with no bezier data.
void ISceneNode::setKey(int frame, const IFrameData& data) {
    int index = addShearKey(frame, data.mShear);
    if (index < 0) {
        return; // a frame the track refused
    }
    SceneNodeAnimation& track = *mAnimation;
    unsigned i = unsigned(index);
    auto write = [&](const char* name, float value, float bezier, float coeff, bool enabled) {
        SceneNodeAnimation::Key<float>& key = track.getFloatKeyRecord(name, i);
        key.mValue = value;
        key.mBezier = bezier;
        key.mBezierCoeff = coeff;
        key.mBezierEnabled = enabled;
    };
    write("posX", data.mPosX, data.mPosXBezier, data.mPosXBezierCoeff, data.mPositionBezierEnabled);
    write("posY", data.mPosY, data.mPosYBezier, data.mPosYBezierCoeff, data.mPositionBezierEnabled);
    write("rotation", data.mRotation, data.mRotationBezier, data.mRotationBezierCoeff, data.mRotationBezierEnabled);
    write("scaleX", data.mScaleX, data.mScaleXBezier, data.mScaleXBezierCoeff, data.mScaleBezierEnabled);
    write("scaleY", data.mScaleY, data.mScaleYBezier, data.mScaleYBezierCoeff, data.mScaleBezierEnabled);
    track.getVector2Key("pivotPoint", i) = data.mPivotPoint;
    track.getFloatKey("posZ", i) = data.mPosZ;
    track.getColorKey("color", i) = data.mColor;
}

// A frame without a key is ignored.
void ISceneNode::removeKey(int frame) {
    int index = mAnimation->keyIndexOfFrame(frame);
    if (index >= 0) {
        mAnimation->removeKeyAt(unsigned(index));
    }
}

// Returns false for the same frame or a missing source; otherwise the track decides.
bool ISceneNode::moveKey(int fromFrame, int toFrame) {
    if (fromFrame == toFrame || !hasKey(fromFrame)) {
        return false;
    }
    return mAnimation->moveKeyFrame(fromFrame, toFrame);
}

// No-op when the target already has a key or the source has none. Only values are copied, so the
// new key gets no bezier data from the source.
void ISceneNode::copyKey(int fromFrame, int toFrame) {
    SceneNodeAnimation& track = *mAnimation;
    if (hasKey(toFrame) || track.mKeyFrames.empty() || !hasKey(fromFrame)) {
        return;
    }
    unsigned i = unsigned(track.keyIndexOfFrame(fromFrame));
    KX::Matrix3 shear;
    shear.m[0][0] = track.getFloatKey("shear00", i);
    shear.m[0][1] = track.getFloatKey("shear01", i);
    shear.m[1][0] = track.getFloatKey("shear10", i);
    shear.m[1][1] = track.getFloatKey("shear11", i);
    KX::Vector2<float> pivot = track.getVector2Key("pivotPoint", i);
    writeKey(toFrame, track.getFloatKey("posX", i), track.getFloatKey("posY", i), track.getFloatKey("posZ", i),
             track.getFloatKey("rotation", i), track.getFloatKey("scaleX", i), track.getFloatKey("scaleY", i),
             track.getColorKey("color", i), shear, pivot.x, pivot.y);
}

// The values come from the key the track currently stands on, not from interpolation between keys.
void ISceneNode::insertCurrentKey(int frame) {
    if (hasKey(frame)) {
        return;
    }
    // A track without keys has no current key; the node's own values stand in.
    if (mAnimation->mKeyFrames.empty()) {
        storeKey(frame);
        return;
    }
    KX::Matrix3 shear;
    shear.m[0][0] = getCurrentFloatKey(this, "shear00");
    shear.m[0][1] = getCurrentFloatKey(this, "shear01");
    shear.m[1][0] = getCurrentFloatKey(this, "shear10");
    shear.m[1][1] = getCurrentFloatKey(this, "shear11");
    KX::Vector2<float> pivot = getCurrentVector2Key(this, "pivotPoint");
    writeKey(frame, getCurrentFloatKey(this, "posX"), getCurrentFloatKey(this, "posY"),
             getCurrentFloatKey(this, "posZ"), getCurrentFloatKey(this, "rotation"),
             getCurrentFloatKey(this, "scaleX"), getCurrentFloatKey(this, "scaleY"),
             getCurrentColorKey(this, "color"), shear, pivot.x, pivot.y);
}

// The caller owns the returned frame data.
IFrameData* ISceneNode::createFrameData(int frame, bool inWorld) { return new IFrameData(this, frame, inWorld); }

namespace {

// A negative index, such as -1 before the first key, is clamped to 0.
unsigned currentKeyIndex(const ISceneNode* node) {
    int i = node->mAnimation->findKeyIndex();
    return unsigned(i > 0 ? i : 0);
}

} // namespace

float getCurrentFloatKey(const ISceneNode* node, const std::string& name) {
    return node->mAnimation->getFloatKey(name, currentKeyIndex(node));
}

KX::Vector2<float> getCurrentVector2Key(const ISceneNode* node, const std::string& name) {
    return node->mAnimation->getVector2Key(name, currentKeyIndex(node));
}

KX::Color getCurrentColorKey(const ISceneNode* node, const std::string& name) {
    return node->mAnimation->getColorKey(name, currentKeyIndex(node));
}

bool getCurrentBoolKey(const ISceneNode* node, const std::string& name) {
    return node->mAnimation->getBoolKey(name, currentKeyIndex(node));
}

// ---------------------------------------------------------------- snapshots

Placement placementOf(const ISceneNode& node, bool fromMatrices) {
    // With fromMatrices set and a parent, the values come from decomposing the world matrix
    // relative to the parent. A root, or fromMatrices false, gives the raw fields.
    if (fromMatrices && node.mParent != nullptr) {
        KX::Matrix3 relative = node.mWorldMatrix * KX::inverseAffine(node.mParent->mWorldMatrix);
        KX::DecomposedTransform d = KX::decomposeTransform(relative, node.mPivot, node.mRotation);
        return {d.position.x, d.position.y, d.rotation * KX::kRadiansToDegrees, d.scale.x, d.scale.y, d.shear};
    }
    return {node.mPosX, node.mPosY, node.mRotation, node.mScaleX, node.mScaleY, node.mShearMatrix};
}

void ISceneNode::getNodeData(ISceneNodeData& data, bool fromMatrices) const {
    takeNodeData<ISceneNodeData>(*this, data, fromMatrices);
}

void ISceneNode::setNodeData(const ISceneNodeData& data) {
    giveNodeData<ISceneNodeData>(*this, data);
}

// Scale and both colours are zeroed before filling. The caller owns the result.
ISceneNodeData* ISceneNode::createNodeData(bool fromMatrices) {
    ISceneNodeData* data = new ISceneNodeData();
    data->mScaleX = 0.0f;
    data->mScaleY = 0.0f;
    data->mColor = KX::Color();
    data->mWorldColor = KX::Color();
    getNodeData(*data, fromMatrices);
    return data;
}

// ---------------------------------------------------------------- state stream

void ISceneNode::writeState(KX::IBinaryStream& stream, bool fromMatrices) const {
    writeNodeState(*this, stream, fromMatrices);
}

bool ISceneNode::readState(KX::IBinaryStream& stream) {
    // True only when the read status reports success.
    return readNodeState(*this, stream).ok();
}

// ---------------------------------------------------------------- transforms

bool ISceneNode::isDirty() const {
    // Compares against the values taken at the last composition, so changes within 0.001 do not
    // recompose. Depth is left out because it does not enter the matrix, while a change of parent
    // always counts.
    return movedBeyond(mPosX, mComposedPosX) || movedBeyond(mPosY, mComposedPosY) ||
           movedBeyond(mRotation, mComposedRotation) || movedBeyond(mScaleX, mComposedScaleX) ||
           movedBeyond(mScaleY, mComposedScaleY) || movedBeyond(mPivot.x, mComposedPivot.x) ||
           movedBeyond(mPivot.y, mComposedPivot.y) || movedBeyond(mShearMatrix.m[1][0], mComposedShear.m[1][0]) ||
           movedBeyond(mShearMatrix.m[1][1], mComposedShear.m[1][1]) ||
           movedBeyond(mShearMatrix.m[0][0], mComposedShear.m[0][0]) ||
           movedBeyond(mShearMatrix.m[0][1], mComposedShear.m[0][1]) || mParent != mComposedParent;
}

void ISceneNode::composeTransforms() {
    KX::Vector2<float> position(mPosX, mPosY);
    // The local matrix is built from shear, scale, pivot, position and rotation. The world matrix
    // is local times the parent's world matrix.
    mLocalMatrix = KX::composeTransform(mShearMatrix, KX::Vector2<float>(mScaleX, mScaleY), mPivot, position, mRotation);
    mComposedPosX = mPosX;
    mComposedPosY = mPosY;
    mComposedRotation = mRotation;
    mComposedPivot = mPivot;
    mComposedScaleX = mScaleX;
    mComposedScaleY = mScaleY;
    mComposedShear = mShearMatrix;
    mComposedParent = mParent;
    // The world position is the local position mapped by the parent's world matrix, without the
    // node's own pivot or rotation.
    mWorldPosition = position;
    if (mParent != nullptr) {
        mWorldMatrix = mLocalMatrix * mParent->mWorldMatrix;
        mWorldPosition = mParent->mWorldMatrix.transformPoint(position);
    } else {
        mWorldMatrix = mLocalMatrix;
    }
    // Set so that children recompose against the new matrix in the same pass.
    mTransformChanged = true;
}

// Runs top-down, so each child sees its parent's flag from this same pass. The flag is set again
// on every call and stays true only when this node recomposed or followed its parent.
void ISceneNode::updateTransforms() {
    bool dirty = isDirty();
    mTransformChanged = dirty;
    if (dirty) {
        composeTransforms();
    } else if (mParent != nullptr && mParent->mTransformChanged) {
        // An unchanged local matrix is only re-multiplied by the new parent matrix.
        mWorldMatrix = mLocalMatrix * mParent->mWorldMatrix;
        mWorldPosition = mParent->mWorldMatrix.transformPoint(KX::Vector2<float>(mPosX, mPosY));
        mTransformChanged = true;
    }
    for (size_t i = 0; i < mChildren.size(); ++i) {
        mChildren[i]->updateTransforms();
    }
}

// Each of these setters recomposes the whole subtree at once.
void ISceneNode::setRotation(float degrees) {
    mRotation = degrees;
    updateTransforms();
}

void ISceneNode::setScaleX(float x) {
    mScaleX = x;
    updateTransforms();
}

void ISceneNode::setScaleY(float y) {
    mScaleY = y;
    updateTransforms();
}

// Does not recompose; isDirty catches the change on the next updateTransforms.
void ISceneNode::setPosition(const KX::Vector2<float>& position) {
    mPosX = position.x;
    mPosY = position.y;
}

// The base node has no size to set, so the value is ignored.
void ISceneNode::setSize(const KX::Vector2<float>& size) { (void)size; }

// For a root the point is used as the local position. Under a parent it is mapped back through the
// parent's inverse world matrix.
void ISceneNode::setWorldPosition(const KX::Vector2<float>& point) {
    KX::Vector2<float> local = point;
    if (mParent != nullptr) {
        local = KX::inverseAffine(mParent->mWorldMatrix).transformPoint(point);
    }
    mPosX = local.x;
    mPosY = local.y;
    updateTransforms();
}

// Row 2 of the world matrix holds the translation, so the current world y is kept. For example, a
// node at world (10, 20) given x = 5 moves to (5, 20).
void ISceneNode::setWorldPositionX(float x) { setWorldPosition(KX::Vector2<float>(x, mWorldMatrix.m[2][1])); }

void ISceneNode::setWorldPositionY(float y) { setWorldPosition(KX::Vector2<float>(mWorldMatrix.m[2][0], y)); }

KX::Matrix3 ISceneNode::getWorldMatrixAtFrame(int frame) const {
    const std::vector<int32_t>& frames = mAnimation->mKeyFrames;
    // With keys, the matrix comes from a stored key with identity shear and a zero pivot, not from
    // interpolation.
    KX::Matrix3 local;
    if (frames.empty()) {
        // Without keys the node stands where its own values put it.
        local = KX::composeTransform(mShearMatrix, KX::Vector2<float>(mScaleX, mScaleY), mPivot,
                                     KX::Vector2<float>(mPosX, mPosY), mRotation);
    } else {
        unsigned i = 0;
        if (frame >= frames.back() || frame < frames.front()) {
            i = unsigned(frames.size() - 1);
        }
        local = KX::composeTransform(
            KX::Matrix3(),
            KX::Vector2<float>(mAnimation->getFloatKey("scaleX", i), mAnimation->getFloatKey("scaleY", i)),
            KX::Vector2<float>(0.0f, 0.0f),
            KX::Vector2<float>(mAnimation->getFloatKey("posX", i), mAnimation->getFloatKey("posY", i)),
            mAnimation->getFloatKey("rotation", i));
    }
    if (mParent != nullptr) {
        // Ancestors are evaluated at the same frame.
        return local * mParent->getWorldMatrixAtFrame(frame);
    }
    return local;
}

// ---------------------------------------------------------------- per-frame update

void ISceneNode::update(float dt) {
    // A hidden node's track time still moves by dt, while animate below advances only visible
    // playing nodes.
    if (!mVisible) {
        mAnimation->setTime(mAnimation->mTime + dt);
    }
    animate(dt);
    updateTransforms();
    if (mVisible) {
        updateDerived(dt);
    }
    for (size_t i = 0; i < mChildren.size(); ++i) {
        // Derived state is updated top-down, so each world colour is built from a parent already
        // done.
        mChildren[i]->updateDerivedTree(dt);
    }
    // Only this node's direct children are candidates for its camera.
    pickCamera();
}

void ISceneNode::updateWithWorldMatrix(float dt, const KX::Matrix3& matrix) {
    if (!mVisible) {
        mAnimation->setTime(mAnimation->mTime + dt);
    }
    animate(dt);
    // The caller's matrix replaces the composed one, while the local matrix and composed values
    // stay as they were. The flag makes the children recompose against it.
    mWorldMatrix = matrix;
    mTransformChanged = true;
    for (size_t i = 0; i < mChildren.size(); ++i) {
        mChildren[i]->updateTransforms();
    }
    if (mVisible) {
        updateDerived(dt);
    }
    for (size_t i = 0; i < mChildren.size(); ++i) {
        mChildren[i]->updateDerivedTree(dt);
    }
    pickCamera();
}

// A hidden node skips its own derived update, but its children are still visited.
void ISceneNode::updateDerivedTree(float dt) {
    if (mVisible) {
        updateDerived(dt);
    }
    for (size_t i = 0; i < mChildren.size(); ++i) {
        mChildren[i]->updateDerivedTree(dt);
    }
}

void ISceneNode::updateDerived(float dt) {
    // Markers advance only here, so markers on hidden nodes do not move.
    mWorldColor = mParent != nullptr ? mParent->mWorldColor * mColor : mColor;
    for (size_t i = 0; i < mMarkers.size(); ++i) {
        mMarkers[i]->update(dt);
    }
}

void ISceneNode::pickCamera() {
    if (!mCamerasEnabled) {
        return;
    }
    // Among playing children of the checked type, the latest activation time wins. The >= gives
    // ties to the later child and lets a time of 0 win. When none is playing, the previous camera
    // stays.
    float best = 0.0f;
    MovieCamera* chosen = nullptr;
    for (ISceneNode* child : mChildren) {
        if (child->getType() != 5 || !child->mPlaying) {
            continue;
        }
        MovieCamera* camera = static_cast<MovieCamera*>(child);
        if (camera->mLastActivationTime >= best) {
            best = camera->mLastActivationTime;
            chosen = camera;
        }
    }
    if (chosen != nullptr) {
        mActiveCamera = chosen;
    }
}

void ISceneNode::applyCamera() {
    if (mParent != nullptr) {
        // Non-root nodes always take the root's camera.
        mActiveCamera = mParent->getActiveCamera();
    }
    if (mActiveCamera == nullptr || gCameraTarget == nullptr) {
        return;
    }
    KX::CameraState state = mActiveCamera->getCameraState();
    if (mParallaxEnabled && mActiveCamera->mParallaxEnabled) {
        // A depth of 0 counts as 1. For example, depth 4 with a coefficient of 0.5 divides by 2,
        // so a camera at (100, 40) becomes (50, 20).
        float depth = mPosZ == 0.0f ? 1.0f : mPosZ;
        float divisor = std::fabs(depth) * mActiveCamera->mParallaxCoef;
        // A zero coefficient would throw the camera to infinity.
        if (divisor != 0.0f) {
            state.position.x /= divisor;
            state.position.y /= divisor;
        }
    }
    // The target keeps this state until someone sets it again; renderScene restores the saved
    // state after drawing.
    gCameraTarget->setCamera(state);
}

// ---------------------------------------------------------------- geometry

KX::Vector2<float> ISceneNode::getSize() const {
    // A root has no size. Below it, each unit of scale is 64 units, so a scale of 1.5 gives 96.
    if (mParent == nullptr) {
        return KX::Vector2<float>(0.0f, 0.0f);
    }
    return KX::Vector2<float>(mScaleX * 64.0f, mScaleY * 64.0f);
}

KX::Vector2<float> ISceneNode::getBoundingSize() {
    // The box starts at the node itself: starting at the origin would add
    // the node's distance from (0, 0) to its size.
    KX::Vector2<float> minimum = mWorldPosition;
    KX::Vector2<float> maximum = mWorldPosition;
    expandBounds(minimum, maximum);
    return maximum - minimum;
}

void ISceneNode::expandBounds(KX::Vector2<float>& minimum, KX::Vector2<float>& maximum) {
    // Boxes use world positions and are not rotated.
    KX::Vector2<float> end = mWorldPosition + getSize();
    minimum.x = std::min(minimum.x, mWorldPosition.x);
    minimum.y = std::min(minimum.y, mWorldPosition.y);
    maximum.x = std::max(maximum.x, end.x);
    maximum.y = std::max(maximum.y, end.y);
    for (ISceneNode* child : mChildren) {
        child->expandBounds(minimum, maximum);
    }
}

KX::Vector2<float> ISceneNode::getPivotWorldPosition() const {
    // Row 2 of the matrix holds the translation; the first child's is used whenever there is one.
    const KX::Matrix3& m = mChildren.empty() ? mWorldMatrix : mChildren.front()->mWorldMatrix;
    return KX::Vector2<float>(m.m[2][0], m.m[2][1]);
}

bool ISceneNode::hitTest(float x, float y, bool checkAlpha) const {
    if (checkAlpha && mWorldColor.a() == 0) {
        return false;
    }
    // The base node has no shape of its own, so a hit comes only from a child. An invisible colour
    // or a scale below 0.0001 stops the test before any child is asked.
    if (mChildren.empty() || mScaleX < 0.0001f || mScaleY < 0.0001f) {
        return false;
    }
    for (const ISceneNode* child : mChildren) {
        if (child->hitTest(x, y, checkAlpha)) {
            return true;
        }
    }
    return false;
}

KX::Vector2<float> getNodeBoundsSize(ISceneNode* node) {
    if (node == nullptr) {
        return KX::Vector2<float>(0.0f, 0.0f);
    }
    KX::Vector2<float> size = node->getSize();
    NodeBox box;
    // The box starts at the node's local position.
    box.left = node->mPosX;
    box.top = node->mPosY;
    box.right = size.x * node->mScaleX + node->mPosX;
    box.bottom = size.y * node->mScaleY + node->mPosY;
    expandNodeBounds(node, box);
    return KX::Vector2<float>(box.right - box.left, box.bottom - box.top);
}

void expandNodeBounds(ISceneNode* node, NodeBox& box) {
    if (node == nullptr) {
        return;
    }
    for (ISceneNode* c : node->mChildren) {
        float x = c->mPosX;
        float y = c->mPosY;
        KX::Vector2<float> size = c->getSize();
        KX::Vector2<float> pivot = c->mWorldMatrix.transformPoint(c->mPivot);
        float angle = c->mRotation;
        if (c->mParent != nullptr) {
            angle += c->mParent->getWorldRotation();
        }
        // Three corners of each child are used: top-left, bottom-left and top-right. Each is
        // turned by the child's world rotation about its pivot mapped through its world matrix.
        KX::Vector2<float> corners[3] = {KX::Vector2<float>(x, y), KX::Vector2<float>(x, y + size.y),
                                         KX::Vector2<float>(x + size.x, y)};
        for (KX::Vector2<float>& p : corners) {
            KX::rotatePointInPlace(p, angle, pivot.x, pivot.y);
            box.left = std::min(box.left, p.x);
            box.right = std::max(box.right, p.x);
            box.top = std::min(box.top, p.y);
            box.bottom = std::max(box.bottom, p.y);
        }
        expandNodeBounds(c, box);
    }
}

// ---------------------------------------------------------------- drawing

void sortNodesByDepth(std::vector<ISceneNode*>& nodes) {
    // Sorts by ascending depth.
    auto lessDepth = [](const ISceneNode* a, const ISceneNode* b) { return a->mPosZ < b->mPosZ; };
    // Insertion sort is stable, so lists of up to 32 nodes keep pre-order among equal depths.
    // std::sort gives no such order for larger lists.
    if (nodes.size() <= 32) {
        // Insertion sort: short lists keep their pre-order among equal depths.
        for (size_t i = 1; i < nodes.size(); ++i) {
            ISceneNode* n = nodes[i];
            size_t j = i;
            while (j > 0 && lessDepth(n, nodes[j - 1])) {
                nodes[j] = nodes[j - 1];
                --j;
            }
            nodes[j] = n;
        }
        return;
    }
    std::sort(nodes.begin(), nodes.end(), lessDepth);
}

void renderScene(ISceneNode* root) {
    static std::vector<ISceneNode*> sDrawList;
    static int sDepth = 0;
    if (root == nullptr) {
        return;
    }
    // A node that draws a scene of its own inside render gets its own list,
    // so the outer walk is not disturbed.
    std::vector<ISceneNode*> nestedList;
    // The static list serves only the outermost call; nested calls use the local one.
    std::vector<ISceneNode*>& list = sDepth == 0 ? sDrawList : nestedList;
    if (sDepth == 0 && list.capacity() < 1024) {
        list.reserve(1024);
    }
    list.clear();
    gStencilMaskNode = nullptr;
    root->collectSubtree(list);
    ICameraTarget* target = gCameraTarget;
    KX::CameraState saved;
    if (target != nullptr) {
        // The camera is saved before drawing and restored afterwards, so camera changes made while
        // rendering do not outlast this call.
        saved = target->getCamera();
    }
    sortNodesByDepth(list);
    ++sDepth;
    // Drawn from the end of the sorted list, so the highest depth goes first. For example, depths
    // 5, 1 and 3 sort to 1, 3, 5 and are drawn as 5, 3, 1.
    for (size_t i = list.size(); i > 0; --i) {
        list[i - 1]->callRender();
    }
    --sDepth;
    if (target != nullptr) {
        target->setCamera(saved);
    }
}

} // namespace AE
