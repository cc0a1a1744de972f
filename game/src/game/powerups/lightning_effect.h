// Animated lightning bolts between pairs of points: each bolt is a jagged
// line of up to 33 points made by midpoint displacement, drawn as a strip of
// textured quads that is widest in the middle, in three layers (a glow and
// two cores). Bolts added together appear one after another and every bolt
// re-jitters 30 times a second.
#pragma once

#include "color.h"
#include "vector2.h"

#include <string>
#include <vector>

namespace KX {
class Sprite;
struct Matrix3;
} // namespace KX

namespace M3 {

struct LightningEffectDef {
    static constexpr int kLayers = 3;

    std::string mSpriteScript[kLayers] = {"lightning_sprites", "lightning_sprites", "lightning_sprites"};
    std::string mSpriteName[kLayers] = {"lightning_layer0", "lightning_layer1", "lightning_layer2"};
    float mWidth[kLayers] = {128.0f, 16.0f, 16.0f};
    float mJitterScale[kLayers] = {0.0625f, 0.0625f, 0.0625f};
    KX::Color mColor[kLayers] = {KX::Color(1.0f, 1.0f, 1.0f, 1.0f), KX::Color(1.0f, 1.0f, 1.0f, 0.5f),
                                 KX::Color(1.0f, 1.0f, 1.0f, 0.5f)};
};

class LightningEffect {
public:
    static constexpr int kMaxPoints = 33;
    static constexpr int kMinPoints = 9;
    static constexpr float kPointsPerUnit = 0.0307f;
    static constexpr float kAppearInterval = 0.01f;
    static constexpr float kJitterPeriod = 1.0f / 30.0f;

    struct Point {
        KX::Vector2<float> position;
        KX::Vector2<float> tangent;
        KX::Vector2<float> edgeA;
        KX::Vector2<float> edgeB;
    };

    struct Bolt {
        KX::Vector2<float> start;
        KX::Vector2<float> end;
        Point points[kMaxPoints];
        int count = 0;
    };

    struct Layer {
        std::vector<Bolt> bolts;
        KX::Sprite* sprite = nullptr;
        float width = 128.0f;
        float jitterScale = 0.125f;
    };

    explicit LightningEffect(const LightningEffectDef& def);
    // The copy draws with sprites of its own.
    LightningEffect(const LightningEffect& other);
    LightningEffect& operator=(const LightningEffect&) = delete;
    ~LightningEffect();

    // Takes the layer sprites; a sprite that cannot be made leaves its layer undrawn.
    void createLayers();
    void addBolt(const KX::Vector2<float>& start, const KX::Vector2<float>& end);
    void update(float dt);
    void render(const KX::Matrix3& matrix);
    void clear();

    // Points of a bolt between two points this far apart.
    static int pointCount(float length);
    static void displace(Bolt& bolt, int a, int b, float amplitude);
    static void computeEdges(Bolt& bolt, float width);
    static void shapeBolt(Bolt& bolt, const Layer& layer);

    const Layer& getLayer(int i) const { return mLayers[i]; }
    int getShownBoltCount() const { return mShownBolts; }

private:
    void shapeBolts(Layer& layer);
    void renderLayer(Layer& layer);

    LightningEffectDef mDef;
    float mJitterTime = 0.0f;
    int mShownBolts = 0;
    float mTimeSinceClear = 0.0f;
    KX::Sprite* mSprites[LightningEffectDef::kLayers] = {};
    Layer mLayers[LightningEffectDef::kLayers];
};

} // namespace M3
