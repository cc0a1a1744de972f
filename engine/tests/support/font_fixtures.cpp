/*
 * Shared engine content and a font test harness. writeEngineContent writes the config, the file
 * list and a "default" package holding the system font script and its glyph page. Both the drawing
 * fixture and FontEngine use it. FontEngine writes that content at the virtual size and records
 * the client size. It also registers glyphs_png and test_fnt in package "default" before any
 * device exists. startDevice then creates the window and device and runs one frame so that
 * textures requested earlier get created. Each frame is cleared to opaque black and presented, and
 * pixel() reads the back buffer.
 */
#include "font_fixtures.h"

#include "application.h"
#include "file_system.h"
#include "image_fixtures.h"
#include "render_system_dx8.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <cstdlib>
#include <vector>

namespace KXTest {

namespace {

LRESULT fontWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

std::string glyphTexturePng() {
    // Every byte starts at zero, so the image is transparent black except the opaque white columns
    // set below.
    std::vector<uint8_t> rgba(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &rgba[size_t(y * 32 + x) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    }
    return encodePng(32, 32, 4, rgba);
}

std::string testFontScript() {
    return "Image = \"glyphs_png\"\n"
           "CharList = {\n"
           "  { 32, 16, 0, 6, 20 },\n"
           "  { 97, 0, 0, 10, 20 },\n"
           "  { 98, 0, 0, 10, 20 },\n"
           "  { 99, 0, 0, 10, 20 },\n"
           "  { 233, 0, 0, 10, 20 },\n"
           "  { 87, 0, 0, 14, 22 },\n"
           "}\n";
}

void writeEngineContent(const TempDir& content, int width, int height) {
    // The resolution is the given width and height, so the virtual screen matches what the test
    // asked for.
    content.write("config.lua", "config = { platforms = { { name = \"pc\", directories = { \"common\" },\n"
                                "  resolution = { " + std::to_string(width) + ", " + std::to_string(height) +
                                    " } } }, currentPlatform = \"pc\",\n"
                                    "  currentLanguage = \"en\", defaultLanguage = \"en\" }\n");
    // The file list names /start/fonts.lua as the only file in directory "common".
    content.write("filelist.lua", "directories = { common = { { \"/start/fonts.lua\" } } }\n");
    content.write("start/fonts.lua", "name = \"default\"\nfilelist = {\n"
                                     "  { name = \"system_font_fnt\", filename = \"/start/system_font.fnt\" },\n"
                                     "  { name = \"font2_image\", filename = \"/start/font2.png\" },\n}\n");
    content.write("start/system_font.fnt", testFontScript());
    content.write("start/font2.png", glyphTexturePng());
}

FontEngine::FontEngine(int clientWidth, int clientHeight, int virtualWidth, int virtualHeight)
    : mVirtualWidth(virtualWidth), mVirtualHeight(virtualHeight) {
    writeEngineContent(mContent, virtualWidth, virtualHeight);
    KX::LogSystem::attachOnCreate(new CaptureLogSink(mLog));
    mApp = new Application;
    mApp->getWindow()->clientWidth = clientWidth;
    mApp->getWindow()->clientHeight = clientHeight;
    // Registered before the device exists, so any texture made from these files waits for the
    // first frame end.
    add("default", "glyphs_png", glyphTexturePng());
    add("default", "test_fnt", testFontScript());
}

FontEngine::~FontEngine() {
    // The handle is read before delete because the record belongs to the Application.
    HWND window = mApp->getWindow()->window;
    mApp->shutdownEngine();
    delete mApp;
    if (window) {
        DestroyWindow(window);
    }
}

void FontEngine::add(const std::string& package, const std::string& name, const std::string& bytes) {
    // The leading slash makes the registered path match the file written relative to the content
    // folder.
    const std::string path = "/" + package + "/" + name;
    mContent.write(package + "/" + name, bytes);
    KX::FileSystem::checkInstance()->registerFile(package, name, path);
}

void FontEngine::setClientSize(int width, int height) {
    // Only the record changes. The window is created from these values, so they must be set before
    // startDevice.
    mApp->getWindow()->clientWidth = width;
    mApp->getWindow()->clientHeight = height;
}

KX::RenderSystem* FontEngine::renderSystem() const { return KX::RenderSystem::checkInstance(); }

bool FontEngine::startDevice() {
    // Returns false instead of skipping, so the caller decides what to do with no display.
    if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
        return false;
    }
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = fontWindowProc;
    windowClass.lpszClassName = L"FontTest";
    RegisterClassExW(&windowClass);
    AppWindow* record = mApp->getWindow();
    record->window = CreateWindowExW(0, L"FontTest", L"font test", WS_CAPTION, 0, 0, record->clientWidth,
                                     record->clientHeight, nullptr, nullptr, nullptr, nullptr);
    if (!record->window) {
        return false;
    }
    KX::RenderSystem* rs = renderSystem();
    // The virtual resolution is set before startDevice so that the device starts with it.
    rs->setVirtualResolution(mVirtualWidth, mVirtualHeight);
    mApp->startDevice();
    if (!rs->getDevice()->device) {
        return false;
    }
    // Textures asked for before the device existed are created at a frame end.
    beginFrame();
    endFrame();
    return true;
}

void FontEngine::beginFrame() {
    // Set on every frame, so each frame starts from opaque black whatever the last frame set.
    renderSystem()->setClearColor(0xFF000000);
    renderSystem()->beginFrame();
}

void FontEngine::endFrame() {
    renderSystem()->endFrame();
    // Presenting is what lets pixel() read this frame from the back buffer.
    renderSystem()->getDevice()->device->Present(nullptr, nullptr, nullptr, nullptr);
}

uint32_t FontEngine::pixel(int x, int y) {
    uint32_t value = 0;
    KXP::readSurfacePixels(renderSystem()->getDevice()->backBufferSurface, x, y, 1, 1, &value);
    // Masking drops the alpha byte to give 0xRRGGBB.
    return value & 0xFFFFFF;
}

} // namespace KXTest
