// Effect-file text for the particle tests, built from small pieces.
#pragma once

#include <string>

namespace KXTest {

// A float curve element with one flat line.
inline std::string flatCurve(const std::string& name, float value) {
    std::string v = std::to_string(value);
    return "<" + name + "><mValues sz='1'><e0 sz='2'><e0><time v='0'/><value v='" + v +
           "'/></e0><e1><time v='100'/><value v='" + v + "'/></e1></e0></mValues><mLinesCount v='1'/></" + name +
           ">";
}

// A colour curve element with one flat line.
inline std::string flatColour(const std::string& name, int r, int g, int b, int a) {
    std::string c = "r='" + std::to_string(r) + "' g='" + std::to_string(g) + "' b='" + std::to_string(b) +
                    "' a='" + std::to_string(a) + "'";
    return "<" + name + "><mValues sz='1'><e0 sz='2'><e0><time v='0'/><value " + c +
           "/></e0><e1><time v='100'/><value " + c + "/></e1></e0></mValues><mLinesCount v='1'/></" + name + ">";
}

// The members every emitter of these tests shares: white, scale 1, endless
// unless an emitter life time is given.
inline std::string commonEmitterMembers(float rate, float life, int pool, float emitterLife = -1.0f,
                                        bool looped = true) {
    return "<mMaxParticlesCount v='" + std::to_string(pool) + "'/>" + flatCurve("mEmitRate", rate) +
           flatCurve("mInitialLifeTime", life) + flatColour("mParticleColor", 255, 255, 255, 255) +
           flatCurve("mInitialScaleX", 1) + flatCurve("mInitialScaleY", 1) + "<mEmitterLifeTime v='" +
           std::to_string(emitterLife) + "'/><mLooped v='" + (looped ? "1" : "0") + "'/>";
}

inline std::string effectFile(const std::string& effectBody) {
    return "<root><ParticleFX>" + effectBody + "</ParticleFX></root>";
}

} // namespace KXTest
