// Sprites drawn under Xvfb and read back, and their placement arithmetic.
#include "engine_fixture.h"
#include "image_fixtures.h"
#include "matrix3.h"
#include "render_data.h"
#include "render_system_dx8.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "texture_dx8.h"
#include "texture_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Colours as 0xRRGGBB, the form pixel() returns once it has dropped the alpha byte. kClear is what
// an undrawn pixel of the screen reads as in these tests.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kClear = 0x000000;

// Pixels of a w x h RGBA image whose colour (0xRRGGBB) is picked per texel.
template <class Pick>
std::vector<uint8_t> texels(uint32_t w, uint32_t h, Pick pick) {
    // The bytes are written row by row with y outer and x inner, four per texel in R, G, B, A
    // order. Alpha is always opaque, so kRed becomes {255, 0, 0, 255}.
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t c = pick(x, y);
            out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
        }
    }
    return out;
}

class SpriteDrawing : public KXTest::EngineFixture {
protected:
    // GTEST_SKIP and ASSERT inside startEngine return only from that helper. SetUp must check for
    // them itself and stop before it touches the engine.
    void SetUp() override {
        startEngine(200, 150);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        sprites = KX::SpriteManager<KX::Sprite>::checkInstance();
        // Opaque white, so a tint set with setColor shows as that exact colour on screen.
        addSolidPng("white_png", 4, 4, 0xFFFFFFFF);
        // Left half red, right half blue.
        addFile("halves_png", KXTest::encodePng(8, 8, 4, texels(8, 8, [](uint32_t x, uint32_t) {
                                                    return x < 4 ? kRed : kBlue;
                                                })));
        // Top half red, bottom half blue.
        addFile("rows_png", KXTest::encodePng(8, 8, 4, texels(8, 8, [](uint32_t, uint32_t y) {
                                                  return y < 4 ? kRed : kBlue;
                                              })));
        // An atlas: red | green in the left 8 x 8 cell, blue on the right.
        addFile("atlas_png", KXTest::encodePng(16, 8, 4, texels(16, 8, [](uint32_t x, uint32_t) {
                                                   // Columns 0..3 are red, 4..7 green and 8..15 blue.
                                                   // The left 8 x 8 cell therefore holds red and green,
                                                   // and anything blue comes from outside that cell.
                                                   return x < 4 ? kRed : (x < 8 ? kGreen : kBlue);
                                               })));
    }

    // A sprite of a texture, its device object made by one frame.
    KX::Sprite* make(const char* texture) {
        // The sprite is created in package "default", which is where addFile registers names. The
        // extra frame lets the engine create the texture's device object before any test draws
        // with the sprite.
        KX::Sprite* sprite = sprites->createSprite(texture, "default");
        frame();
        return sprite;
    }

    void draw(KX::Sprite* sprite) {
        // updateVertices runs before draw so that the position, size, scale, angle and clipping
        // set since the last update reach the quad.
        frame([&] {
            sprite->updateVertices();
            sprite->draw();
        });
    }

    KX::SpriteManager<KX::Sprite>* sprites = nullptr;
};

// A 10 x 10 sprite at (100, 50) covers x 100..109 and y 50..59. So 110 and 60 are the first pixels
// past its right and bottom edges.
TEST_F(SpriteDrawing, TintedSpriteCoversItsRectangleOverTheClearedScreen) {
    KX::Sprite* sprite = make("white_png");
    sprite->setSize(KX::Vector2<float>(10, 10));
    sprite->setPosition(100, 50);
    sprite->setColor(KX::Color(0xFFFF0000u));
    draw(sprite);
    EXPECT_EQ(pixel(105, 55), kRed);
    EXPECT_EQ(pixel(95, 55), kClear);
    EXPECT_EQ(pixel(100, 50), kRed);
    EXPECT_EQ(pixel(109, 59), kRed);
    EXPECT_EQ(pixel(110, 55), kClear);
    EXPECT_EQ(pixel(105, 60), kClear);
}

TEST_F(SpriteDrawing, TintMultipliesTheTextureAndAlphaBlends) {
    KX::Sprite* sprite = make("white_png");
    sprite->setSize(KX::Vector2<float>(20, 20));
    sprite->setPosition(10, 10);
    sprite->setColor(KX::Color(0xFF00FF00u));
    KX::Sprite* half = make("white_png");
    half->setSize(KX::Vector2<float>(20, 20));
    half->setPosition(50, 10);
    half->setColor(KX::Color(0x800000FFu));
    frame([&] {
        for (KX::Sprite* s : {sprite, half}) {
            s->updateVertices();
            s->draw();
        }
    });
    // A fully opaque tint replaces the white texture outright.
    EXPECT_EQ(pixel(20, 20), kGreen);
    // An alpha of 0x80, about 0.502, blends blue over the black screen to about 0x80 in the blue
    // channel. The tolerance of 3 allows for rounding in the blend.
    EXPECT_TRUE(KXTest::nearColor(pixel(60, 20), 0x000080, 3)) << std::hex << pixel(60, 20);
}

TEST_F(SpriteDrawing, RotationTurnsAboutTheCentre) {
    KX::Sprite* sprite = make("white_png");
    sprite->setSize(KX::Vector2<float>(40, 10));
    // The centre (20, 5) of a 40 x 10 bar placed at (80, 70) is the screen point (100, 75).
    sprite->mRotationCenter = KX::Vector2<float>(20, 5);
    sprite->setPosition(80, 70);
    sprite->setAngle(90);
    draw(sprite);
    // Centre (100, 75): upright the bar spans x 95..105, y 55..95.
    EXPECT_EQ(pixel(100, 75), 0xFFFFFFu);
    EXPECT_EQ(pixel(100, 58), 0xFFFFFFu);
    EXPECT_EQ(pixel(100, 92), 0xFFFFFFu);
    // The unrotated bar would cover x 80..119. After a quarter turn, points 15 units left or right
    // of the centre must be empty.
    EXPECT_EQ(pixel(85, 75), kClear) << "the unrotated bar's left end";
    EXPECT_EQ(pixel(115, 75), kClear);
    EXPECT_EQ(pixel(100, 100), kClear);
}

// Scaling (3, 2) turns 10 x 10 into 30 x 20, anchored at (20, 20). It covers x 20..49 and y
// 20..39, so (52, 25) and (25, 42) fall outside.
TEST_F(SpriteDrawing, ScaleGrowsFromThePosition) {
    KX::Sprite* sprite = make("white_png");
    sprite->setSize(KX::Vector2<float>(10, 10));
    sprite->setPosition(20, 20);
    sprite->setScale(3, 2);
    draw(sprite);
    EXPECT_EQ(pixel(21, 21), 0xFFFFFFu);
    EXPECT_EQ(pixel(48, 38), 0xFFFFFFu);
    EXPECT_EQ(pixel(52, 25), kClear);
    EXPECT_EQ(pixel(25, 42), kClear);
    EXPECT_EQ(pixel(18, 25), kClear);
}

// halves_png is 8 x 8, so the unclipped sprite covers x 100..107. A clip left edge of 104 keeps x
// 104..107 and moves the texture start to texel 4, the blue half.
TEST_F(SpriteDrawing, ClippingCutsTheQuadAndShiftsTheTexture) {
    KX::Sprite* plain = make("halves_png");
    plain->setPosition(100, 50);
    plain->mClipRect = KX::Rect(104, 0, 200, 150);
    plain->setClipping(true);
    // Twice the size: 16 screen units show 8 texels.
    KX::Sprite* scaled = make("halves_png");
    scaled->setPosition(100, 80);
    scaled->setScale(2, 2);
    // At scale 2 the sprite covers x 100..115. Clipping at 108 removes 8 screen units, which is
    // (108 - 100) / 2 = 4 texels, so the visible x 108..115 still shows texels 4..7, all blue.
    scaled->mClipRect = KX::Rect(108, 0, 200, 150);
    scaled->setClipping(true);
    frame([&] {
        for (KX::Sprite* s : {plain, scaled}) {
            s->updateVertices();
            s->draw();
        }
    });
    EXPECT_EQ(pixel(101, 53), kClear);
    EXPECT_EQ(pixel(103, 53), kClear);
    EXPECT_EQ(pixel(104, 53), kBlue) << "the texture moved with the clipped edge";
    EXPECT_EQ(pixel(107, 53), kBlue);
    EXPECT_EQ(pixel(108, 53), kClear);

    EXPECT_EQ(pixel(105, 85), kClear);
    EXPECT_EQ(pixel(109, 85), kBlue) << "a scaled sprite shifts by texels, not screen units";
    EXPECT_EQ(pixel(113, 85), kBlue);
    EXPECT_EQ(pixel(116, 85), kClear);
}

TEST_F(SpriteDrawing, ClipRectangleGivenInEitherOrderAndCellsOutsideCollapse) {
    KX::Sprite* sprite = make("white_png");
    sprite->setSize(KX::Vector2<float>(20, 20));
    sprite->setPosition(10, 10);
    // Rect arguments are left, top, right, bottom, given here reversed. Once normalised to x
    // 15..20 and y 18..30, the clip rectangle crosses the sprite's x 10..29 and y 10..29.
    sprite->mClipRect = KX::Rect(20, 30, 15, 18); // right of left, bottom above top
    sprite->setClipping(true);
    KX::Sprite* outside = make("white_png");
    outside->setSize(KX::Vector2<float>(20, 20));
    outside->setPosition(100, 100);
    // This sprite covers x 100..119, wholly outside the clip rectangle x 0..50, so nothing of it
    // may be drawn.
    outside->mClipRect = KX::Rect(0, 0, 50, 50);
    outside->setClipping(true);
    frame([&] {
        for (KX::Sprite* s : {sprite, outside}) {
            s->updateVertices();
            s->draw();
        }
    });
    EXPECT_EQ(pixel(17, 20), 0xFFFFFFu);
    EXPECT_EQ(pixel(12, 20), kClear);
    EXPECT_EQ(pixel(22, 20), kClear);
    // (17, 15) lies inside the sprite but above the clip top of 18.
    EXPECT_EQ(pixel(17, 15), kClear);
    EXPECT_EQ(pixel(110, 110), kClear);
}

TEST_F(SpriteDrawing, MirroringFlipsTheSourceRectangle) {
    KX::Sprite* h = make("halves_png");
    h->setPosition(10, 10);
    h->setScale(2, 2);
    h->mMirrorH = true;
    KX::Sprite* v = make("rows_png");
    v->setPosition(40, 10);
    v->setScale(2, 2);
    v->mMirrorV = true;
    // The left cell of an atlas: mirrored it must show its own two colours.
    KX::Sprite* cell = make("atlas_png");
    // The source rectangle is the atlas's left 8 x 8 cell. Mirroring must flip within it, showing
    // green then red, rather than pulling in blue texels from the right half.
    cell->setSrcRect(0, KX::Rect(0, 0, 8, 8), true);
    cell->setSize(KX::Vector2<float>(8, 8));
    cell->setPosition(70, 10);
    cell->setScale(2, 2);
    cell->mMirrorH = true;
    frame([&] {
        for (KX::Sprite* s : {h, v, cell}) {
            s->updateVertices();
            s->draw();
        }
    });
    // Each mirrored sprite covers 16 units from its position. A horizontal flip puts blue at the
    // left, and a vertical flip puts blue at the top.
    EXPECT_EQ(pixel(12, 18), kBlue);
    EXPECT_EQ(pixel(24, 18), kRed);
    EXPECT_EQ(pixel(48, 12), kBlue);
    EXPECT_EQ(pixel(48, 24), kRed);
    EXPECT_EQ(pixel(72, 18), kGreen);
    EXPECT_EQ(pixel(84, 18), kRed);
}

TEST_F(SpriteDrawing, MatrixPlacementAndMeshPointsDraw) {
    KX::Sprite* sprite = make("white_png");
    sprite->setSize(KX::Vector2<float>(10, 10));
    // The matrix scales the 10 x 10 quad to 20 x 20 and then moves it by (30, 40), so it covers x
    // 30..49 and y 40..59.
    KX::Matrix3 m = KX::Matrix3::scaling(2, 2) * KX::Matrix3::translation(30, 40);
    sprite->applyMatrix(m);
    EXPECT_TRUE(sprite->isDirty());
    // draw is called without updateVertices, so the vertices written by applyMatrix are the ones
    // drawn.
    frame([&] { sprite->draw(); });
    EXPECT_EQ(pixel(31, 41), 0xFFFFFFu);
    EXPECT_EQ(pixel(49, 59), 0xFFFFFFu);
    EXPECT_EQ(pixel(51, 45), kClear);
    sprite->updateVertices();
    // Point 3 is the bottom-right corner. Once updateVertices rebuilds the quad, its x of 10 comes
    // from the 10-wide size alone, with the matrix's doubling and shift gone.
    EXPECT_FLOAT_EQ(sprite->getWorldPoint(3).x, 10.0f) << "its own placement replaces the matrix";
}

TEST_F(SpriteDrawing, UntexturedSpriteIsThirtyTwoSquareAndDrawsItsColour) {
    KX::Sprite* sprite = sprites->createSpriteFromData(nullptr);
    EXPECT_EQ(sprite->getSize(), KX::Vector2<float>(32, 32));
    EXPECT_EQ(sprite->mRotationCenter, KX::Vector2<float>(16, 16));
    // With no texture the inverse width is 0. Any texture coordinate times it is 0, so every
    // corner samples the same spot.
    EXPECT_EQ(sprite->getInvTextureWidth(), 0.0f);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(sprite->getTexCoord(i).x * sprite->getInvTextureWidth(), 0.0f);
    }
    sprite->setColor(KX::Color(0xFF0000FFu));
    sprite->setPosition(5, 5);
    draw(sprite);
    // The default 32 x 32 quad at (5, 5) covers x 5..36, so x 38 is outside it.
    EXPECT_EQ(pixel(20, 20), kBlue);
    EXPECT_EQ(pixel(38, 20), kClear);
}

TEST_F(SpriteDrawing, DefaultClipRectangleIsFixedWhateverTheScreen) {
    KX::Sprite* sprite = make("white_png");
    // The screen here is 200 x 150, yet the default clip rectangle stays 1024 x 768.
    EXPECT_EQ(sprite->mClipRect, KX::Rect(0, 0, 1024, 768));
}

// ---------------------------------------------------------------- placement arithmetic

class SpritePlacement : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        // createSpriteFromData(nullptr) gives the untextured 32 x 32 sprite whose defaults
        // SpriteDrawing checks. Each test here starts from those defaults.
        startEngine(64, 48);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        sprite = KX::SpriteManager<KX::Sprite>::checkInstance()->createSpriteFromData(nullptr);
    }
    KX::Sprite* sprite = nullptr;
};

TEST_F(SpritePlacement, SmallMovesDoNotDirtyTheSprite) {
    sprite->updateVertices();
    ASSERT_FALSE(sprite->isDirty());
    // A move of 0.0009 is stored but below the dirty threshold. A move of 0.0019 from the last
    // updated position does dirty the sprite, so the threshold lies between the two.
    sprite->setPosition(0.0009f, 0.0009f);
    EXPECT_FALSE(sprite->isDirty());
    EXPECT_FLOAT_EQ(sprite->getPosition().x, 0.0009f);
    sprite->setPosition(0.0009f, 0.0019f);
    EXPECT_TRUE(sprite->isDirty());
    sprite->updateVertices();
    sprite->setScale(1.0005f, 1.0f);
    sprite->setAngle(0.0005f);
    EXPECT_FALSE(sprite->isDirty());
    // Setting clipping to the value it already has does not dirty the sprite, which shows clipping
    // starts off. Turning it on does.
    sprite->setClipping(false);
    EXPECT_FALSE(sprite->isDirty());
    sprite->setClipping(true);
    EXPECT_TRUE(sprite->isDirty());
}

TEST_F(SpritePlacement, SameSizeStillFlattensABentGrid) {
    sprite->updateVertices();
    // Grid point (1, 1) is the far corner of the single default cell. Moving it to (7, 7) bends
    // the mesh.
    sprite->setGridPoint(KX::Vector2<float>(7, 7), 1, 1);
    sprite->updateVertices();
    // The size is unchanged, so the sprite stays clean. The grid is still rebuilt flat, putting
    // (1, 1) back at the 32 x 32 corner.
    sprite->setSize(KX::Vector2<float>(32, 32));
    EXPECT_FALSE(sprite->isDirty());
    EXPECT_EQ(sprite->getGridPoint(1, 1), KX::Vector2<float>(32, 32));
}

TEST_F(SpritePlacement, RotationByNinetyDegreesAboutThePosition) {
    sprite->setSize(KX::Vector2<float>(10, 20));
    sprite->mRotationCenter = KX::Vector2<float>(0, 0);
    sprite->setPosition(100, 100);
    sprite->setAngle(90);
    sprite->updateVertices();
    // Corners are numbered top-left, top-right, bottom-left, bottom-right. A 90 degree turn maps
    // the local point (x, y) to (-y, x). For example, (10, 20) becomes (-20, 10) and then (80,
    // 110) after adding the position.
    const KX::Vector2<float> want[4] = {{100, 100}, {100, 110}, {80, 100}, {80, 110}};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_NEAR(sprite->getWorldPoint(i).x, want[i].x, 1e-4) << i;
        EXPECT_NEAR(sprite->getWorldPoint(i).y, want[i].y, 1e-4) << i;
    }
}

TEST_F(SpritePlacement, ScaleIgnoresTheRotationCentre) {
    sprite->setSize(KX::Vector2<float>(10, 10));
    sprite->mRotationCenter = KX::Vector2<float>(5, 5);
    sprite->setPosition(10, 10);
    sprite->setScale(2, 2);
    sprite->updateVertices();
    EXPECT_EQ(sprite->getWorldPoint(0), KX::Vector2<float>(10, 10));
    // Scaling about the rotation centre (5, 5) would give x 5..25. The expected 10..30 shows
    // growth anchored at the position.
    EXPECT_EQ(sprite->getWorldPoint(3), KX::Vector2<float>(30, 30));
}

TEST_F(SpritePlacement, SourceRectsAppendPastTheEnd) {
    // Index 5 lies past the single existing rectangle, so the new one is appended at index 1.
    sprite->setSrcRect(5, KX::Rect(1, 2, 3, 4), true);
    EXPECT_EQ(sprite->getSrcRectCount(), 2u);
    EXPECT_EQ(sprite->getSrcRect(1), KX::Rect(1, 2, 3, 4));
    sprite->setSrcRect(0, KX::Rect(8, 4, 24, 12), true);
    // Texture coordinates take the source rectangle's corners in texels. The inverse texture width
    // of 0 is not applied to them.
    EXPECT_EQ(sprite->getTexCoord(0), KX::Vector2<float>(8, 4));
    EXPECT_EQ(sprite->getTexCoord(3), KX::Vector2<float>(24, 12));
    // An index past the end reads as an empty Rect.
    EXPECT_EQ(sprite->getSrcRect(9), KX::Rect());
}

TEST_F(SpritePlacement, CopyIsDeepAndHoldsItsOwnTextureReferences) {
    addSolidPng("white_png", 4, 4, 0xFFFFFFFF);
    auto* manager = KX::SpriteManager<KX::Sprite>::checkInstance();
    KX::Sprite* original = manager->createSprite("white_png", "default");
    KX::Texture* texture = original->getTexture();
    ASSERT_NE(texture, nullptr);
    // Each sprite holds two references to its texture.
    EXPECT_EQ(texture->getRefCount(), 2) << "one for the quad, one for the grid";
    original->setPosition(3, 4);
    original->setColor(KX::Color(0xFF112233u));
    original->updateVertices();
    KX::Sprite* copy = manager->createSprite(*original);
    // The copy takes its own two references, bringing the count to four.
    EXPECT_EQ(texture->getRefCount(), 4);
    EXPECT_EQ(copy->getWorldPoint(0), KX::Vector2<float>(3, 4));
    EXPECT_EQ(copy->getPointColor(2), KX::Color(0xFF112233u));
    // 0.25 is 1 / 4, the inverse of the 4-pixel texture width, copied along with the vertices.
    EXPECT_EQ(copy->getInvTextureWidth(), 0.25f);
    original->setColor(KX::Color(0xFFFFFFFFu));
    // The copy keeps its colour after the original changes, so the point colours are stored
    // separately.
    EXPECT_EQ(copy->getPointColor(2), KX::Color(0xFF112233u));
    manager->releaseSprite(original);
    EXPECT_EQ(texture->getRefCount(), 2);
    // setTexture gives up the copy's two references before taking two new ones on the same
    // texture, so the count stays at 2.
    copy->setTexture("white_png", "default");
    EXPECT_EQ(texture->getRefCount(), 2) << "re-initialising releases the old references";
}

using SpritePlacementDeathTest = SpritePlacement;

TEST_F(SpritePlacementDeathTest, GridIndicesOutsideTheGridAreFatal) {
    // The "threadsafe" style re-runs the test binary for each death statement. Only the child
    // process reaches the fatal path.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // (cols + 1, 0) runs on into the next row and is still inside.
    sprite->setGridPoint(KX::Vector2<float>(1, 1), 2, 0);
    EXPECT_EQ(sprite->getGridPoint(0, 1), KX::Vector2<float>(1, 1));
    // The variable is set only in the child. The fatal call must end it with code 255 and print
    // the message, and exit(0) is reached only if the call returns.
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            sprite->setGridPoint(KX::Vector2<float>(0, 0), 0, 2);
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Bad coordinates specified");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            sprite->getGridTexCoord(-1, 0);
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Bad coordinates specified");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::SpriteManager<KX::Sprite>::checkInstance()->createSprite("no_such_png", "default");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "not found in package");
}

} // namespace
