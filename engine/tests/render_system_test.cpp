/*
 * Checks the render system against a window that is created but never shown, with the platform
 * layer standing in for the device. The fixture starts an Application with a given client size and
 * virtual resolution. A frame draws into a main texture, then endFrame composites it onto the back
 * buffer, scaled to fit with black bars, and pixels are read back to check. The tests cover
 * batching, blending, stencil masks, cameras, brightness, shaders, the distortion layer, and
 * recovery from a lost device or refused video memory.
 */
#include "application.h"
#include "engine_notification_dispatcher.h"
#include "render_system_dx8.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "texture_manager.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Hands every message to the default handler.
LRESULT testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Records the code of each engine event, in the order received.
struct EventLog : KX::NotificationListenerInterface {
    std::vector<int> codes;
    void notify(const KX::EngineEvent* event) override { codes.push_back(event->code); }
};

// An application with a hidden window of the given client size and a device on it.
class RenderFixture : public ::testing::Test {
protected:
    // Skips when the platform has no video or DISPLAY is unset. The log sink is attached before
    // the Application exists, so messages logged while it starts are captured. The client size and
    // virtual resolution are set before startDevice, which builds the device and render targets
    // from them.
    void start(int clientWidth, int clientHeight, int virtualWidth, int virtualHeight) {
        if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(log));
        app = new Application;
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = testWindowProc;
        windowClass.lpszClassName = L"RenderTest";
        RegisterClassExW(&windowClass);
        AppWindow* record = app->getWindow();
        record->clientWidth = clientWidth;
        record->clientHeight = clientHeight;
        record->window = CreateWindowExW(0, L"RenderTest", L"render test", WS_CAPTION, 0, 0, clientWidth,
                                         clientHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(record->window, nullptr);
        rs = KX::RenderSystem::checkInstance();
        rs->setVirtualResolution(virtualWidth, virtualHeight);
        app->startDevice();
        ASSERT_NE(rs->getDevice()->device, nullptr);
    }

    // Clears any simulated device loss first, so a test's loss never reaches the next test. This
    // runs even when start skipped before creating the app. The window handle is read before
    // shutdown, because the record belongs to the app.
    void TearDown() override {
        KXP::simulateDeviceLoss(D3D_OK);
        if (!app) {
            return;
        }
        HWND window = app->getWindow()->window;
        app->shutdownEngine();
        delete app;
        if (window) {
            DestroyWindow(window);
        }
    }

    // A colour of the back buffer after the frame, as 0xRRGGBB.
    uint32_t backBuffer(int x, int y) {
        // Alpha is masked off, so only 0xRRGGBB is compared.
        uint32_t pixel = 0;
        EXPECT_TRUE(KXP::readSurfacePixels(rs->getDevice()->backBufferSurface, x, y, 1, 1, &pixel));
        return pixel & 0xFFFFFF;
    }

    uint32_t mainTexture(int x, int y) {
        IDirect3DSurface8* surface = nullptr;
        // GetSurfaceLevel adds a reference, which is released after the read.
        rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
        uint32_t pixel = 0;
        EXPECT_TRUE(KXP::readSurfacePixels(surface, x, y, 1, 1, &pixel));
        surface->Release();
        return pixel & 0xFFFFFF;
    }

    void present() { EXPECT_EQ(rs->getDevice()->device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK); }

    Application* app = nullptr;
    KX::RenderSystem* rs = nullptr;
    std::shared_ptr<KXTest::CapturedLines> log = std::make_shared<KXTest::CapturedLines>();
};

// An untextured quad: an empty texture list draws the vertex colour.
void makeQuad(KX::RenderData& quad, float x, float y, float w, float h, uint32_t argb, int blend = 0) {
    // Corners go clockwise from the top left. Each texture coordinate is 0 on the left or top edge
    // and 1 on the far edge.
    quad.allocateVertices(4);
    const float xs[4] = {x, x + w, x + w, x};
    const float ys[4] = {y, y, y + h, y + h};
    for (uint32_t i = 0; i < 4; ++i) {
        quad.setPosition(i, xs[i], ys[i]);
        quad.setDiffuse(i, argb);
        quad.setTexCoord(i, xs[i] > x ? 1.0f : 0.0f, ys[i] > y ? 1.0f : 0.0f);
    }
    quad.blendMode = blend;
}

// Each of red, green and blue must be within the tolerance; alpha is not compared.
bool near(uint32_t got, uint32_t want, int tolerance = 3) {
    for (int shift = 0; shift < 24; shift += 8) {
        int a = int((got >> shift) & 0xFF);
        int b = int((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    return true;
}

TEST_F(RenderFixture, ClearedFrameWithAQuadReadsBackExactly) {
    start(64, 48, 64, 48);
    // The clear colour's alpha of 0 is forced opaque, so the untouched pixels read pure red.
    rs->setClearColor(0x00FF0000); // alpha is forced opaque
    rs->beginFrame();
    ASSERT_TRUE(rs->isFrameOpen());
    KX::RenderData quad;
    makeQuad(quad, 10, 10, 20, 20, 0xFF0000FF);
    // draw returns 1 for a four-vertex quad; the buffer test later gets 1000 for 4000 vertices.
    EXPECT_EQ(rs->draw(&quad), 1);
    rs->endFrame();
    present();

    // Edges land on whole pixels: 10..29 inside, 9 and 30 outside.
    EXPECT_EQ(backBuffer(10, 10), 0x0000FFu);
    EXPECT_EQ(backBuffer(29, 29), 0x0000FFu);
    EXPECT_EQ(backBuffer(9, 15), 0xFF0000u);
    EXPECT_EQ(backBuffer(30, 15), 0xFF0000u);
    EXPECT_EQ(backBuffer(15, 30), 0xFF0000u);
    EXPECT_EQ(backBuffer(60, 44), 0xFF0000u);
    EXPECT_EQ(rs->getDrawCallsThisFrame(), 0u) << "statistics restart at frame end";
    // The virtual screen and the distortion layer; names count over the process.
    int announced = 0;
    // Two render textures are announced while the device starts: the virtual screen and the
    // distortion layer.
    for (const std::string& line : log->lines()) {
        announced += line.rfind("Creating render texture... (rendertexture", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(announced, 2);
}

TEST_F(RenderFixture, VirtualScreenIsFittedIntoAWiderWindowWithBlackBars) {
    // A 128 × 48 window shows the 64 × 48 virtual screen at scale 1, with bars of 32 on each side.
    // The virtual (0,0) therefore lands at x 32, and the 8 × 8 quad covers 32..39.
    start(128, 48, 64, 48);
    rs->setClearColor(0xFF00FF00);
    rs->beginFrame();
    KX::RenderData quad;
    makeQuad(quad, 0, 0, 8, 8, 0xFFFFFFFF);
    rs->draw(&quad);
    rs->endFrame();
    present();

    EXPECT_EQ(backBuffer(5, 20), 0x000000u) << "bar";
    EXPECT_EQ(backBuffer(120, 20), 0x000000u) << "bar";
    EXPECT_EQ(backBuffer(33, 2), 0xFFFFFFu) << "virtual (0,0) lands at the fitted offset";
    EXPECT_EQ(backBuffer(60, 30), 0x00FF00u);
    EXPECT_EQ(rs->getMainTexture()->getWidth(), 64);
}

TEST_F(RenderFixture, AClientAreaResizedWithoutAResetGetsABackBufferOfItsSize) {
    start(64, 48, 64, 48);
    rs->setClearColor(0x00FF0000);
    // What a resize the window system made records, with no reset of its own.
    app->getWindow()->clientWidth = 32;
    app->getWindow()->clientHeight = 24;
    // A lost device is not reset for the new size: it waits for its own reset.
    KXP::simulateDeviceLoss(D3DERR_DEVICELOST);
    log->clear();
    // While the device is lost, the frame does not reset for the new size.
    rs->beginFrame();
    rs->endFrame();
    EXPECT_FALSE(log->contains("Resetting DirectX device..."));
    KXP::simulateDeviceLoss(D3D_OK);
    // With the device back, beginFrame resets for a 32 × 24 back buffer at scale 0.5. The left
    // virtual half, 0..31, lands on 0..15, so x 4 is blue and x 28 is the red clear.
    rs->beginFrame();
    KX::RenderData left;
    makeQuad(left, 0, 0, 32, 48, 0xFF0000FF);  // the virtual screen's left half
    rs->draw(&left);
    rs->endFrame();
    present();
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(rs->getDevice()->backBufferSurface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 24u);
    EXPECT_EQ(rs->getMainTexture()->getWidth(), 32) << "the scene is drawn at the size shown";
    EXPECT_EQ(backBuffer(4, 12), 0x0000FFu);
    EXPECT_EQ(backBuffer(28, 12), 0xFF0000u);
}

TEST_F(RenderFixture, WindowSmallerThanTheVirtualScreenShrinksTheRenderTexture) {
    // A 32 × 48 window halves the scale, so the main texture shrinks to 32 wide, and the picture
    // is 32 × 24 with bars of 12 above and below. The right virtual half lands on x 16..31.
    start(32, 48, 64, 48);
    EXPECT_EQ(rs->getMainTexture()->getWidth(), 32);
    EXPECT_EQ(rs->getMainTexture()->getHeight(), 48);
    rs->beginFrame();
    KX::RenderData quad;
    makeQuad(quad, 32, 0, 32, 48, 0xFFFFFFFF); // the right half of the virtual screen
    rs->draw(&quad);
    rs->endFrame();
    EXPECT_EQ(backBuffer(2, 24), 0x000000u) << "bar above/below and the left half stays clear";
    EXPECT_EQ(backBuffer(24, 24), 0xFFFFFFu);
}

TEST_F(RenderFixture, BlendModesColourWritesAndStencilMasksActAsDirect3DWould) {
    start(64, 48, 64, 48);
    rs->setClearColor(0xFF640000);
    rs->beginFrame();
    KX::RenderData alphaQuad;
    // Blue at half alpha over a red of 0x64 gives red 0x32 and blue 0x80, within the tolerance of
    // near.
    makeQuad(alphaQuad, 0, 0, 16, 16, 0x800000FF, 0); // blue at half alpha over the clear
    rs->draw(&alphaQuad);
    KX::RenderData addQuad;
    // Blend mode 2 adds: 0x640000 + 0x000064 = 0x640064.
    makeQuad(addQuad, 16, 0, 16, 16, 0xFF000064, 2); // add
    rs->draw(&addQuad);

    // Red writes are off, so the white quad changes green and blue while red keeps the clear's
    // 0x64.
    rs->setColorWriteMask(false, true, true, true);
    KX::RenderData whiteQuad;
    makeQuad(whiteQuad, 32, 0, 16, 16, 0xFFFFFFFF, 0);
    rs->draw(&whiteQuad);
    rs->setColorWriteMask(true, true, true, true);

    // Stencil: mark the left half of a strip, then draw green across the strip.
    rs->clearMask();
    rs->beginMaskWrite();
    KX::RenderData maskQuad;
    makeQuad(maskQuad, 0, 24, 32, 16, 0xFFFFFFFF, 0);
    rs->draw(&maskQuad);
    // Flushes so the batched mask quad is drawn under mask writing, before the colour write mask
    // is put back.
    rs->flush();
    const unsigned char* previous = rs->getPreviousColorWriteMask();
    // Mask writing may change the colour write mask, so the mask saved before it is restored for
    // the clipped draw.
    rs->setColorWriteMask(previous[0], previous[1], previous[2], previous[3]);
    rs->beginMaskTest();
    KX::RenderData clipped;
    makeQuad(clipped, 0, 24, 64, 16, 0xFF00FF00, 0);
    rs->draw(&clipped);
    rs->endMask();
    rs->endFrame();

    EXPECT_TRUE(near(backBuffer(8, 8), 0x320080)) << std::hex << backBuffer(8, 8);
    EXPECT_EQ(backBuffer(24, 8), 0x640064u);
    EXPECT_EQ(backBuffer(40, 8), 0x64FFFFu) << "red channel kept";
    EXPECT_EQ(backBuffer(10, 30), 0x00FF00u) << "inside the mask";
    EXPECT_EQ(backBuffer(50, 30), 0x640000u) << "outside the mask";
}

TEST_F(RenderFixture, BatchesUntilTheBufferIsFullOrTheStateChanges) {
    start(64, 48, 64, 48);
    KX::TextureManager* textures = KX::TextureManager::checkInstance();
    KX::Texture* texture = textures->createEmptyTexture(4, 4, KX::TF_A8R8G8B8);
    textures->createPendingTextures();
    const std::vector<uint8_t> white(64, 0xFF);
    ASSERT_EQ(texture->updatePixels(4, 4, white.data(), 0), 0);

    rs->beginFrame();
    KX::RenderData quad;
    makeQuad(quad, 0, 0, 4, 4, 0xFFFFFFFF);
    quad.addTexture(texture);
    // 1000 quads of 4 vertices fill the 4000-vertex buffer exactly, so the flush issues a single
    // draw call. The 1001st quad starts a new batch, and 1001 quads × 2 triangles gives 2002.
    for (int i = 0; i < 1000; ++i) {
        rs->draw(&quad);
    }
    rs->flush();
    EXPECT_EQ(rs->getDrawCallsThisFrame(), 1u);
    rs->draw(&quad);
    rs->flush();
    EXPECT_EQ(rs->getDrawCallsThisFrame(), 2u) << "the 1001st quad is a second batch";
    EXPECT_EQ(rs->getTrianglesThisFrame(), 2002u);

    // Invisible geometry neither draws nor ends the batch.
    rs->draw(&quad);
    KX::RenderData invisible;
    // A diffuse alpha of 0 is refused (returns 0) and leaves the batch at the one pending quad of
    // 4 vertices.
    makeQuad(invisible, 0, 0, 4, 4, 0x00FFFFFF);
    EXPECT_EQ(rs->draw(&invisible), 0);
    EXPECT_EQ(rs->getVerticesInBatch(), 4u);

    // Alternating blend modes end every batch.
    KX::RenderData added(quad);
    added.blendMode = 2;
    // The mode 2 quad ends the pending batch. The next mode 0 quad ends the mode 2 batch, and the
    // flush ends the last one: three calls, for five in all.
    rs->draw(&added);
    rs->draw(&quad);
    rs->flush();
    EXPECT_EQ(rs->getDrawCallsThisFrame(), 5u);

    // A texture not yet on the device is skipped.
    KX::Texture* pending = textures->createEmptyTexture(4, 4, KX::TF_A8R8G8B8);
    KX::RenderData waiting;
    makeQuad(waiting, 0, 0, 4, 4, 0xFFFFFFFF);
    waiting.addTexture(pending);
    // This texture was never created on the device, so the quad is skipped.
    EXPECT_EQ(rs->draw(&waiting), 0);

    // Each line flushes itself.
    rs->drawLine({0, 40.5f}, {60, 40.5f}, 0xFFFF0000);
    rs->drawLine({0, 44.5f}, {60, 44.5f}, 0xFFFF0000);
    // Two lines, each its own draw call, bring the total to seven.
    EXPECT_EQ(rs->getDrawCallsThisFrame(), 7u);

    // An equal camera changes nothing; one with a transform always rebuilds.
    rs->draw(&quad);
    KX::CameraState camera;
    camera.position.x = 1e-8f;
    // A position change of 1e-8 is treated as the same camera, so the pending batch survives.
    rs->setCamera(camera);
    EXPECT_EQ(rs->getVerticesInBatch(), 4u);
    camera.transformFlag = true;
    // With transformFlag set, the camera is rebuilt even though it is otherwise equal, and the
    // pending batch is flushed.
    rs->setCamera(camera);
    EXPECT_EQ(rs->getVerticesInBatch(), 0u);
    // The default camera is restored, so endFrame composites without the test transform.
    rs->setCamera(KX::CameraState());
    rs->endFrame();
    EXPECT_EQ(backBuffer(30, 40), 0xFF0000u) << "the line was drawn";
}

TEST_F(RenderFixture, AFullHdWindowShowsTheVirtualScreenBetweenBlackBars) {
    // Scale is 1080 / 768 = 1.40625, so the picture is 1440 × 1080 with bars over x 0..239 and
    // 1680..1919.
    start(1920, 1080, 1024, 768);
    rs->setClearColor(0xFFFF0000);
    rs->beginFrame();
    rs->endFrame();
    // 1024x768 scaled by 1080/768 is 1440 wide: bars of 240 at either side.
    EXPECT_EQ(backBuffer(100, 540), 0x000000u);
    EXPECT_EQ(backBuffer(1820, 540), 0x000000u);
    EXPECT_EQ(backBuffer(960, 540), 0xFF0000u);
    EXPECT_EQ(backBuffer(245, 5), 0xFF0000u);
    EXPECT_EQ(backBuffer(235, 5), 0x000000u);
}

// The scaled picture's edge pixels are filtered from its edge texels alone:
// no row or column of the opposite edge bleeds in.
TEST_F(RenderFixture, TheFittedPictureKeepsEachEdgeToItself) {
    // One-pixel strips mark each virtual edge. Columns 240 and 1679 are the first and last of the
    // fitted picture, and x 708 falls inside the picture.
    start(1920, 1080, 1024, 768);
    rs->setClearColor(0xFF000000);
    rs->beginFrame();
    const struct {
        float x, y, w, h;
        uint32_t argb;
    } strips[] = {
        {0, 0, 1024, 1, 0xFFFF0000},   // top row
        {0, 767, 1024, 1, 0xFF0000FF}, // bottom row
        {0, 1, 1, 766, 0xFF00FF00},    // left column
        {1023, 1, 1, 766, 0xFFFFFF00}, // right column
    };
    std::vector<KX::RenderData> quads(4);
    for (int i = 0; i < 4; ++i) {
        makeQuad(quads[i], strips[i].x, strips[i].y, strips[i].w, strips[i].h, strips[i].argb);
        rs->draw(&quads[i]);
    }
    rs->endFrame();
    // 1024x768 scaled to 1440x1080 between bars of 240.
    const struct {
        int x, y;
        uint32_t want;
        const char* edge;
    } cases[] = {
        {708, 0, 0xFF0000, "top"},      {708, 1079, 0x0000FF, "bottom"},
        {240, 540, 0x00FF00, "left"},   {1679, 540, 0xFFFF00, "right"},
    };
    for (const auto& c : cases) {
        const uint32_t got = backBuffer(c.x, c.y);
        EXPECT_TRUE(near(got, c.want)) << c.edge << std::hex << " got " << got;
    }
}

TEST_F(RenderFixture, AddressModesBlendOneAndTheFirstBatchOfEachFrameSetTheirOwnState) {
    start(64, 48, 64, 48);
    KX::TextureManager* textures = KX::TextureManager::checkInstance();
    KX::Texture* texture = textures->createEmptyTexture(8, 1, KX::TF_A8R8G8B8);
    textures->createPendingTextures();
    // Four red texels, then four green ones.
    std::vector<uint8_t> texels;
    for (int i = 0; i < 8; ++i) {
        // Texels 0..3 are red and 4..7 are green, so u below 0.5 reads red within each repeat.
        const uint8_t rgba[4] = {uint8_t(i < 4 ? 255 : 0), uint8_t(i < 4 ? 0 : 255), 0, 255};
        texels.insert(texels.end(), rgba, rgba + 4);
    }
    ASSERT_EQ(texture->updatePixels(8, 1, texels.data(), 0), 0);
    KX::RenderData owner; // keeps the texture alive across frame ends
    owner.addTexture(texture);

    // The first draw of a frame: a half-transparent red quad in blend mode 1
    // (destination times one minus the source colour) over blue, with a null
    // texture: neither the blend mode nor the texture of the previous frame's
    // composite may leak into it.
    auto firstQuadOfTheFrame = [&] {
        KX::RenderData half;
        makeQuad(half, 0, 40, 16, 8, 0x80FF0000, 1);
        half.textures.push_back(nullptr);
        rs->draw(&half);
    };
    rs->setClearColor(0xFF0000FF);
    // Both frames must give the same blended pixel. The second frame begins after a composite, and
    // that composite's state must not carry over.
    for (int frame = 0; frame < 2; ++frame) {
        rs->beginFrame();
        firstQuadOfTheFrame();
        // u runs 0..2 across 64 pixels: the second half shows the address mode.
        for (int mode = 0; mode < 3; ++mode) {
            KX::RenderData strip;
            makeQuad(strip, 0, float(mode * 10), 64, 8, 0xFFFFFFFF);
            for (uint32_t i = 0; i < 4; ++i) {
                // Samples at x 8 + 16i read u = 0.25, 0.75, 1.25 and 1.75. Wrap turns 1.25 into
                // 0.25 (red). Mirror turns 1.25 into 0.75 (green) and 1.75 into 0.25 (red). Clamp
                // holds the green edge texel past 1.
                strip.setTexCoord(i, i == 1 || i == 2 ? 2.0f : 0.0f, 0.5f);
            }
            strip.addTexture(texture);
            strip.addressMode = mode;
            rs->draw(&strip);
        }
        rs->endFrame();
        // With red at half alpha over blue, the expected result is red 0x80 and blue 0xFF.
        EXPECT_TRUE(near(backBuffer(8, 44), 0x8000FF, 1)) << "frame " << frame << std::hex << " " << backBuffer(8, 44);
    }
    const uint32_t red = 0xFF0000, green = 0x00FF00;
    const uint32_t expected[3][4] = {{red, green, red, green}, {red, green, green, red}, {red, green, green, green}};
    const char* names[3] = {"wrap", "mirror", "clamp"};
    for (int mode = 0; mode < 3; ++mode) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(backBuffer(8 + 16 * i, mode * 10 + 4), expected[mode][i]) << names[mode] << " at " << i;
        }
    }
}

TEST_F(RenderFixture, RefusedRenderTargetsLeaveFramesWaitingForTheNextReset) {
    start(64, 48, 64, 48);
    // The reset runs while video memory is refused, so the render targets are not made. Frames
    // then stay closed and draws return 0 until a later reset succeeds.
    KXP::setOutOfVideoMemory(true);
    rs->reset();
    KXP::setOutOfVideoMemory(false);
    rs->beginFrame();
    EXPECT_FALSE(rs->isFrameOpen());
    KX::RenderData quad;
    makeQuad(quad, 0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(rs->draw(&quad), 0);
    rs->endFrame();

    rs->reset();
    rs->beginFrame();
    EXPECT_TRUE(rs->isFrameOpen());
    rs->draw(&quad);
    rs->endFrame();
    EXPECT_EQ(backBuffer(4, 4), 0xFFFFFFu);
}

TEST_F(RenderFixture, AMinimisedWindowKeepsAOneTexelTargetAndFramesRun) {
    start(64, 48, 64, 48);
    // A 0 × 0 client area still gets a 1 × 1 main texture. Frames run, and the screen fit stays
    // finite instead of dividing by zero.
    app->getWindow()->clientWidth = 0;
    app->getWindow()->clientHeight = 0;
    rs->reset();
    EXPECT_EQ(rs->getMainTexture()->getWidth(), 1);
    EXPECT_EQ(rs->getMainTexture()->getHeight(), 1);
    rs->beginFrame();
    KX::RenderData quad;
    makeQuad(quad, 0, 0, 8, 8, 0xFFFFFFFF);
    rs->draw(&quad);
    rs->endFrame();
    KX::ScreenFit fit = rs->getScreenFit(0.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(fit.scale) && std::isfinite(fit.size.x) && std::isfinite(fit.offset.x));

    app->getWindow()->clientWidth = 64;
    app->getWindow()->clientHeight = 48;
    rs->reset();
    EXPECT_EQ(rs->getMainTexture()->getWidth(), 64);
}

TEST_F(RenderFixture, CameraMovesRotatesAndTransformsGeometry) {
    start(64, 48, 64, 48);
    rs->beginFrame();
    KX::CameraState camera;
    camera.position = KX::Vector2<float>(20.0f, 10.0f);
    // The camera position is added to each vertex, so the 8 × 8 quad is drawn at 20..27, 10..17 in
    // the main texture. It is read after a flush, before any composite.
    rs->setCamera(camera);
    KX::RenderData quad;
    makeQuad(quad, 0, 0, 8, 8, 0xFFFFFFFF);
    rs->draw(&quad);
    rs->flush();
    EXPECT_EQ(mainTexture(20, 10), 0xFFFFFFu) << "the camera position is added to every vertex";
    EXPECT_EQ(mainTexture(2, 2), 0x000000u);

    camera = KX::CameraState();
    // Turning 180° about (32, 24) carries the quad at 0..8 to 56..64, 40..48, which covers (60,
    // 44).
    camera.angle = 180.0f; // about the screen centre (32, 24)
    rs->setCamera(camera);
    KX::RenderData red;
    makeQuad(red, 0, 0, 8, 8, 0xFFFF0000);
    rs->draw(&red);
    rs->flush();
    EXPECT_EQ(mainTexture(60, 44), 0xFF0000u);
    rs->setCamera(KX::CameraState());
    rs->endFrame();
}

TEST_F(RenderFixture, BrightnessFadesEverythingDrawnAndAreaIsMeasured) {
    start(64, 48, 64, 48);
    rs->setStatisticsEnabled(true);
    rs->beginFrame();
    KX::RenderData white;
    makeQuad(white, 0, 0, 64, 48, 0xFFFFFFFF);
    rs->draw(&white);
    KX::RenderData small;
    makeQuad(small, 0, 0, 4, 2, 0xFFFFFFFF);
    rs->draw(&small);
    // Drawn area is summed per draw: 64 × 48 + 4 × 2 = 3080, counting the overlap twice.
    EXPECT_FLOAT_EQ(rs->getDrawnArea(), 64.0f * 48.0f + 8.0f);
    rs->setBrightness(0.25f);
    rs->endFrame();
    EXPECT_FLOAT_EQ(rs->getDrawnArea(), 0.0f) << "cleared at frame end";
    // Brightness 0.25 scales white to about 0x40 per channel.
    EXPECT_TRUE(near(backBuffer(30, 30), 0x404040, 1)) << std::hex << backBuffer(30, 30);

    rs->setBrightness(1.0f);
    rs->beginFrame();
    rs->draw(&white);
    rs->endFrame();
    EXPECT_EQ(backBuffer(30, 30), 0xFFFFFFu);
}

TEST_F(RenderFixture, GeometryLargerThanTheVertexBufferIsRefused) {
    start(64, 48, 64, 48);
    rs->beginFrame();
    KX::RenderData huge;
    // 4004 vertices exceed the buffer of 4000, so the draw is refused and logged, and nothing
    // enters the batch.
    huge.allocateVertices(4004);
    for (uint32_t i = 0; i < 4004; ++i) {
        huge.setDiffuse(i, 0xFFFFFFFF);
    }
    EXPECT_EQ(rs->draw(&huge), 0);
    EXPECT_EQ(rs->getVerticesInBatch(), 0u);
    EXPECT_TRUE(log->contains("ERROR: Render data of 4004 vertices does not fit the vertex buffer of 4000; not drawn"));
    KX::RenderData full;
    full.allocateVertices(4000);
    for (uint32_t i = 0; i < 4000; ++i) {
        full.setDiffuse(i, 0xFFFFFFFF);
    }
    EXPECT_EQ(rs->draw(&full), 1000) << "exactly 4000 vertices still fit";
    rs->endFrame();
}

TEST_F(RenderFixture, DistortionShaderDisplacesTheComposite) {
    start(64, 48, 64, 48);
    ASSERT_TRUE(rs->getDistortionProgram()->ready);
    auto drawHalves = [&] {
        KX::RenderData left;
        makeQuad(left, 0, 0, 32, 48, 0xFFFF0000);
        rs->draw(&left);
        KX::RenderData right;
        makeQuad(right, 32, 0, 32, 48, 0xFF00FF00);
        rs->draw(&right);
    };
    rs->beginFrame();
    drawHalves();
    rs->beginDistortionLayer();
    KX::RenderData shift;
    // 0.15 × 0.502 of a 64-wide texture is about 4.8 pixels. Pixel 29 therefore samples near x
    // 33.8, which is green, while pixel 10 samples about 14.8 and stays red.
    makeQuad(shift, 0, 0, 64, 48, 0xFFFF7F00); // red 255: u moves right by 0.15 × 0.502
    rs->draw(&shift);
    rs->endDistortionLayer();
    rs->endFrame();
    EXPECT_EQ(backBuffer(10, 20), 0xFF0000u);
    EXPECT_EQ(backBuffer(29, 20), 0x00FF00u) << "samples about 4.8 pixels to the right";

    rs->beginFrame();
    drawHalves();
    rs->endFrame();
    EXPECT_EQ(backBuffer(29, 20), 0xFF0000u) << "no layer this frame: no shader";
}

TEST_F(RenderFixture, ShaderTextIsAssembledOrRefusedWithTheLine) {
    start(64, 48, 64, 48);
    KX::ShaderProgram broken;
    EXPECT_EQ(rs->createPixelShader(&broken, "ps.1.4\ntexld r0, t0\nfrob r0, r1\n"), 1);
    EXPECT_TRUE(log->contains("ERROR: Failed to create pixel shader: line 3: unknown instruction 'frob'"));
    EXPECT_FALSE(broken.pixelShaderValid);
    EXPECT_EQ(rs->createPixelShader(nullptr, "ps.1.4"), 1);

    // A vertex shader that does what fixed-function processing does, fed the
    // transposed transform as constants 0..3.
    KX::ShaderProgram program;
    ASSERT_EQ(rs->createVertexShader(&program, "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v1\nmov oT0, v2\n"), 0);
    ASSERT_EQ(rs->createPixelShader(&program, "ps.1.4\nmov r0, v0\n"), 0);
    rs->beginFrame();
    // These calls return false on success. This vertex shader needs the transposed transform in
    // constants 0..3 to place vertices.
    EXPECT_FALSE(rs->setShaderProgram(&program));
    EXPECT_FALSE(rs->setVertexShaderConstant(0, rs->getTransposedTransform()));
    KX::RenderData quad;
    makeQuad(quad, 40, 8, 8, 8, 0xFF00FFFF);
    rs->draw(&quad);
    EXPECT_FALSE(rs->clearShaderProgram());
    rs->endFrame();
    EXPECT_EQ(backBuffer(44, 12), 0x00FFFFu);
    EXPECT_EQ(backBuffer(38, 12), 0x000000u);
    EXPECT_FALSE(rs->releaseShaderProgram(&program));
    EXPECT_FALSE(program.vertexShader.valid);
    // Releasing a null program returns true.
    EXPECT_TRUE(rs->releaseShaderProgram(nullptr));
}

TEST_F(RenderFixture, VertexShaderDeclarationFollowsTheVertexFormat) {
    start(64, 48, 64, 48);
    const char* text = "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v2\nmov oT0, v3\n";
    KX::ShaderProgram program;
    // With flags 23 the declaration accepts four input registers. Flags 21 are restored because
    // the vertex format is global.
    KX::setVertexFormatFlags(23);
    EXPECT_EQ(rs->createVertexShader(&program, text), 0) << "four input registers";
    KX::setVertexFormatFlags(21);
    rs->releaseShaderProgram(&program);

    // The threadsafe style runs the death test's child by starting the test binary again for this
    // test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KX::setVertexFormatFlags(22);
            rs->createVertexShader(&program, text);
        },
        ::testing::ExitedWithCode(255), "Unknown vertex shader declaration!");
}

TEST_F(RenderFixture, LostDeviceSkipsFramesUntilResetThenRestores) {
    start(64, 48, 64, 48);
    EventLog events;
    KX::EngineNotificationDispatcher::checkInstance()->subscribe(&events);

    // A simulated loss makes Present fail, and the render system is then told it is lost.
    KXP::simulateDeviceLoss(D3DERR_DEVICELOST);
    rs->beginFrame();
    rs->draw(nullptr);
    rs->endFrame();
    EXPECT_EQ(rs->getDevice()->device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    rs->setDeviceLost(true);

    // While lost, the frame stays closed, draws return 0, and no events fire.
    rs->beginFrame();
    EXPECT_FALSE(rs->isFrameOpen());
    EXPECT_TRUE(log->contains("DEVICE LOST!"));
    KX::RenderData quad;
    makeQuad(quad, 0, 0, 64, 48, 0xFFFFFFFF);
    EXPECT_EQ(rs->draw(&quad), 0) << "nothing is written while no buffer is locked";
    rs->endFrame();
    EXPECT_TRUE(events.codes.empty());

    // DEVICENOTRESET lets the next beginFrame reset the device. The reset is logged start before
    // end, fires exactly one device-restored event, and opens the frame.
    KXP::simulateDeviceLoss(D3DERR_DEVICENOTRESET);
    rs->setClearColor(0xFF0000FF);
    log->clear();
    rs->beginFrame();
    EXPECT_LT(log->indexOf("Resetting DirectX device..."), log->indexOf("Resetting done."));
    EXPECT_GE(log->indexOf("Resetting DirectX device..."), 0);
    ASSERT_TRUE(rs->isFrameOpen());
    EXPECT_FALSE(rs->isDeviceLost());
    EXPECT_EQ(events.codes, std::vector<int>{KX::kEngineEventDeviceRestored});
    EXPECT_TRUE(log->contains("Resetting done."));
    makeQuad(quad, 0, 0, 8, 8, 0xFFFFFFFF);
    rs->draw(&quad);
    rs->endFrame();
    present();
    EXPECT_EQ(backBuffer(4, 4), 0xFFFFFFu);
    EXPECT_EQ(backBuffer(30, 30), 0x0000FFu);

    // A window resize resets for the new size.
    app->getWindow()->clientWidth = 32;
    // A width change followed by reset rebuilds the texture at 32 and fires a second event.
    rs->reset();
    EXPECT_EQ(rs->getMainTexture()->getWidth(), 32);
    EXPECT_EQ(events.codes.size(), 2u);
    KX::EngineNotificationDispatcher::checkInstance()->unsubscribe(&events);
}

TEST_F(RenderFixture, DeviceCreationFallsBackThroughTheVertexProcessingModes) {
    // Hardware and mixed vertex processing are refused, so creation falls back to software
    // processing, and vertex shaders are then created with software usage.
    KXP::setRefusedDeviceFlags(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    start(64, 48, 64, 48);
    KXP::setRefusedDeviceFlags(0);
    EXPECT_TRUE(log->contains("ERROR: Failed to create d3d device with D3DCREATE_MIXED_VERTEXPROCESSING, trying "
                             "D3DCREATE_SOFTWARE_VERTEXPROCESSING"));
    EXPECT_EQ(rs->getDevice()->vertexShaderUsage, DWORD(D3DUSAGE_SOFTWAREPROCESSING));
    EXPECT_TRUE(log->contains("  Pixel Shader 1.4: SUPPORTED"));
    // Capabilities are logged before the first reset finishes.
    EXPECT_LT(log->indexOf("Device Capabilities..."), log->indexOf("Resetting done."));
}

TEST(RenderSystemWithoutDevice, OperationsBeforeTheDeviceAreHarmless) {
    Application app;
    // No device was started. Frames, draws, masks and the colour mask do nothing, draw returns 0,
    // and creating a shader returns 1.
    KX::RenderSystem* rs = KX::RenderSystem::checkInstance();
    rs->beginFrame();
    KX::RenderData quad;
    makeQuad(quad, 0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(rs->draw(&quad), 0);
    rs->flush();
    rs->endFrame();
    rs->clearMask();
    rs->setColorWriteMask(false, false, false, false);
    KX::ShaderProgram program;
    EXPECT_EQ(rs->createPixelShader(&program, Application::distortionShaderText()), 1);
    app.shutdownEngine();
}

TEST(VertexLayout, FormatsGiveTheirStrideOffsetsAndFvf) {
    struct Case {
        int flags;
        int stride;
        int diffuse;
        int texture;
        uint32_t fvf;
    };
    // Each flag value maps to a stride, diffuse and texture offsets, and an FVF, and
    // updateVertexLayout returns the stride.
    const Case cases[] = {{21, 24, 12, 16, 0x142}, {23, 36, 24, 28, 0x152}};
    for (const Case& c : cases) {
        KX::setVertexFormatFlags(c.flags);
        EXPECT_EQ(KX::updateVertexLayout(), c.stride);
        EXPECT_EQ(KX::getVertexOffset(KX::kVertexDiffuse), c.diffuse);
        EXPECT_EQ(KX::getVertexOffset(KX::kVertexTexture0), c.texture);
        EXPECT_EQ(KX::getVertexFVF(), c.fvf);
    }
    // Flags 21 are restored, because the layout is global and other tests draw with it.
    KX::setVertexFormatFlags(21);
    EXPECT_EQ(KX::updateVertexLayout(), 24);
}

TEST(RenderDataCopy, OwnsItsVerticesAndHoldsItsOwnTextureReferences) {
    KXTest::LogCapture log;
    KX::TextureManager textures;
    KX::Texture* texture = textures.createEmptyTexture(1, 1, KX::TF_A8R8G8B8);
    {
        KX::RenderData source;
        makeQuad(source, 0, 0, 1, 1, 0xFF112233);
        source.addTexture(texture);
        source.textures.push_back(nullptr);
        source.blendMode = 2;
        // The source's own reference counts as 1, and the copy adds a second.
        EXPECT_EQ(texture->getRefCount(), 1);
        KX::RenderData copy(source);
        EXPECT_EQ(texture->getRefCount(), 2);
        // The copy's vertices are its own, so changing them leaves the source's diffuse as it was.
        copy.setDiffuse(0, 0xFFFFFFFF);
        EXPECT_EQ(source.getDiffuse(0), 0xFF112233u);
        EXPECT_EQ(copy.blendMode, 2);
        KX::RenderData extra;
        // addTexturesFrom skips the null entry and adds a third reference.
        extra.addTexturesFrom(copy);
        EXPECT_EQ(extra.textures.size(), 1u) << "null entries are not copied";
        EXPECT_EQ(texture->getRefCount(), 3);
    }
    // Leaving the scope drops all three references: the manager holds no bytes and has one
    // deferred texture.
    EXPECT_EQ(textures.getTotalBytes(), 0u) << "the last reference let it go";
    EXPECT_EQ(textures.getDeferredCount(), 1u);
}

} // namespace
