// The level background on screen (read back under Xvfb): tiles and
// decorations through the field camera, the frame pieces around the
// playable cells, and the full-screen picture behind them.
#include "board_test_support.h"
#include "engine_fixture.h"
#include "font_fixtures.h"
#include "game/core/camera.h"
#include "game/core/game_field.h"
#include "game/core/level_background.h"
#include "game/core/match3_game_base.h"
#include "game/core/background_scene.h"
#include "game/level/camera_view_offset.h"
#include "game/core/decorations_scene.h"
#include "game/level/game_field_borders.h"
#include "game/level/level_background_picture.h"
#include "game/core/tile_scene.h"
#include "game/shell/game_message_dispatcher.h"
#include "sprite.h"
#include "sprite_manager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using V2 = KX::Vector2<float>;

// Colours are 0xRRGGBB as pixel() returns them. The PNGs below add a full alpha byte (0xFF000000u
// | colour), so the drawn pixels are opaque and compare equal to these.
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kYellow = 0xFFFF00;
constexpr uint32_t kPurple = 0x8000FF;

// Builds twelve sprite definitions, s_border_0 to s_border_11 with the _gamefield_borders_psd
// suffix, all on the yellow image, so any frame piece reads back as yellow. The 105 side matches
// the 105-unit cells the frame test measures against (board 0 to 315).
std::string borderScript() {
    std::string script;
    for (int i = 0; i < 12; ++i) {
        // Pieces 0 and 1 are 16 wide by 105 tall, 2 and 3 are 105 wide by 16 tall, and 4 to 11 are
        // 16 by 16.
        const char* size = i == 0 || i == 1 ? "{ 16, 105 }" : (i == 2 || i == 3 ? "{ 105, 16 }" : "{ 16, 16 }");
        // For i = 2 this yields: s_border_2_gamefield_borders_psd = { Image0 = 'yellow_png', Size
        // = { 105, 16 } }.
        script += "s_border_" + std::to_string(i) + "_gamefield_borders_psd = { Image0 = 'yellow_png', Size = " +
                  size + " }\n";
    }
    return script;
}

// A 3 by 3 background grid: one green 50 by 50 tile centred in cell (1, 1)
// on layer 0; a red 40 by 40 decoration at (400, 100) stretched twice as
// wide on layer 1, and a blue one at (600, 300) on layer 7.
const char* kScene =
    "<root><sceneSerializer><scene>"
    "<mTileScene><mTilesDefList size='1'><mTilesDefList_0><mName v='green'/><mFilename v='pictures_lua'/>"
    "<mType v='Sprite'/></mTilesDefList_0></mTilesDefList>"
    "<mTilesGrid><mSize v0='3' v1='3'/><mStartPosition v0='0' v1='0'/></mTilesGrid>"
    "<mNodesList size='1'><mNodesList_0><mLayerID v='0'/><mCell v0='1' v1='1'/><mTilePrototypeIndex v='0'/>"
    "<mAlign v='2'/></mNodesList_0></mNodesList></mTileScene>"
    "<mDecorationScene><mDecorationDefList size='2'>"
    "<mDecorationDefList_0><mName v='red'/><mFilename v='pictures_lua'/><mType v='Sprite'/></mDecorationDefList_0>"
    "<mDecorationDefList_1><mName v='blue'/><mFilename v='pictures_lua'/><mType v='Sprite'/></mDecorationDefList_1>"
    "</mDecorationDefList><mNodesList size='2'>"
    "<mNodesList_0><mLayerID v='1'/><mPosition v0='400' v1='100'/><mPrototypeIndex v='0'/><mAngle v='0'/>"
    "<mScale v0='2' v1='1'/></mNodesList_0>"
    "<mNodesList_1><mLayerID v='7'/><mPosition v0='600' v1='300'/><mPrototypeIndex v='1'/><mAngle v='0'/>"
    "<mScale v0='1' v1='1'/></mNodesList_1>"
    "</mNodesList></mDecorationScene>"
    "<mBackgroundColor v0='0' v1='0' v2='0' v3='1'/>"
    "</scene></sceneSerializer></root>";

// Runs a 1024 by 768 engine with solid-colour pictures, so what reaches the screen is identified
// by colour alone, plus a game whose field is resized to 3 by 3. Tests draw inside frame() and
// then read pixels back.
class BackgroundDrawing : public KXTest::EngineFixture {
protected:
    void SetUp() override {
        startEngine(1024, 768);
        // startEngine may skip or fail the test. Returning early creates no game, and TearDown
        // then deletes the null pointers, which does nothing.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Every image is a 4 by 4 solid block that the sprite definitions stretch to their Size.
        addSolidPng("green_png", 4, 4, 0xFF000000u | kGreen);
        addSolidPng("red_png", 4, 4, 0xFF000000u | kRed);
        addSolidPng("blue_png", 4, 4, 0xFF000000u | kBlue);
        addSolidPng("yellow_png", 4, 4, 0xFF000000u | kYellow);
        addSolidPng("purple_png", 4, 4, 0xFF000000u | kPurple);
        // Defines the 50 by 50 green tile and the 40 by 40 red and blue decorations that kScene's
        // definitions name, all in the file pictures_lua.
        addFile("pictures_lua", "green = { Image0 = 'green_png', Size = { 50, 50 } }\n"
                                "red = { Image0 = 'red_png', Size = { 40, 40 } }\n"
                                "blue = { Image0 = 'blue_png', Size = { 40, 40 } }\n");
        addFile("gamefield_borders_sprites", borderScript());
        // The full-screen picture is 64 by 32. The picture test's expected scales (1024 / 64, 768
        // / 32, and 32 in portrait) come from this size.
        addFile("decorations_sprites",
                "s_s_back_game_background_psd = { Image0 = 'purple_png', Size = { 64, 32 } }\n");
        addFile("game_field_config_xml", BoardTest::fieldConfigXml(BoardTest::playableScreen()));
        addFile("token_prototypes_xml", BoardTest::colourPrototypesXml());
        // The board's debug font.
        addFile("font2_fnt", KXTest::testFontScript());
        addFile("glyphs_png", KXTest::glyphTexturePng());
        addFile("bg_xml", kScene);
        // The dispatcher is created before the game and, in TearDown, deleted after it.
        bus = new M3::GameMessageDispatcher();
        game = new M3::Match3GameBase();
        game->init();
        // The frame test treats the board as three cells of 105 units each way.
        game->mField->resize(3, 3);
    }
    // Reverse of SetUp: the game goes first, then the dispatcher, and the engine shuts down last
    // in the base TearDown.
    void TearDown() override {
        delete game;
        delete bus;
        KXTest::EngineFixture::TearDown();
    }

    // New sprites get their device objects in a frame of their own.
    void look(V2 centre) {
        // The empty frame comes first. Then the camera is moved and its transform rebuilt before
        // the background update, so the update works from the new view.
        frame();
        M3::Camera* camera = game->mField->getCamera();
        camera->mCentre = centre;
        camera->updateTransform();
        background().update(0.0f);
    }

    M3::GameMessageDispatcher* bus = nullptr;
    // Only valid while game exists, between SetUp and TearDown.
    M3::LevelBackground& background() { return *game->mBackground; }

    M3::Match3GameBase* game = nullptr;
};

TEST_F(BackgroundDrawing, TilesAndDecorationsFollowTheFieldCameraLayerByLayer) {
    background().mFileName = "bg_xml";
    background().loadScene();
    ASSERT_NE(background().mScene, nullptr);
    // With the camera's centre at the screen's centre (512, 384), world units equal screen pixels.
    look(V2(512.0f, 384.0f));

    frame([&] { background().drawLayers0To2(); });
    // Cell (1, 1) spans 105 to 210, so align 2 centres the 50-unit tile at 157.5, covering 132.5
    // to 182.5. (110, 110) is inside the cell but outside the tile.
    EXPECT_EQ(pixel(157, 157), kGreen) << "the tile centred in its cell";
    EXPECT_NE(pixel(110, 110), kGreen);
    // Position 400 is the unscaled picture's corner, so its centre is 400 + 20 = 420. Twice as
    // wide, 80 units about 420, gives 380 to 460. The checks at 384 and 455 fall inside; 376 and
    // 464 fall outside.
    EXPECT_EQ(pixel(384, 120), kRed) << "stretched about its centre: 380 to 460";
    EXPECT_EQ(pixel(455, 120), kRed);
    EXPECT_NE(pixel(376, 120), kRed);
    EXPECT_NE(pixel(464, 120), kRed);
    // drawLayers0To2 leaves layer 7 out, so the blue decoration is absent in this frame.
    EXPECT_NE(pixel(620, 320), kBlue) << "layer 7 waits for its pass";
    frame([&] { background().drawLayers6To7(); });
    EXPECT_EQ(pixel(620, 320), kBlue);
    // Each frame starts fresh, so the 6-to-7 pass alone no longer shows the layer 0 tile.
    EXPECT_NE(pixel(157, 157), kGreen);

    // The camera looks 105 units further right: the world moves left.
    KX::Sprite* marker = KX::SpriteManager<KX::Sprite>::instance()->createSprite("purple_png", "default");
    marker->setSize(V2(10.0f, 10.0f));
    marker->setPosition(1000.0f, 700.0f);
    // Moving the centre 105 units right shifts every world point 105 pixels left: the tile's
    // centre goes from 157 to 52.
    look(V2(512.0f + 105.0f, 384.0f));
    frame([&] {
        background().drawLayers0To2();
        // Drawing after the pass is back in screen units.
        marker->updateVertices();
        marker->draw();
    });
    // The pixel checks read the finished frame, so the marker can be released first.
    KX::SpriteManager<KX::Sprite>::instance()->releaseSprite(marker);
    EXPECT_EQ(pixel(157 - 105, 157), kGreen);
    EXPECT_NE(pixel(157, 157), kGreen);
    // Purple at (1005, 705) shows the marker landed at its screen position, not shifted by the
    // camera.
    EXPECT_EQ(pixel(1005, 705), kPurple);
}

TEST_F(BackgroundDrawing, TheFrameHugsThePlayableCells) {
    // The middle cell becomes a hole, so frame pieces must also ring it inside the board.
    game->mField->getCell(1, 1)->mType = M3::CellHole;
    background().mFileName = "bg_xml";
    background().loadScene();
    // The borders read the field's cells and take the background's decoration scene. createPieces
    // runs before build.
    M3::GameFieldBorders borders(game->mField, background().mScene->mDecorationScene);
    borders.createPieces();
    borders.build();
    // The board's centre in the middle of the screen: world + (354.5, 226.5).
    look(V2(157.5f, 157.5f));
    frame([&] { background().drawLayers3To5(); });
    // Converts a world point to its screen pixel with that offset.
    const auto at = [&](float x, float y) { return pixel(int(x + 354.5f), int(y + 226.5f)); };
    // 8 units outside an edge is the middle of a 16-unit strip.
    EXPECT_EQ(at(315.0f + 8.0f, 50.0f), kYellow) << "right of the board";
    EXPECT_EQ(at(-8.0f, 260.0f), kYellow) << "left of the board";
    EXPECT_EQ(at(150.0f, -8.0f), kYellow) << "above";
    EXPECT_EQ(at(-8.0f, -8.0f), kYellow) << "the outer corner";
    // The hole spans 105 to 210. Its rim pieces sit 8 units inside each edge, within the hole's
    // cell.
    EXPECT_EQ(at(105.0f + 8.0f, 157.0f), kYellow) << "the hole's left rim";
    EXPECT_EQ(at(210.0f - 8.0f, 157.0f), kYellow) << "the hole's right rim";
    EXPECT_NE(at(157.0f, 157.0f), kYellow) << "the hole's middle stays open";
    EXPECT_NE(at(50.0f, 50.0f), kYellow) << "playable cells stay clear";
    // 24 units out is past the 16-unit thickness, so nothing is drawn there.
    EXPECT_NE(at(315.0f + 24.0f, 50.0f), kYellow) << "the frame is 16 units thick";
}

TEST_F(BackgroundDrawing, ThePictureCoversWhatTheWindowShows) {
    // create() builds the sprite from decorations_sprites. The last test shows it stays null when
    // that file lacks the background definition.
    M3::LevelBackgroundPicture picture;
    picture.create();
    ASSERT_NE(picture.mSprite, nullptr);
    M3::ScreenView letterbox;
    letterbox.width = 1024.0f;
    letterbox.height = 768.0f;
    // With mLandscape set, width and height are scaled separately: 1024 / 64 = 16 and 768 / 32 =
    // 24, so the picture fills the whole window.
    picture.mLandscape = 1;
    picture.layout(letterbox);
    // The new sprite gets its device objects in this empty frame, as in look().
    frame();
    EXPECT_EQ(picture.mSprite->getScale(), V2(1024.0f / 64.0f, 768.0f / 32.0f));
    frame([&] { picture.draw(); });
    // The corners and the centre are purple, so the picture covers the window.
    for (const auto& p : {std::pair{1, 1}, std::pair{1022, 1}, std::pair{1022, 766}, std::pair{512, 384}}) {
        EXPECT_EQ(pixel(p.first, p.second), kPurple) << p.first << "," << p.second;
    }

    // 40 units cut off on the left and right, 30 at the top and bottom.
    M3::ScreenView cut = letterbox;
    // With fitOffset (−40, −30), purple starts between 36 and 42 across and between 26 and 32
    // down. It ends the same distance from the right and bottom edges.
    cut.fitOffset = V2(-40.0f, -30.0f);
    picture.layout(cut);
    frame([&] { picture.draw(); });
    EXPECT_EQ(pixel(42, 32), kPurple);
    EXPECT_EQ(pixel(1024 - 42, 768 - 32), kPurple);
    EXPECT_NE(pixel(36, 100), kPurple);
    EXPECT_NE(pixel(500, 26), kPurple);
    EXPECT_NE(pixel(1024 - 36, 500), kPurple);

    // Portrait: fills the visible height and is centred across.
    M3::ScreenView portrait;
    portrait.width = 768.0f;
    portrait.height = 1024.0f;
    // In portrait the scale is uniform and taken from the height: 1024 / 32 = 32. The width
    // becomes 64 × 32 = 2048, placed at x = (768 − 2048) / 2 = −640 to centre it.
    picture.mLandscape = 0;
    picture.layout(portrait);
    EXPECT_EQ(picture.mSprite->getScale(), V2(32.0f, 32.0f));
    EXPECT_EQ(picture.mSprite->getPosition(), V2((768.0f - 64.0f * 32.0f) / 2.0f, 0.0f));
}

TEST_F(BackgroundDrawing, MissingPicturesAndFilesDrawNothingAndSayWhy) {
    // A missing file still leaves a scene, with the default colour. The draw after it must simply
    // produce an empty frame.
    background().mFileName = "missing_bg_xml";
    background().loadScene();
    ASSERT_NE(background().mScene, nullptr);
    EXPECT_EQ(background().mScene->mBackgroundColor, M3::BackgroundScene::defaultColor());
    frame([&] { background().drawLayers0To2(); });

    // The tile definition names 'nope', which pictures_lua does not define.
    addFile("broken_bg_xml",
            "<root><sceneSerializer><scene><mTileScene><mTilesDefList size='1'><mTilesDefList_0><mName v='nope'/>"
            "<mFilename v='pictures_lua'/><mType v='Sprite'/></mTilesDefList_0></mTilesDefList>"
            "<mTilesGrid><mSize v0='2' v1='2'/></mTilesGrid><mNodesList size='1'><mNodesList_0><mLayerID v='0'/>"
            "<mCell v0='0' v1='0'/><mTilePrototypeIndex v='0'/><mAlign v='0'/></mNodesList_0></mNodesList>"
            "</mTileScene></scene></sceneSerializer></root>");
    background().mFileName = "broken_bg_xml";
    background().loadScene();
    // The load reports the failure in the log, yet the tile stays listed and the draw goes ahead
    // without it.
    EXPECT_TRUE(log->contains("TILE SCENE: Can't load pictures_lua"));
    look(V2(512.0f, 384.0f));
    frame([&] { background().drawLayers0To2(); });
    EXPECT_EQ(background().mTileScene->mTiles.size(), 1u);

    M3::LevelBackgroundPicture picture;
    // Replacing decorations_sprites removes the background definition, so create() leaves mSprite
    // null. draw() and layout() must then do nothing.
    addFile("decorations_sprites", "something_else = { Image0 = 'purple_png' }\n");
    picture.create();
    EXPECT_EQ(picture.mSprite, nullptr);
    picture.draw();
    picture.layout();
}

} // namespace
