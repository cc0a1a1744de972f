/*
 * Builds, jitters and draws lightning bolts. addBolt gives each layer its own copy of a bolt,
 * sized by pointCount and pinned at both ends, then reshapes all of that layer's bolts. Shaping
 * fills the inner points by random midpoint displacement and then computes two edge points for
 * each point. update() reveals bolts over time and reshapes them on each jitter tick, and render()
 * draws each visible bolt as quads of the layer's sprite.
 */
#include "game/powerups/lightning_effect.h"

#include "kx_crt_rand.h"
#include "matrix3.h"
#include "render_system_dx8.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <cmath>

namespace M3 {

namespace {

KX::SpriteManager<KX::Sprite>* sprites() { return KX::SpriteManager<KX::Sprite>::instance(); }

KX::Vector2<float> normalised(KX::Vector2<float> v) {
    v.normalize();
    return v;
}

} // namespace

LightningEffect::LightningEffect(const LightningEffectDef& def) : mDef(def) {}

// Layer data is copied, but sprite pointers never are. Each layer sprite is cloned, and a layer
// points at its clone only if the source layer pointed at a sprite, so destroying either effect
// releases only its own sprites.
LightningEffect::LightningEffect(const LightningEffect& other)
    : mDef(other.mDef), mJitterTime(other.mJitterTime), mShownBolts(other.mShownBolts),
      mTimeSinceClear(other.mTimeSinceClear) {
    for (int i = 0; i < LightningEffectDef::kLayers; ++i) {
        mLayers[i] = other.mLayers[i];
        mLayers[i].sprite = nullptr;
        if (other.mSprites[i] && sprites()) {
            mSprites[i] = sprites()->createSprite(*other.mSprites[i]);
        }
        if (other.mLayers[i].sprite) {
            mLayers[i].sprite = mSprites[i];
        }
    }
}

LightningEffect::~LightningEffect() {
    if (KX::SpriteManager<KX::Sprite>* manager = sprites()) {
        for (KX::Sprite* sprite : mSprites) {
            manager->releaseSprite(sprite);
        }
    }
}

void LightningEffect::createLayers() {
    KX::SpriteManager<KX::Sprite>* manager = sprites();
    for (int i = 0; i < LightningEffectDef::kLayers; ++i) {
        // A sprite that already exists is kept, so calling this again makes no second one; the
        // colour, width and jitter scale are refreshed each time.
        if (manager && !mSprites[i]) {
            mSprites[i] = manager->createSprite(mDef.mSpriteScript[i], mDef.mSpriteName[i], "default");
        }
        if (mSprites[i]) {
            mSprites[i]->setColor(mDef.mColor[i]);
        }
        mLayers[i].sprite = mSprites[i];
        mLayers[i].width = mDef.mWidth[i];
        mLayers[i].jitterScale = mDef.mJitterScale[i];
    }
}

int LightningEffect::pointCount(float length) {
    // A length of 500 gives 15 points. A length of 200 gives 6, which is raised to 9, and 1100
    // gives 33, the cap.
    const int n = static_cast<int>(length * kPointsPerUnit);
    if (n <= kMinPoints) {
        return kMinPoints;
    }
    return n >= kMaxPoints ? kMaxPoints : n;
}

void LightningEffect::displace(Bolt& bolt, int a, int b, float amplitude) {
    // The second half is walked in the loop rather than by recursion.
    while (b - a >= 2) {
        const float sign = KX::crtRand() % 2 == 0 ? 1.0f : -1.0f;
        const KX::Vector2<float> pa = bolt.points[a].position;
        const KX::Vector2<float> d = bolt.points[b].position - pa;
        const KX::Vector2<float> u = normalised(d);
        const int mid = (a + b) / 2;
        // The midpoint is moved off the straight line along the perpendicular (u.y, -u.x), to the
        // side the sign picks, by the full amplitude.
        bolt.points[mid].position = KX::Vector2<float>(pa.x + d.x * 0.5f + sign * u.y * amplitude,
                                                       pa.y + d.y * 0.5f - sign * u.x * amplitude);
        // Both halves use this smaller amplitude: with a draw of 16383 it is about 0.56 of the
        // current one, so the detail shrinks at each level.
        const float next =
            (static_cast<float>(KX::crtRand()) / 32767.0f + 1.0f) * amplitude * 0.375f;
        displace(bolt, a, mid, next);
        a = mid;
        amplitude = next;
    }
}

void LightningEffect::computeEdges(Bolt& bolt, float width) {
    const int n = bolt.count;
    if (n < 2) {
        return;
    }
    Point* p = bolt.points;
    p[0].tangent = normalised(p[1].position - p[0].position);
    p[n - 1].tangent = normalised(p[n - 1].position - p[n - 2].position);
    for (int i = 1; i < n - 1; ++i) {
        p[i].tangent = normalised(normalised(p[i].position - p[i - 1].position) +
                                  normalised(p[i + 1].position - p[i].position));
    }
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        // k is width·t·(1−t): zero at both ends and width/4 at the middle, so a width of 128 puts
        // the edges 32 to each side of the centre point.
        const float k = width * t * (1.0f - t);
        const KX::Vector2<float> tangent = p[i].tangent;
        p[i].edgeA = KX::Vector2<float>(p[i].position.x - tangent.y * k, p[i].position.y + tangent.x * k);
        p[i].edgeB = KX::Vector2<float>(p[i].position.x + tangent.y * k, p[i].position.y - tangent.x * k);
    }
}

void LightningEffect::shapeBolt(Bolt& bolt, const Layer& layer) {
    // The amplitude is the start-to-end distance times the layer's jitter scale, so a bolt 400
    // long with scale 0.0625 is first bent by 25.
    const float amplitude = (bolt.start - bolt.end).length() * layer.jitterScale;
    displace(bolt, 0, bolt.count - 1, amplitude);
    computeEdges(bolt, layer.width);
}

void LightningEffect::shapeBolts(Layer& layer) {
    for (Bolt& bolt : layer.bolts) {
        shapeBolt(bolt, layer);
    }
}

void LightningEffect::addBolt(const KX::Vector2<float>& start, const KX::Vector2<float>& end) {
    for (Layer& layer : mLayers) {
        Bolt bolt;
        const int n = pointCount((end - start).length());
        bolt.start = start;
        bolt.end = end;
        bolt.points[0].position = start;
        bolt.points[n - 1].position = end;
        bolt.count = n;
        layer.bolts.push_back(bolt);
        shapeBolts(layer);
    }
}

void LightningEffect::update(float dt) {
    mTimeSinceClear += dt;
    // One more bolt shows every 0.01 seconds after clear(), so at 0.05 seconds five are shown.
    mShownBolts = static_cast<int>(mTimeSinceClear / kAppearInterval);
    mJitterTime += dt;
    if (mJitterTime < kJitterPeriod) {
        return;
    }
    // Only whole periods are dropped, so a long frame reshapes the bolts once rather than once per
    // missed period.
    do {
        mJitterTime -= kJitterPeriod;
    } while (mJitterTime >= kJitterPeriod);
    for (Layer& layer : mLayers) {
        shapeBolts(layer);
    }
}

void LightningEffect::render(const KX::Matrix3& matrix) {
    KX::RenderSystem* render = KX::RenderSystem::instance();
    if (!render) {
        return;
    }
    const KX::CameraState saved = render->getCamera();
    KX::CameraState camera = saved;
    camera.transform = saved.transformFlag ? matrix * saved.transform : matrix;
    camera.transformFlag = true;
    render->setCamera(camera);
    for (Layer& layer : mLayers) {
        renderLayer(layer);
    }
    render->setCamera(saved);
}

void LightningEffect::renderLayer(Layer& layer) {
    KX::Sprite* sprite = layer.sprite;
    if (!sprite) {
        return;
    }
    // Draws the first min(bolt count, shown count) bolts, so bolts appear in the order addBolt was
    // called.
    const int shown = static_cast<int>(layer.bolts.size()) < mShownBolts ? static_cast<int>(layer.bolts.size())
                                                                          : mShownBolts;
    for (int b = 0; b < shown; ++b) {
        const Bolt& bolt = layer.bolts[static_cast<size_t>(b)];
        // Each pair of neighbouring points makes one quad from the edges of point j and point j+1,
        // so a 15-point bolt is drawn as 14 quads.
        for (int j = 0; j + 1 < bolt.count; ++j) {
            sprite->setGridPoint(bolt.points[j].edgeA, 0, 0);
            sprite->setGridPoint(bolt.points[j].edgeB, 0, 1);
            sprite->setGridPoint(bolt.points[j + 1].edgeA, 1, 0);
            sprite->setGridPoint(bolt.points[j + 1].edgeB, 1, 1);
            sprite->setBlendMode(0);
            sprite->updateVertices();
            sprite->draw();
        }
    }
}

void LightningEffect::clear() {
    for (Layer& layer : mLayers) {
        layer.bolts.clear();
    }
    mJitterTime = 0.0f;
    mShownBolts = 0;
    mTimeSinceClear = 0.0f;
}

} // namespace M3
