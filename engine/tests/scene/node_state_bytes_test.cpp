// Every node kind's state stream and snapshot, byte for byte. Each case sets
// every stored member of its kind to a value of its own and checks the bytes
// against the ones this format has always had: the state as the node holds
// it, the state with the placement taken from the matrices under a turned
// parent, and the state of a fresh node given the first node's snapshot. The
// state read back into a fresh node must write the same bytes again.
// The expected bytes are held as their length and 64-bit FNV-1a digest (each
// is several hundred bytes, mostly the key-frame track); a mismatch prints
// the bytes written, in hexadecimal.
#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "font_fixtures.h"
#include "scene/movie_camera.h"
#include "scene/particle_scene_node.h"
#include "scene/scene_node.h"
#include "scene/sound_scene_node.h"
#include "scene/sprite_scene_node.h"
#include "scene/text_scene_node.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

using AE::ISceneNode;

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// The length and FNV-1a digest of a byte string.
struct Digest {
    size_t size = 0;
    uint64_t fnv = 0;
    bool operator==(const Digest&) const = default;
};

Digest digestOf(const std::vector<uint8_t>& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ull;
    }
    return {bytes.size(), h};
}

void PrintTo(const Digest& d, std::ostream* out) { *out << "{" << d.size << ", 0x" << std::hex << d.fnv << "ull}"; }

std::vector<uint8_t> stateOf(const ISceneNode& node, bool fromMatrices) {
    KX::MemoryBinaryStream stream;
    node.writeState(stream, fromMatrices);
    return stream.bytes();
}

// The members every node stores, each unlike its default and its neighbours.
void varyBase(ISceneNode& node) {
    node.mFileName = "file";
    node.mName = "name";
    node.mTableName = "table";
    node.mPosX = 1.5f;
    node.mPosY = 2.5f;
    node.mRotation = 30.0f;
    node.mPivot = KX::Vector2<float>(3.5f, 4.5f);
    node.mScaleX = 1.25f;
    node.mScaleY = 0.75f;
    node.mShearMatrix.m[0][1] = 0.125f;
    node.mShearMatrix.m[1][0] = -0.25f;
    node.mPosZ = 5.5f;
    node.mReservedFloats[0] = 6.5f;
    node.mReservedFloats[1] = 7.5f;
    node.mParallaxEnabled = false;
    node.mColor = KX::Color(0x80402010u);
    node.mWorldColor = KX::Color(0x01020304u);
    node.mPlaying = true;
    node.mVisible = false;
    node.mLooped = true;
    node.mReservedFlags[0] = true;
    node.mReservedFlags[3] = false;
    node.mReverse = true;
    node.mRangeFirst = 3;
    node.mRangeLast = 9;
    node.mCamerasEnabled = false;
    node.mWorldMatrix.m[2][0] = 8.5f;
    node.mWorldMatrix.m[2][1] = 9.5f;
    node.storeKey(0);
}

struct NodeCase {
    const char* kind;
    std::function<ISceneNode*()> make;
    // Sets the kind's own stored members (the base ones are already set).
    std::function<void(ISceneNode&)> vary;
    Digest state;
    Digest derived;
    Digest snapshot;
};

void PrintTo(const NodeCase& c, std::ostream* out) { *out << c.kind; }

template <class Node>
Node& as(ISceneNode& node) {
    return static_cast<Node&>(node);
}

const NodeCase kCases[] = {
    {"ISceneNode",
     [] { return new ISceneNode(); },
     [](ISceneNode&) {},
     {550, 0x6d10e9d30a0cf38ull},
     {550, 0x2059faa1c3b7ddccull},
     {299, 0x90e668efc1a374a6ull}},
    {"SpriteSceneNode",
     [] { return new AE::SpriteSceneNode(); },
     [](ISceneNode& node) {
         AE::SpriteSceneNode& sprite = as<AE::SpriteSceneNode>(node);
         sprite.mBlendMode = 2;
         sprite.mDistortion = true;
         sprite.addFrame(KX::Rect(1.0f, 2.0f, 3.0f, 4.0f));
         sprite.addFrame(KX::Rect(5.0f, 6.0f, 7.0f, 8.0f));
         sprite.mFrameIndex = 1;
         sprite.mTexPos = KX::Vector2<float>(0.25f, 0.5f);
         sprite.mSrcRect = KX::Rect(9.0f, 10.0f, 11.0f, 12.0f);
         sprite.mDrawRect = KX::Rect(13.0f, 14.0f, 15.0f, 16.0f);
         sprite.mFrameList = {1, 0, 1};
         sprite.mStencilMode = 2;
         sprite.mAnimFrameIndex = true;
         sprite.mClipEnabled = true;
         sprite.mClipRect = KX::Rect(17.0f, 18.0f, 19.0f, 20.0f);
     },

     {907, 0xa9b4d838467f4a4eull},
     {907, 0xf8de9f97f5cfba26ull},
     {472, 0xc9c40fcf45d15121ull}},
    {"TextSceneNode",
     [] { return new AE::TextSceneNode("test_fnt", std::wstring()); },
     [](ISceneNode& node) {
         AE::TextSceneNode& text = as<AE::TextSceneNode>(node);
         text.mFileName = "test_fnt";
         text.mPresetName = "right";
         text.setUsePreset(true);
         text.mText = L"abc\u00e9";
         text.mTextArea = KX::Vector2<float>(50.0f, 20.0f);
         text.mClipLT = KX::Vector2<float>(1.0f, 2.0f);
         text.mClipRB = KX::Vector2<float>(3.0f, 4.0f);
         text.mWordWrap = true;
         text.mClipping = true;
         text.mPixelPrec = false;
         text.mLocaleEnable = true;
         text.mXCoeff = 0.25f;
         text.mYCoeff = 0.75f;
         text.mVAlign = 1;
         text.mHAlign = 2;
         text.mMaxChar = 7;
         text.mStencil = true;
         text.mDistortion = true;
         text.mAutoScale = true;
     },

     {854, 0x7e1f0104ce33b696ull},
     {854, 0x3ca95b4d83599382ull},
     {415, 0xac62e54eb55a4757ull}},
    {"ParticleSceneNode",
     [] { return new AE::ParticleSceneNode(); },
     [](ISceneNode& node) {
         AE::ParticleSceneNode& particle = as<AE::ParticleSceneNode>(node);
         particle.mEmitCoef = 0.5f;
         particle.mPlay = 0;
         particle.mStencil = true;
         particle.mDistortion = true;
     },

     {612, 0x4e8ede17fbd91d97ull},
     {612, 0x62318faa6694ff33ull},
     {321, 0xea5507e7344a2f45ull}},
    {"SoundSceneNode",
     [] { return new AE::SoundSceneNode(); },
     [](ISceneNode& node) {
         AE::SoundSceneNode& sound = as<AE::SoundSceneNode>(node);
         sound.mPlay = 1;
         sound.mVolume = 0.5f;
         sound.mGroup = 3;
         sound.mFading = true;
     },

     {615, 0xf2346420d1a0a235ull},
     {615, 0x938878ab457c964dull},
     {324, 0x7e028dfcc5424b53ull}},
    {"MovieCamera",
     [] { return new AE::MovieCamera(); },
     [](ISceneNode& node) {
         AE::MovieCamera& camera = as<AE::MovieCamera>(node);
         camera.mCameraState.position = KX::Vector2<float>(1.0f, 2.0f);
         camera.mCameraState.scale = KX::Vector2<float>(3.0f, 4.0f);
         camera.mCameraState.angle = 5.0f;
         camera.mCameraState.transformFlag = true;
         camera.mCameraState.transform.m[2][0] = 6.0f;
         camera.mTime = 7.0f;
         camera.mNextActivationTime = 8.0f;
         camera.mNextActivationIndex = 9.0f;
         camera.mLastActivationTime = 10.0f;
         camera.mActivationFrames = {0, 12};
         camera.mParallaxCoef = 0.5f;
     },

     {642, 0xa10749ffe8ed2335ull},
     {642, 0x78ff3bac1ff7d049ull},
     {391, 0xdddaae7a9d021404ull}},
};

class NodeStateBytes : public ::testing::TestWithParam<NodeCase> {
protected:
    void SetUp() override {
        engine.add("default", "font_presets_lua", "right = { halign = 2, valign = 1, xcoeff = 0.5 }\n");
        // The effect a particle node's state names, loaded again on reading.
        engine.add("default", "file", "<root><ParticleFX/></root>");
    }

    KXTest::FontEngine engine{200, 100, 200, 100};
};

TEST_P(NodeStateBytes, WritesTheStoredBytesAndReadsThemBack) {
    const NodeCase& c = GetParam();
    // A moved, turned and scaled parent, so the placement taken from the
    // matrices differs from the node's own.
    std::unique_ptr<ISceneNode> parent(new ISceneNode());
    parent->mPosX = 40.0f;
    parent->mRotation = 90.0f;
    parent->mScaleX = 2.0f;
    ISceneNode* node = c.make();
    parent->addChild(node, true);
    parent->update(0.0f);
    varyBase(*node);
    c.vary(*node);

    std::vector<uint8_t> state = stateOf(*node, false);
    EXPECT_EQ(digestOf(state), c.state) << hex(state);
    std::vector<uint8_t> derived = stateOf(*node, true);
    EXPECT_EQ(digestOf(derived), c.derived) << hex(derived);

    std::unique_ptr<ISceneNode> fresh(c.make());
    std::unique_ptr<AE::ISceneNodeData> data(node->createNodeData(true));
    fresh->setNodeData(*data);
    std::vector<uint8_t> snapshot = stateOf(*fresh, false);
    EXPECT_EQ(digestOf(snapshot), c.snapshot) << hex(snapshot);

    std::unique_ptr<ISceneNode> read(c.make());
    KX::MemoryBinaryStream in(state);
    ASSERT_TRUE(read->readState(in));
    EXPECT_EQ(in.readPosition(), state.size());
    EXPECT_EQ(hex(stateOf(*read, false)), hex(state));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, NodeStateBytes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NodeCase>& entry) { return std::string(entry.param.kind); });

} // namespace
