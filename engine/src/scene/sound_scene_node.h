// A scene node that plays one sound resource in step with its keys: a key
// that switches "play" on starts the sound, one that switches it off stops
// it, and the channel volume follows the animated "volume" (scaled by the
// node's world alpha when fading).
#pragma once

#include "scene/scene_node.h"

#include <string>

namespace AE {

class SoundSceneNodeData : public ISceneNodeData {
public:
    int getTypeId() const override { return 129; }

    int mPlay = 0;
    float mVolume = 1.0f;
    int mGroup = 0;
};

class SoundSceneNode : public ISceneNode {
public:
    SoundSceneNode();
    ~SoundSceneNode() override;

    int getType() const override { return 3; }
    void updateDerived(float dt) override;
    void setPlaying(bool playing, bool recursive) override;
    void storeKey(int frame) override;
    void setKey(int frame, const IFrameData& data) override;
    ISceneNode* clone(ISceneNode* newParent) const override;
    void copyKey(int fromFrame, int toFrame) override;
    void insertCurrentKey(int frame) override;
    IFrameData* createFrameData(int frame, bool inWorld) override;
    void setNodeData(const ISceneNodeData& data) override;
    ISceneNodeData* createNodeData(bool fromMatrices) override;
    void getNodeData(ISceneNodeData& data, bool fromMatrices) const override;
    void stopDerived() override;
    void writeState(KX::IBinaryStream& stream, bool fromMatrices) const override;
    bool readState(KX::IBinaryStream& stream) override;
    // The stored members in stream order (see scene/node_fields.h).
    template <class Node, class Io> static void fields(Node& node, Io& io);

    void setSound(const std::string& name, int group);
    void setPriority(int priority);
    void writeKey(int frame, int play, float volume);
    // The channel volume this frame: the animated volume, times the world
    // alpha when fading.
    float channelVolume() const;

    int mPlay = 0;
    float mVolume = 1.0f;
    int mID = -1;
    int mHandle = 0;
    int mGroup = 0;
    bool mFading = false;
    int mPriority = 0;

protected:
    SoundSceneNode(const SoundSceneNode& source);

private:
    void bindSoundParameters();
    void registerSound(const std::string& name);
    // Forgets a handle whose channel has ended and been given to another sound.
    void dropStaleHandle();
    void stopChannel();
};

} // namespace AE
