/*
 * Plays one sound resource from a scene node's animation. registerSound takes a resource id from
 * the sound manager for mFileName, mGroup and mPriority. Each updateDerived then opens a channel
 * when the animated mPlay is non-zero, sets the channel's volume from channelVolume, and stops it
 * when play drops to zero or the node stops playing or is hidden. mHandle is a reused channel
 * number, so the paths that touch it first run dropStaleHandle. The key methods write the "play"
 * and "volume" tracks, and readState registers the sound again after a stream read.
 */
#include "scene/sound_scene_node.h"

#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "log_system.h"
#include "scene/frame_data.h"
#include "scene/node_fields.h"
#include "sound_system/sound_buffer_oal.h"
#include "sound_system/sound_manager.h"
#include "sound_system/sound_oal.h"

namespace AE {

namespace {

// The result can be null. Every caller here checks it before use, apart from stopChannel, whose
// callers check it themselves.
KX::SoundManager* sounds() { return KX::SoundManager::instance(); }

} // namespace

// No sound is registered here, so mID keeps its initial -1 until setSound or readState runs.
SoundSceneNode::SoundSceneNode() { bindSoundParameters(); }

SoundSceneNode::SoundSceneNode(const SoundSceneNode& source)
    : ISceneNode(source), mPlay(source.mPlay), mVolume(source.mVolume), mGroup(source.mGroup),
      mFading(source.mFading), mPriority(source.mPriority) {
    // The copy takes its own reference on the same file name, which pairs with the release in its
    // own destructor. mHandle is not copied, so the copy starts without a channel.
    registerSound(mFileName);
    bindSoundParameters();
}

SoundSceneNode::~SoundSceneNode() {
    // The channel is stopped only if it still carries this node's resource. The reference that
    // registerSound took is then given back.
    if (KX::SoundManager* manager = sounds()) {
        dropStaleHandle();
        manager->stopSound(mHandle);
        manager->releaseSound(mID);
    }
}

void SoundSceneNode::bindSoundParameters() {
    mAnimation->bindParameter("play", &mPlay, false);
    mAnimation->bindParameter("volume", &mVolume);
}

ISceneNode* SoundSceneNode::clone(ISceneNode* newParent) const {
    SoundSceneNode* copy = new SoundSceneNode(*this);
    cloneSubtree(copy, newParent);
    return copy;
}

void SoundSceneNode::registerSound(const std::string& name) {
    KX::SoundManager* manager = sounds();
    if (manager == nullptr) {
        return;
    }
    KX::SoundInfo info;
    info.name = name;
    info.group = mGroup;
    // The volume is fixed at 1 in the registered info because the node's own volume is applied per
    // channel in updateDerived.
    info.volume = 1.0f;
    info.loop = false;
    info.priority = unsigned(mPriority);
    mID = manager->acquireSound(info);
    // When acquireSound gives a zero id, the node loads the sound instead. Without a manager, mID
    // is left unchanged.
    if (mID == 0) {
        mID = manager->loadSound(info);
    }
}

void SoundSceneNode::setSound(const std::string& name, int group) {
    // mGroup must be set before registerSound, which copies it into the info. mFileName is set
    // afterwards, which is why the new name is passed in explicitly.
    mGroup = group;
    registerSound(name);
    mFileName = name;
}

void SoundSceneNode::setPriority(int priority) {
    mPriority = priority;
    KX::SoundManager* manager = sounds();
    if (manager == nullptr) {
        return;
    }
    // Priority is part of the registered info. The channel is therefore stopped and the old
    // reference returned before the sound is registered again under the new priority.
    stopChannel();
    manager->releaseSound(mID);
    registerSound(mFileName);
}

void SoundSceneNode::dropStaleHandle() {
    KX::SoundManager* manager = sounds();
    if (mHandle == 0 || manager == nullptr) {
        return;
    }
    // Handles are channel numbers and channels are reused: once ours has
    // gone to another resource, a stop or volume change would hit that sound.
    std::lock_guard<std::recursive_mutex> lock(manager->getMutex());
    // The mutex is held so the voice and the resource are compared without the manager changing
    // them in between.
    KX::SoundOAL* voice = manager->getVoice(mHandle);
    // A missing voice, or one playing another resource, means the channel is no longer ours.
    // Zeroing the handle lets the next update open a fresh channel if play is on.
    if (voice == nullptr || voice->getResource() != manager->getResource(mID)) {
        mHandle = 0;
    }
}

void SoundSceneNode::stopChannel() {
    dropStaleHandle();
    if (mHandle != 0) {
        sounds()->stopSound(mHandle);
    }
    // The handle is cleared even when nothing was stopped.
    mHandle = 0;
}

float SoundSceneNode::channelVolume() const {
    float v = mVolume;
    if (mFading) {
        // Example: volume 0.8 at world alpha 128 gives 0.8 × 128 × 0.0039215688… ≈ 0.40. At alpha
        // 255 the volume stays at about 0.8.
        v = v * float(mWorldColor.a()) * 0.0039215688593685627f;
    }
    return v;
}

void SoundSceneNode::updateDerived(float dt) {
    ISceneNode::updateDerived(dt);
    KX::SoundManager* manager = sounds();
    if (manager == nullptr) {
        return;
    }
    // A stale handle is cleared first, so the stop and volume calls below cannot reach a sound
    // that now owns the channel.
    dropStaleHandle();
    float v = channelVolume();
    // Only visible nodes get here: a hidden node's sound keeps playing.
    if (!(mPlaying && mVisible)) {
        if (mHandle != 0 && manager->isPlaying(mHandle)) {
            KX::writeLog("SoundSceneNode::updateDerived, stop(mHandle %i); C ", mHandle);
            manager->stopSound(mHandle);
            // mPlay is reset as well, so once the node plays and is visible again nothing starts
            // until play is set non-zero again, for example by a key.
            mPlay = 0;
            mHandle = 0;
        }
        return;
    }
    if (mHandle != 0) {
        manager->setChannelVolume(mHandle, v);
    }
    if (mPlay == 0) {
        if (mHandle != 0) {
            KX::writeLog("SoundSceneNode::updateDerived, stop(mHandle %i); A", mHandle);
            manager->stopSound(mHandle);
            mHandle = 0;
        }
        return;
    }
    // A live channel is left running. A new one opens only when there is none, so a play value
    // that stays on does not restart the sound every frame.
    if (mHandle != 0) {
        return;
    }
    mHandle = manager->playSoundId(mID);
    manager->setChannelVolume(mHandle, v);
    // Looping is set on the shared resource, under the manager's mutex, only while sound is
    // enabled and mID lies between 1 and kResourceCount - 1.
    if (manager->isEnabled() && mID >= 1 && mID < KX::SoundManager::kResourceCount) {
        std::lock_guard<std::recursive_mutex> lock(manager->getMutex());
        if (KX::SoundResource* resource = manager->getResource(mID)) {
            resource->setLooping(mLooped);
        }
    }
    KX::writeLog("SoundSceneNode::updateDerived, createAndPlay(mID %i); handle = %i B ", mID, mHandle);
}

void SoundSceneNode::setPlaying(bool playing, bool recursive) {
    // Stopping goes through stopChannel before the base setPlaying runs. Starting needs no work
    // here because updateDerived opens the channel on a later frame when play is set.
    if (!playing && sounds() != nullptr) {
        stopChannel();
    }
    ISceneNode::setPlaying(playing, recursive);
}

void SoundSceneNode::stopDerived() {
    KX::SoundManager* manager = sounds();
    if (manager != nullptr) {
        dropStaleHandle();
        // Unlike stopChannel, this stops only a channel that is still playing, and it also clears
        // mPlay. The handle is dropped in every case.
        if (mHandle != 0 && manager->isPlaying(mHandle)) {
            manager->stopSound(mHandle);
            KX::writeLog("SoundSceneNode::stopDerived, stop(mHandle %i); ", mHandle);
            mPlay = 0;
        }
    }
    mHandle = 0;
}

// ---------------------------------------------------------------- keys

void SoundSceneNode::writeKey(int frame, int play, float volume) {
    // The rest of the key is written at the index this returns for frame.
    int index = addShearKey(frame, mShearMatrix);
    if (index < 0) {
        return; // a frame the track refused
    }
    SceneNodeAnimation& track = *mAnimation;
    unsigned i = unsigned(index);
    track.getIntKey("play", i) = play;
    track.getFloatKey("volume", i) = volume;
    track.getColorKey("color", i) = mColor;
    // The scale keys are written as 1 whatever the node's scale is.
    track.getFloatKey("scaleX", i) = 1.0f;
    track.getFloatKey("scaleY", i) = 1.0f;
}

void SoundSceneNode::storeKey(int frame) { writeKey(frame, mPlay, mVolume); }

void SoundSceneNode::setKey(int frame, const IFrameData& data) {
    ISceneNode::setKey(frame, data);
    SceneNodeAnimation& track = *mAnimation;
    int index = track.keyIndexOfFrame(frame);
    if (index < 0) {
        return; // a frame the track refused
    }
    unsigned i = unsigned(index);
    // Sound frame data supplies play and volume directly. Otherwise a later key copies the
    // previous key's values, and only the first key takes the node's current ones.
    if (const SoundFrameData* sound = dynamic_cast<const SoundFrameData*>(&data)) {
        track.getIntKey("play", i) = sound->mPlay;
        track.getFloatKey("volume", i) = sound->mVolume;
    } else if (i > 0) {
        track.getIntKey("play", i) = track.getIntKey("play", i - 1);
        track.getFloatKey("volume", i) = track.getFloatKey("volume", i - 1);
    } else {
        track.getIntKey("play", i) = mPlay;
        track.getFloatKey("volume", i) = mVolume;
    }
}

void SoundSceneNode::copyKey(int fromFrame, int toFrame) {
    SceneNodeAnimation& track = *mAnimation;
    // Nothing happens if the target frame already has a key or the source has none, so existing
    // keys are never overwritten.
    if (track.hasKeyFrame(toFrame) || !track.hasKeyFrame(fromFrame)) {
        return;
    }
    unsigned i = unsigned(track.keyIndexOfFrame(fromFrame));
    writeKey(toFrame, track.getIntKey("play", i), track.getFloatKey("volume", i));
}

void SoundSceneNode::insertCurrentKey(int frame) {
    SceneNodeAnimation& track = *mAnimation;
    if (track.hasKeyFrame(frame)) {
        return;
    }
    if (track.mKeyFrames.empty()) {
        storeKey(frame);
        return;
    }
    int current = track.findKeyIndex();
    // A negative current index reads the first key. Play comes from that key, while volume is the
    // current interpolated value.
    unsigned i = unsigned(current > 0 ? current : 0);
    writeKey(frame, track.getIntKey("play", i), getCurrentFloatKey(this, "volume"));
}

IFrameData* SoundSceneNode::createFrameData(int frame, bool inWorld) {
    return new SoundFrameData(this, frame, inWorld);
}

// ---------------------------------------------------------------- snapshots

template <class Node, class Io> void SoundSceneNode::fields(Node& node, Io& io) {
    using Data = SoundSceneNodeData;
    ISceneNode::fields(node, io);
    io.field(node.mPlay, &Data::mPlay);
    io.field(node.mVolume, &Data::mVolume);
    io.field(node.mGroup, &Data::mGroup);
    // mFading is passed without a SoundSceneNodeData member, and the snapshot type has none for
    // it.
    io.field(node.mFading);
}

void SoundSceneNode::getNodeData(ISceneNodeData& data, bool fromMatrices) const {
    takeNodeData<SoundSceneNodeData>(*this, data, fromMatrices);
}

void SoundSceneNode::setNodeData(const ISceneNodeData& data) {
    giveNodeData<SoundSceneNodeData>(*this, data);
}

ISceneNodeData* SoundSceneNode::createNodeData(bool fromMatrices) {
    SoundSceneNodeData* data = new SoundSceneNodeData();
    getNodeData(*data, fromMatrices);
    return data;
}

void SoundSceneNode::writeState(KX::IBinaryStream& stream, bool fromMatrices) const {
    writeNodeState(*this, stream, fromMatrices);
}

bool SoundSceneNode::readState(KX::IBinaryStream& stream) {
    // The read result is checked only at the end: the sound is registered again from whatever
    // mFileName now holds, even when the read failed.
    NodeStateReader reader = readNodeState(*this, stream);
    // The reference taken for the old name goes back before a new one is taken.
    if (KX::SoundManager* manager = sounds()) {
        stopChannel();
        manager->releaseSound(mID);
    }
    // The registration runs with priority 0, and the read priority is then put back into
    // mPriority.
    int priority = mPriority;
    mPriority = 0;
    registerSound(mFileName);
    mPriority = priority;
    return reader.ok();
}

} // namespace AE
