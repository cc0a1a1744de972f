// The movie camera: its render state, activation bookkeeping, picking among
// cameras and parallax.
#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "scene/movie_camera.h"
#include "scene/scene_camera.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using AE::MovieCamera;

// Keeps the last camera state set on it, so a test can read what applyCamera sent. It is installed
// with setCameraTarget and cleared at the end of the test.
class RecordingTarget : public AE::ICameraTarget {
public:
    KX::CameraState getCamera() const override { return current; }
    void setCamera(const KX::CameraState& state) override { current = state; }
    KX::CameraState current;
};

// A camera under a root with keys at the given frames.
MovieCamera* cameraWithKeys(AE::ISceneNode* root, std::initializer_list<int> frames) {
    MovieCamera* camera = new MovieCamera();
    root->addChild(camera, true);
    for (int frame : frames) {
        // Only the frame varies between these keys. The activation tests need only that a key
        // exists at each frame.
        camera->writeKey(frame, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    return camera;
}

TEST(MovieCamera, StateIsThePlacementWithThePositionNegated) {
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    MovieCamera* camera = new MovieCamera();
    root->addChild(camera, true);
    EXPECT_FALSE(camera->mParallaxEnabled) << "a camera starts with parallax off";
    camera->mPosX = 100.0f;
    camera->mPosY = -50.0f;
    camera->setScaleX(2.0f);
    camera->setScaleY(2.0f);
    camera->setRotation(30.0f);
    // The camera state is built in update, so the placement set above is only read back after this
    // call.
    root->update(0.0f);
    KX::CameraState state = camera->getCameraState();
    EXPECT_EQ(state.position, KX::Vector2<float>(-100.0f, 50.0f));
    EXPECT_EQ(state.scale, KX::Vector2<float>(2.0f, 2.0f));
    EXPECT_FLOAT_EQ(state.angle, 30.0f);
    EXPECT_EQ(camera->getType(), 5);
    EXPECT_EQ(camera->getSize(), KX::Vector2<float>(0.5f, 0.5f));
}

TEST(MovieCamera, SetTimeFindsTheActivationFramesAroundIt) {
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    MovieCamera* camera = cameraWithKeys(root.get(), {0, 48});
    camera->addActivationFrame(0);
    camera->addActivationFrame(48);
    // Times are seconds at 24 frames per second. index is the position in the activation list of
    // the next activation frame, so 1 is frame 48 and 0 is frame 0.
    struct Case {
        float time;
        float last;
        float next;
        float index;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 2.0f, 1.0f},
        {2.0f, 0.0f, 2.0f, 1.0f}, // 2.0 s is frame 48 itself: not passed yet
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        camera->setTime(c.time, false);
        EXPECT_FLOAT_EQ(camera->mLastActivationTime, c.last) << c.time;
        EXPECT_FLOAT_EQ(camera->mNextActivationTime, c.next) << c.time;
        EXPECT_FLOAT_EQ(camera->mNextActivationIndex, c.index) << c.time;
    }
}

TEST(MovieCamera, UpdateStepsThroughActivationFramesWhilePlaying) {
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    MovieCamera* camera = cameraWithKeys(root.get(), {0, 24, 48});
    camera->addActivationFrame(0);
    camera->addActivationFrame(24);
    // Setting mPlaying directly, without a play call, is enough for update to advance the camera's
    // clock.
    camera->mPlaying = true;
    root->update(0.1f);
    EXPECT_FLOAT_EQ(camera->mLastActivationTime, 0.0f);
    EXPECT_FLOAT_EQ(camera->mNextActivationTime, 0.0f) << "the first step reads frame 0";
    root->update(0.1f);
    // The second step has passed frame 0, so the next activation is frame 24, 1.0 s.
    EXPECT_FLOAT_EQ(camera->mNextActivationTime, 1.0f);
    camera->mPlaying = false;
    root->update(5.0f);
    EXPECT_FLOAT_EQ(camera->mTime, 0.2f) << "the clock runs only while the camera plays";
    root->mCamerasEnabled = false;
    camera->mPlaying = true;
    root->update(5.0f);
    EXPECT_FLOAT_EQ(camera->mTime, 0.2f) << "nor while the tree's cameras are off";
}

TEST(MovieCamera, PickByTimeChoosesTheCameraThatTookOverLast) {
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    MovieCamera* a = cameraWithKeys(root.get(), {0});
    MovieCamera* b = cameraWithKeys(root.get(), {48});
    a->addActivationFrame(0);
    b->addActivationFrame(48);
    // setTime on one camera picks among all of root's cameras and stores the choice in root's
    // mActiveCamera.
    a->setTime(2.5f, false);
    EXPECT_EQ(root->mActiveCamera, b) << "now 60: A is 60 frames past its start, B 12";
    a->setTime(1.0f, false);
    EXPECT_EQ(root->mActiveCamera, a) << "now 24: only A has started";
    root->mCamerasEnabled = false;
    a->setTime(2.5f, false);
    EXPECT_EQ(root->mActiveCamera, a) << "cameras off: nothing is picked";
}

// A camera taken out of every tree has no tree to activate it: its clock
// stays and picking among its children finds nothing.
TEST(MovieCamera, ACameraWithoutAParentRunsNoActivationClock) {
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    MovieCamera* camera = cameraWithKeys(root.get(), {0, 10});
    camera->addActivationFrame(0);
    // Takes the camera out of root, after which the unique_ptr below deletes it.
    camera->setParent(nullptr, true);
    std::unique_ptr<MovieCamera> alone(camera);
    alone->play(false);
    alone->update(0.5f);
    EXPECT_FLOAT_EQ(alone->mTime, 0.0f);
    EXPECT_FLOAT_EQ(alone->mCameraState.scale.x, 1.0f) << "its render state still follows it";
    // pickByTime looks among the lone camera's own children, and it has none.
    alone->pickByTime();
    EXPECT_EQ(alone->mActiveCamera, nullptr);
}

TEST(MovieCamera, ActivationFramesNeedKeysAndStayUnique) {
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    MovieCamera* camera = cameraWithKeys(root.get(), {0, 10});
    // Frame 5 has no key, so it is refused.
    camera->addActivationFrame(5);
    EXPECT_TRUE(camera->mActivationFrames.empty());
    camera->addActivationFrame(10);
    camera->addActivationFrame(0);
    camera->addActivationFrame(10);
    // The duplicate 10 is ignored, and the list is kept in frame order whatever order the frames
    // were added in.
    EXPECT_EQ(camera->mActivationFrames, (std::vector<int>{0, 10}));
    camera->moveKey(10, 20);
    EXPECT_EQ(camera->mActivationFrames, (std::vector<int>{0, 20}));
    EXPECT_FALSE(camera->moveKey(20, -4));
    EXPECT_EQ(camera->mActivationFrames, (std::vector<int>{0, 20})) << "a refused frame moves no activation";
    camera->removeKey(0);
    EXPECT_EQ(camera->mActivationFrames, (std::vector<int>{20}));
    // Removing the key at frame 0 drops both the key and its activation.
    EXPECT_FALSE(camera->mAnimation->hasKeyFrame(0));

    // A key written while the camera is its tree's active camera activates it there.
    root->mActiveCamera = camera;
    camera->writeKey(30, 0.0f, 1.0f, 2.0f, 1.0f, 1.0f);
    EXPECT_EQ(camera->mActivationFrames, (std::vector<int>{20, 30}));
}

TEST(MovieCamera, DepthAndCoefficientDivideThePositionForParallax) {
    RecordingTarget target;
    AE::setCameraTarget(&target);
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    MovieCamera* camera = cameraWithKeys(root.get(), {0});
    camera->addActivationFrame(0);
    camera->mParallaxEnabled = true;
    camera->mParallaxCoef = 0.5f;
    // The key's -80 and -40 become a camera state of (80, 40) once negated. The node's depth of 4
    // times the coefficient of 0.5 divides that by 2.
    camera->writeKey(0, 0.0f, -80.0f, -40.0f, 1.0f, 1.0f);
    camera->mPlaying = true;
    AE::ISceneNode* node = new AE::ISceneNode();
    root->addChild(node, true);
    node->mPosZ = 4.0f;
    // One update while the camera plays reads frame 0's activation and makes this camera root's
    // active one, which applyCamera uses.
    root->update(0.1f);
    ASSERT_EQ(root->mActiveCamera, camera);
    node->applyCamera();
    EXPECT_EQ(target.current.position, KX::Vector2<float>(40.0f, 20.0f)) << "divided by 4 x 0.5";
    node->mParallaxEnabled = false;
    node->applyCamera();
    EXPECT_EQ(target.current.position, KX::Vector2<float>(80.0f, 40.0f));
    // Cleared so that nothing later writes to this local target.
    AE::setCameraTarget(nullptr);
}

TEST(MovieCamera, CloneIsACameraAndTheStateStreamRoundTrips) {
    std::unique_ptr<AE::ISceneNode> root(new AE::ISceneNode());
    MovieCamera* camera = cameraWithKeys(root.get(), {0, 12});
    camera->addActivationFrame(12);
    camera->mParallaxCoef = 0.25f;
    std::unique_ptr<AE::ISceneNode> copy(camera->clone(nullptr));
    ASSERT_EQ(copy->getType(), 5);
    MovieCamera* clone = static_cast<MovieCamera*>(copy.get());
    EXPECT_EQ(clone->mActivationFrames, (std::vector<int>{12}));
    EXPECT_FLOAT_EQ(clone->mParallaxCoef, 0.25f);

    KX::MemoryBinaryStream stream;
    camera->writeState(stream, false);
    MovieCamera read;
    ASSERT_TRUE(read.readState(stream));
    EXPECT_EQ(read.mActivationFrames, (std::vector<int>{12}));
    EXPECT_FLOAT_EQ(read.mParallaxCoef, 0.25f);

    std::vector<uint8_t> bytes = stream.bytes();
    // Cutting 6 bytes off the end leaves the record short, and readState must return false for it.
    bytes.resize(bytes.size() - 6);
    KX::MemoryBinaryStream shortStream(bytes);
    MovieCamera broken;
    EXPECT_FALSE(broken.readState(shortStream)) << "a cut record is refused";
}

} // namespace
