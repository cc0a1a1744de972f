// Small builders shared by the particle tests: emitters made in code with
// flat curves, and the services an effect needs around it.
#pragma once

#include "file_system.h"
#include "object_factory.h"
#include "particles/particle_emitter.h"
#include "particles/particle_system.h"
#include "particles/timed_value_interval.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace KXTest {

inline void setFlat(KX::TimedValueInterval<float>& curve, float value) {
    curve.clearLines();
    curve.mLinesCount = 1;
    curve.addKey(0, 0, value);
    curve.addKey(0, 100, value);
}

inline void setFlat(KX::TimedValueInterval<KX::Color>& curve, KX::Color value) {
    curve.clearLines();
    curve.mLinesCount = 1;
    curve.addKey(0, 0, value);
    curve.addKey(0, 100, value);
}

// An emitter that runs for ever: the given rate and life, opaque white
// particles of scale 1, a pool of poolSize.
inline void setUpEndless(KX::ParticleEmitter& emitter, float rate, float life, int poolSize) {
    emitter.mMaxParticlesCount = poolSize;
    emitter.mLooped = true;
    emitter.mEmitterLifeTime = -1.0f;
    setFlat(emitter.mEmitRate, rate);
    setFlat(emitter.mInitialLifeTime, life);
    setFlat(emitter.mParticleColor, KX::Color(0xFFFFFFFFu));
    setFlat(emitter.mInitialScaleX, 1.0f);
    setFlat(emitter.mInitialScaleY, 1.0f);
}

// The services around particle effects: log capture, object factory and the
// particle system (which registers the particle classes).
class ParticleServices : public ::testing::Test {
protected:
    LogCapture log;
    KX::ObjectFactory factory;
    KX::ParticleSystem system;
};

// A particle system over a content folder of the test's own making.
class ParticleContent : public ::testing::Test {
protected:
    void SetUp() override {
        mContentFolder.emplace(content.path().string() + "/");
        fs = new KX::FileSystem;
        factory = new KX::ObjectFactory;
        system = new KX::ParticleSystem;
    }
    void TearDown() override {
        delete system;
        delete factory;
        delete fs;
        mContentFolder.reset();
    }

    // Writes a file and registers it under name in package "default".
    void addFile(const std::string& name, const std::string& text) {
        content.write("fx/" + name, text);
        fs->registerFile("default", name, "/fx/" + name);
    }
    void addEffect(const std::string& name, const std::string& text) { addFile(name, text); }

    LogCapture log;
    TempDir content;
    KX::FileSystem* fs = nullptr;
    KX::ObjectFactory* factory = nullptr;
    KX::ParticleSystem* system = nullptr;

private:
    std::optional<KXTest::ContentFolderScope> mContentFolder;
};

} // namespace KXTest
