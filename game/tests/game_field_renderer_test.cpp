// The board renderer: token scenes drawn at their cells (read back under
// Xvfb), the layering of elements and tokens, the shine lights, idle and
// sad animations.
#include "board_test_support.h"
#include "engine_fixture.h"
#include "font_fixtures.h"
#include "game/core/board_scene_loader.h"
#include "game/core/camera.h"
#include "game/core/game_field_token_component.h"
#include "game/core/game_element.h"
#include "game/core/game_elements_manager.h"
#include "game/core/game_field.h"
#include "game/core/game_field_controller.h"
#include "game/core/game_field_renderer.h"
#include "game/core/match3_game_base.h"
#include "game/shell/game_message.h"
#include "game/shell/game_message_dispatcher.h"
#include "scene/marker.h"
#include "scene/scene_node.h"
#include "file_system.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using M3::GameFieldRenderer;

// What drew, in order.
std::vector<std::string>& drawLog() {
    // A function-local static, so every QuadNode in every test writes to the same log; tests clear
    // it before the frames they check.
    static std::vector<std::string> log;
    return log;
}

// A scene node that draws one sprite of its texture through its world
// matrix, and writes its name into the draw log.
class QuadNode : public AE::ISceneNode {
public:
    QuadNode() = default;
    // The sprite is returned only while the sprite manager exists, so a node can still be
    // destroyed after the manager is gone.
    ~QuadNode() override {
        if (mSprite && KX::SpriteManager<KX::Sprite>::instance()) {
            KX::SpriteManager<KX::Sprite>::instance()->releaseSprite(mSprite);
        }
    }
    // The clone asks the manager for a copy of the sprite, so each node releases its own sprite in
    // its destructor. cloneSubtree then copies the children under newParent.
    AE::ISceneNode* clone(AE::ISceneNode* newParent) const override {
        QuadNode* copy = new QuadNode(*this);
        copy->mSprite = mSprite ? KX::SpriteManager<KX::Sprite>::instance()->createSprite(*mSprite) : nullptr;
        cloneSubtree(copy, newParent);
        return copy;
    }
    // The name is logged before drawing, so the draw order shows even for a node without a sprite.
    void render() override {
        drawLog().push_back(mName);
        if (mSprite) {
            mSprite->applyMatrix(mWorldMatrix);
            mSprite->draw();
        }
    }
    KX::Sprite* mSprite = nullptr;

private:
    // Copies only the base node; mSprite keeps its default of null until clone sets it.
    QuadNode(const QuadNode& source) : AE::ISceneNode(source) {}
};

// Scene loader for the board. The texture name swaps the "_xml" suffix for "_png", so
// "token_red_xml" asks for "token_red_png"; a name no longer than the suffix gives an empty name.
// A sprite is made only if that file is registered under "default", and it is sized 105 by 105.
AE::ISceneNode* quadScene(const std::string& name) {
    QuadNode* node = new QuadNode();
    node->mName = name;
    const std::string suffix = "_xml";
    const std::string texture =
        name.size() > suffix.size() ? name.substr(0, name.size() - suffix.size()) + "_png" : std::string();
    KX::FileSystem* files = KX::FileSystem::instance();
    if (files && files->isRegistered("default", texture) && KX::SpriteManager<KX::Sprite>::instance()) {
        node->mSprite = KX::SpriteManager<KX::Sprite>::instance()->createSprite(texture, "default");
        if (node->mSprite) {
            node->mSprite->setSize(KX::Vector2<float>(105.0f, 105.0f));
        }
    }
    // Each node carries the four markers that the renderer's idle and sad animations play, each
    // spanning frames 0 to 48.
    for (const char* marker : {"idle1", "idle2", "sad_on", "sad_off"}) {
        AE::Marker* m = new AE::Marker(marker);
        m->addItem(node, 0, 48, false, false);
        node->addMarker(m);
    }
    return node;
}

// Installs quadScene while it lives. As a member of BoardDrawing it is built before SetUp and
// destroyed after TearDown.
struct LoaderScope {
    LoaderScope() { M3::setBoardSceneLoader(&quadScene); }
    ~LoaderScope() { M3::setBoardSceneLoader(nullptr); }
};

// The expected pixel colours, in the same order as BoardTest::colours(). SetUp makes each colour's
// texture from the same entry.
const uint32_t kColours[7] = {0x0000FF, 0x00FF00, 0xFF8000, 0x8000FF, 0xFF0000, 0xFFFFFF, 0xFFFF00};

class BoardDrawing : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        // startEngine can skip or fail the test, and then there is no engine to set up.
        startEngine(1024, 768);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        for (size_t i = 0; i < 7; ++i) {
            // Each 4 by 4 texture is filled with its kColours entry plus the full alpha byte.
            addSolidPng(BoardTest::colours()[i] + "_png", 4, 4, 0xFF000000u | kColours[i]);
        }
        addFile("game_field_config_xml", BoardTest::fieldConfigXml(BoardTest::playableScreen()));
        addFile("token_prototypes_xml", BoardTest::colourPrototypesXml());
        // The board's debug font.
        addFile("font2_fnt", KXTest::testFontScript());
        addFile("glyphs_png", KXTest::glyphTexturePng());
        addFile("gamefield_cell_visuals_xml",
                "<root><CellVisuals size=\"2\"><CellVisuals_0><mSceneFileName v=\"cell_even_xml\"/></CellVisuals_0>"
                "<CellVisuals_1><mSceneFileName v=\"cell_odd_xml\"/></CellVisuals_1></CellVisuals></root>");
        // The dispatcher is created before the game, and TearDown deletes them in the reverse
        // order.
        bus = new M3::GameMessageDispatcher();
        game = new M3::Match3GameBase();
        game->init();
        // Nobody plays: no move search, no shuffle.
        game->mCurrentController->mActive = 0;
    }
    void TearDown() override {
        delete game;
        delete bus;
        KXTest::EngineFixture::TearDown();
    }

    LoaderScope loader;
    M3::GameMessageDispatcher* bus = nullptr;
    M3::Match3GameBase* game = nullptr;
};

TEST_F(BoardDrawing, TokenColoursShowAtTheirCellCentres) {
    M3::GameField& field = *game->mField;
    // Nine by seven cells of 105 make 945 by 735, which stays inside the 1024 by 768 screen, so
    // pixel (1000,750) lies off the board.
    field.resize(9, 7);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            // The colour index is (x + 2y) mod 7; for example, cell (8,6) gets (8 + 12) mod 7 = 6.
            const std::string& colour = BoardTest::colours()[static_cast<size_t>((x + 2 * y) % 7)];
            M3::GameFieldToken* token =
                game->mTokenManager->createToken(game->mTokenManager->findPrototype(colour.c_str()));
            ASSERT_EQ(field.placeToken(field.getCell(x, y), token, false), 0);
        }
    }
    // The scenes come with the updates, so two updates and an unchecked frame run before the frame
    // that is checked.
    game->update(1.0f / 60.0f);
    game->update(1.0f / 60.0f);
    frame();
    drawLog().clear();
    frame([&] { game->mRenderer->drawTokens(); });
    EXPECT_EQ(drawLog().size(), 63u) << "every visible token once";
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            const uint32_t want = kColours[(x + 2 * y) % 7];
            // The centre of cell (x,y) is at x * 105 + 52, y * 105 + 52.
            EXPECT_TRUE(KXTest::nearColor(pixel(x * 105 + 52, y * 105 + 52), want))
                << x << "," << y << " got " << std::hex << pixel(x * 105 + 52, y * 105 + 52);
        }
    }
    EXPECT_EQ(pixel(1000, 750), pixel(1000, 10)) << "nothing drawn past the board";

    // Light maps on two tokens; both lights stand at the world origin: the
    // token there shines, the far one is drawn without its light map.
    for (const M3::TokenCell cell : {M3::TokenCell{0, 0}, M3::TokenCell{8, 6}}) {
        // The light map is set on the resource of the first component.
        M3::ComponentResource* resource = field.getCell(cell.x, cell.y)->mToken->mComponents[0]->mResource;
        ASSERT_NE(resource, nullptr);
        resource->mLightMap = KX::SpriteManager<KX::Sprite>::instance()->createSprite("token_white_png", "default");
        resource->mLightMap->setSize(KX::Vector2<float>(105.0f, 105.0f));
    }
    frame();
    M3::GameFieldRenderer& renderer = *game->mRenderer;
    // At a phase of 2.5 the sweep light stands at the origin, as the renderer test below checks;
    // the pointer light is placed there too.
    renderer.mSweepPhase = 2.5f;
    renderer.updateShineLights(0.0f);
    renderer.mPointerLight.x = 0.0f;
    renderer.mPointerLight.y = 0.0f;
    frame([&] { renderer.drawTokens(); });
    const uint32_t lit = pixel(52, 52);
    // The byte in bits 16 to 23 must reach 0xC0 at the token by the origin.
    EXPECT_GE((lit >> 16) & 0xFF, 0xC0u) << std::hex << lit << ": the blue token shines white";
    EXPECT_TRUE(KXTest::nearColor(pixel(8 * 105 + 52, 6 * 105 + 52), kColours[(8 + 12) % 7])) << "out of reach";

    // The camera looks elsewhere: the tokens are culled with their clusters.
    field.getCamera()->mCentre = KX::Vector2<float>(5000.0f, 5000.0f);
    game->update(1.0f / 60.0f);
    drawLog().clear();
    frame([&] { game->mRenderer->drawTokens(); });
    EXPECT_TRUE(drawLog().empty());
}

TEST_F(BoardDrawing, ElementsLieUnderOrOverTheTokensByZOrder) {
    M3::GameField& field = *game->mField;
    field.resize(3, 3);
    M3::GameFieldToken* token =
        game->mTokenManager->createToken(game->mTokenManager->findPrototype("token_red"));
    field.placeToken(field.getCell(1, 1), token, false);
    // Makes an element with a quad scene, the given z-order and a zero-size box shape, placed on
    // cell (1,1) under the token.
    auto element = [&](const char* name, int z) {
        M3::IGameElement* e = new M3::IGameElement();
        e->mScene = quadScene(name);
        e->mZOrder = z;
        e->mShape.resize(M3::ElementBox{0, 0, 0, 0});
        field.addElement(e, field.cellToWorld(1, 1));
        return e;
    };
    element("under", -1);
    element("over", 0);
    M3::IGameElement* hidden = element("hidden", 0);
    // A hidden element must not draw.
    hidden->mIsHidden = 1;
    game->update(1.0f / 60.0f);
    game->update(1.0f / 60.0f);
    frame();
    drawLog().clear();
    frame([&] {
        game->mRenderer->drawCellVisuals();
        game->mRenderer->drawTokens();
    });
    // The z -1 element comes before the token and the z 0 element after it; the hidden element is
    // missing.
    EXPECT_EQ(drawLog(), (std::vector<std::string>{"under", "token_red_xml", "over"}));

    // With drawTokens alone the z -1 element is absent. Raising mDrawDepth to 100 moves the token
    // after the z 0 element.
    token->mDrawDepth = 100.0f;
    drawLog().clear();
    frame([&] { game->mRenderer->drawTokens(); });
    EXPECT_EQ(drawLog(), (std::vector<std::string>{"over", "token_red_xml"})) << "a shuffled token is raised";
}

TEST_F(BoardDrawing, CellBackgroundsAlternateAndSkipHoles) {
    M3::GameField& field = *game->mField;
    field.resize(3, 3);
    // A hole in the centre cell.
    field.getCell(1, 1)->mType = M3::CellHole;
    game->update(1.0f / 60.0f);
    ASSERT_EQ(game->mRenderer->mCellVisuals.size(), 2u);
    drawLog().clear();
    frame([&] { game->mField->drawCellBackgrounds(game->makeCellDrawContext()); });
    // Eight backgrounds for nine cells minus the hole, chosen by the parity of x + y: row 0 is
    // even, odd, even; row 1 is odd, hole, odd; row 2 is odd, even... that is, (0,2) is even,
    // (1,2) is odd and (2,2) is even.
    EXPECT_EQ(drawLog(), (std::vector<std::string>{"cell_even_xml", "cell_odd_xml", "cell_even_xml", "cell_odd_xml",
                                                   "cell_odd_xml", "cell_even_xml", "cell_odd_xml", "cell_even_xml"}));
}

TEST(BoardRenderer, ShineLightsAndTheirReach) {
    BoardTest::Board board(BoardTest::playableScreen());
    GameFieldRenderer& renderer = *board.mGame.mRenderer;
    renderer.mSweepPhase = 2.5f;
    renderer.updateShineLights(0.0f);
    // The sweep takes a 5 s period, so at 2.5 s it is half way across.
    EXPECT_FLOAT_EQ(renderer.mSweepLight.x, 0.0f) << "the sweep crosses the origin half way";
    EXPECT_FLOAT_EQ(renderer.mSweepLight.y, 0.0f);
    // The pointer light is moved far away, so only the sweep light at the origin counts.
    renderer.mPointerLight.x = 100000.0f;
    renderer.mPointerLight.y = 100000.0f;
    EXPECT_FLOAT_EQ(renderer.brightnessAt(KX::Vector2<float>(0.0f, 0.0f)), 1.0f);
    EXPECT_FLOAT_EQ(renderer.brightnessAt(KX::Vector2<float>(1024.0f, 0.0f)), 0.0f) << "at the radius: nothing";
    // With a radius of 1024, a distance of 512 gives (1 - 512/1024)^2 = 0.25.
    EXPECT_FLOAT_EQ(renderer.brightnessAt(KX::Vector2<float>(512.0f, 0.0f)), 0.25f) << "quadratic fall-off";
    EXPECT_TRUE(renderer.isLit(KX::Vector2<float>(1000.0f, 0.0f)));
    // At (2000,2000) the distance is about 2828, past the radius.
    EXPECT_FALSE(renderer.isLit(KX::Vector2<float>(2000.0f, 2000.0f)));
    renderer.mSweepPhase = 4.9f;
    renderer.updateShineLights(0.2f);
    // 4.9 + 0.2 = 5.1, which wraps to 0.1.
    EXPECT_NEAR(renderer.mSweepPhase, 0.1f, 1e-5f) << "the phase wraps every 5 s";

    // rfind with position 0 tests the "[4, 5] " prefix; the last argument decides whether the
    // "Reserved" text appears.
    EXPECT_EQ(GameFieldRenderer::debugCellText(4, 5, nullptr, true).rfind("[4, 5] ", 0), 0u);
    EXPECT_NE(GameFieldRenderer::debugCellText(4, 5, nullptr, true).find("Reserved"), std::string::npos);
    EXPECT_EQ(GameFieldRenderer::debugCellText(4, 5, nullptr, false).find("Reserved"), std::string::npos);
}

TEST(BoardRenderer, IdleAnimationsWaitForTheLevelAndStopForShuffles) {
    LoaderScope loader;
    M3::GameMessageDispatcher bus;
    BoardTest::Board board(BoardTest::playableScreen());
    // An inactive controller does no move search and no shuffle.
    board.controller().mActive = 0;
    board.field().resize(1, 1);
    M3::GameFieldToken* token = board.place(0, 0, 2);
    board.run(2);
    GameFieldRenderer& renderer = *board.mGame.mRenderer;
    AE::ISceneNode* scene = token->mComponents[0]->mResource->mScene;
    auto send = [&](int type) {
        M3::GameMessage message;
        message.mType = type;
        bus.dispatch(message);
    };
    // Even after 1 s, nothing idles before LevelStarted.
    renderer.updateIdleAnimations(1.0f);
    EXPECT_EQ(scene->findMarker("idle1")->mState, AE::Marker::Stopped) << "no idling before the level starts";

    send(M3::GameMessageType::LevelStarted);
    // With the timer at 0 and a 1 s step, idle1 fires once, and the timer keeps 1 -
    // kIdle1Interval.
    renderer.mIdleTimers[0] = 0.0f;
    renderer.updateIdleAnimations(1.0f);
    EXPECT_EQ(scene->findMarker("idle1")->mState, AE::Marker::Playing);
    EXPECT_NEAR(renderer.mIdleTimers[0], 1.0f - GameFieldRenderer::kIdle1Interval, 1e-6f)
        << "one candidate: the rest of the time is kept";

    // ShuffleStarted plays sad_on as the message arrives, without waiting for an update.
    send(M3::GameMessageType::ShuffleStarted);
    EXPECT_EQ(scene->findMarker("sad_on")->mState, AE::Marker::Playing);
    scene->findMarker("idle2")->stop(true);
    // During a shuffle, 10 s of updates do not start idle2 again.
    renderer.updateIdleAnimations(10.0f);
    EXPECT_EQ(scene->findMarker("idle2")->mState, AE::Marker::Stopped);
    send(M3::GameMessageType::ShuffleFinished);
    EXPECT_EQ(scene->findMarker("sad_off")->mState, AE::Marker::Playing);
    // ShuffleFinished plays sad_off and turns idling back on.
    EXPECT_EQ(renderer.mIdleEnabled, 1);
}

} // namespace
