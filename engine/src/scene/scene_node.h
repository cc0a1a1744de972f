// The base of every node of the animated scene graph: a named node owning an
// ordered list of children, a 2D placement, a colour, visibility and playing
// flags, one keyframe track bound to its own members, and named markers.
#pragma once

#include "color.h"
#include "matrix3.h"
#include "vector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KX {
class IBinaryStream;
// The engine's run mode; range looping and the drawable nodes read it.
extern int gRunMode;
} // namespace KX

namespace AE {

class SceneNodeAnimation;
class Marker;
class MovieCamera;
class IFrameData;

// A snapshot of a node's placement.
class ISceneNodeData {
public:
    virtual ~ISceneNodeData() = default;
    virtual int getTypeId() const { return 115; }

    float mPosX = 0.0f;
    float mPosY = 0.0f;
    float mRotation = 0.0f;
    float mPivotX = 0.0f;
    float mPivotY = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mPosZ = 0.0f;
    KX::Color mColor;
    KX::Color mWorldColor;
    KX::Matrix3 mWorldMatrix;
    KX::Matrix3 mShearMatrix;
    bool mParallaxEnabled = true;
    bool mVisible = true;
    bool mLooped = false;
};

class ISceneNode {
public:
    ISceneNode();
    virtual ~ISceneNode();
    ISceneNode& operator=(const ISceneNode&) = delete;

    virtual int getType() const { return 0; }
    virtual void updateDerived(float dt);
    virtual KX::Vector2<float> getPivotWorldPosition() const;
    virtual void setRotation(float degrees);
    virtual void setScaleX(float x);
    virtual void setScaleY(float y);
    virtual void setPlaying(bool playing, bool recursive);
    virtual bool moveKey(int fromFrame, int toFrame);
    virtual bool hitTest(float x, float y, bool checkAlpha) const;
    virtual KX::Vector2<float> getSize() const;
    virtual KX::Vector2<float> getBoundingSize();
    virtual void setSize(const KX::Vector2<float>& size);
    virtual void storeKey(int frame);
    virtual void setKey(int frame, const IFrameData& data);
    virtual void removeKey(int frame);
    virtual void setFrame(int frame);
    virtual void setPosition(const KX::Vector2<float>& position);
    virtual void setTime(float t, bool recursive);
    virtual ISceneNode* clone(ISceneNode* newParent) const;
    virtual void copyKey(int fromFrame, int toFrame);
    virtual void insertCurrentKey(int frame);
    virtual IFrameData* createFrameData(int frame, bool inWorld);
    virtual void setNodeData(const ISceneNodeData& data);
    virtual ISceneNodeData* createNodeData(bool fromMatrices);
    virtual void getNodeData(ISceneNodeData& data, bool fromMatrices) const;
    virtual void stopDerived() {}
    virtual void writeState(KX::IBinaryStream& stream, bool fromMatrices) const;
    // False when the stream ended early or its track record did not fit.
    virtual bool readState(KX::IBinaryStream& stream);
    // The stored members in stream order, with their snapshot mirrors; the
    // four functions above walk it (see scene/node_fields.h).
    template <class Node, class Io> static void fields(Node& node, Io& io);
    virtual void render() {}

    // Hierarchy.
    void setParent(ISceneNode* newParent, bool keepLocal);
    void addChild(ISceneNode* child, bool keepLocal);
    void removeChild(ISceneNode* child, bool keepLocal);
    ISceneNode* getParent() const { return mParent; }
    const std::vector<ISceneNode*>& getChildren() const { return mChildren; }
    bool isSelfOrAncestorOf(const ISceneNode* node) const;

    // Lookup.
    ISceneNode* findChild(const std::string& name);
    ISceneNode* findByPath(const std::string& path);
    static std::string getPath(const ISceneNode* node, const ISceneNode* ancestor);
    void collectSubtree(std::vector<ISceneNode*>& list);
    std::vector<ISceneNode*> collectDescendants();
    MovieCamera* getActiveCamera() const;
    bool getCamerasEnabled() const;
    float getWorldRotation() const;
    KX::Color getColor() const { return mColor; }
    KX::Color getWorldColor() const { return mWorldColor; }

    // Markers.
    Marker* getMarker(const std::string& name) const;
    Marker* findMarker(const std::string& name) const;
    void stopMarkers(bool recursive, bool rewind);
    void addMarker(Marker* marker);

    void setVisible(bool visible);

    // Playback.
    void play(bool recursive);
    void playDirected(bool reverse, bool recursive);
    void stop(bool recursive);
    void pause(bool recursive);
    void animate(float dt);

    // Keys of the twelve base parameters.
    bool hasKey(int frame) const;
    std::vector<int32_t> getKeyFrames() const;
    void writeKey(int frame, float posX, float posY, float posZ, float rotation, float scaleX, float scaleY,
                  const KX::Color& color, const KX::Matrix3& shear, float pivotX, float pivotY);
    // Adds a key frame at `frame` to the track (or takes the one there) and
    // sets its shear keys, the steps every node's key writer starts with; the
    // key's index, or -1 when the track refuses the frame.
    int addShearKey(int frame, const KX::Matrix3& shear);

    // Transforms, update and drawing.
    void update(float dt);
    void updateWithWorldMatrix(float dt, const KX::Matrix3& matrix);
    void updateDerivedTree(float dt);
    void updateTransforms();
    void composeTransforms();
    void setWorldPosition(const KX::Vector2<float>& point);
    void setWorldPositionX(float x);
    void setWorldPositionY(float y);
    KX::Matrix3 getWorldMatrixAtFrame(int frame) const;
    void pickCamera();
    void applyCamera();
    void expandBounds(KX::Vector2<float>& minimum, KX::Vector2<float>& maximum);
    void callRender() { render(); }

    std::string mFileName;
    std::string mName = "default";
    std::string mTableName = "default";
    std::vector<ISceneNode*> mChildren;
    ISceneNode* mParent = nullptr;
    float mPosZ = 0.0f;
    float mPosX = 0.0f;
    float mPosY = 0.0f;
    KX::Vector2<float> mWorldPosition;
    float mRotation = 0.0f;
    KX::Vector2<float> mPivot;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mComposedPosX = 0.0f;
    float mComposedPosY = 0.0f;
    float mComposedRotation = 0.0f;
    KX::Vector2<float> mComposedPivot;
    float mComposedScaleX = 0.0f;
    float mComposedScaleY = 0.0f;
    KX::Matrix3 mComposedShear;
    bool mTransformChanged = true;
    ISceneNode* mComposedParent = nullptr;
    KX::Matrix3 mLocalMatrix;
    float mReservedFloats[2] = {0.0f, 0.0f};
    KX::Color mColor = KX::Color(0xFFFFFFFFu);
    KX::Color mWorldColor = KX::Color(0xFFFFFFFFu);
    MovieCamera* mActiveCamera = nullptr;
    bool mPlaying = false;
    bool mVisible = true;
    SceneNodeAnimation* mAnimation = nullptr;
    bool mLooped = false;
    bool mReservedFlags[5] = {false, false, false, true, false};
    bool mReverse = false;
    int mRangeFirst = 0;
    int mRangeLast = 0;
    bool mCamerasEnabled = true;
    KX::Matrix3 mWorldMatrix;
    KX::Matrix3 mShearMatrix;
    std::vector<Marker*> mMarkers;
    bool mParallaxEnabled = true;

protected:
    // Copies the node's own values and track (not its children, markers or
    // parent); cloneSubtree finishes the copy.
    ISceneNode(const ISceneNode& source);
    // Attaches the copy, clones the children into it and re-aims the copied markers.
    void cloneSubtree(ISceneNode* copy, ISceneNode* newParent) const;

private:
    void bindBaseParameters();
    bool isDirty() const;
    void placeUnderParent();
    ISceneNode* findByPathFrom(const std::vector<std::string>& parts, size_t index, bool lastExact);
};

// Draws a tree from the back: largest depth first, smallest depth on top.
void renderScene(ISceneNode* root);
// Sorts by depth, ascending; lists of up to 32 nodes keep their order among equal depths.
void sortNodesByDepth(std::vector<ISceneNode*>& nodes);

// The node whose mask is in the stencil buffer; every renderScene resets it.
extern ISceneNode* gStencilMaskNode;

// Bounding helpers over a node and its descendants.
KX::Vector2<float> getNodeBoundsSize(ISceneNode* node);
struct NodeBox {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};
void expandNodeBounds(ISceneNode* node, NodeBox& box);

// The key in effect (not interpolated) of a named parameter of a node's track.
float getCurrentFloatKey(const ISceneNode* node, const std::string& name);
KX::Vector2<float> getCurrentVector2Key(const ISceneNode* node, const std::string& name);
KX::Color getCurrentColorKey(const ISceneNode* node, const std::string& name);
bool getCurrentBoolKey(const ISceneNode* node, const std::string& name);

} // namespace AE
