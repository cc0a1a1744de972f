// The walkers of a node kind's field list. Every node kind names its stored
// members once, in the order of its state stream, in a static member template
//     template <class Node, class Io> static void fields(Node& node, Io& io);
// whose entries also name the snapshot (ISceneNodeData) member that mirrors
// each one, where there is one. Four walkers run that list: the state writer
// and reader, and the snapshot taker and giver, so a member added to a kind
// is added once and stays in step in all four. The writers walk a const node.
//
// Entries:
//     io.field(value [, mirror])   a member; the mirror is a member pointer of
//                                  the snapshot, or a callable giving the
//                                  snapshot's member from the snapshot
//     io.placed(value, part, mirror)  a placement member, which the writers
//                                  take from the placement they were given
//                                  (the node's own, or the one the matrices
//                                  give under the parent)
//     io.list(values [, array, count])  a counted list; the snapshot
//                                  holds it as an array and its length
//     io.track(animation)          the node's key-frame track (stream only)
//     io.placementFlag()           the byte saying which placement was written
//     io.onRead(node, step)        a step the reader takes at that point of the
//                                  stream once all before it was read
#pragma once

#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "camera_state.h"
#include "color.h"
#include "matrix3.h"
#include "rect.h"
#include "scene/scene_node.h"
#include "vector2.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace AE {

// The six members a node's placement is written with.
struct Placement {
    float posX = 0.0f;
    float posY = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    KX::Matrix3 shear;
};

// The node's own placement, or with `fromMatrices` and a parent the one its
// world matrix gives relative to the parent's (the pivot and the stored
// rotation pick among the equal decompositions).
Placement placementOf(const ISceneNode& node, bool fromMatrices);

class NodeStateWriter {
public:
    NodeStateWriter(KX::IBinaryStream& stream, const ISceneNode& node, bool fromMatrices)
        : mStream(stream), mPlacement(placementOf(node, fromMatrices)),
          mDerived(fromMatrices && node.mParent != nullptr) {}

    template <class T, class... Mirror>
    void field(const T& value, Mirror&&...) {
        put(value);
    }
    template <class T, class... Mirror>
    void placed(const T&, T Placement::*part, Mirror&&...) {
        put(mPlacement.*part);
    }
    template <class T, class... Mirror>
    void list(const std::vector<T>& values, Mirror&&...) {
        put(int32_t(values.size()));
        for (const T& value : values) {
            put(value);
        }
    }
    void track(const SceneNodeAnimation& animation) { animation.writeState(mStream); }
    void placementFlag() { put(uint8_t(mDerived ? 1 : 0)); }
    template <class Node, class Step>
    void onRead(Node&, Step&&) {}

private:
    template <class T>
    void put(const T& value) {
        KX::writeRaw(mStream, value);
    }
    void put(bool value) { KX::writeRaw(mStream, uint8_t(value ? 1 : 0)); }
    void put(const std::string& text) { KX::writeCString(mStream, text); }
    void put(const std::wstring& text) { KX::writeWString(mStream, text); }
    void put(const KX::Color& color) { put(color.argb); }
    void put(const KX::Matrix3& matrix) { put(matrix.m); }
    void put(const KX::Vector2<float>& v) {
        put(v.x);
        put(v.y);
    }
    void put(const KX::Rect& r) {
        put(r.left);
        put(r.top);
        put(r.right);
        put(r.bottom);
    }
    // The camera's flag is padded to four bytes.
    void put(const KX::CameraState& state) {
        put(state.position);
        put(state.scale);
        put(state.angle);
        const uint8_t padded[4] = {uint8_t(state.transformFlag ? 1 : 0), 0, 0, 0};
        put(padded);
        put(state.transform);
    }
    template <class T, size_t N>
    void put(const T (&values)[N]) {
        for (const T& value : values) {
            put(value);
        }
    }

    KX::IBinaryStream& mStream;
    Placement mPlacement;
    bool mDerived;
};

// Stops at the first thing it cannot read; ok() says whether all was read.
class NodeStateReader {
public:
    explicit NodeStateReader(KX::IBinaryStream& stream) : mStream(stream) {}

    bool ok() const { return mOk; }

    template <class T, class... Mirror>
    void field(T& value, Mirror&&...) {
        get(value);
    }
    template <class T, class... Mirror>
    void placed(T& value, T Placement::*, Mirror&&...) {
        get(value);
    }
    // A count below zero is a broken record. The values are read one at a
    // time, so a damaged count cannot make it allocate more than the stream
    // holds.
    template <class T, class... Mirror>
    void list(std::vector<T>& values, Mirror&&...) {
        int32_t count = 0;
        get(count);
        if (mOk && count < 0) {
            mOk = false;
        }
        if (!mOk) {
            return;
        }
        values.clear();
        for (int32_t i = 0; i < count && mOk; ++i) {
            T value{};
            get(value);
            if (mOk) {
                values.push_back(value);
            }
        }
    }
    // A list of int32 such as a sprite's frame list.
    void list(std::vector<int32_t>& values) {
        std::vector<int32_t> read;
        mOk = mOk && KX::readIntVector(mStream, read);
        if (mOk) {
            values.swap(read);
        }
    }
    void track(SceneNodeAnimation& animation) { mOk = mOk && animation.readState(mStream); }
    void placementFlag() {
        uint8_t derived = 0;
        get(derived);
    }
    template <class Node, class Step>
    void onRead(Node& node, Step&& step) {
        if (mOk) {
            step(node);
        }
    }

private:
    template <class T>
    void get(T& value) {
        mOk = mOk && KX::readRaw(mStream, value);
    }
    void get(bool& value) {
        uint8_t byte = 0;
        get(byte);
        if (mOk) {
            value = byte != 0;
        }
    }
    void get(std::string& text) { mOk = mOk && KX::readCString(mStream, text); }
    void get(std::wstring& text) { mOk = mOk && KX::readWString(mStream, text); }
    void get(KX::Color& color) { get(color.argb); }
    void get(KX::Matrix3& matrix) { get(matrix.m); }
    void get(KX::Vector2<float>& v) {
        get(v.x);
        get(v.y);
    }
    void get(KX::Rect& r) {
        get(r.left);
        get(r.top);
        get(r.right);
        get(r.bottom);
    }
    void get(KX::CameraState& state) {
        get(state.position);
        get(state.scale);
        get(state.angle);
        uint8_t padded[4] = {0, 0, 0, 0};
        get(padded);
        if (mOk) {
            state.transformFlag = padded[0] != 0;
        }
        get(state.transform);
    }
    template <class T, size_t N>
    void get(T (&values)[N]) {
        for (T& value : values) {
            get(value);
        }
    }

    KX::IBinaryStream& mStream;
    bool mOk = true;
};

// Fills a snapshot of the kind `Data` from a node.
template <class Data>
class NodeDataTaker {
public:
    NodeDataTaker(Data& data, const ISceneNode& node, bool fromMatrices)
        : mData(data), mPlacement(placementOf(node, fromMatrices)) {}

    template <class T>
    void field(const T&) {}
    template <class T, class Mirror>
    void field(const T& value, Mirror&& mirror) {
        std::invoke(mirror, mData) = value;
    }
    template <class T, class Mirror>
    void placed(const T&, T Placement::*part, Mirror&& mirror) {
        std::invoke(mirror, mData) = mPlacement.*part;
    }
    template <class T>
    void list(const std::vector<T>&) {}
    template <class T, class Owner>
    void list(const std::vector<T>& values, T* Owner::*array, int Owner::*count) {
        delete[](mData.*array);
        mData.*count = int(values.size());
        mData.*array = new T[values.size() + 1];
        std::copy(values.begin(), values.end(), mData.*array);
    }
    void track(const SceneNodeAnimation&) {}
    void placementFlag() {}
    template <class Node, class Step>
    void onRead(Node&, Step&&) {}

private:
    Data& mData;
    Placement mPlacement;
};

// Sets a node's members from a snapshot of the kind `Data`; members without
// a mirror keep their values.
template <class Data>
class NodeDataGiver {
public:
    explicit NodeDataGiver(const Data& data) : mData(data) {}

    template <class T>
    void field(T&) {}
    template <class T, class Mirror>
    void field(T& value, Mirror&& mirror) {
        value = std::invoke(mirror, mData);
    }
    template <class T, class Mirror>
    void placed(T& value, T Placement::*, Mirror&& mirror) {
        value = std::invoke(mirror, mData);
    }
    template <class T>
    void list(std::vector<T>&) {}
    template <class T, class Owner>
    void list(std::vector<T>& values, T* Owner::*array, int Owner::*count) {
        values.clear();
        if (mData.*array != nullptr) {
            values.assign(mData.*array, mData.*array + mData.*count);
        }
    }
    void track(SceneNodeAnimation&) {}
    void placementFlag() {}
    template <class Node, class Step>
    void onRead(Node&, Step&&) {}

private:
    const Data& mData;
};

template <class Node, class Io>
void ISceneNode::fields(Node& node, Io& io) {
    io.field(node.mFileName);
    io.field(node.mName);
    io.field(node.mTableName);
    io.placed(node.mPosX, &Placement::posX, &ISceneNodeData::mPosX);
    io.placed(node.mPosY, &Placement::posY, &ISceneNodeData::mPosY);
    io.placed(node.mRotation, &Placement::rotation, &ISceneNodeData::mRotation);
    io.field(node.mPivot.x, &ISceneNodeData::mPivotX);
    io.field(node.mPivot.y, &ISceneNodeData::mPivotY);
    io.placed(node.mScaleX, &Placement::scaleX, &ISceneNodeData::mScaleX);
    io.placed(node.mScaleY, &Placement::scaleY, &ISceneNodeData::mScaleY);
    io.placed(node.mShearMatrix, &Placement::shear, &ISceneNodeData::mShearMatrix);
    io.field(node.mPosZ, &ISceneNodeData::mPosZ);
    io.field(node.mReservedFloats);
    io.field(node.mParallaxEnabled, &ISceneNodeData::mParallaxEnabled);
    io.field(node.mColor, &ISceneNodeData::mColor);
    io.field(node.mWorldColor, &ISceneNodeData::mWorldColor);
    io.field(node.mPlaying);
    io.field(node.mVisible, &ISceneNodeData::mVisible);
    io.field(node.mLooped, &ISceneNodeData::mLooped);
    io.field(node.mReservedFlags);
    io.field(node.mReverse);
    io.field(node.mRangeFirst);
    io.field(node.mRangeLast);
    io.field(node.mCamerasEnabled);
    io.field(node.mWorldMatrix, &ISceneNodeData::mWorldMatrix);
    io.track(*node.mAnimation);
    io.placementFlag();
}

// The four functions of a kind, each a walk of the kind's list
// `Node::fields(node, extra..., walker)`; a snapshot of another kind gets the
// base members only. The snapshot helpers give the kind's snapshot, or null.
template <class Data, class Node, class... Extra>
Data* takeNodeData(const Node& node, ISceneNodeData& data, bool fromMatrices, Extra&... extra) {
    Data* own = dynamic_cast<Data*>(&data);
    if (own == nullptr) {
        node.ISceneNode::getNodeData(data, fromMatrices);
        return nullptr;
    }
    NodeDataTaker<Data> taker(*own, node, fromMatrices);
    Node::fields(node, extra..., taker);
    return own;
}

template <class Data, class Node, class... Extra>
const Data* giveNodeData(Node& node, const ISceneNodeData& data, Extra&... extra) {
    const Data* own = dynamic_cast<const Data*>(&data);
    if (own == nullptr) {
        node.ISceneNode::setNodeData(data);
        return nullptr;
    }
    NodeDataGiver<Data> giver(*own);
    Node::fields(node, extra..., giver);
    return own;
}

template <class Node, class... Extra>
void writeNodeState(const Node& node, KX::IBinaryStream& stream, bool fromMatrices, Extra&... extra) {
    NodeStateWriter writer(stream, node, fromMatrices);
    Node::fields(node, extra..., writer);
}

// The reader, for what the kind does after reading.
template <class Node, class... Extra>
NodeStateReader readNodeState(Node& node, KX::IBinaryStream& stream, Extra&... extra) {
    NodeStateReader reader(stream);
    Node::fields(node, extra..., reader);
    return reader;
}

} // namespace AE
