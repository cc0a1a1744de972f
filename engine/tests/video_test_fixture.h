// A started engine over a content folder of the test's own making, for the
// video tests: clips are encoded by the test, the shaders come from the
// content sources. With a display the engine gets a window and a device.
#pragma once

#include "application.h"
#include "file_system.h"
#include "font_fixtures.h"
#include "ogg_theora_encoder.h"
#include "render_system_dx8.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "video_surface.h"
#include "video_surface_streamer.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace KXTest {

inline LRESULT videoTestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Luma, Cb, Cr of a few flat colours.
struct YCbCr {
    uint8_t y, cb, cr;
};
constexpr YCbCr kVideoRed{81, 90, 240};
constexpr YCbCr kVideoGreen{145, 54, 34};
constexpr YCbCr kVideoBlue{41, 240, 110};
constexpr YCbCr kVideoGrey{128, 128, 128};

class VideoEngine {
public:
    // withDevice: a window and a device of width x height (the virtual screen too).
    bool start(bool withDevice, int width = 320, int height = 240) {
        mContentFolder.emplace(content.path().string() + "/");
        KXTest::writeEngineContent(content, width, height);
        KX::LogSystem::attachOnCreate(new CaptureLogSink(log));
        app = new Application;
        if (!withDevice) {
            return true;
        }
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = videoTestWindowProc;
        windowClass.lpszClassName = L"VideoTest";
        RegisterClassExW(&windowClass);
        AppWindow* record = app->getWindow();
        record->clientWidth = width;
        record->clientHeight = height;
        record->window = CreateWindowExW(0, L"VideoTest", L"video test", WS_CAPTION, 0, 0, width, height, nullptr,
                                         nullptr, nullptr, nullptr);
        if (!record->window) {
            return false;
        }
        rs = KX::RenderSystem::checkInstance();
        rs->setVirtualResolution(width, height);
        app->startDevice();
        if (!rs->getDevice()->device) {
            return false;
        }
        frame();
        return true;
    }

    ~VideoEngine() {
        shutdown();
        mContentFolder.reset();
    }

    void shutdown() {
        if (app) {
            HWND window = app->getWindow()->window;
            app->shutdownEngine();
            delete app;
            app = nullptr;
            if (window) {
                DestroyWindow(window);
            }
        }
    }

    void addFile(const std::string& name, const std::string& bytes) {
        content.write("files/" + name, bytes);
        KX::FileSystem::checkInstance()->registerFile("default", name, "/files/" + name);
    }

    void removeFile(const std::string& name) { std::filesystem::remove(content.file("files/" + name)); }

    // The four video shaders from the content sources.
    void addShaders() {
        for (const char* name : {"yuv2rgb_vs", "yuv2rgb_ps", "yuv2rgb_with_alpha_vs", "yuv2rgb_with_alpha_ps"}) {
            std::string text = readFile(sourceDir() / "content" / "media" / "shaders" / (std::string(name) + ".txt"));
            EXPECT_FALSE(text.empty()) << name;
            addFile(name, text);
        }
    }

    void frame(const std::function<void()>& draw = {}) {
        rs->beginFrame();
        if (draw) {
            draw();
        }
        rs->endFrame();
    }

    // The render texture's pixel as 0xRRGGBB.
    uint32_t pixel(int x, int y) {
        IDirect3DSurface8* surface = nullptr;
        rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
        uint32_t value = 0;
        EXPECT_TRUE(KXP::readSurfacePixels(surface, x, y, 1, 1, &value));
        surface->Release();
        return value & 0xFFFFFF;
    }

    TempDir content;
    std::shared_ptr<CapturedLines> log = std::make_shared<CapturedLines>();
    Application* app = nullptr;
    KX::RenderSystem* rs = nullptr;

private:
    std::optional<KXTest::ContentFolderScope> mContentFolder;
};

// A clip of flat colour frames: frame i has luma base + 20 i in its left half
// so frames can be told apart, and the given colour in its right half.
inline std::string flatClip(TheoraClip clip, YCbCr colour, uint8_t base = 60) {
    return encodeOggTheora(clip, [&](int index, TheoraFrame& frame) {
        const int half = clip.pictureX + clip.pictureWidth / 2;
        frame.fill(0, 0, frame.width, frame.height, kVideoGrey.y, kVideoGrey.cb, kVideoGrey.cr);
        frame.fill(clip.pictureX, clip.pictureY, clip.pictureWidth / 2, clip.pictureHeight, uint8_t(base + 20 * index),
                   128, 128);
        frame.fill(half, clip.pictureY, clip.pictureWidth - clip.pictureWidth / 2, clip.pictureHeight, colour.y,
                   colour.cb, colour.cr);
    });
}

inline bool near(int a, int b, int tolerance) { return a - b <= tolerance && b - a <= tolerance; }

} // namespace KXTest
