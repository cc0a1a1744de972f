/*
 * Engine test fixture that starts the engine against a temporary content folder and reads back
 * pixels from what it draws. startEngine skips the test when there is no video or DISPLAY, then
 * writes the config and font package and captures log lines. It creates the Application, a window
 * of the requested client size and the device, and runs one frame. Tests then register files with
 * addFile, draw inside frame(), and read pixels back. pixel() reads the render system's main
 * texture and shownPixel() reads the device back buffer. TearDown shuts the engine down before
 * destroying the window and dropping the content folder scope.
 */
#include "engine_fixture.h"

#include "application.h"
#include "file_system.h"
#include "font_fixtures.h"
#include "image_fixtures.h"
#include "render_system_dx8.h"
#include "texture_dx8.h"
#include "texture_manager.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <cstdlib>

namespace KXTest {

namespace {

// Passes every message to the default handler.
LRESULT fixtureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

void EngineFixture::startEngine(int width, int height) {
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    // The content folder path is given with a trailing slash. The folder is scoped and filled
    // before the Application exists.
    mContentScope = std::make_unique<ContentFolderScope>(content.path().string() + "/");
    writeEngineContent(content, width, height);
    // The sink is registered before the Application is constructed.
    KX::LogSystem::attachOnCreate(new CaptureLogSink(log));
    app = new Application;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = fixtureWindowProc;
    windowClass.lpszClassName = L"EngineFixture";
    RegisterClassExW(&windowClass);
    AppWindow* record = app->getWindow();
    // The client size goes on the window record before the window and device are created from it.
    record->clientWidth = width;
    record->clientHeight = height;
    record->window = CreateWindowExW(0, L"EngineFixture", L"engine fixture", WS_CAPTION, 0, 0, width, height,
                                     nullptr, nullptr, nullptr, nullptr);
    // A failed ASSERT returns only from startEngine, which is why SetUp checks HasFatalFailure
    // afterwards.
    ASSERT_NE(record->window, nullptr);
    rs = KX::RenderSystem::checkInstance();
    rs->setVirtualResolution(width, height);
    app->startDevice();
    ASSERT_NE(rs->getDevice()->device, nullptr);
    tm = KX::TextureManager::checkInstance();
    // The render system's own render textures leave the pending list at the first frame end.
    frame();
}

void EngineFixture::TearDown() {
    if (app) {
        // The handle is read before delete, because the window record belongs to the Application.
        // The window is destroyed only after shutdown. When the test was skipped before the
        // Application was made, only the scope is reset.
        HWND window = app->getWindow()->window;
        app->shutdownEngine();
        delete app;
        app = nullptr;
        if (window) {
            DestroyWindow(window);
        }
    }
    mContentScope.reset();
}

void EngineFixture::addFile(const std::string& name, const std::string& bytes) {
    content.write("files/" + name, bytes);
    KX::FileSystem::checkInstance()->registerFile("default", name, "/files/" + name);
}

void EngineFixture::addSolidPng(const std::string& name, uint32_t width, uint32_t height, uint32_t argb) {
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < width * height; ++i) {
        // ARGB is reordered to R, G, B, A bytes. For example, 0xFFFFFFFF gives {255, 255, 255,
        // 255}, with alpha taken from the top byte.
        pixels.insert(pixels.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
    }
    addFile(name, encodePng(width, height, 4, pixels));
}

void EngineFixture::frame() {
    beginFrame();
    endFrame();
}

void EngineFixture::beginFrame() { rs->beginFrame(); }

void EngineFixture::endFrame() { rs->endFrame(); }

uint32_t EngineFixture::pixel(int x, int y) {
    IDirect3DSurface8* surface = nullptr;
    // Level 0 of the main texture is the virtual screen. The surface reference taken here is
    // released after the read.
    rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
    uint32_t value = 0;
    EXPECT_TRUE(KXP::readSurfacePixels(surface, x, y, 1, 1, &value));
    surface->Release();
    return value & 0xFFFFFF;
}

uint32_t EngineFixture::shownPixel(int x, int y) {
    uint32_t value = 0;
    EXPECT_TRUE(KXP::readSurfacePixels(rs->getDevice()->backBufferSurface, x, y, 1, 1, &value));
    return value & 0xFFFFFF;
}

bool nearColor(uint32_t got, uint32_t want, int tolerance) {
    // Compares blue, green and red separately. For example, 0x00007E against 0x000080 differs by 2
    // in blue, which is within a tolerance of 3.
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

} // namespace KXTest
