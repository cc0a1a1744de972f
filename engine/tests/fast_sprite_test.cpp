// Fast sprites drawn under Xvfb and read back, and their quad arithmetic.
#include "engine_fixture.h"
#include "fast_sprite.h"
#include "image_fixtures.h"
#include "matrix3.h"
#include "render_data.h"
#include "sprite_manager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// pixel() reads back colours as 0xRRGGBB, so these constants compare directly with it.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kClear = 0x000000;

class FastSpriteDrawing : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        startEngine(200, 150);
        // startEngine may skip or fail the test, and returning here keeps the setup from touching
        // an engine that did not start.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        fast = KX::SpriteManager<KX::FastSprite>::checkInstance();
        std::vector<uint8_t> halves;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Each RGBA pixel in columns 0 to 3 is opaque red and each in columns 4 to 7 is
                // opaque blue, so u below 0.5 samples red.
                halves.insert(halves.end(), {uint8_t(x < 4 ? 255 : 0), 0, uint8_t(x < 4 ? 0 : 255), 255});
            }
        }
        addFile("halves_png", KXTest::encodePng(8, 8, 4, halves));
        addSolidPng("white_png", 4, 4, 0xFFFFFFFF);
    }

    // Creates the sprite in the "default" package and runs one empty frame before the test changes
    // any of its fields.
    KX::FastSprite* make(const char* texture) {
        KX::FastSprite* sprite = fast->createSprite(texture, "default");
        frame();
        return sprite;
    }

    // Copies the position attribute straight out of the quad's vertex data and drops z, so the
    // tests can check placement without reading pixels.
    KX::Vector2<float> corner(KX::FastSprite* s, uint32_t vertex) {
        float xyz[3];
        memcpy(xyz, s->getQuad()->vertex(vertex) + KX::getVertexOffset(KX::kVertexPosition), sizeof(xyz));
        return KX::Vector2<float>(xyz[0], xyz[1]);
    }
    // Returns the first texture coordinate of a vertex, which the mirror and clip tests expect to
    // be 0, 0.5 or 1.
    float u(KX::FastSprite* s, uint32_t vertex) {
        float uv[2];
        memcpy(uv, s->getQuad()->vertex(vertex) + KX::getVertexOffset(KX::kVertexTexture0), sizeof(uv));
        return uv[0];
    }

    KX::SpriteManager<KX::FastSprite>* fast = nullptr;
};

TEST_F(FastSpriteDrawing, QuadIsPlacedScaledAndTinted) {
    KX::FastSprite* s = make("white_png");
    s->mPosition = KX::Vector2<float>(100, 50);
    s->mSize = KX::Vector2<float>(10, 10);
    s->mScale = KX::Vector2<float>(2, 1);
    s->setColor(KX::Color(0xFFFF0000u));
    // A scale of 2 by 1 stretches the 10x10 quad over x 100 to 120 and y 50 to 60. The red tint on
    // the white texture draws red inside that area, while x 95 and x 121 stay clear.
    frame([&] { s->draw(); });
    EXPECT_EQ(pixel(105, 55), kRed);
    EXPECT_EQ(pixel(118, 58), kRed);
    EXPECT_EQ(pixel(95, 55), kClear);
    EXPECT_EQ(pixel(121, 55), kClear);
}

TEST_F(FastSpriteDrawing, SmallAnglesDrawUprightLargerOnesRotate) {
    KX::FastSprite* s = make("white_png");
    s->mPosition = KX::Vector2<float>(100, 100);
    s->mSize = KX::Vector2<float>(10, 20);
    s->mRotationCenter = KX::Vector2<float>(0, 0);
    // At 0.5 degrees the quad stays upright, so vertex 2 is position plus size, (110,120).
    s->mAngle = 0.5f;
    frame([&] { s->draw(); });
    EXPECT_EQ(corner(s, 2), KX::Vector2<float>(110, 120));
    // Turning 90 degrees about the top-left corner maps the corner at (10,0) to (100,110) and the
    // one at (0,20) to (80,100). The quad then spans x 80 to 100, so (90,105) is lit and (105,105)
    // is clear.
    s->mAngle = 90.0f;
    frame([&] { s->draw(); });
    EXPECT_NEAR(corner(s, 1).x, 100.0f, 1e-4);
    EXPECT_NEAR(corner(s, 1).y, 110.0f, 1e-4);
    EXPECT_NEAR(corner(s, 3).x, 80.0f, 1e-4);
    EXPECT_EQ(pixel(90, 105), 0xFFFFFFu);
    EXPECT_EQ(pixel(105, 105), kClear);
}

TEST_F(FastSpriteDrawing, UnclippedQuadsMirrorToo) {
    KX::FastSprite* s = make("halves_png");
    s->mPosition = KX::Vector2<float>(10, 10);
    s->mScale = KX::Vector2<float>(2, 2);
    // The 8x8 texture scaled by 2 covers x 10 to 26. Mirrored, blue shows at x 12 on the left and
    // red at x 24 on the right.
    s->mMirrorH = true;
    frame([&] { s->draw(); });
    EXPECT_EQ(pixel(12, 18), kBlue);
    EXPECT_EQ(pixel(24, 18), kRed);
}

// Mirroring turns the source rectangle about its own middle, clipped or not:
// a sprite cut from the red half of the texture stays red.
TEST_F(FastSpriteDrawing, MirroringStaysInsideTheSourceRectangle) {
    KX::FastSprite* s = make("halves_png");
    // The source rect is the red left half, u 0 to 0.5. Mirrored, vertex 0 takes 0.5 and vertex 1
    // takes 0, so the flip never reaches the blue half.
    s->setSrcRect(0, KX::Rect(0, 0, 4, 8));
    s->mPosition = KX::Vector2<float>(40, 40);
    s->mSize = KX::Vector2<float>(4, 8);
    s->mScale = KX::Vector2<float>(2, 2);
    s->mMirrorH = true;
    // The clip rect is the whole 200x150 screen, so the clipped path cuts nothing and must match
    // the unclipped u values.
    s->mClipRect = KX::Rect(0, 0, 200, 150);
    for (bool clipping : {false, true}) {
        s->mClipping = clipping;
        frame([&] { s->draw(); });
        EXPECT_FLOAT_EQ(u(s, 0), 0.5f) << "clipping " << clipping;
        EXPECT_FLOAT_EQ(u(s, 1), 0.0f) << "clipping " << clipping;
        EXPECT_EQ(pixel(42, 48), kRed) << "clipping " << clipping;
        EXPECT_EQ(pixel(46, 48), kRed) << "clipping " << clipping;
    }
}

// A fast sprite that was never given a quad draws and tints nothing.
TEST_F(FastSpriteDrawing, ASpriteWithoutAQuadDoesNothing) {
    KX::FastSprite bare;
    frame([&] {
        bare.draw();
        // Both draw paths and setColor run on a sprite without a quad, and none of them may draw
        // anything or create a quad.
        bare.drawWithMatrix(KX::Matrix3::translation(10, 10));
    });
    bare.setColor(KX::Color(0xFFFF0000u));
    EXPECT_EQ(nullptr, bare.getQuad());
    EXPECT_EQ(pixel(10, 10), kClear);
}

TEST_F(FastSpriteDrawing, ClippingShiftsTheTextureAndLeavesNothingBehind) {
    KX::FastSprite* s = make("halves_png");
    s->mPosition = KX::Vector2<float>(100, 50);
    // The clip edge at 104 cuts the 8-unit quad drawn from x 100 exactly where its red and blue
    // halves meet.
    s->mClipRect = KX::Rect(0, 0, 104, 150);
    s->mClipping = true;
    frame([&] { s->draw(); });
    // The right edge lay 4 units beyond the clip: it moves 4 left, u drops 4 texels.
    EXPECT_EQ(corner(s, 1).x, 104.0f);
    EXPECT_FLOAT_EQ(u(s, 1), 0.5f);
    EXPECT_EQ(pixel(102, 53), kRed);
    EXPECT_EQ(pixel(105, 53), kClear);

    // The clip on the previous frame must leave no trace: unclipped, the quad again spans u 0 to 1
    // and shows blue at x 106.
    s->mClipping = false;
    frame([&] { s->draw(); });
    EXPECT_FLOAT_EQ(u(s, 1), 1.0f) << "the next unclipped draw shows the whole quad again";
    EXPECT_EQ(pixel(106, 53), kBlue);
}

TEST_F(FastSpriteDrawing, MatrixPlacesTheQuadForGlyphs) {
    KX::FastSprite* s = make("white_png");
    s->mSize = KX::Vector2<float>(5, 5);
    s->mAngle = 45.0f; // not used by the matrix path
    // Scaling is applied before translation, so local (0,0) lands at (60,30) and the 5x5 quad's
    // far corner would be (70,40). The clip at x 65 pulls that corner back to (65,40).
    KX::Matrix3 m = KX::Matrix3::scaling(2, 2) * KX::Matrix3::translation(60, 30);
    s->mClipRect = KX::Rect(0, 0, 65, 150);
    s->mClipping = true;
    frame([&] { s->drawWithMatrix(m); });
    EXPECT_EQ(corner(s, 0), KX::Vector2<float>(60, 30));
    EXPECT_EQ(corner(s, 2), KX::Vector2<float>(65, 40));
    // The matrix path shifts one texel per screen unit: 5 units off a 4-texel width.
    EXPECT_FLOAT_EQ(u(s, 1), 1.0f - 5.0f / 4.0f);
    EXPECT_EQ(pixel(62, 35), 0xFFFFFFu);
    EXPECT_EQ(pixel(67, 35), kClear);
}

} // namespace
