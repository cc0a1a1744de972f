// The engine's single drawing service: the device and its default-pool
// resources, the frame drawn in virtual coordinates into an off-screen render
// texture that is fitted into the window at the end, the distortion layer,
// shader programs, draw batching, render states, stencil masks and the camera.
#pragma once

#include "camera_state.h"
#include "matrix3.h"
#include "render_data.h"
#include "shader_program.h"
#include "singleton.h"
#include "vector2.h"

#include "kx_d3d8.h"

#include <mutex>
#include <set>
#include <string>

class Application;

namespace KX {

class Texture;
class TextureManager;

// The device record: the Direct3D objects the render system holds.
struct RenderDeviceDX8 {
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS presentParameters{};
    D3DMATRIX transform{};
    bool deviceLost = false;
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
    Texture* mainTexture = nullptr;
    RenderData* mainSprite = nullptr;
    IDirect3DSurface8* backBufferSurface = nullptr;
    IDirect3DSurface8* backBufferDepthSurface = nullptr;
    IDirect3DSurface8* renderTextureDepthSurface = nullptr;
    DWORD vertexShaderUsage = 0;
};

// Where the virtual screen lands in the window.
struct ScreenFit {
    Vector2<float> offset;
    Vector2<float> size;
    float scale = 1.0f;
};

class RenderSystemBase {
public:
    explicit RenderSystemBase(Application* application);
    virtual ~RenderSystemBase();

    RenderSystemBase(const RenderSystemBase&) = delete;
    RenderSystemBase& operator=(const RenderSystemBase&) = delete;

    void releaseBuffers();
    void resetBatchState();
    void addDrawnArea(const RenderData& data);

    RenderDeviceDX8* getDevice() const { return mDevice; }
    Application* getApplication() const { return mApplication; }
    const CameraState& getCamera() const { return mCamera; }
    float getBrightness() const { return mBrightness; }
    void setBrightness(float brightness) { mBrightness = brightness; }
    uint32_t getTrianglesThisFrame() const { return mTrianglesThisFrame; }
    uint32_t getDrawCallsThisFrame() const { return mDrawCallsThisFrame; }
    uint32_t getVerticesInBatch() const { return mVerticesInBatch; }
    float getDrawnArea() const { return mDrawnArea; }
    void setStatisticsEnabled(bool enabled) { mStatisticsEnabled = enabled; }
    bool isPixelShaderAvailable() const { return mPixelShader14; }
    bool isVertexShaderAvailable() const { return mVertexShader11; }
    const unsigned char* getColorWriteMask() const { return mColorWriteMask; }
    const unsigned char* getPreviousColorWriteMask() const { return mPreviousColorWriteMask; }
    uint32_t getClearColor() const { return mClearColor; }
    void setClearColor(uint32_t argb) { mClearColor = argb | 0xFF000000u; }
    bool isDeviceLost() const { return mDevice->deviceLost; }
    void setDeviceLost(bool lost) { mDevice->deviceLost = lost; }

protected:
    RenderDeviceDX8* mDevice;
    Application* mApplication;
    RenderData mBatchState;
    // False until the first batch after a frame end or a device reset has set
    // its texture, blend and address mode on the device: whatever the device
    // held last (the composite's texture, its blend mode) is not what the
    // batch state says.
    bool mBatchStateApplied = false;
    RenderData* mLineBatch = nullptr;
    uint8_t* mVertexWritePointer = nullptr;
    uint32_t mQuadsInBatch = 0;
    uint32_t mTrianglesThisFrame = 0;
    uint32_t mDrawCallsThisFrame = 0;
    CameraState mCamera;
    float mBrightness = 1.0f;
    RenderData* mFadeSprite = nullptr;
    bool mPixelShader14 = false;
    bool mVertexShader11 = false;
    unsigned char mColorWriteMask[4] = {1, 1, 1, 1};
    unsigned char mPreviousColorWriteMask[4] = {1, 1, 1, 1};
    uint32_t mVerticesInBatch = 0;
    bool mDistortionDrawnThisFrame = false;
    Texture* mDistortionTexture = nullptr;
    RenderData* mDistortionSprite = nullptr;
    float mDrawnArea = 0.0f;
    bool mStatisticsEnabled = false;
    uint32_t mClearColor = 0xFF000000u;
};

class RenderSystemDX8 : public RenderSystemBase {
public:
    explicit RenderSystemDX8(Application* application);
    ~RenderSystemDX8() override;

    // Creates the Direct3D object and the device; false when there is no
    // display to draw on (nothing else is done then).
    bool init();
};

class RenderSystem : public RenderSystemDX8, public Singleton<RenderSystem> {
public:
    explicit RenderSystem(Application* application);
    ~RenderSystem() override;

    void checkCapabilities();
    void reset();
    void beginFrame();
    void endFrame();
    void beginDistortionLayer();
    void endDistortionLayer();
    void beginDistortionComposite();
    void endDistortionComposite();
    void drawLine(const Vector2<float>& from, const Vector2<float>& to, uint32_t argb);

    // fileName, when given, is the shader file the text came from: a text that
    // does not assemble is then logged once with the file's name, however
    // often it is tried, until it builds.
    int createPixelShader(ShaderProgram* program, const char* text, const char* fileName = nullptr);
    int createVertexShader(ShaderProgram* program, const char* text, const char* fileName = nullptr);
    // Read the shader text of package "default" and build it: 0 on success.
    int loadPixelShaderFile(ShaderProgram* program, const char* name);
    int loadVertexShaderFile(ShaderProgram* program, const char* name);
    // Logs the line of a shader file that failed, once per file until it
    // builds: a broken file tried by every video surface is one line.
    void reportShaderFailure(const char* fileName, const std::string& line);
    void forgetShaderFailure(const char* fileName);
    // True (logged once) when the text of a shader file stops in the middle
    // of its last line: the file was cut, whatever the assembler made of it.
    bool refuseCutShaderFile(const char* text, const char* fileName);
    bool releaseShaderProgram(ShaderProgram* program);
    bool setShaderProgram(ShaderProgram* program);
    bool clearShaderProgram();
    bool setVertexShaderConstant(int reg, const float* data);
    bool setStageTexture(int stage, Texture* texture);

    int draw(const RenderData* data);
    void flush();
    void beginMaskWrite();
    void beginMaskTest();
    void endMask();
    void clearMask();
    void setColorWriteMask(bool red, bool green, bool blue, bool alpha);
    void setCamera(const CameraState& camera);
    void setTransforms(int width, int height);

    // The virtual resolution the frame is drawn in; until set it is the
    // current platform's configured resolution (the window's client size
    // where none is configured).
    void setVirtualResolution(int width, int height);
    int getVirtualWidth() const;
    int getVirtualHeight() const;
    ScreenFit getScreenFit(float windowWidth, float windowHeight) const;

    ShaderProgram* getDistortionProgram() const { return mDistortionProgram; }
    Texture* getMainTexture() const { return mDevice->mainTexture; }
    Texture* getDistortionTexture() const { return mDistortionTexture; }
    const float* getTransposedTransform() const { return &mTransposedTransform.m[0][0]; }
    // True between a beginFrame that started a frame and its endFrame.
    bool isFrameOpen() const { return mFrameOpen; }

private:
    void setRenderTargetTexture(Texture* texture, IDirect3DSurface8* depth);
    void releaseDefaultPool();
    // The steps of reset after the default pool is released.
    void resetDeviceToWindow(TextureManager& textures);
    void createRenderTextures(TextureManager& textures);
    bool createGeometryBuffers();
    void setFixedDeviceStates();
    void recreateFadeSprite();

    D3DMATRIX mTransposedTransform{};
    ShaderProgram* mDistortionProgram;
    int mVirtualWidth = 0;
    int mVirtualHeight = 0;
    bool mFrameOpen = false;
    std::mutex mShaderFailuresMutex;
    std::set<std::string> mShaderFailures;
};

} // namespace KX
