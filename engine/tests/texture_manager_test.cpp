/*
 * Tests the texture manager on a real graphics device. The fixture starts the engine with a 64 by
 * 48 window, over a content folder it fills itself, and captures the log. Each test registers
 * encoded image files, requests textures, runs frames through beginFrame and endFrame, and reads
 * single pixels back from the render system's main texture. Together the tests show that decoding
 * happens at the request, that device objects are made at the next frame end on the main thread,
 * and that released textures wait for a frame end. They also cover concurrent requests for one
 * name, each image format, empty textures, refusals by the device, ownership of images passed to
 * addTexture, and fatal inputs.
 */
#include "application.h"
#include "file_system.h"
#include "font_fixtures.h"
#include "image_fixtures.h"
#include "png_image.h"
#include "render_data.h"
#include "render_system_dx8.h"
#include "test_support.h"
#include "texture_dx8.h"
#include "texture_manager.h"

#include "kx_d3d8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

// Passes every message to the default handler; a procedure is needed only so the window class can
// be registered.
LRESULT testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A started engine with a 64 by 48 window and device, over a content folder of
// the test's own making.
class TextureFixture : public ::testing::Test {
protected:
    // GTEST_SKIP ends SetUp and skips the body, but TearDown still runs; app is then null, which
    // its guard covers.
    void SetUp() override {
        if (!KXP::ensureVideo() || !getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        // Made before Application so the engine's file system opens archives in the test's folder,
        // not a folder an earlier test left behind.
        mContentFolder.emplace(content.path().string() + "/");
        KXTest::writeEngineContent(content, 64, 48);
        // Attached before Application constructs the log system, so the start-up and texture lines
        // land in log.
        KX::LogSystem::attachOnCreate(new KXTest::CaptureLogSink(log));
        app = new Application;
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = testWindowProc;
        windowClass.lpszClassName = L"TextureTest";
        RegisterClassExW(&windowClass);
        // The window record's size and handle are set before startDevice, which builds the device
        // for that window.
        AppWindow* record = app->getWindow();
        record->clientWidth = 64;
        record->clientHeight = 48;
        record->window = CreateWindowExW(0, L"TextureTest", L"texture test", WS_CAPTION, 0, 0, 64, 48, nullptr,
                                         nullptr, nullptr, nullptr);
        ASSERT_NE(record->window, nullptr);
        rs = KX::RenderSystem::checkInstance();
        // 64 by 48 matches the window, so the tests can treat quad coordinates as pixels of the
        // main texture.
        rs->setVirtualResolution(64, 48);
        app->startDevice();
        ASSERT_NE(rs->getDevice()->device, nullptr);
        // The frame end is also where pending textures are created, which is why the tests below
        // call frame() before checking isReady().
        tm = KX::TextureManager::checkInstance();
        // The render system's own render textures leave the pending list at the first frame end.
        frame();
    }

    // The window handle is saved first because the record belongs to app; the window is destroyed
    // only after the engine that drew into it is gone.
    void TearDown() override {
        if (app) {
            HWND window = app->getWindow()->window;
            app->shutdownEngine();
            delete app;
            if (window) {
                DestroyWindow(window);
            }
        }
        mContentFolder.reset();
    }

    // Files go under img/ and are registered in the "default" package, which the tests then name
    // in getTexture.
    void add(const std::string& name, const std::string& bytes) {
        content.write("img/" + name, bytes);
        KX::FileSystem::checkInstance()->registerFile("default", name, "/img/" + name);
    }

    // One frame drawing the given quads (skipped while their texture is not ready).
    void frame(const std::vector<KX::RenderData*>& quads = {}) {
        rs->beginFrame();
        for (KX::RenderData* quad : quads) {
            rs->draw(quad);
        }
        rs->endFrame();
    }

    // GetSurfaceLevel adds a COM reference, so it is released here. The mask drops alpha, leaving
    // 0xRRGGBB for near().
    uint32_t mainTexture(int x, int y) {
        IDirect3DSurface8* surface = nullptr;
        rs->getMainTexture()->getHandle()->GetSurfaceLevel(0, &surface);
        uint32_t pixel = 0;
        EXPECT_TRUE(KXP::readSurfacePixels(surface, x, y, 1, 1, &pixel));
        surface->Release();
        return pixel & 0xFFFFFF;
    }

    KXTest::TempDir content;
    std::shared_ptr<KXTest::CapturedLines> log = std::make_shared<KXTest::CapturedLines>();
    Application* app = nullptr;
    KX::RenderSystem* rs = nullptr;
    KX::TextureManager* tm = nullptr;

private:
    std::optional<KXTest::ContentFolderScope> mContentFolder;
};

// A textured quad covering (x, y, w, h) that holds one reference on the texture.
void makeQuad(KX::RenderData& quad, KX::Texture* texture, float x, float y, float w, float h) {
    // Corners run clockwise from (x, y). The far edges get texture coordinate 1 and the near edges
    // 0, so corner (x + w, y + h) maps to (1, 1).
    quad.allocateVertices(4);
    const float xs[4] = {x, x + w, x + w, x};
    const float ys[4] = {y, y, y + h, y + h};
    for (uint32_t i = 0; i < 4; ++i) {
        quad.setPosition(i, xs[i], ys[i]);
        quad.setDiffuse(i, 0xFFFFFFFF);
        quad.setTexCoord(i, xs[i] > x ? 1.0f : 0.0f, ys[i] > y ? 1.0f : 0.0f);
    }
    quad.addTexture(texture);
}

// Compares the blue, green and red bytes and ignores alpha. For example, 0xF00000 against 0xFF0000
// differs by 15 in red, which fails the default tolerance of 12.
bool near(uint32_t got, uint32_t want, int tolerance = 12) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

// 8 by 8 pixels: the left half red, the right half blue, all opaque.
std::vector<uint8_t> halves(int channels) {
    // Row-major with 3 or 4 channels per pixel: 8 * 8 * 4 = 256 bytes for RGBA.
    std::vector<uint8_t> out;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            bool left = x < 4;
            out.insert(out.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255)});
            if (channels == 4) {
                out.push_back(255);
            }
        }
    }
    return out;
}

// A request adds no reference (the count stays 0) and a second request returns the same pointer.
// The texture waits in the pending list until the frame end.
TEST_F(TextureFixture, TextureIsDecodedAtOnceAndCreatedAtTheNextFrameEnd) {
    add("halves_png", KXTest::encodePng(8, 8, 4, halves(4)));
    KX::Texture* texture = tm->getTexture("halves_png", "default");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(tm->getTexture("halves_png", "default"), texture);
    EXPECT_EQ(tm->findTexture("halves_png", "default"), texture);
    EXPECT_EQ(texture->getRefCount(), 0);
    EXPECT_FALSE(texture->isReady());
    EXPECT_EQ(tm->getPendingCount(), 1u);
    uint64_t before = tm->getTotalBytes();

    KX::RenderData quad;
    makeQuad(quad, texture, 0, 0, 16, 16);
    EXPECT_EQ(rs->draw(&quad), 0) << "not drawn before its device object exists";
    frame();
    EXPECT_TRUE(texture->isReady());
    EXPECT_EQ(texture->getImage(), nullptr) << "the decoded pixels are freed after the upload";
    EXPECT_EQ(tm->getPendingCount(), 0u);
    EXPECT_EQ(tm->getTotalBytes(), before) << "bytes stay counted while registered";

    frame({&quad});
    // The 8 by 8 image is stretched over 16 by 16, so pixel 2 falls in the red half and pixel 13
    // in the blue. Pixel (30, 30) lies outside the quad and stays black.
    EXPECT_TRUE(near(mainTexture(2, 8), 0xFF0000)) << std::hex << mainTexture(2, 8);
    EXPECT_TRUE(near(mainTexture(13, 8), 0x0000FF)) << std::hex << mainTexture(13, 8);
    EXPECT_EQ(mainTexture(30, 30), 0u);
}

TEST_F(TextureFixture, ReleasedTextureWaitsForTheFrameEndAndAFreshRequestLoadsAgain) {
    add("gem_png", KXTest::encodePng(8, 8, 4, halves(4)));
    KX::Texture* first = tm->getTexture("gem_png", "default");
    frame();
    uint64_t loaded = tm->getTotalBytes();
    first->addRef();
    first->addRef();
    // The two addRef calls leave two references, so only the second release removes the name.
    tm->release(first);
    EXPECT_EQ(tm->findTexture("gem_png", "default"), first) << "one reference is left";
    tm->release(first);
    EXPECT_EQ(tm->findTexture("gem_png", "default"), nullptr);
    EXPECT_EQ(tm->getDeferredCount(), 1u);
    // The bytes drop at the release by 8 * 8 * 4 = 256, while the peak keeps the loaded figure.
    EXPECT_EQ(tm->getTotalBytes(), loaded - 8 * 8 * 4);
    EXPECT_EQ(tm->getPeakBytes(), loaded);

    KX::Texture* second = tm->getTexture("gem_png", "default");
    EXPECT_NE(second, nullptr);
    EXPECT_FALSE(second->isReady()) << "a new texture, while the old one still waits";
    EXPECT_EQ(tm->getDeferredCount(), 1u);
    frame();
    EXPECT_EQ(tm->getDeferredCount(), 0u);
    EXPECT_TRUE(second->isReady());

    // Releasing an unknown texture changes nothing.
    KX::Texture stranger(4, 4, KX::TU_DEFAULT, KX::TF_A8R8G8B8);
    // Its name is unknown to the manager, so no deferred entry is added.
    tm->release(&stranger);
    EXPECT_EQ(tm->getDeferredCount(), 0u);
}

TEST_F(TextureFixture, TexturesRequestedOnAnotherThreadAreCreatedOnTheMainThread) {
    add("job_png", KXTest::encodePng(8, 8, 4, halves(4)));
    KX::Texture* fromJob = nullptr;
    // The request runs on a separate thread; a null handle afterwards shows that no device object
    // was made there.
    std::thread job([&] { fromJob = tm->getTexture("job_png", "default"); });
    job.join();
    ASSERT_NE(fromJob, nullptr);
    EXPECT_FALSE(fromJob->isReady());
    EXPECT_EQ(fromJob->getHandle(), nullptr) << "no device work on the job thread";
    frame();
    EXPECT_TRUE(fromJob->isReady());
}

TEST_F(TextureFixture, ThreadsAskingForOneNameAtOnceShareOneTexture) {
    // Large enough that both threads are still decoding when either registers.
    std::string file = KXTest::encodePng(1024, 1024, 4, std::vector<uint8_t>(1024 * 1024 * 4, 200));
    add("shared_png", file);
    KX::Texture* got[2] = {};
    std::atomic<int> waiting{2};
    // Each thread decrements the counter and then spins until both have done so, so both call
    // getTexture at nearly the same moment.
    auto load = [&](int side) {
        --waiting;
        while (waiting.load() > 0) {
        }
        got[side] = tm->getTexture("shared_png", "default");
    };
    std::thread a(load, 0);
    std::thread b(load, 1);
    a.join();
    b.join();
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(tm->findTexture("shared_png", "default"), got[0]);
    EXPECT_EQ(tm->getPendingCount(), 1u) << "the name is created once";
}

TEST_F(TextureFixture, EveryFileFormatUploadsWithItsColours) {
    // Two palette entries, red then blue. Indices pick entry 0 for the left four columns and entry
    // 1 for the right four.
    std::vector<uint8_t> palette = {255, 0, 0, 255, 0, 0, 255, 255};
    std::vector<uint8_t> indices;
    for (int i = 0; i < 64; ++i) {
        indices.push_back(i % 8 < 4 ? 0 : 1);
    }
    std::vector<uint8_t> kxtPalette(1024, 0);
    kxtPalette[0] = 255, kxtPalette[3] = 255, kxtPalette[6] = 255, kxtPalette[7] = 255;
    std::vector<uint8_t> kxtIndices;
    // 16 by 8 indices, with entry 0 in the left eight columns and entry 1 in the right eight.
    for (int i = 0; i < 16 * 8; ++i) {
        kxtIndices.push_back(i % 16 < 8 ? 0 : 1);
    }
    std::vector<uint8_t> alpha(64, 255);
    add("rgb_png", KXTest::encodePng(8, 8, 3, halves(3)));
    add("palette_png", KXTest::encodePalettePng(8, 8, palette, indices));
    add("tiled_kxt", KXTest::encodeKxtTiled32(8, 8, halves(4)));
    add("indexed_kxt", KXTest::encodeKxtTiledPalette(16, 8, kxtPalette, kxtIndices));
    add("blocks_dds", KXTest::encodeDdsDxt5(8, 8, halves(4)));
    add("photo_image", KXTest::encodeJpeg(8, 8, 3, halves(3)));
    add("photo_a_image", KXTest::encodeJpeg(8, 8, 1, alpha));
    const char* names[] = {"rgb_png", "palette_png", "tiled_kxt", "indexed_kxt", "blocks_dds", "photo_image"};
    std::vector<std::unique_ptr<KX::RenderData>> quads;
    std::vector<KX::RenderData*> drawn;
    // The quads sit 10 pixels apart and are 8 wide. The first frame creates the textures and the
    // second draws them.
    for (int i = 0; i < 6; ++i) {
        KX::Texture* texture = tm->getTexture(names[i], "default");
        quads.push_back(std::make_unique<KX::RenderData>());
        makeQuad(*quads.back(), texture, float(i * 10), 0, 8, 8);
        drawn.push_back(quads.back().get());
    }
    frame();
    frame(drawn);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        // The wider tolerance of 40 absorbs the loss from block compression and JPEG.
        EXPECT_TRUE(near(mainTexture(i * 10 + 1, 4), 0xFF0000, 40)) << std::hex << mainTexture(i * 10 + 1, 4);
        EXPECT_TRUE(near(mainTexture(i * 10 + 6, 4), 0x0000FF, 40)) << std::hex << mainTexture(i * 10 + 6, 4);
    }
}

TEST_F(TextureFixture, EmptyTextureIsFilledByItsOwner) {
    KX::Texture* rgba = tm->createEmptyTexture(4, 4, KX::TF_A8R8G8B8);
    KX::Texture* grey = tm->createEmptyTexture(4, 4, KX::TF_L8);
    // updatePixels returns 1 while the texture has no device object, and 0 once the frame end has
    // made one.
    EXPECT_EQ(rgba->updatePixels(4, 4, nullptr, 0), 1) << "no device object yet";
    frame();
    ASSERT_TRUE(rgba->isReady());
    ASSERT_TRUE(grey->isReady());
    std::vector<uint8_t> green;
    for (int i = 0; i < 16; ++i) {
        green.insert(green.end(), {0, 255, 0, 255});
    }
    EXPECT_EQ(rgba->updatePixels(4, 4, green.data(), 0), 0);
    std::vector<uint8_t> mid(16, 128);
    EXPECT_EQ(grey->updatePixels(4, 4, mid.data(), 18), 0);
    KX::RenderData a;
    KX::RenderData b;
    makeQuad(a, rgba, 0, 0, 8, 8);
    makeQuad(b, grey, 20, 0, 8, 8);
    frame({&a, &b});
    EXPECT_TRUE(near(mainTexture(4, 4), 0x00FF00)) << std::hex << mainTexture(4, 4);
    EXPECT_TRUE(near(mainTexture(24, 4), 0x808080)) << std::hex << mainTexture(24, 4);
    // The names count up over the whole process.
    int announced = 0;
    for (const std::string& line : log->lines()) {
        // rfind with position 0 matches only at the start, which makes it a prefix test.
        announced += line.rfind("Creating empty texture... (emptytexture", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(announced, 2);
}

TEST_F(TextureFixture, ATextureTheDeviceRefusesLeavesThePendingList) {
    // The 192-byte payload does not fit the 6 by 8 layout it declares, and the log line below must
    // say so.
    add("broken_kxt", KXTest::kxtFile(2, 6, 8, 192, std::string(192, 'x')));
    KX::Texture* broken = tm->getTexture("broken_kxt", "default");
    add("fine_png", KXTest::encodePng(8, 8, 4, halves(4)));
    KX::Texture* fine = tm->getTexture("fine_png", "default");
    add("other_dds", KXTest::ddsFile(8, 4, "ATI2", 4, std::string(32, 'd')));
    KX::Texture* unknown = tm->getTexture("other_dds", "default");
    frame();
    EXPECT_FALSE(broken->isReady());
    EXPECT_FALSE(unknown->isReady()) << "a DDS pixel format nobody decodes is refused, not uploaded as noise";
    EXPECT_EQ(unknown->getHandle(), nullptr);
    // Refused textures leave the pending list instead of being retried, so they cannot block later
    // textures.
    EXPECT_TRUE(fine->isReady()) << "the refused texture does not hold up the list";
    EXPECT_EQ(tm->getPendingCount(), 0u);
    EXPECT_TRUE(log->contains("ERROR: KXT image broken_kxt: 6x8 layout 2 does not match its payload of 192 bytes"));
}

// An image that reports its own deletion.
class WatchedImage : public KX::PngImage {
public:
    // A 2 by 2 RGBA image has a pitch of 2 * 4 = 8 and a size of 8 * 2 = 16. The () zero-fills the
    // buffer.
    explicit WatchedImage(bool* deleted) : mDeleted(deleted) {
        mFormat = KX::IMAGE_FORMAT_RGBA;
        mWidth = 2;
        mHeight = 2;
        mSize = 16;
        mPitch = 8;
        mData = new uint8_t[16]();
    }
    // Sets the caller's flag, which lets the test see when the manager deletes the image.
    ~WatchedImage() override { *mDeleted = true; }

private:
    bool* mDeleted;
};

TEST_F(TextureFixture, AddTextureOwnsTheImageEvenWhenTheNameIsTaken) {
    bool firstDeleted = false;
    bool secondDeleted = false;
    // addTexture takes ownership of the image it is given.
    KX::Texture* texture = tm->addTexture("logo", "default", new WatchedImage(&firstDeleted));
    // The name is taken, so the same texture comes back and the new image is deleted at once.
    EXPECT_EQ(tm->addTexture("logo", "default", new WatchedImage(&secondDeleted)), texture);
    EXPECT_TRUE(secondDeleted);
    EXPECT_FALSE(firstDeleted);
    frame();
    // The first image stays alive until the frame end has uploaded it.
    EXPECT_TRUE(firstDeleted) << "freed once the texture was created";
}

using TextureFixtureDeathTest = TextureFixture;

// exit(0) after each statement makes a child that raised no fatal error end with 0, which fails
// the 255 expectation instead of letting the child run on.
TEST_F(TextureFixtureDeathTest, UnknownFilesAndFormatsAreFatal) {
    add("notes_txt", "just some text");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            tm->getTexture("notes_txt", "default");
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Failed to load image");
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            tm->createEmptyTexture(4, 4, 7);
            tm->createPendingTextures();
            exit(0);
        },
        ::testing::ExitedWithCode(255), "Unknow texture format");
}

} // namespace
