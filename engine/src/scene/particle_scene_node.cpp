/*
 * Ties a particle effect to a scene node: the node owns a copy of the effect taken from the
 * particle system and removes it from the system's automatic update list. It then advances the
 * effect itself in updateDerived, at the node's world position. setTime restarts the effect and
 * replays it up to the given time, and render draws it under the node's camera, with an optional
 * stencil mask and distortion layer. The track holds position, depth, pivot, emitCoef and play per
 * key, with scale fixed at 1. Snapshots and the state stream share the field list in fields, and
 * reading reloads the effect by file name.
 */
#include "scene/particle_scene_node.h"

#include "animationeditor/scene_node_animation.h"
#include "binary_stream.h"
#include "particles/particle_emitter.h"
#include "particles/particle_fx.h"
#include "particles/particle_system.h"
#include "render_system_dx8.h"
#include "scene/frame_data.h"
#include "scene/node_fields.h"
#include "scene/sprite_scene_node.h"

namespace AE {

namespace {

// The system is looked up on each call and may be null, so callers check it first; adopt is
// reached only with an effect the system gave.
KX::ParticleSystem* particles() { return KX::ParticleSystem::instance(); }

} // namespace

ParticleSceneNode::ParticleSceneNode() {
    bindParticleParameters();
    // Every owner advances its own effects from here on; the system's
    // automatic pass would advance them a second time.
    if (particles() != nullptr) {
        particles()->setUpdateActiveEffects(false);
    }
    mPlay = 1;
}

ParticleSceneNode::ParticleSceneNode(const ParticleSceneNode& source)
    : ISceneNode(source), mEmitCoef(source.mEmitCoef), mStencil(source.mStencil), mDistortion(source.mDistortion) {
    if (source.mEffect != nullptr && particles() != nullptr) {
        // The copy gets its own clone of the source's effect, placed at the copied world position.
        adopt(particles()->cloneParticleFX(source.mEffect));
        if (mEffect != nullptr) {
            mEffect->mPosition = mWorldPosition;
        }
    }
    // The animated parameters are bound to this node's own members, so the copy's track drives the
    // copy.
    bindParticleParameters();
    // play is reduced to 0 or 1; a source value of 5 becomes 1.
    mPlay = source.mPlay != 0 ? 1 : 0;
}

ParticleSceneNode::~ParticleSceneNode() { releaseEffect(); }

void ParticleSceneNode::bindParticleParameters() {
    mAnimation->bindParameter("emitCoef", &mEmitCoef);
    mAnimation->bindParameter("play", &mPlay, false);
}

ISceneNode* ParticleSceneNode::clone(ISceneNode* newParent) const {
    ParticleSceneNode* copy = new ParticleSceneNode(*this);
    cloneSubtree(copy, newParent);
    return copy;
}

void ParticleSceneNode::adopt(KX::ParticleFX* effect) {
    // A null effect is stored too, which leaves the node with none.
    mEffect = effect;
    // The node advances its own effect; it leaves the automatic list too.
    if (mEffect != nullptr) {
        particles()->unregisterActive(mEffect);
    }
}

void ParticleSceneNode::releaseEffect() {
    if (mEffect != nullptr && particles() != nullptr) {
        particles()->releaseParticleFX(mEffect);
    }
    mEffect = nullptr;
}

bool ParticleSceneNode::loadEffect(const std::string& fileName) {
    // The old effect goes back to the system first. The file name is recorded even when loading
    // fails, so a later write still names the file.
    releaseEffect();
    mFileName = fileName;
    if (particles() == nullptr) {
        return false;
    }
    adopt(particles()->getParticleFX(fileName));
    return mEffect != nullptr;
}

// ---------------------------------------------------------------- update, time, drawing

void ParticleSceneNode::updateDerived(float dt) {
    ISceneNode::updateDerived(dt);
    if (mEffect == nullptr) {
        return;
    }
    // The active flag follows play even when the node is hidden or paused. The effect moves and
    // advances only when the node is both visible and playing.
    mEffect->mActive = mPlay != 0;
    if (mVisible && mPlaying) {
        // The position is the translation row of the world matrix, so the node's rotation, scale
        // and shear never reach the particles.
        mEffect->mPosition = KX::Vector2<float>(mWorldMatrix.m[2][0], mWorldMatrix.m[2][1]);
        mEffect->update(dt);
    }
}

void ParticleSceneNode::setTime(float t, bool recursive) {
    ISceneNode::setTime(t, recursive);
    if (mEffect == nullptr) {
        return;
    }
    // Jumping in time replays the effect from its start over t seconds in one step; t = 2.5 gives
    // a single update of 2.5.
    mEffect->restart();
    mEffect->update(t);
}

void ParticleSceneNode::render() {
    if (mEffect == nullptr || !mVisible) {
        return;
    }
    // In run mode, a node whose alpha is 0 or 1 out of 255 is not drawn.
    if (KX::gRunMode != 0 && mWorldColor.a() <= 1) {
        return;
    }
    // The mask is ended only if it was begun, since beginMaskedDrawing may refuse.
    bool masked = mStencil && beginMaskedDrawing(this);
    if (mDistortion) {
        KX::RenderSystem::checkInstance()->beginDistortionLayer();
    }
    applyCamera();
    if (KX::gRunMode > 0) {
        // Alpha maps 0..255 to 0..1, so 128 gives about 0.50; it is applied only when gRunMode is
        // positive.
        mEffect->setAlpha(float(mWorldColor.a()) / 255.0f);
    }
    mEffect->setEmitCoef(mEmitCoef);
    mEffect->draw();
    if (masked) {
        KX::RenderSystem::checkInstance()->endMask();
    }
    if (mDistortion) {
        KX::RenderSystem::checkInstance()->endDistortionLayer();
    }
}

// ---------------------------------------------------------------- keys

void ParticleSceneNode::setFrameKey(float posX, float posY, float posZ, float emitCoef, float pivotX, float pivotY,
                                    int play, int frame) {
    // addShearKey gives the key index, or a negative number for a refused frame.
    int index = addShearKey(frame, mShearMatrix);
    if (index < 0) {
        return; // a frame the track refused
    }
    SceneNodeAnimation& track = *mAnimation;
    unsigned i = unsigned(index);
    track.getFloatKey("posX", i) = posX;
    track.getFloatKey("posY", i) = posY;
    track.getFloatKey("emitCoef", i) = emitCoef;
    track.getVector2Key("pivotPoint", i) = KX::Vector2<float>(pivotX, pivotY);
    track.getFloatKey("posZ", i) = posZ;
    track.getIntKey("play", i) = play;
    // Scale is keyed as 1 whatever the node's scale, matching an effect that ignores it.
    track.getFloatKey("scaleX", i) = 1.0f;
    track.getFloatKey("scaleY", i) = 1.0f;
}

void ParticleSceneNode::storeKey(int frame) {
    // The base key is stored first, then the particle values are written over the same frame.
    ISceneNode::storeKey(frame);
    setFrameKey(mPosX, mPosY, mPosZ, mEmitCoef, mPivot.x, mPivot.y, mPlay, frame);
}

void ParticleSceneNode::storeKeyAt(float frame) {
    // The frame is truncated, so 12.7 keys frame 12; unlike storeKey, the base key step is not
    // run.
    setFrameKey(mPosX, mPosY, mPosZ, mEmitCoef, mPivot.x, mPivot.y, mPlay, int(frame));
}

void ParticleSceneNode::copyKey(int fromFrame, int toFrame) {
    SceneNodeAnimation& track = *mAnimation;
    // Copies only from an existing key onto a free frame; otherwise nothing changes.
    if (track.hasKeyFrame(toFrame) || !track.hasKeyFrame(fromFrame)) {
        return;
    }
    unsigned i = unsigned(track.keyIndexOfFrame(fromFrame));
    KX::Vector2<float> pivot = track.getVector2Key("pivotPoint", i);
    setFrameKey(track.getFloatKey("posX", i), track.getFloatKey("posY", i), track.getFloatKey("posZ", i),
                track.getFloatKey("emitCoef", i), pivot.x, pivot.y, track.getIntKey("play", i), toFrame);
}

void ParticleSceneNode::insertCurrentKey(int frame) {
    SceneNodeAnimation& track = *mAnimation;
    if (track.hasKeyFrame(frame)) {
        return;
    }
    // An empty track takes the node's current values. Otherwise the values of the key that
    // findKeyIndex gives are copied, and a negative index is read as the first key.
    if (track.mKeyFrames.empty()) {
        storeKey(frame);
        return;
    }
    int current = track.findKeyIndex();
    unsigned i = unsigned(current > 0 ? current : 0);
    KX::Vector2<float> pivot = track.getVector2Key("pivotPoint", i);
    setFrameKey(track.getFloatKey("posX", i), track.getFloatKey("posY", i), track.getFloatKey("posZ", i),
                track.getFloatKey("emitCoef", i), pivot.x, pivot.y, track.getIntKey("play", i), frame);
}

void ParticleSceneNode::setKey(int frame, const IFrameData& data) {
    ISceneNode::setKey(frame, data);
    SceneNodeAnimation& track = *mAnimation;
    int index = track.keyIndexOfFrame(frame);
    if (index < 0) {
        return; // a frame the track refused
    }
    unsigned i = unsigned(index);
    // Values come from particle frame data when given. Otherwise they are taken from the previous
    // key, or from the node itself for the first key.
    if (const ParticleFrameData* particle = dynamic_cast<const ParticleFrameData*>(&data)) {
        track.getFloatKey("emitCoef", i) = particle->mEmitCoef;
        track.getIntKey("play", i) = particle->mPlay;
    } else if (i > 0) {
        track.getFloatKey("emitCoef", i) = track.getFloatKey("emitCoef", i - 1);
        track.getIntKey("play", i) = track.getIntKey("play", i - 1);
    } else {
        track.getFloatKey("emitCoef", i) = mEmitCoef;
        track.getIntKey("play", i) = mPlay;
    }
}

IFrameData* ParticleSceneNode::createFrameData(int frame, bool inWorld) {
    return new ParticleFrameData(this, frame, inWorld);
}

// ---------------------------------------------------------------- snapshots

template <class Node, class Io> void ParticleSceneNode::fields(Node& node, Io& io) {
    using Data = ParticleSceneNodeData;
    ISceneNode::fields(node, io);
    // The four particle members follow the base members in the stream, and each is mirrored in the
    // snapshot.
    io.field(node.mEmitCoef, &Data::mEmitCoef);
    io.field(node.mPlay, &Data::mPlay);
    io.field(node.mStencil, &Data::mStencil);
    io.field(node.mDistortion, &Data::mDistortion);
}

void ParticleSceneNode::getNodeData(ISceneNodeData& data, bool fromMatrices) const {
    takeNodeData<ParticleSceneNodeData>(*this, data, fromMatrices);
}

void ParticleSceneNode::setNodeData(const ISceneNodeData& data) {
    giveNodeData<ParticleSceneNodeData>(*this, data);
}

ISceneNodeData* ParticleSceneNode::createNodeData(bool fromMatrices) {
    ParticleSceneNodeData* data = new ParticleSceneNodeData();
    getNodeData(*data, fromMatrices);
    return data;
}

void ParticleSceneNode::writeState(KX::IBinaryStream& stream, bool fromMatrices) const {
    writeNodeState(*this, stream, fromMatrices);
}

bool ParticleSceneNode::readState(KX::IBinaryStream& stream) {
    NodeStateReader reader = readNodeState(*this, stream);
    // loadEffect gets a copy of the file name just read, kept apart from the member it reassigns.
    // The effect is reloaded whether or not reading succeeded, from whatever name mFileName then
    // holds.
    std::string fileName = mFileName;
    loadEffect(fileName);
    return reader.ok();
}

} // namespace AE
