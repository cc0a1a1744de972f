// Sprite descriptions in Lua tables and XML elements, and the sprite managers.
#include "engine_fixture.h"
#include "fast_sprite.h"
#include "lua_script_2.h"
#include "render_data.h"
#include "sprite.h"
#include "sprite_manager.h"
#include "texture_dx8.h"
#include "texture_manager.h"
#include "xml_data_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// One script of named tables: most describe a sprite, and the mesh tables from ZeroMesh to
// OutsideVertex are broken on purpose for the death test.
const char* const kSpritesLua = R"(
Full = {
  Pos = { 10, 20 }, MirrorH = 1, MirrorV = 0, Angle = 30, BlendMode = "add",
  Image0 = "gem_png", SrcRect0 = { 2, 4, 10, 12 },
  Size = { 16, 8 }, rotCenter = { 3, 4 }, ClipRect = { 1, 2, 300, 400 },
  Color = { 255, 0, 0, 128 },
  Mesh = { sizeX = 2, sizeY = 1, Vertecies = {
    { x = 1, y = 0, Color = { 0, 255, 0, 255 }, Pos = { 9, -1 }, uv = { 5, 5 } },
    { x = 3, y = 0, Pos = { 1, 7 } },
  } },
}
OnlyImage = { Image0 = "gem_png" }
Nothing = { }
Gap = { Image0 = "gem_png", Image2 = "gem_png" }
Second = { Image0 = "gem_png", Image1 = "gem_png" }
BoolMirror = { MirrorH = true, MirrorV = "1" }
Indirect = { Image0 = "gem_png", SrcRect0 = { "rects_lua", "Cell", "default" } }
Blend0 = { BlendMode = "alpha" }
Blend1 = { BlendMode = "color" }
Blend2 = { BlendMode = "add" }
Blend3 = { BlendMode = "Add" }
Blend4 = { BlendMode = "ADD" }
Blend5 = { BlendMode = "multiply" }
Blend6 = { }
ZeroMesh = { Mesh = { sizeX = 0, sizeY = 2 } }
MissingMesh = { Mesh = { sizeY = 2 } }
NegativeMesh = { Mesh = { sizeX = -2, sizeY = 2 } }
HugeMesh = { Mesh = { sizeX = 2, sizeY = 4097 } }
OutsideVertex = { Mesh = { sizeX = 1, sizeY = 1, Vertecies = { { x = 0, y = 2 } } } }
Fast = { Pos = { 5, 6 }, Image0 = "gem_png", SrcRect0 = { 0, 0, 8, 4 }, Color = { 255, 0, 0, 128 } }
FastWhite = { Image0 = "gem_png" }
)";

// The XML form of Full: SrcRect0 and ClipRect list their values in a different order yet are read
// back equal to the Lua rects, MirrorH accepts "yes" and a vertex x accepts hexadecimal.
const char* const kSpriteXml = R"(<?xml version="1.0"?>
<root>
  <Full>
    <Pos v0="10" v1="20"/><MirrorH v="yes"/><MirrorV v="0"/><Angle v="30"/><BlendMode v="add"/>
    <Image0 v="gem_png"/><SrcRect0 v0="4" v1="2" v2="12" v3="10"/>
    <Size v0="16" v1="8"/><rotCenter v0="3" v1="4"/><ClipRect v0="2" v1="1" v2="400" v3="300"/>
    <Color r="255" g="0" b="0" a="128"/>
    <Mesh><sizeX v="2"/><sizeY v="1"/>
      <Vertecies>
        <v0><x v="0x1"/><y v="0"/><Color r="0" g="255" b="0" a="255"/><Pos v0="9" v1="-1"/><uv v0="5" v1="5"/></v0>
        <v1><x v="3"/><y v="0"/><Pos v0="1" v1="7"/></v1>
      </Vertecies>
    </Mesh>
  </Full>
  <NegativeMesh><Mesh><sizeX v="-1"/><sizeY v="1"/></Mesh></NegativeMesh>
</root>)";

class SpriteScripts : public KXTest::EngineFixture {
protected:
    // Returning on a skip or fatal failure keeps the files from being registered against an engine
    // that did not start.
    void SetUp() override {
        startEngine(320, 240);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A 16 by 16 opaque white image, so sizes and inverse widths below have known values.
        addSolidPng("gem_png", 16, 16, 0xFFFFFFFF);
        addFile("sprites_lua", kSpritesLua);
        addFile("rects_lua", "Cell = { 4, 4, 12, 8 }\n");
        sprites = KX::SpriteManager<KX::Sprite>::checkInstance();
    }

    void TearDown() override {
        reader.reset();  // its block belongs to the engine's arena, which goes with the engine
        EngineFixture::TearDown();
    }

    // Builds a sprite from the named table in sprites_lua in the default package.
    KX::Sprite* lua(const char* table) { return sprites->createSprite("sprites_lua", table, "default"); }

    // Reloads the document on each call so that every element is read with a fresh reader
    // position.
    KX::Sprite* xml(const char* element) {
        EXPECT_TRUE(reader->loadFromMemory(kSpriteXml, strlen(kSpriteXml), "sprites_xml"));
        EXPECT_TRUE(reader->openElement(element));
        KX::Sprite* sprite = sprites->createSprite(*reader);
        EXPECT_EQ(reader->currentElementName(), element) << "the reader is back on the description";
        return sprite;
    }

    KX::SpriteManager<KX::Sprite>* sprites = nullptr;
    std::unique_ptr<KX::XmlDataReader> reader = std::make_unique<KX::XmlDataReader>();
};

TEST_F(SpriteScripts, LuaTableAndXmlElementDescribeTheSameSprite) {
    KX::Sprite* a = lua("Full");
    KX::Sprite* b = xml("Full");
    for (KX::Sprite* s : {a, b}) {
        SCOPED_TRACE(s == a ? "lua" : "xml");
        EXPECT_EQ(s->getPosition(), KX::Vector2<float>(10, 20));
        EXPECT_TRUE(s->mMirrorH);
        EXPECT_FALSE(s->mMirrorV);
        EXPECT_EQ(s->getAngle(), 30.0f);
        // "add" maps to blend mode 2 on both the sprite and its grid.
        EXPECT_EQ(s->getBlendMode(), 2);
        EXPECT_EQ(s->getGrid()->blendMode, 2);
        EXPECT_EQ(s->getSrcRect(0), KX::Rect(2, 4, 10, 12));
        EXPECT_EQ(s->getSize(), KX::Vector2<float>(16, 8));
        EXPECT_EQ(s->mRotationCenter, KX::Vector2<float>(3, 4));
        EXPECT_EQ(s->mClipRect, KX::Rect(1, 2, 300, 400));
        EXPECT_EQ(s->getScale(), KX::Vector2<float>(1, 1));
        EXPECT_FALSE(s->isClipping());
        EXPECT_TRUE(s->hasMesh());
        ASSERT_EQ(s->getCols(), 2u);
        ASSERT_EQ(s->getRows(), 1u);
        ASSERT_NE(s->getTexture(), nullptr);
        // Each of the two sprites holds the texture twice, once in its quad and once in its grid.
        EXPECT_EQ(s->getTexture()->getRefCount(), 4) << "quad and grid of two sprites";
        EXPECT_EQ(s->getInvTextureWidth(), 1.0f / 16.0f);
        // Points not named keep the even spread and the description's colour.
        EXPECT_EQ(s->getLocalPoint(0), KX::Vector2<float>(0, 0));
        // With 2 columns and 1 row there are 3 × 2 points, numbered row by row, so point 2 is (2,
        // 0) at x = 16 and point 5 is (2, 1) at (16, 8).
        EXPECT_EQ(s->getLocalPoint(2), KX::Vector2<float>(16, 0));
        EXPECT_EQ(s->getLocalPoint(5), KX::Vector2<float>(16, 8));
        // Color { 255, 0, 0, 128 } packs as alpha 0x80 followed by red, green and blue.
        EXPECT_EQ(s->getPointColor(0), KX::Color(0x80FF0000u));
        EXPECT_EQ(s->getLocalPoint(1), KX::Vector2<float>(9, -1));
        EXPECT_EQ(s->getPointColor(1), KX::Color(0xFF00FF00u));
        // x = 3 on a two-cell row runs on to point (0, 1).
        EXPECT_EQ(s->getLocalPoint(3), KX::Vector2<float>(1, 7));
        // Texture coordinates end up spread over source rect 0.
        EXPECT_EQ(s->getTexCoord(1), KX::Vector2<float>(6, 4));
        EXPECT_EQ(s->getTexCoord(5), KX::Vector2<float>(10, 12));
    }
    // A vertex without a colour: transparent black in Lua, opaque white in XML.
    EXPECT_EQ(a->getPointColor(3), KX::Color(0u));
    EXPECT_EQ(b->getPointColor(3), KX::Color(0xFFFFFFFFu));
}

TEST_F(SpriteScripts, ImageAloneGivesTheWholeTextureWithDefaults) {
    KX::Sprite* s = lua("OnlyImage");
    EXPECT_EQ(s->getSrcRect(0), KX::Rect(0, 0, 16, 16));
    EXPECT_EQ(s->getSize(), KX::Vector2<float>(16, 16));
    // The rotation centre defaults to half the size.
    EXPECT_EQ(s->mRotationCenter, KX::Vector2<float>(8, 8));
    EXPECT_EQ(s->mClipRect, KX::Rect(0, 0, 1024, 768));
    EXPECT_EQ(s->getCols(), 1u);
    EXPECT_FALSE(s->hasMesh());
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(s->getPointColor(i), KX::Color(0xFFFFFFFFu));
    }
    EXPECT_EQ(s->getBlendMode(), 0);
    EXPECT_EQ(s->getPosition(), KX::Vector2<float>(0, 0));
    EXPECT_EQ(s->getAngle(), 0.0f);
    EXPECT_TRUE(s->isDirty()) << "the first updateVertices places it";

    KX::Sprite* empty = lua("Nothing");
    EXPECT_EQ(empty->getTexture(), nullptr);
    EXPECT_EQ(empty->getSize(), KX::Vector2<float>(0, 0));
    EXPECT_EQ(empty->mRotationCenter, KX::Vector2<float>(0, 0));
    // With no texture the inverse width is 0 rather than the result of dividing by a zero width.
    EXPECT_EQ(empty->getInvTextureWidth(), 0.0f);
}

TEST_F(SpriteScripts, ImagesAreReadUntilTheFirstMissingIndex) {
    KX::Sprite* gap = lua("Gap");
    // Image2 is never reached because reading stops at the missing Image1.
    EXPECT_EQ(gap->getQuad()->textures.size(), 1u);
    EXPECT_EQ(gap->getSrcRectCount(), 1u);
    KX::Sprite* second = lua("Second");
    EXPECT_EQ(second->getQuad()->textures.size(), 2u);
    // Image1 without a SrcRect1 gets an empty rect.
    EXPECT_EQ(second->getSrcRect(1), KX::Rect(0, 0, 0, 0));
    KX::Sprite* indirect = lua("Indirect");
    // A three-string SrcRect0 names a script, table and package, and the rect is read from
    // rects_lua's Cell.
    EXPECT_EQ(indirect->getSrcRect(0), KX::Rect(4, 4, 12, 8));
    KX::Sprite* mirror = lua("BoolMirror");
    EXPECT_FALSE(mirror->mMirrorH) << "a Lua boolean is not a number";
    EXPECT_TRUE(mirror->mMirrorV) << "a numeric string is";
}

TEST_F(SpriteScripts, BlendModeNamesAreMatchedWholeAndCaseSensitively) {
    // alpha, color and add give 0, 1 and 2; "Add", "ADD", "multiply" and a missing key all fall
    // back to 0.
    const int expected[] = {0, 1, 2, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        std::string table = "Blend" + std::to_string(i);
        EXPECT_EQ(lua(table.c_str())->getBlendMode(), expected[i]) << table;
    }
}

TEST_F(SpriteScripts, TryCreateReportsAMissingScriptOrTable) {
    size_t before = sprites->getSpriteCount();
    EXPECT_EQ(sprites->tryCreateSprite("sprites_lua", "NoSuchTable", "default"), nullptr);
    EXPECT_TRUE(log->contains("ERROR: Failed to load sprite sprites_lua NoSuchTable"));
    EXPECT_EQ(sprites->tryCreateSprite("no_such_lua", "Full", "default"), nullptr);
    EXPECT_TRUE(log->contains("ERROR: Failed to load sprite no_such_lua Full"));
    // Neither failed attempt adds a sprite.
    EXPECT_EQ(sprites->getSpriteCount(), before);
    KX::Sprite* found = sprites->tryCreateSprite("sprites_lua", "OnlyImage", "default");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(sprites->holds(found));
}

TEST_F(SpriteScripts, FastSpriteReadsTheSameKeys) {
    auto* fast = KX::SpriteManager<KX::FastSprite>::checkInstance();
    KX::FastSprite* s = fast->createSprite("sprites_lua", "Fast", "default");
    EXPECT_EQ(s->mPosition, KX::Vector2<float>(5, 6));
    EXPECT_EQ(s->getSrcRect(), KX::Rect(0, 0, 8, 4));
    // Without a Size key the size comes from the source rect, 8 by 4, and the centre is half of
    // it.
    EXPECT_EQ(s->mSize, KX::Vector2<float>(8, 4));
    EXPECT_EQ(s->mRotationCenter, KX::Vector2<float>(4, 2));
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s->getQuad()->getDiffuse(i), 0x80FF0000u);
    }
    KX::FastSprite* white = fast->createSprite("sprites_lua", "FastWhite", "default");
    EXPECT_EQ(white->getColor(), KX::Color(0xFFFFFFFFu));
    KX::FastSprite* bare = fast->createSpriteFromData(nullptr);
    // A fast sprite built with no data defaults to 32 by 32.
    EXPECT_EQ(bare->mSize, KX::Vector2<float>(32, 32));
    bare->mSrcRects.clear();
    EXPECT_EQ(bare->getSrcRect(), KX::Rect(0, 0, 0, 0));
    fast->releaseSprite(bare);
    // Fast and FastWhite remain after bare is released.
    EXPECT_EQ(fast->getSpriteCount(), 2u);
}

using SpriteScriptsDeathTest = SpriteScripts;

TEST_F(SpriteScriptsDeathTest, BrokenDescriptionsAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* table;
        const char* message;
    };
    const Case cases[] = {
        {"ZeroMesh", "Bad mesh size specified"},
        {"MissingMesh", "Bad mesh size specified"},
        {"NegativeMesh", "Bad mesh size specified"},
        {"HugeMesh", "Bad mesh size specified"},
        {"OutsideVertex", "Bad index specified"},
        {"NoSuchTable", "Failed to open table 'NoSuchTable' in script 'sprites_lua' from package 'default' "},
    };
    for (const Case& c : cases) {
        // Inside the child a fatal error exits with code 255 and prints the message; exit(0) is
        // reached only when no fatal error happened, which fails the expectation.
        EXPECT_EXIT(
            {
                setenv("GLINTMOOR_FATAL", "cancel", 1);
                lua(c.table);
                exit(0);
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.table;
    }
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            sprites->createSprite("no_such_lua", "Full", "default");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Failed to load script 'no_such_lua' from package 'default' ");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            xml("NegativeMesh");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Bad mesh size specified");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::SpriteManager<KX::FastSprite>::checkInstance()->createSprite("sprites_lua", "Nope", "default");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Failed to open table 'Nope'");
}

// ---------------------------------------------------------------- managers

TEST_F(SpriteScripts, ManagersOwnAndReleaseTheirSprites) {
    // The engine's own sprites (the system font's page) are there already.
    const size_t engine = sprites->getSpriteCount();
    // Sprites made with no data are still counted and held by the manager.
    KX::Sprite* a = sprites->createSpriteFromData(nullptr);
    KX::Sprite* b = sprites->createSpriteFromData(nullptr);
    KX::Sprite* c = sprites->createSpriteFromData(nullptr);
    EXPECT_EQ(sprites->getSpriteCount(), engine + 3);
    sprites->releaseSprite(b);
    EXPECT_FALSE(sprites->holds(b));
    EXPECT_EQ(sprites->getSpriteCount(), engine + 2);
    sprites->releaseSprite(b); // twice: nothing more happens
    sprites->releaseSprite(nullptr);
    KX::Sprite stranger;
    // A sprite the manager never made is ignored on release.
    sprites->releaseSprite(&stranger);
    EXPECT_EQ(sprites->getSpriteCount(), engine + 2);
    EXPECT_TRUE(sprites->holds(a));
    EXPECT_TRUE(sprites->holds(c));

    KX::Texture* gem = lua("OnlyImage")->getTexture();
    // One sprite holds two references to the texture, as in the quad and grid of the Full test.
    EXPECT_EQ(gem->getRefCount(), 2);
    sprites->clear();
    EXPECT_EQ(sprites->getSpriteCount(), 0u);
    // Clearing the manager drops the last references, so the texture manager no longer has the
    // image.
    EXPECT_EQ(tm->findTexture("gem_png", "default"), nullptr) << "the last references went back";
    EXPECT_NE(sprites->createSpriteFromData(nullptr), nullptr);
}

TEST_F(SpriteScripts, ThreadsCreateAndReleaseUnderTheLocks) {
    auto* fast = KX::SpriteManager<KX::FastSprite>::checkInstance();
    const size_t engine = sprites->getSpriteCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Odd-numbered threads load from Lua and so take texture references, while even
                // ones make bare sprites.
                KX::Sprite* s = t % 2 ? lua("OnlyImage") : sprites->createSpriteFromData(nullptr);
                KX::FastSprite* f = fast->createSpriteFromData(nullptr);
                if (i % 2) {
                    sprites->releaseSprite(s);
                    fast->releaseSprite(f);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each of the four threads keeps 25 of its 50 sprites of each kind, giving 100 more of each.
    EXPECT_EQ(sprites->getSpriteCount(), engine + 100);
    EXPECT_EQ(fast->getSpriteCount(), 100u);
    KX::Texture* gem = tm->findTexture("gem_png", "default");
    ASSERT_NE(gem, nullptr);
    // Threads 1 and 3 keep 25 Lua sprites each, 50 sprites at two references apiece.
    EXPECT_EQ(gem->getRefCount(), 2 * 50);
}

} // namespace
