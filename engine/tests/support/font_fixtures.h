// A started engine over a content folder of the test's own making, with a small
// glyph texture and font scripts whose metrics the tests choose, for the font
// tests and the text benchmark.
#pragma once

#include "test_support.h"

#include <cstdint>
#include <memory>
#include <string>

class Application;

namespace KX {
class RenderSystem;
}

namespace KXTest {

// 32 by 32 pixels: columns 0..15 opaque white, 16..31 fully transparent.
std::string glyphTexturePng();

// A font script: Image "glyphs_png"; rows for space (row 0, transparent,
// 6 x 20), 'a', 'b', 'c' and U+00E9 (opaque, 10 x 20) and 'W' (14 x 22).
std::string testFontScript();

// Writes what an engine start reads from a content folder: config.lua for
// one platform "pc" of the given resolution in English, and filelist.lua
// with a package that holds the system font every start loads
// ("system_font_fnt", the glyphs of testFontScript on the page "font2_image").
void writeEngineContent(const TempDir& content, int width, int height);

class FontEngine {
public:
    // Client and virtual screen size: the screen scale is client / virtual.
    FontEngine(int clientWidth, int clientHeight, int virtualWidth, int virtualHeight);
    ~FontEngine();

    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    // Writes a file and registers it under package and logical name.
    void add(const std::string& package, const std::string& name, const std::string& bytes);
    // Creates the window and the device; false when there is no display.
    bool startDevice();
    // Begins a frame cleared to opaque black.
    void beginFrame();
    // Ends and presents it.
    void endFrame();
    // A pixel of the presented frame as 0xRRGGBB.
    uint32_t pixel(int x, int y);
    // True when the pixel's red channel is above half.
    bool lit(int x, int y) { return ((pixel(x, y) >> 16) & 0xFF) > 128; }
    void setClientSize(int width, int height);

    Application* app() const { return mApp; }
    KX::RenderSystem* renderSystem() const;
    CapturedLines& log() { return *mLog; }

private:
    std::shared_ptr<CapturedLines> mLog = std::make_shared<CapturedLines>();
    TempDir mContent;
    ContentFolderScope mContentScope{mContent.path().string() + "/"};
    Application* mApp = nullptr;
    int mVirtualWidth;
    int mVirtualHeight;
};

} // namespace KXTest
