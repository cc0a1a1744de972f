// A frame of the start-up logo's fade at full screen 1280x960: the virtual
// screen (1024x768) holds a picture under a black veil whose alpha changes
// every frame, and is fitted edge to edge into the window, whose clear it
// overwrites everywhere. CPU time of the whole process per frame (the GL
// driver's rasterizer threads included), damage tracking on and off side by
// side. GLINTMOOR_BENCH_BASELINE names nothing here: run another build's
// bench_logo_fade alternately with this one to compare builds. fit_only draws
// the picture straight into the window, darkened by its vertex colour, in one
// pass: the least a fade frame can cost while the picture is fitted anew.
#include "kx_d3d8.h"
#include "kx_d3dx8.h"
#include "kx_platform.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr UINT kWindowWidth = 1280, kWindowHeight = 960;
constexpr UINT kVirtualWidth = 1024, kVirtualHeight = 768;
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Vertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};

LRESULT plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

double processCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

class FadeScene {
public:
    explicit FadeScene(bool fitOnly) : mFitOnly(fitOnly) {}

    bool open() {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = plainProc;
        windowClass.lpszClassName = L"LogoFadeBench";
        RegisterClassExW(&windowClass);
        RECT frame = {0, 0, LONG(kWindowWidth), LONG(kWindowHeight)};
        AdjustWindowRect(&frame, WS_CAPTION, FALSE);
        mWindow = CreateWindowExW(0, L"LogoFadeBench", L"logo fade", WS_CAPTION, 0, 0, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
        mD3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = kWindowWidth;
        pp.BackBufferHeight = kWindowHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_COPY;
        pp.hDeviceWindow = mWindow;
        if (!mD3d || mD3d->CreateDevice(0, D3DDEVTYPE_HAL, mWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                        &mDevice) != D3D_OK) {
            return false;
        }
        mDevice->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_DYNAMIC, kFvf, D3DPOOL_DEFAULT, &mVertices);
        mDevice->CreateTexture(kVirtualWidth, kVirtualHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                               D3DPOOL_DEFAULT, &mScreen);
        mDevice->CreateTexture(kVirtualWidth, kVirtualHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mPicture);
        if (!mVertices || !mScreen || !mPicture) {
            return false;
        }
        // A picture with detail everywhere, so that filtering it costs what a logo's does.
        D3DLOCKED_RECT locked;
        mPicture->LockRect(0, &locked, nullptr, 0);
        for (UINT y = 0; y < kVirtualHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * UINT(locked.Pitch));
            for (UINT x = 0; x < kVirtualWidth; ++x) {
                row[x] = 0xFF000000u | ((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | ((x ^ y) & 0xFF);
            }
        }
        mPicture->UnlockRect(0);
        mScreen->GetSurfaceLevel(0, &mScreenSurface);
        mDevice->GetRenderTarget(&mBackBuffer);
        mDevice->SetStreamSource(0, mVertices, sizeof(Vertex));
        mDevice->SetVertexShader(kFvf);
        mDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        mDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        mDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        return true;
    }

    ~FadeScene() {
        auto release = [](auto*& object) {
            if (object) {
                object->Release();
                object = nullptr;
            }
        };
        release(mScreenSurface);
        release(mBackBuffer);
        release(mScreen);
        release(mPicture);
        release(mVertices);
        release(mDevice);
        release(mD3d);
        if (mWindow) {
            DestroyWindow(mWindow);
        }
    }

    // One frame with the veil at the given alpha, composed as the engine does.
    void frame(uint32_t veilAlpha) {
        mDevice->BeginScene();
        if (mFitOnly) {
            // The least a fade frame can cost while the picture is fitted
            // again each frame: the picture scaled straight into the window
            // with the veil's darkening in its vertex colour, one pass.
            target(mBackBuffer, kWindowWidth, kWindowHeight);
            mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            mDevice->SetTexture(0, mPicture);
            const uint32_t grey = 255 - veilAlpha;
            quad(float(kWindowWidth), float(kWindowHeight), 0xFF000000u | grey << 16 | grey << 8 | grey);
            mDevice->SetTexture(0, nullptr);
            mDevice->EndScene();
            mDevice->Present(nullptr, nullptr, nullptr, nullptr);
            return;
        }
        target(mScreenSurface, kVirtualWidth, kVirtualHeight);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        mDevice->SetTexture(0, mPicture);
        quad(float(kVirtualWidth), float(kVirtualHeight), 0xFFFFFFFF);
        mDevice->SetTexture(0, nullptr);
        quad(float(kVirtualWidth), float(kVirtualHeight), veilAlpha << 24);
        target(mBackBuffer, kWindowWidth, kWindowHeight);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
        mDevice->SetTexture(0, mScreen);
        quad(float(kWindowWidth), float(kWindowHeight), 0xFFFFFFFF);
        mDevice->SetTexture(0, nullptr);
        mDevice->EndScene();
        mDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }

private:
    // Draws into the surface with target pixels as coordinates.
    void target(IDirect3DSurface8* surface, UINT width, UINT height) {
        mDevice->SetRenderTarget(surface, nullptr);
        D3DXMATRIX projection, identity;
        D3DXMatrixIdentity(&projection);
        projection.m[0][0] = 2.0f / float(width);
        projection.m[1][1] = -2.0f / float(height);
        projection.m[3][0] = -1.0f;
        projection.m[3][1] = 1.0f;
        mDevice->SetTransform(D3DTS_PROJECTION, &projection);
        mDevice->SetTransform(D3DTS_VIEW, D3DXMatrixIdentity(&identity));
    }

    // A quad over the whole target, its texture shown whole.
    void quad(float width, float height, uint32_t diffuse) {
        BYTE* bytes = nullptr;
        mVertices->Lock(0, 0, &bytes, D3DLOCK_DISCARD);
        const Vertex v[4] = {{-0.5f, -0.5f, 0, diffuse, 0, 0},
                             {width - 0.5f, -0.5f, 0, diffuse, 1, 0},
                             {-0.5f, height - 0.5f, 0, diffuse, 0, 1},
                             {width - 0.5f, height - 0.5f, 0, diffuse, 1, 1}};
        memcpy(bytes, v, sizeof(v));
        mVertices->Unlock();
        mDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }

    bool mFitOnly = false;
    HWND mWindow = nullptr;
    IDirect3D8* mD3d = nullptr;
    IDirect3DDevice8* mDevice = nullptr;
    IDirect3DVertexBuffer8* mVertices = nullptr;
    IDirect3DTexture8* mScreen = nullptr;
    IDirect3DTexture8* mPicture = nullptr;
    IDirect3DSurface8* mScreenSurface = nullptr;
    IDirect3DSurface8* mBackBuffer = nullptr;
};

// Frames of a fade in, the veil's alpha falling by 4 a frame as at 60 frames
// a second over one second; each frame's time is the process's CPU time,
// which Present's wait for the rasterizer makes the frame's whole cost.
// fit_only: no virtual screen and no veil quad, the floor of any fade frame
// that fits the picture into the window again (see FadeScene::frame).
enum class Variant { Damage, Whole, FitOnly };

void BM_LogoFade(benchmark::State& state, Variant variant) {
    const bool wholeFrames = variant != Variant::Damage;
    if (!getenv("DISPLAY") || !KXP::ensureVideo()) {
        state.SkipWithError("no display");
        return;
    }
    KXP::setDamageTracking(!wholeFrames);
    {
        FadeScene scene(variant == Variant::FitOnly);
        if (!scene.open()) {
            state.SkipWithError("no device");
            KXP::setDamageTracking(true);
            return;
        }
        uint32_t alpha = 0;
        for (auto _ : state) {
            alpha = (alpha + 252) % 256;
            const double started = processCpuSeconds();
            scene.frame(alpha);
            state.SetIterationTime(processCpuSeconds() - started);
        }
    }
    KXP::setDamageTracking(true);
}

BENCHMARK_CAPTURE(BM_LogoFade, damage, Variant::Damage)->UseManualTime()->Repetitions(7)->ReportAggregatesOnly(true)
    ->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogoFade, whole, Variant::Whole)->UseManualTime()->Repetitions(7)->ReportAggregatesOnly(true)
    ->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogoFade, fit_only, Variant::FitOnly)->UseManualTime()->Repetitions(7)
    ->ReportAggregatesOnly(true)->MinTime(1.0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
