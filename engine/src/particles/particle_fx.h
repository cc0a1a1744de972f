// One particle effect: a position and an ordered list of emitters that own
// their particles. The particle system hands out copies of a loaded
// template; hosts place them, advance them (or let the system do it) and
// draw each emitter with the effect's position as the origin.
#pragma once

#include "serializable.h"
#include "vector2.h"

#include <string>
#include <vector>

namespace KX {

class FrameAnimation;
class ParticleEmitter;

class ParticleFX : public ISerializable {
public:
    ParticleFX() = default;
    // A running copy: emitters cloned by their class and prepared, the copy
    // listed among the particle system's active effects.
    ParticleFX(const ParticleFX& other);
    ParticleFX& operator=(const ParticleFX&) = delete;
    ~ParticleFX() override;

    // The fix-up after an effect has been read from a file.
    virtual void onLoaded();
    void serialize(IArchive& archive) override;
    void load(XmlIArchive& archive) override;
    void save(XmlOArchive& archive) override;

    void update(float dt);
    void restart();
    // Draws every emitter, in list order, at the effect's position.
    void draw();
    void setEmitCoef(float coef);
    void setAlpha(float alpha);
    // The animation finished, or every emitter dead (an effect without
    // emitters is dead at once).
    bool effectIsDead() const;
    void attachAnimation();

    Vector2<float> mPosition;
    bool mDestroyIfDead = false;
    std::string mAnimationFilename;
    bool mAnimationFinished = false;
    bool mLoopedAnimation = true;
    std::string mName;
    bool mActive = true;
    std::vector<ParticleEmitter*> mParticleEmitters;
    // Moves the effect along its "pos" track; null without a script.
    FrameAnimation* mAnimation = nullptr;

private:
    // The members a file holds, in their order, handed to any archive.
    template <class Archive>
    void members(Archive& archive);
};

} // namespace KX
