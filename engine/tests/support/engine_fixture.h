// A started engine with a hidden window and a device, over a content folder
// of the test's own making, for tests that draw and read pixels back.
#pragma once

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Application;

namespace KX {
class RenderData;
class RenderSystem;
class TextureManager;
} // namespace KX

namespace KXTest {

class EngineFixture : public ::testing::Test {
protected:
    // Window and virtual screen of one size; skips the test without a display.
    void startEngine(int width, int height);
    void TearDown() override;

    // Writes a file into the content folder and registers it under a logical
    // name in package "default".
    void addFile(const std::string& name, const std::string& bytes);
    // A solid-colour RGBA PNG of the given size, registered under name.
    void addSolidPng(const std::string& name, uint32_t width, uint32_t height, uint32_t argb);

    // One frame drawing the given callback's geometry.
    template <class Draw>
    void frame(Draw draw) {
        beginFrame();
        draw();
        endFrame();
    }
    void frame();
    void beginFrame();
    void endFrame();

    // A pixel of the virtual screen after the last frame, as 0xRRGGBB.
    uint32_t pixel(int x, int y);
    // A pixel of the window's picture after the last frame (the virtual screen
    // as shown, faded by the screen-fade level), as 0xRRGGBB.
    uint32_t shownPixel(int x, int y);

    TempDir content;
    std::shared_ptr<CapturedLines> log = std::make_shared<CapturedLines>();
    Application* app = nullptr;
    KX::RenderSystem* rs = nullptr;
    KX::TextureManager* tm = nullptr;

private:
    std::unique_ptr<ContentFolderScope> mContentScope;
};

// Channel-wise comparison of 0xRRGGBB colours.
bool nearColor(uint32_t got, uint32_t want, int tolerance = 12);

} // namespace KXTest
