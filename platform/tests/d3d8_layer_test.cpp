#include "kx_d3dx8.h"
#include "kx_platform.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string assembleError(const std::string& text) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXAssembleShader(text.c_str(), static_cast<UINT>(text.size()), 0, nullptr, &code, &errors);
    std::string message;
    if (FAILED(hr)) {
        EXPECT_EQ(code, nullptr);
        message = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "(no error text)";
    }
    if (code) {
        code->Release();
    }
    if (errors) {
        errors->Release();
    }
    return message;
}

TEST(ShaderAssembler, AcceptsTheInstructionsOurContentUses) {
    const char* good[] = {
        "ps.1.4;\ndef c0, 0.15f, 0.15f, 1.0f, 1.0f;\ntexcrd r2.xyz, t0;\ntexld r1, t0;\nmov r2.w, r2.x;\n"
        "sub r1, r1, c1;\nmul r1, r1, c0;\nadd r1, r1, r2;\nphase\ntexld r0, r1;",
        "ps.1.4\nmad_sat r0, v0, c1, -r1.a\nlrp r0.rgb, c0, r0, v0 // comment\n",
        "vs.1.1\nm4x4 oPos, v0, c0\nmov oD0, v1\nmov oT0.xy, v2\ndp4 r0.x, v0, c4\nrcp r1, r0.x\n",
    };
    for (const char* text : good) {
        EXPECT_EQ(assembleError(text), "") << text;
    }
}

TEST(ShaderAssembler, RefusesWhatItDoesNotKnowNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"ps.1.4\nfrob r0, r1\n", "line 2: unknown instruction 'frob'"},
        {"ps.2.0\nmov r0, v0\n", "line 1: unsupported shader version 'ps.2.0' (vs.1.1 and ps.1.4 are known)"},
        {"", "line 1: missing shader version"},
        {"ps.1.4\nmov r9, v0\n", "line 2: register 'r9' out of range"},
        {"ps.1.4\nmov r0, q0\n", "line 2: unknown register 'q0'"},
        {"ps.1.4\nadd r0, v0\n", "line 2: 'add' takes 3 operands"},
        {"ps.1.4\nmov r0.xq, v0\n", "line 2: bad write mask 'xq'"},
        {"ps.1.4\nmov r0, v0_foo\n", "line 2: unknown source modifier '_foo'"},
        {"ps.1.4\ndef c0, 1, 2, x, 4\n", "line 2: bad number 'x'"},
        {"vs.1.1\ntexld r0, t0\n", "line 2: unknown instruction 'texld'"},
        {"vs.1.1\nm4x4 oPos, v0, c94\n", "line 2: matrix registers out of range"},
        {"ps.1.4\nmov t0, v0\n", "line 2: register 't0' cannot be written"},
        // A program that never writes its result, as a text cut early leaves it.
        {"ps.1.4\ndef c0, 1, 2, 3, 4\ntexld r1, t0\n", "line 3: the program ends without writing r0"},
        {"ps.1.4\n// the colour comes la", "line 2: the program ends without writing r0"},
        {"vs.1.1\nmov oD0, v1\nmov oT0, v2\n\n", "line 3: the program ends without writing oPos"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(assembleError(c.text), c.message) << c.text;
    }
}

TEST(D3DXMatrix, OrthoAndRotationMapPointsAsDirect3DDoes) {
    auto apply = [](const D3DXMATRIX& m, float x, float y, float out[4]) {
        float in[4] = {x, y, 0.0f, 1.0f};
        for (int c = 0; c < 4; ++c) {
            out[c] = 0.0f;
            for (int r = 0; r < 4; ++r) {
                out[c] += in[r] * m.m[r][c];
            }
        }
    };
    D3DXMATRIX ortho;
    D3DXMatrixOrthoOffCenterLH(&ortho, 0.0f, 64.0f, 0.0f, 48.0f, 0.0f, 128.0f);
    float p[4];
    apply(ortho, 0.0f, 0.0f, p);
    EXPECT_FLOAT_EQ(p[0], -1.0f);
    EXPECT_FLOAT_EQ(p[1], -1.0f);
    apply(ortho, 64.0f, 48.0f, p);
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[1], 1.0f);

    D3DXMATRIX rotation;
    D3DXMATRIX translation;
    D3DXMATRIX both;
    D3DXMatrixRotationZ(&rotation, 3.14159265f / 2.0f);
    D3DXMatrixTranslation(&translation, 10.0f, 0.0f, 0.0f);
    D3DXMatrixMultiply(&both, &rotation, &translation); // rotate first, then move
    apply(both, 1.0f, 0.0f, p);
    EXPECT_NEAR(p[0], 10.0f, 1e-6);
    EXPECT_NEAR(p[1], 1.0f, 1e-6);
}

LRESULT plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Vertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};

// A device on a hidden window, drawing pre-transformed quads in target pixels.
class LayerDevice : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY") || !KXP::ensureVideo()) {
            GTEST_SKIP() << "no display";
        }
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = plainProc;
        windowClass.lpszClassName = L"LayerTest";
        RegisterClassExW(&windowClass);
        // A client area of the back buffer's size, as the engine keeps it.
        RECT frame = {0, 0, 16, 16};
        AdjustWindowRect(&frame, WS_CAPTION, FALSE);
        window = CreateWindowExW(0, L"LayerTest", L"layer", WS_CAPTION, 0, 0, frame.right - frame.left,
                                 frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 16;
        pp.BackBufferHeight = 16;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.hDeviceWindow = window;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_DYNAMIC, 0x142, D3DPOOL_DEFAULT, &vb),
                  D3D_OK);
        device->SetStreamSource(0, vb, sizeof(Vertex));
        device->SetVertexShader(0x142);
        // Target pixels to clip space: x / 8 - 1, 1 - y / 8.
        D3DXMATRIX projection;
        D3DXMatrixIdentity(&projection);
        projection.m[0][0] = 2.0f / 16.0f;
        projection.m[1][1] = -2.0f / 16.0f;
        projection.m[3][0] = -1.0f;
        projection.m[3][1] = 1.0f;
        D3DXMATRIX identity;
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTransform(D3DTS_VIEW, D3DXMatrixIdentity(&identity));
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    void TearDown() override {
        if (vb) {
            vb->Release();
        }
        if (device) {
            device->Release();
        }
        if (d3d) {
            d3d->Release();
        }
        if (window) {
            DestroyWindow(window);
        }
    }

    // Resets the device to a square back buffer of the size and sets the
    // stream and states the drawing tests draw with again.
    void resetTo(UINT size) {
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = size;
        pp.BackBufferHeight = size;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = window;
        ASSERT_EQ(device->Reset(&pp), D3D_OK);
        device->SetStreamSource(0, vb, sizeof(Vertex));
        device->SetVertexShader(0x142);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }

    // A quad over whole pixels [x0, x1) × [y0, y1) as a strip of two triangles.
    // Its texture coordinates run from 0 to uRight across and 0 to 1 down.
    void quad(float x0, float y0, float x1, float y1, uint32_t diffuse, float uRight = 1.0f) {
        BYTE* bytes = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &bytes, D3DLOCK_DISCARD), D3D_OK);
        // Direct3D pixel centres are integers: edges sit half a pixel before them.
        Vertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0, diffuse, 0, 0},
                       {x1 - 0.5f, y0 - 0.5f, 0, diffuse, uRight, 0},
                       {x0 - 0.5f, y1 - 0.5f, 0, diffuse, 0, 1},
                       {x1 - 0.5f, y1 - 0.5f, 0, diffuse, uRight, 1}};
        memcpy(bytes, v, sizeof(v));
        vb->Unlock();
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    }

    uint32_t pixel(int x, int y) {
        IDirect3DSurface8* target = nullptr;
        device->GetRenderTarget(&target);
        uint32_t value = 0;
        EXPECT_TRUE(KXP::readSurfacePixels(target, x, y, 1, 1, &value));
        target->Release();
        return value & 0xFFFFFF;
    }

    // A texture of one colour; a clear texel at its bottom right when asked.
    IDirect3DTexture8* solidTexture(D3DFORMAT format, uint32_t argb, UINT width = 2, bool clearCorner = false) {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, 2, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        auto* texels = static_cast<uint32_t*>(locked.pBits);
        for (UINT i = 0; i < width * 2; ++i) {
            texels[i] = argb;
        }
        if (clearCorner) {
            texels[width * 2 - 1] = argb & 0xFFFFFF;
        }
        texture->UnlockRect(0);
        return texture;
    }

    // Quads over whole pixels in one indexed draw, as the engine batches
    // them: vertices v..v+3 of each, indices v, v+1, v+2, v+2, v+3, v.
    struct Box {
        float x0, y0, x1, y1;
        uint32_t diffuse;
    };
    void batch(const std::vector<Box>& boxes) {
        UINT count = UINT(boxes.size());
        IDirect3DVertexBuffer8* vertices = nullptr;
        IDirect3DIndexBuffer8* indices = nullptr;
        UINT vertexBytes = 4 * count * sizeof(Vertex);
        ASSERT_EQ(device->CreateVertexBuffer(vertexBytes, D3DUSAGE_DYNAMIC, 0x142, D3DPOOL_DEFAULT, &vertices), D3D_OK);
        ASSERT_EQ(device->CreateIndexBuffer(12 * count, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices),
                  D3D_OK);
        BYTE* bytes = nullptr;
        ASSERT_EQ(vertices->Lock(0, 0, &bytes, D3DLOCK_DISCARD), D3D_OK);
        auto* v = reinterpret_cast<Vertex*>(bytes);
        for (const Box& b : boxes) {
            *v++ = {b.x0 - 0.5f, b.y0 - 0.5f, 0, b.diffuse, 0, 0};
            *v++ = {b.x1 - 0.5f, b.y0 - 0.5f, 0, b.diffuse, 1, 0};
            *v++ = {b.x1 - 0.5f, b.y1 - 0.5f, 0, b.diffuse, 1, 1};
            *v++ = {b.x0 - 0.5f, b.y1 - 0.5f, 0, b.diffuse, 0, 1};
        }
        vertices->Unlock();
        ASSERT_EQ(indices->Lock(0, 0, &bytes, 0), D3D_OK);
        auto* index = reinterpret_cast<uint16_t*>(bytes);
        for (UINT q = 0; q < count; ++q) {
            const uint16_t pattern[6] = {0, 1, 2, 2, 3, 0};
            for (uint16_t k : pattern) {
                *index++ = uint16_t(4 * q + k);
            }
        }
        indices->Unlock();
        device->SetStreamSource(0, vertices, sizeof(Vertex));
        device->SetIndices(indices, 0);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4 * count, 0, 2 * count), D3D_OK);
        device->SetStreamSource(0, vb, sizeof(Vertex));
        device->SetIndices(nullptr, 0);
        vertices->Release();  // the recorded draw holds them until it is carried out
        indices->Release();
    }

    // A render texture without alpha and its surface, or null.
    IDirect3DSurface8* renderTexture(UINT width, UINT height, IDirect3DTexture8*& texture) {
        IDirect3DSurface8* surface = nullptr;
        if (device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                  &texture) == D3D_OK) {
            texture->GetSurfaceLevel(0, &surface);
        }
        return surface;
    }

    // Tells the device the window needs drawing, as the window system does.
    void expose() {
        SDL_Event exposed = {};
        exposed.type = SDL_WINDOWEVENT;
        exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
        exposed.window.windowID = SDL_GetWindowID(KXP::sdlWindow(window));
        SDL_PushEvent(&exposed);
    }

    // Presents the frame, drawn even when like the one before, and tells the
    // fragments it shaded.
    uint64_t presentCounted() {
        expose();
        KXP::FrameStatistics before = KXP::frameStatistics();
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        return KXP::frameStatistics().fragments - before.fragments;
    }

    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
};

TEST_F(LayerDevice, TexturesAlphaTestAndClearBehaveAsDirect3D) {
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202020, 1.0f, 0);
    EXPECT_EQ(pixel(0, 0), 0x202020u) << "a clear ignores the colour write mask";
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);

    // No texture: the vertex colour alone, with exact pixel coverage.
    quad(0, 0, 4, 4, 0xFF00FF00);
    EXPECT_EQ(pixel(3, 3), 0x00FF00u);
    EXPECT_EQ(pixel(4, 3), 0x202020u);

    // A texture without alpha samples opaque even where its bytes say 0.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    IDirect3DTexture8* opaque = solidTexture(D3DFMT_X8R8G8B8, 0x00FF0000);
    device->SetTexture(0, opaque);
    quad(4, 0, 8, 4, 0xFFFFFFFF);
    EXPECT_EQ(pixel(5, 1), 0xFF0000u);

    // With alpha it is transparent; the alpha test drops it before blending.
    IDirect3DTexture8* clear = solidTexture(D3DFMT_A8R8G8B8, 0x000000FF);
    device->SetTexture(0, clear);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    quad(8, 0, 12, 4, 0xFFFFFFFF);
    EXPECT_EQ(pixel(9, 1), 0x202020u);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    quad(8, 0, 12, 4, 0xFFFFFFFF);
    EXPECT_EQ(pixel(9, 1), 0x0000FFu) << "without the test the texel is written";

    // Vertex colours are read B, G, R, A from memory.
    device->SetTexture(0, nullptr);
    quad(0, 8, 4, 12, 0xFF123456);
    EXPECT_EQ(pixel(1, 9), 0x123456u);
    opaque->Release();
    clear->Release();
}

// A draw that cannot drop a fragment takes a program without the alpha test:
// it writes the pixels the test's program writes where every fragment passes,
// and a later draw that tests with the same stages still drops fragments.
TEST_F(LayerDevice, TheAlphaTestHoldsOnlyWhereItCanDropAFragmentAndChangesNoPixelElsewhere) {
    IDirect3DSurface8* target = nullptr;
    device->GetRenderTarget(&target);
    // A clear texel, drawn first by a program that cannot drop it: the test
    // with the same stages still drops it.
    IDirect3DTexture8* clear = solidTexture(D3DFMT_A8R8G8B8, 0x000000FF);
    device->SetTexture(0, clear);
    struct Case {
        BOOL test;
        DWORD function;
        uint32_t expected;
    };
    const Case cases[] = {{FALSE, D3DCMP_GREATEREQUAL, 0x0000FF}, {TRUE, D3DCMP_ALWAYS, 0x0000FF},
                          {TRUE, D3DCMP_GREATEREQUAL, 0x202020}, {FALSE, D3DCMP_NEVER, 0x0000FF},
                          {TRUE, D3DCMP_NEVER, 0x202020}};
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_ALPHATESTENABLE, c.test);
        device->SetRenderState(D3DRS_ALPHAFUNC, c.function);
        device->SetRenderState(D3DRS_ALPHAREF, 1);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202020, 1.0f, 0);
        quad(0, 0, 4, 4, 0xFFFFFFFF);
        EXPECT_EQ(pixel(1, 1), c.expected) << "test " << c.test << ", function " << c.function;
    }
    clear->Release();

    // A picture with detail in every texel, stretched with filtering under a
    // grey whose alpha keeps the draw from counting as opaque.
    IDirect3DTexture8* picture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &picture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(picture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (uint32_t i = 0; i < 64; ++i) {
        static_cast<uint32_t*>(locked.pBits)[i] =
            0xFF000000u | (i * 37 % 256) << 16 | (i * 101 % 256) << 8 | (i * 59 % 256);
    }
    picture->UnlockRect(0);
    device->SetTexture(0, picture);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    auto drawn = [&](BOOL test, DWORD function) {
        device->SetRenderState(D3DRS_ALPHATESTENABLE, test);
        device->SetRenderState(D3DRS_ALPHAFUNC, function);
        device->SetRenderState(D3DRS_ALPHAREF, 0);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        quad(0, 0, 16, 16, 0xF0B0A090);
        std::vector<uint32_t> pixels(256);
        EXPECT_TRUE(KXP::readSurfacePixels(target, 0, 0, 16, 16, pixels.data()));
        return pixels;
    };
    const std::vector<uint32_t> tested = drawn(TRUE, D3DCMP_GREATEREQUAL);  // every fragment passes
    EXPECT_EQ(drawn(FALSE, D3DCMP_GREATEREQUAL), tested);
    EXPECT_EQ(drawn(TRUE, D3DCMP_ALWAYS), tested);
    picture->Release();
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetTexture(0, nullptr);
    target->Release();
}

// The fixed pipeline stops at the first disabled stage: textures left bound
// past it draw nothing different and take no program of their own.
TEST_F(LayerDevice, TexturesPastTheFirstDisabledStageChangeNeitherPictureNorProgram) {
    IDirect3DTexture8* red = solidTexture(D3DFMT_X8R8G8B8, 0x00FF0000);
    IDirect3DTexture8* blue = solidTexture(D3DFMT_X8R8G8B8, 0x000000FF);
    device->SetTexture(0, red);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    quad(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(pixel(1, 1), 0xFF0000u);
    const uint64_t built = KXP::frameStatistics().programsBuilt;
    for (DWORD stage : {1u, 2u, 3u}) {
        device->SetTexture(stage, blue);
        quad(0, 0, 4, 4, 0xFFFFFFFF);
        EXPECT_EQ(pixel(1, 1), 0xFF0000u) << "stage " << stage;
    }
    EXPECT_EQ(KXP::frameStatistics().programsBuilt, built);
    // An enabled second stage does read its texture.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    quad(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(pixel(1, 1), 0x0000FFu);
    for (DWORD stage : {1u, 2u, 3u}) {
        device->SetTexture(stage, nullptr);
    }
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTexture(0, nullptr);
    red->Release();
    blue->Release();
}

TEST_F(LayerDevice, RenderTexturesKeepDirect3DRowOrderAndViewport) {
    IDirect3DTexture8* target = nullptr;
    IDirect3DSurface8* surface = renderTexture(8, 4, target);
    ASSERT_NE(surface, nullptr);
    IDirect3DSurface8* back = nullptr;
    device->GetRenderTarget(&back);
    device->SetRenderTarget(surface, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL)
        << "no depth-stencil surface bound";
    quad(0, 0, 16, 8, 0xFFFFFFFF); // the top half of the 8x4 target in its own pixels
    uint32_t top = 0;
    uint32_t bottom = 0;
    KXP::readSurfacePixels(surface, 0, 0, 1, 1, &top);
    KXP::readSurfacePixels(surface, 0, 3, 1, 1, &bottom);
    EXPECT_EQ(top & 0xFFFFFF, 0xFFFFFFu) << "row 0 is the top";
    EXPECT_EQ(bottom & 0xFFFFFF, 0x000000u);
    surface->Release();
    device->SetRenderTarget(back, nullptr);
    back->Release();
    target->Release();
}

TEST_F(LayerDevice, RecordedDrawsSampleATextureAsItWasWhenDrawn) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    IDirect3DTexture8* texture = solidTexture(D3DFMT_X8R8G8B8, 0x00FF0000);
    device->SetTexture(0, texture);
    quad(0, 0, 4, 4, 0xFFFFFFFF);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int i = 0; i < 4; ++i) {
        static_cast<uint32_t*>(locked.pBits)[i] = 0x000000FF;
    }
    texture->UnlockRect(0);
    quad(4, 0, 8, 4, 0xFFFFFFFF);
    device->SetTexture(0, nullptr);
    texture->Release(); // the recorded draws keep it alive until they are carried out
    EXPECT_EQ(pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(pixel(5, 1), 0x0000FFu);
}

TEST_F(LayerDevice, AFrameLikeThePreviousIsNeitherDrawnNorPresentedAgain) {
    struct Step {
        uint32_t colour;
        bool readBeforePresent;
        bool expose;
        bool presented;
        const char* why;
    };
    const Step steps[] = {
        {0xFF00FF00, false, false, true, "the first frame"},
        {0xFF00FF00, false, false, false, "the same frame again"},
        {0xFF0000FF, false, false, true, "a new colour"},
        {0xFF0000FF, false, false, false, "still"},
        {0xFF0000FF, false, true, true, "the window was exposed"},
        {0xFF0000FF, true, false, true, "read back before presenting"},
        {0xFF0000FF, false, false, false, "still again"},
    };
    for (const Step& step : steps) {
        if (step.expose) {
            expose();
        }
        KXP::FrameStatistics before = KXP::frameStatistics();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        quad(0, 0, 8, 8, step.colour);
        if (step.readBeforePresent) {
            EXPECT_EQ(pixel(1, 1), step.colour & 0xFFFFFF) << step.why;
        }
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        KXP::FrameStatistics after = KXP::frameStatistics();
        EXPECT_EQ(after.frames - before.frames, 1u) << step.why;
        EXPECT_EQ(after.presents - before.presents, step.presented ? 1u : 0u) << step.why;
        // Skipped or not, the back buffer holds the frame.
        EXPECT_EQ(pixel(1, 1), step.colour & 0xFFFFFF) << step.why;
        EXPECT_EQ(pixel(9, 9), 0x000000u) << step.why;
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(LayerDevice, AQuadMovingOutsideTheTargetPresentsNoNewFrameAndOneEnteringItDoes) {
    // A green square stays; a second square moves beyond one edge or another,
    // then comes into the target by a pixel.
    struct Step {
        float x, y;
        bool presented;
        const char* why;
    };
    const Step steps[] = {
        {40, 0, true, "the first frame"},
        {48, 0, false, "right of the target"},
        {-20, 4, false, "left of it"},
        {4, -30, false, "above it"},
        {4, 17, false, "below it"},
        {-7, 4, true, "a pixel inside the left edge"},
        {-7, 4, false, "still"},
    };
    for (const Step& step : steps) {
        KXP::FrameStatistics before = KXP::frameStatistics();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        quad(8, 8, 12, 12, 0xFF00FF00);
        quad(step.x, step.y, step.x + 8, step.y + 8, 0xFFFF0000);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        KXP::FrameStatistics after = KXP::frameStatistics();
        EXPECT_EQ(after.presents - before.presents, step.presented ? 1u : 0u) << step.why;
        EXPECT_EQ(pixel(9, 9), 0x00FF00u) << step.why;
    }
    EXPECT_EQ(pixel(0, 5), 0xFF0000u) << "the square that came in is drawn";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(LayerDevice, AClearedDepthHoldsForTheFirstDrawThatTestsIt) {
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    IDirect3DSurface8* back = nullptr;
    device->GetRenderTarget(&back);
    device->SetRenderTarget(back, depth);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    struct Case {
        float clearZ;
        uint32_t expected;  // the quads sit at depth 0: only a cleared depth above it lets the tested one through
    };
    const Case cases[] = {{1.0f, 0x00FF00}, {0.0f, 0x0000FF}, {1.0f, 0x00FF00}};
    for (const Case& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, c.clearZ, 0);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        quad(0, 0, 16, 16, 0xFF0000FF);  // untested: always drawn
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        quad(0, 0, 16, 16, 0xFF00FF00);
        EXPECT_EQ(pixel(8, 8), c.expected) << "depth cleared to " << c.clearZ;
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderTarget(back, nullptr);
    back->Release();
    depth->Release();
}

// Textures and render textures are in the memory ledger while they live. A
// depth-stencil surface takes no storage while nothing tests depth or stencil
// (its depth clears wait for such a draw); a stencil mask then works on it.
// The back buffer takes none while its frames are drawn into the window.
// Frames drawn whole, as with damage tracking switched off, for the test's length.
struct WholeFrames {
    WholeFrames() { KXP::setDamageTracking(false); }
    ~WholeFrames() { KXP::setDamageTracking(true); }
};

TEST_F(LayerDevice, TheMemoryLedgerHoldsTexturesAndADepthStencilSurfaceOnlyOnceUsed) {
    WholeFrames whole;  // drawn straight into the window
    const KXP::MemoryStatistics fresh = KXP::memoryStatistics();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    quad(0, 0, 4, 4, 0xFFFF0000);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(KXP::memoryStatistics().renderTargets, fresh.renderTargets) << "the frame went to the window";
    EXPECT_EQ(pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(KXP::memoryStatistics().renderTargets - fresh.renderTargets, 16u * 16u * 4u) << "read back";

    const KXP::MemoryStatistics start = KXP::memoryStatistics();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(32, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DTexture8* target = nullptr;
    IDirect3DSurface8* targetSurface = renderTexture(16, 8, target);
    ASSERT_NE(targetSurface, nullptr);
    EXPECT_EQ(KXP::memoryStatistics().textures - start.textures, 32u * 16u * 4u);
    EXPECT_EQ(KXP::memoryStatistics().renderTargets - start.renderTargets, 16u * 8u * 4u);
    targetSurface->Release();
    target->Release();
    texture->Release();
    EXPECT_EQ(KXP::memoryStatistics().textures, start.textures);
    EXPECT_EQ(KXP::memoryStatistics().renderTargets, start.renderTargets);

    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    IDirect3DSurface8* back = nullptr;
    device->GetRenderTarget(&back);
    device->SetRenderTarget(back, depth);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    quad(0, 0, 16, 16, 0xFF0000FF);
    EXPECT_EQ(pixel(8, 8), 0x0000FFu);
    EXPECT_EQ(KXP::memoryStatistics().renderTargets, start.renderTargets) << "nothing tested depth or stencil";

    // A mask over the left half, then green where the mask is.
    device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    quad(0, 0, 8, 16, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    quad(0, 0, 16, 16, 0xFF00FF00);
    EXPECT_EQ(pixel(4, 8), 0x00FF00u);
    EXPECT_EQ(pixel(12, 8), 0x0000FFu);
    EXPECT_EQ(KXP::memoryStatistics().renderTargets - start.renderTargets, 16u * 16u * 4u);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderTarget(back, nullptr);
    back->Release();
    depth->Release();
    // The recorded frame holds the surface until it is presented.
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(KXP::memoryStatistics().renderTargets, start.renderTargets);
}

TEST_F(LayerDevice, DrawsHiddenUnderAnOpaqueQuadAreLeftOutAndThePictureStays) {
    KXP::setFragmentCounting(true);
    IDirect3DTexture8* solid = solidTexture(D3DFMT_A8R8G8B8, 0xFF0000FF);
    IDirect3DTexture8* noAlpha = solidTexture(D3DFMT_X8R8G8B8, 0x000000FF);
    IDirect3DTexture8* holed = solidTexture(D3DFMT_A8R8G8B8, 0xFF0000FF, 2, true);
    IDirect3DTexture8* sheet = solidTexture(D3DFMT_A8R8G8B8, 0xFF0000FF, 64, true);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    struct Case {
        const char* what;
        IDirect3DTexture8* texture;
        uint32_t diffuse;
        DWORD destBlend;
        float bottom;           // the upper quad's lower edge; 16 covers the target
        float uRight;           // how much of the texture's width it shows
        uint32_t at2x2, at12x12;  // pixels after the frame
        int lowerShown;           // pixels where the lower quad shows
    };
    // The lower quad is white over the whole target; the upper one is drawn over it.
    const Case cases[] = {
        {"an opaque vertex colour", nullptr, 0xFF00FF00, D3DBLEND_INVSRCALPHA, 16, 1, 0x00FF00, 0x00FF00, 0},
        {"an opaque texture", solid, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, 16, 1, 0x0000FF, 0x0000FF, 0},
        {"a texture without alpha", noAlpha, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, 16, 1, 0x0000FF, 0x0000FF, 0},
        {"a translucent vertex colour", nullptr, 0x8000FF00, D3DBLEND_INVSRCALPHA, 16, 1, 0x7FFF7F, 0x7FFF7F, 256},
        {"a texture with a clear texel", holed, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, 16, 1, 0x0000FF, 0xFFFFFF, 256},
        {"the opaque part of a sheet", sheet, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, 16, 0.25f, 0x0000FF, 0x0000FF, 0},
        {"a sheet up to its clear texel", sheet, 0xFFFFFFFF, D3DBLEND_INVSRCALPHA, 16, 1, 0x0000FF, 0x0000FF, 256},
        {"an added colour", nullptr, 0xFF0000FF, D3DBLEND_ONE, 16, 1, 0xFFFFFF, 0xFFFFFF, 256},
        {"a quad over part of it", nullptr, 0xFF00FF00, D3DBLEND_INVSRCALPHA, 8, 1, 0x00FF00, 0xFFFFFF, 128},
    };
    // Fragments shaded for a frame of the upper quad, over the lower one or alone.
    auto frameFragments = [&](bool withLower, const Case& c) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetTexture(0, nullptr);
        if (withLower) {
            quad(0, 0, 16, 16, 0xFFFFFFFF);
        }
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, c.destBlend);
        device->SetTexture(0, c.texture);
        quad(0, 0, 16, c.bottom, c.diffuse, c.uRight);
        expose();  // drawn and counted even when like the frame before
        KXP::FrameStatistics before = KXP::frameStatistics();
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        uint64_t fragments = KXP::frameStatistics().fragments - before.fragments;
        if (withLower) {
            EXPECT_EQ(pixel(2, 2), c.at2x2) << c.what;
            EXPECT_EQ(pixel(12, 12), c.at12x12) << c.what;
        }
        return fragments;
    };
    for (const Case& c : cases) {
        uint64_t both = frameFragments(true, c);
        if (!both) {
            GTEST_SKIP() << "the driver counts no fragments";
        }
        uint64_t upperAlone = frameFragments(false, c);
        if (c.lowerShown == 0) {
            EXPECT_EQ(both, upperAlone) << c.what << ": the hidden quad was drawn";
        } else {
            EXPECT_GE(both, upperAlone + uint64_t(c.lowerShown)) << c.what << ": the lower quad shows and must be drawn";
        }
    }
    device->SetTexture(0, nullptr);
    solid->Release();
    noAlpha->Release();
    holed->Release();
    sheet->Release();
    KXP::setFragmentCounting(false);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// A clear whose colour later opaque quads overwrite everywhere is left out;
// where any pixel would still show it, or the quad lets it through, it is not.
TEST_F(LayerDevice, AClearIsLeftOutOnlyWhereOpaqueQuadsOverwriteAllOfIt) {
    struct Case {
        const char* what;
        float right;          // the quad's right edge; 16 covers the target
        uint32_t diffuse;
        DWORD writeMask;
        uint32_t atCentre, atRightEdge;  // after the second frame, cleared to blue
    };
    const Case cases[] = {
        {"an opaque quad over all of it", 16, 0xFF00FF00, 0xF, 0x00FF00, 0x00FF00},
        {"an opaque quad short of one column", 15, 0xFF00FF00, 0xF, 0x00FF00, 0x0000FF},
        {"a translucent quad over all of it", 16, 0x0000FF00, 0xF, 0x0000FF, 0x0000FF},
        {"an opaque quad writing only red and alpha", 16, 0xFF00FF00, 0x9, 0x0000FF, 0x0000FF},
    };
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (const Case& c : cases) {
        // Red under the quad first: a clear wrongly left out in the second frame leaves it showing.
        for (D3DCOLOR clearColour : {D3DCOLOR(0xFFFF0000), D3DCOLOR(0xFF0000FF)}) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColour, 1.0f, 0);
            device->SetRenderState(D3DRS_COLORWRITEENABLE, c.writeMask);
            quad(0, 0, c.right, 16, c.diffuse);
            device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        EXPECT_EQ(pixel(8, 8), c.atCentre) << c.what;
        EXPECT_EQ(pixel(15, 8), c.atRightEdge) << c.what;
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

TEST_F(LayerDevice, QuadsOfABatchedDrawThatChangeNoPixelAreLeftOutAndThePictureStays) {
    KXP::setFragmentCounting(true);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, clear = 0x000000FF;
    const Box left{0, 0, 8, 8, red}, right{8, 0, 16, 8, green}, below{0, 8, 8, 16, red};
    struct Case {
        const char* what;
        DWORD srcBlend, destBlend;
        std::vector<Box> batched;  // one indexed draw
        bool over;                 // a blue quad drawn after it over the top left and a pixel more
        std::vector<Box> shown;    // the quads that change a pixel, drawn alone for the count
        uint32_t at2x2, at10x2, at2x10;
    };
    const DWORD byAlpha = D3DBLEND_SRCALPHA, rest = D3DBLEND_INVSRCALPHA, whole = D3DBLEND_ONE;
    const Box cover{0, 0, 10, 10, blue}, overHalf{0, 0, 10, 10, 0x800000FF}, clearRight{8, 0, 16, 8, clear};
    const Case cases[] = {
        {"a later quad of the draw hides the first", byAlpha, rest, {left, right, cover}, false, {right, cover},
         0x0000FF, 0x00FF00, 0x000000},
        {"a translucent later quad hides nothing", byAlpha, rest, {left, right, overHalf}, false,
         {left, right, overHalf}, 0x7F0080, 0x00FF00, 0x000000},
        {"a later draw hides the first quad of three", byAlpha, rest, {left, right, below}, true, {right, below},
         0x0000FF, 0x00FF00, 0xFF0000},
        {"a later draw hides the middle quad", byAlpha, rest, {right, left, below}, true, {right, below}, 0x0000FF,
         0x00FF00, 0xFF0000},
        {"a clear quad blended by its alpha", byAlpha, rest, {left, clearRight, below}, false, {left, below},
         0xFF0000, 0x000000, 0xFF0000},
        {"a clear quad added whole", whole, whole, {left, clearRight, below}, false, {left, clearRight, below},
         0xFF0000, 0x0000FF, 0xFF0000},
    };
    auto frame = [&](const Case& c, const std::vector<Box>& boxes) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetRenderState(D3DRS_SRCBLEND, c.srcBlend);
        device->SetRenderState(D3DRS_DESTBLEND, c.destBlend);
        batch(boxes);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        if (c.over) {
            quad(cover.x0, cover.y0, cover.x1, cover.y1, blue);
        }
        return presentCounted();
    };
    for (const Case& c : cases) {
        uint64_t all = frame(c, c.batched);
        if (!all) {
            GTEST_SKIP() << "the driver counts no fragments";
        }
        EXPECT_EQ(pixel(2, 2), c.at2x2) << c.what;
        EXPECT_EQ(pixel(10, 2), c.at10x2) << c.what;
        EXPECT_EQ(pixel(2, 10), c.at2x10) << c.what;
        EXPECT_EQ(pixel(12, 12), 0x000000u) << c.what;
        EXPECT_EQ(all, frame(c, c.shown)) << c.what << ": shaded other than the quads that show";
    }
    KXP::setFragmentCounting(false);
}

TEST_F(LayerDevice, AQuadLaterOpaqueQuadsMostlyHideIsDrawnOnlyWhereItShows) {
    KXP::setFragmentCounting(true);
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
    struct Case {
        const char* what;
        std::vector<Box> over;  // opaque quads drawn after a red one over the whole target
        uint32_t at2x2, at14x2, at2x14, at14x14, at11x5;
    };
    const Case cases[] = {
        {"open at the right and the bottom", {{0, 0, 12, 12, green}}, 0x00FF00, 0xFF0000, 0xFF0000, 0xFF0000,
         0x00FF00},
        {"open between two quads", {{0, 0, 6, 16, green}, {10, 0, 16, 16, blue}}, 0x00FF00, 0x0000FF, 0x00FF00,
         0x0000FF, 0x0000FF},
        {"open on a pixel's centre", {{0, 0, 11.5f, 16, green}}, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000, 0xFF0000},
        {"open at both sides and between", {{2, 0, 7, 16, green}, {8, 0, 14, 16, blue}}, 0x00FF00, 0xFF0000,
         0x00FF00, 0xFF0000, 0x0000FF},
    };
    auto frame = [&](bool under, bool over, const Case& c) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        if (under) {
            quad(0, 0, 16, 16, red);
        }
        for (const Box& b : over ? c.over : std::vector<Box>{}) {
            quad(b.x0, b.y0, b.x1, b.y1, b.diffuse);
        }
        return presentCounted();
    };
    for (const Case& c : cases) {
        const uint64_t redAlone = frame(true, false, c);
        const uint64_t overAlone = frame(false, true, c);
        const uint64_t both = frame(true, true, c);
        if (!both) {
            GTEST_SKIP() << "the driver counts no fragments";
        }
        EXPECT_EQ(pixel(2, 2), c.at2x2) << c.what;
        EXPECT_EQ(pixel(14, 2), c.at14x2) << c.what;
        EXPECT_EQ(pixel(2, 14), c.at2x14) << c.what;
        EXPECT_EQ(pixel(14, 14), c.at14x14) << c.what;
        EXPECT_EQ(pixel(11, 5), c.at11x5) << c.what;
        EXPECT_LT(both, overAlone + redAlone) << c.what << ": shaded where later quads overwrite it";
        EXPECT_GT(both, overAlone) << c.what << ": not drawn where it shows";
    }
    KXP::setFragmentCounting(false);
}

TEST_F(LayerDevice, ARenderTextureShownOneTexelToAPixelIsCopiedWithoutShading) {
    KXP::setFragmentCounting(true);
    IDirect3DTexture8* scene = nullptr;
    IDirect3DSurface8* sceneSurface = renderTexture(16, 16, scene);
    ASSERT_NE(sceneSurface, nullptr);
    // Copied into another render texture: whatever lands in the window is
    // turned upside down there, and shaded.
    IDirect3DTexture8* screen = nullptr;
    IDirect3DSurface8* back = renderTexture(16, 16, screen);
    ASSERT_NE(back, nullptr);
    IDirect3DSurface8* backBuffer = nullptr;
    device->GetRenderTarget(&backBuffer);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    struct Case {
        const char* what;
        float x0, y0, uRight;  // where the quad's top left lands, how much of the texture it shows
        uint32_t diffuse;
        bool copied;
        uint32_t at1x1, at9x2, at12x2;
    };
    // The texture: red left half, translucent blue over white at the right (stored alpha below 1).
    const Case cases[] = {
        {"one texel to a pixel", 0, 0, 1, 0xFFFFFFFF, true, 0xFF0000, 0x7F7FFF, 0x7F7FFF},
        {"moved by whole pixels", 2, 0, 1, 0xFFFFFFFF, true, 0x000000, 0xFF0000, 0x7F7FFF},
        {"stretched", 0, 0, 0.5f, 0xFFFFFFFF, false, 0xFF0000, 0xFF0000, 0xFF0000},
        {"tinted", 0, 0, 1, 0xFF00FFFF, false, 0x000000, 0x007FFF, 0x007FFF},
    };
    auto frame = [&](const Case* c) {
        device->SetRenderTarget(sceneSurface, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        quad(0, 0, 8, 8, 0xFFFF0000);
        quad(8, 0, 16, 8, 0xFFFFFFFF);
        quad(8, 0, 16, 8, 0x800000FF);
        device->SetRenderTarget(back, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        if (c) {
            device->SetTexture(0, scene);
            quad(c->x0, c->y0, c->x0 + 16, c->y0 + 16, c->diffuse, c->uRight);
            device->SetTexture(0, nullptr);
        }
        return presentCounted();
    };
    for (const Case& c : cases) {
        uint64_t withCopy = frame(&c);
        if (!withCopy) {
            GTEST_SKIP() << "the driver counts no fragments";
        }
        EXPECT_EQ(pixel(1, 1), c.at1x1) << c.what;
        EXPECT_EQ(pixel(9, 2), c.at9x2) << c.what;
        EXPECT_EQ(pixel(12, 2), c.at12x2) << c.what;
        uint64_t sceneAlone = frame(nullptr);
        if (c.copied) {
            EXPECT_EQ(withCopy, sceneAlone) << c.what << ": the copy was shaded";
        } else {
            EXPECT_GT(withCopy, sceneAlone) << c.what << ": drawn, not copied";
        }
    }
    uint32_t stored = 0;
    ASSERT_TRUE(KXP::readSurfacePixels(back, 12, 2, 1, 1, &stored));
    EXPECT_EQ(stored >> 24, 0xFFu) << "a target without alpha reads as opaque";
    device->SetRenderTarget(backBuffer, nullptr);
    backBuffer->Release();
    sceneSurface->Release();
    back->Release();
    scene->Release();
    screen->Release();
    KXP::setFragmentCounting(false);
}

TEST_F(LayerDevice, ABackBufferOfTheWindowsSizeIsDrawnIntoTheWindowWithoutACopy) {
    WholeFrames whole;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(KXP::sdlWindow(window), &width, &height);
    ASSERT_EQ(width, 16);
    ASSERT_EQ(height, 16);
    KXP::setFragmentCounting(true);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    quad(0, 0, 4, 4, 0xFFFF0000);
    const uint64_t fragments = presentCounted();
    KXP::setFragmentCounting(false);
    if (!fragments) {
        GTEST_SKIP() << "the driver counts no fragments";
    }
    // A copy to the window would shade each of its 256 pixels.
    EXPECT_LT(fragments, 256u) << "the frame was drawn elsewhere and copied to the window";
    EXPECT_EQ(pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(pixel(1, 5), 0x000000u);
}

// A picture fitted edge to edge sets every pixel: it needs no clear under it
// to go straight into the window. One that lets the last frame show through
// is drawn over that frame in the back buffer's own storage.
TEST_F(LayerDevice, AnOpaqueQuadOverTheWholeBackBufferGoesIntoTheWindowWithoutAClear) {
    WholeFrames whole;
    IDirect3DTexture8* picture = solidTexture(D3DFMT_A8R8G8B8, 0xFF00FF00);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, picture);
    KXP::setFragmentCounting(true);
    quad(0, 0, 16, 16, 0xFFFFFFFF);
    const uint64_t opaque = presentCounted();
    EXPECT_EQ(pixel(3, 12), 0x00FF00u);
    device->SetTexture(0, nullptr);
    quad(0, 0, 16, 16, 0x80FF0000);  // half red over the green frame
    const uint64_t translucent = presentCounted();
    KXP::setFragmentCounting(false);
    const uint32_t blended = pixel(3, 12);
    EXPECT_NEAR(int(blended >> 16), 0x80, 1);
    EXPECT_NEAR(int((blended >> 8) & 0xFF), 0x7F, 1);
    EXPECT_EQ(blended & 0xFF, 0u);
    picture->Release();
    if (!opaque) {
        GTEST_SKIP() << "the driver counts no fragments";
    }
    // Both frames shade the same quad; the translucent one is also copied to
    // the window, which shades each of its 256 pixels once more.
    EXPECT_GE(translucent, opaque + 256u) << "the picture was drawn elsewhere and copied to the window";
}

// The window holds the picture; the back buffer reads as it shows, whatever
// changed after the picture was drawn.
TEST_F(LayerDevice, TheBackBufferReadsAsTheWindowShowsAfterWhatItWasDrawnFromChanges) {
    WholeFrames whole;
    IDirect3DTexture8* scene = nullptr;
    IDirect3DSurface8* sceneSurface = renderTexture(16, 16, scene);
    ASSERT_NE(sceneSurface, nullptr);
    IDirect3DTexture8* pointer = solidTexture(D3DFMT_A8R8G8B8, 0xFF00FF00);
    IDirect3DSurface8* back = nullptr;
    device->GetRenderTarget(&back);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    enum Change { kNothing, kSceneDrawnAnew, kPointerRewritten };
    struct Case {
        const char* what;
        float uRight;  // 1: the scene is copied to the back buffer; 0.5: stretched and shaded
        Change change;
    };
    const Case cases[] = {
        {"copied, read at once", 1, kNothing},
        {"shaded, read at once", 0.5f, kNothing},
        {"copied, the scene drawn anew", 1, kSceneDrawnAnew},
        {"shaded, the scene drawn anew", 0.5f, kSceneDrawnAnew},
        {"the pointer's texture rewritten", 1, kPointerRewritten},
    };
    for (const Case& c : cases) {
        // The scene: red above, blue below; shown with a green pointer at the bottom right.
        device->SetRenderTarget(sceneSurface, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        quad(0, 0, 16, 8, 0xFFFF0000);
        device->SetRenderTarget(back, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetTexture(0, scene);
        quad(0, 0, 16, 16, 0xFFFFFFFF, c.uRight);
        device->SetTexture(0, pointer);
        quad(12, 12, 16, 16, 0xFFFFFFFF);
        device->SetTexture(0, nullptr);
        expose();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (c.change == kSceneDrawnAnew) {
            device->SetRenderTarget(sceneSurface, nullptr);
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
            uint32_t drawn = 0;
            ASSERT_TRUE(KXP::readSurfacePixels(sceneSurface, 2, 2, 1, 1, &drawn));
            EXPECT_EQ(drawn & 0xFFFFFF, 0xFFFFFFu) << c.what;
            device->SetRenderTarget(back, nullptr);
        } else if (c.change == kPointerRewritten) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(pointer->LockRect(0, &locked, nullptr, 0), D3D_OK);
            for (int i = 0; i < 4; ++i) {
                static_cast<uint32_t*>(locked.pBits)[i] = 0xFFFFFFFF;
            }
            pointer->UnlockRect(0);
        }
        EXPECT_EQ(pixel(2, 2), 0xFF0000u) << c.what;
        EXPECT_EQ(pixel(2, 12), 0x0000FFu) << c.what;
        EXPECT_EQ(pixel(13, 13), 0x00FF00u) << c.what;
        if (c.change == kPointerRewritten) {
            pointer->Release();
            pointer = solidTexture(D3DFMT_A8R8G8B8, 0xFF00FF00);
        }
    }
    sceneSurface->Release();
    back->Release();
    scene->Release();
    pointer->Release();
}

// Damage tracking, as the engine draws: a scene in a render texture, its left
// half stretched over the back buffer with filtering, and a pointer drawn on
// top, on targets of 64 × 64 pixels (damage is drawn in tiles of 16). Each
// frame drawn in part is drawn whole again and compared.
TEST_F(LayerDevice, AFrameIsDrawnOnlyWhereItChangedAndReadsAsTheWholeFrame) {
    resetTo(64);
    D3DXMATRIX projection;
    D3DXMatrixIdentity(&projection);
    projection.m[0][0] = 2.0f / 64.0f;
    projection.m[1][1] = -2.0f / 64.0f;
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = 1.0f;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    IDirect3DTexture8* scene = nullptr;
    IDirect3DSurface8* sceneSurface = renderTexture(64, 64, scene);
    ASSERT_NE(sceneSurface, nullptr);
    IDirect3DSurface8* back = nullptr;
    device->GetRenderTarget(&back);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    KXP::setDamageCheck(true);
    struct Step {
        const char* what;
        float squareX;          // a white square on the scene, 8 texels wide (16 pixels shown)
        uint32_t batchColour;   // the first quad of a batch on the scene's bottom row
        bool lastQuad;          // the batch's third quad drawn
        float pointerX;         // a green pointer on the back buffer
        bool expose;            // the window system asks for the window
        bool partial;           // drawn only where it changed
        int blueAt;             // a back-buffer x on the top row now blue (the square left it)
    };
    const Step steps[] = {
        {"the first frame", 0, 0xFFFF0000, true, 48, false, false, -1},
        {"the square moves right", 16, 0xFFFF0000, true, 48, false, true, 8},
        {"a batched quad changes colour", 16, 0xFF00FF00, true, 48, false, true, -1},
        {"a batched quad vanishes", 16, 0xFF00FF00, false, 48, false, true, -1},
        {"the pointer moves", 16, 0xFF00FF00, false, 8, false, true, -1},
        {"the square moves back", 0, 0xFF00FF00, false, 8, false, true, 40},
        {"the window is exposed", 8, 0xFF00FF00, false, 8, true, false, -1},
    };
    for (const Step& step : steps) {
        device->SetRenderTarget(sceneSurface, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        quad(step.squareX, 0, step.squareX + 8, 8, 0xFFFFFFFF);
        std::vector<Box> row = {{0, 48, 8, 64, step.batchColour}, {8, 48, 16, 64, 0xFFFFFF00}};
        if (step.lastQuad) {
            row.push_back({24, 48, 32, 64, 0xFFFF00FF});
        }
        batch(row);
        device->SetRenderTarget(back, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetTexture(0, scene);
        quad(0, 0, 64, 64, 0xFFFFFFFF, 0.5f);
        device->SetTexture(0, nullptr);
        quad(step.pointerX, 40, step.pointerX + 8, 48, 0xFF00FF00);
        if (step.expose) {
            expose();
        }
        const KXP::FrameStatistics before = KXP::frameStatistics();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        const KXP::FrameStatistics after = KXP::frameStatistics();
        EXPECT_EQ(after.presents - before.presents, 1u) << step.what;
        EXPECT_EQ(after.partialPresents - before.partialPresents, step.partial ? 1u : 0u) << step.what;
        EXPECT_EQ(after.checkedPresents - before.checkedPresents, step.partial ? 1u : 0u) << step.what;
        EXPECT_EQ(after.mismatchedPresents, before.mismatchedPresents) << step.what;
        // The picture itself, where the steps change it.
        if (step.blueAt >= 0) {
            EXPECT_EQ(pixel(step.blueAt, 4), 0x0000FFu) << step.what;
        }
        EXPECT_EQ(pixel(int(step.squareX) * 2 + 8, 4), 0xFFFFFFu) << step.what;
        EXPECT_EQ(pixel(int(step.pointerX) + 4, 44), 0x00FF00u) << step.what;
        EXPECT_EQ(pixel(56, 56), step.lastQuad ? 0xFF00FFu : 0x0000FFu) << step.what;
    }
    KXP::setDamageCheck(false);
    sceneSurface->Release();
    back->Release();
    scene->Release();
}

// A fade: a translucent black quad over the whole scene, another alpha each
// frame. The scene under it is kept once it stays the same over two frames
// and copied back while it does; each frame is drawn whole again and compared.
TEST_F(LayerDevice, AFadeOverAStillPictureDrawsOnlyTheFadeAndReadsAsTheWholeFrame) {
    resetTo(64);
    D3DXMATRIX projection;
    D3DXMatrixIdentity(&projection);
    projection.m[0][0] = 2.0f / 64.0f;
    projection.m[1][1] = -2.0f / 64.0f;
    projection.m[3][0] = -1.0f;
    projection.m[3][1] = 1.0f;
    device->SetTransform(D3DTS_PROJECTION, &projection);
    IDirect3DTexture8* scene = nullptr;
    IDirect3DSurface8* sceneSurface = renderTexture(64, 64, scene);
    ASSERT_NE(sceneSurface, nullptr);
    IDirect3DSurface8* back = nullptr;
    device->GetRenderTarget(&back);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    KXP::setDamageCheck(true);
    struct Step {
        const char* what;
        float squareX;     // a white square on the scene, 8 pixels wide
        uint32_t veil;     // the fade's alpha; 0: no fade drawn
        bool expose;
        bool partial;      // drawn in part
        bool copiedBack;   // the scene under the fade copied back
    };
    const Step steps[] = {
        {"the first frame", 0, 0x40, false, false, false},
        {"the fade deepens over the same scene", 0, 0x80, false, true, false},
        {"and deepens again", 0, 0xC0, false, true, true},
        {"the square moves under the fade", 16, 0x80, false, false, false},
        {"the fade lightens over the moved square", 16, 0x40, false, true, false},
        {"and lightens again", 16, 0x20, false, true, true},
        {"the fade is gone", 16, 0, false, false, false},
        {"the fade comes back", 16, 0x40, false, true, false},
        {"the window is exposed", 16, 0x60, true, false, false},
        {"the fade deepens after it", 16, 0x80, false, true, false},
        {"and deepens again after it", 16, 0xA0, false, true, true},
    };
    for (const Step& step : steps) {
        device->SetRenderTarget(sceneSurface, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        quad(step.squareX, 0, step.squareX + 8, 8, 0xFFFFFFFF);
        if (step.veil) {
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            quad(0, 0, 64, 64, step.veil << 24);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        }
        device->SetRenderTarget(back, nullptr);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetTexture(0, scene);
        quad(0, 0, 64, 64, 0xFFFFFFFF);
        device->SetTexture(0, nullptr);
        if (step.expose) {
            expose();
        }
        const KXP::FrameStatistics before = KXP::frameStatistics();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        const KXP::FrameStatistics after = KXP::frameStatistics();
        EXPECT_EQ(after.partialPresents - before.partialPresents, step.partial ? 1u : 0u) << step.what;
        EXPECT_EQ(after.checkedPresents - before.checkedPresents, step.partial ? 1u : 0u) << step.what;
        EXPECT_EQ(after.underVeilPresents - before.underVeilPresents, step.copiedBack ? 1u : 0u) << step.what;
        EXPECT_EQ(after.mismatchedPresents, before.mismatchedPresents) << step.what;
        // The square shows grey through the fade where it is now, and only there.
        const uint32_t square = pixel(int(step.squareX) + 4, 4);
        EXPECT_EQ(square & 0xFF, (square >> 16) & 0xFF) << step.what;
        EXPECT_EQ(pixel(int(16 - step.squareX) + 4, 4) >> 16, 0u) << step.what;
        const uint32_t blue = 0xFF * (0xFF - step.veil) / 0xFF;
        EXPECT_NEAR(double(pixel(40, 40)), double(blue), 1.0) << step.what;
    }
    KXP::setDamageCheck(false);
    sceneSurface->Release();
    back->Release();
    scene->Release();
}

// What the comparison cannot follow draws the whole frame.
TEST_F(LayerDevice, WhatBreaksTheComparisonDrawsTheWholeFrame) {
    enum Break { kNothing, kReadBack, kReset, kTracking, kDrawnFirstWithoutAClear };
    struct Case {
        const char* what;
        Break cause;
    };
    const Case cases[] = {
        {"nothing", kNothing},
        {"a read-back before Present", kReadBack},
        {"a device reset", kReset},
        {"tracking switched off and on", kTracking},
        {"a target not cleared first", kDrawnFirstWithoutAClear},
    };
    for (const Case& c : cases) {
        // A frame to compare with, then one that moves a square.
        for (float x : {0.0f, 4.0f}) {
            if (x > 0 && c.cause == kReset) {
                resetTo(16);
            }
            if (x > 0 && c.cause == kTracking) {
                KXP::setDamageTracking(false);
                KXP::setDamageTracking(true);
            }
            if (!(x > 0 && c.cause == kDrawnFirstWithoutAClear)) {
                device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            }
            quad(x, 0, x + 2, 2, 0xFFFF0000);
            quad(8, 8, 10, 10, 0xFF00FF00);
            if (x > 0 && c.cause == kReadBack) {
                EXPECT_EQ(pixel(int(x) + 1, 1), 0xFF0000u) << c.what;
            }
            const KXP::FrameStatistics before = KXP::frameStatistics();
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            const uint64_t partial = KXP::frameStatistics().partialPresents - before.partialPresents;
            if (x > 0) {
                EXPECT_EQ(partial, c.cause == kNothing ? 1u : 0u) << c.what;
                EXPECT_EQ(pixel(int(x) + 1, 1), 0xFF0000u) << c.what;
                EXPECT_EQ(pixel(9, 9), 0x00FF00u) << c.what;
                // Not cleared, the old square stays, as drawing the frame whole leaves it.
                EXPECT_EQ(pixel(1, 1), c.cause == kDrawnFirstWithoutAClear ? 0xFF0000u : 0u) << c.what;
            }
        }
    }
}

} // namespace
