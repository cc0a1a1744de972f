// One Ogg Theora video shown as a moving image. The streamer's decoding thread
// advances the clock and decodes frames into CPU-side planes; the main thread
// copies new frames into a ring of textures once per frame and draws them,
// converting Y'CbCr to RGB in a pixel shader, or showing an RGBA image
// converted on the CPU when there are no shaders.
#pragma once

#include "shader_program.h"
#include "vector2.h"
#include "wtimer.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace KX {

class File;
class Sprite;
class Texture;

enum VideoPlaneKind {
    VPK_RGBA = 0,
    VPK_Y = 1,
    VPK_UV = 2,
};

struct VideoPlane {
    uint8_t* buffer = nullptr; // tightly packed rows
    uint32_t size = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool newFrame = false;
    int kind = VPK_RGBA;
    int bytesPerPixel = 4;
    Texture* textures[3] = {nullptr, nullptr, nullptr};
    Sprite* sprites[3] = {nullptr, nullptr, nullptr};
    int current = 0;
    bool created = false;
    bool uploaded = false;
};

// The planes of one video: RGBA for the CPU path, Y and UV for the shader path.
struct VideoSurfaceData {
    VideoPlane planes[3];
};

// The libogg and libtheora state of an open stream (kept out of this header).
struct VideoCodec;

class VideoSurface {
public:
    // Null makes plane data of its own; otherwise the surface draws into the
    // given data (from a surface of the same size) and never frees it.
    explicit VideoSurface(VideoSurfaceData* external = nullptr);
    virtual ~VideoSurface();

    VideoSurface(const VideoSurface&) = delete;
    VideoSurface& operator=(const VideoSurface&) = delete;

    // 0 on success, 1 on failure.
    int open(const std::string& fileName);
    void close();
    void restart(bool clearUploaded);
    // One step of the playback clock; decoding thread.
    void update();
    // Main thread, once per rendered frame, under the streamer's lock.
    void uploadFrames();
    // Main thread, inside a frame.
    void draw();

    void setPosition(const Vector2<float>& position);
    void setSize(const Vector2<float>& size);
    void setScale(const Vector2<float>& scale);
    Vector2<float> getSize();

    // The CPU conversion of one frame into packed R, G, B, A bytes: the luma
    // plane is width x height; each chroma byte covers 2 x 2 luma pixels.
    static void convertPixels(const uint8_t* y, int yStride, const uint8_t* cb, const uint8_t* cr, int uvStride,
                              uint32_t width, uint32_t height, uint8_t* rgba);

    bool isValid() const { return mValid; }
    bool isOpen() const { return mOpen; }
    bool isEnded() const { return mEnded; }
    bool isPlaying() const { return mPlaying; }
    uint32_t getFrameCount() const { return mFrameCount; }
    float getCurrentTime() const { return mCurrentTime; }
    float getFps() const { return mFps; }
    float getFrameDuration() const { return mFrameDuration; }
    VideoSurfaceData* getData() const { return mData; }
    const std::string& getFileName() const { return mFileName; }
    ShaderProgram& getProgram() { return mProgram; }
    std::recursive_mutex& getTextureMutex() { return mTextureMutex; }
    // The plane drawn as the picture: Y on the shader path, RGBA on the CPU path.
    VideoPlane* primaryPlane() const;

    // Set directly by users.
    bool paused = false;
    bool looping = false;

private:
    friend class VideoSurfaceStreamer;
    friend class AlphaVideo;
    friend void drawVideoPlanes(VideoSurface&, VideoSurface*, ShaderProgram&, int);

    bool readChunk();
    // The steps of open after the file is found; false (logged) when it cannot play.
    bool findTheoraStream();
    bool readTheoraHeaders();
    bool checkPicture() const;
    void startDecoder();
    bool ensureDecoder();
    void releaseDecoder();
    void rewind(bool clearUploaded);
    void nameIfCutShort();
    void startPlayback();
    int decodeFrame();
    void copyPlanes();
    void convertToRGBA();
    int createPlaneTextures(VideoPlane& plane, int format);
    void releasePlaneSprites(VideoPlane& plane);
    void uploadPlane(VideoPlane& plane);
    bool allocatePlanes();
    void resetCodec();
    void closeLocked();
    // The Y sprite's vertex colours carry the UV sprite's texture coordinates.
    static void writeChromaCoordinates(VideoPlane& y, VideoPlane& uv);
    bool waitingForUpload() const;

    bool mValid = false;
    std::string mFileName;
    File* mReader = nullptr;
    VideoCodec* mCodec;
    VideoSurfaceData* mData = nullptr;
    bool mExternal = false;
    bool mOpen = false;
    bool mEnded = false;
    bool mPlaying = false;
    bool mCutShortNamed = false; // once per opened file, not once per loop
    uint32_t mFrameCount = 0;
    float mCurrentTime = 0.0f;
    float mTimeOffset = 0.0f;
    float mFps = 0.0f;
    float mFrameDuration = 0.0f;
    WTimer mClock;
    ShaderProgram mProgram;
    int mConstantRegister = 0;
    // The decoded picture inside the coded frame, in luma pixels.
    uint32_t mPictureX = 0;
    uint32_t mPictureY = 0;
    uint32_t mPictureWidth = 0;
    uint32_t mPictureHeight = 0;
    std::recursive_mutex mDecodeMutex;
    std::recursive_mutex mBufferMutex;
    std::recursive_mutex mTextureMutex;
};

// Draws the colour surface's current Y sprite through the program, with its
// UV texture on stage 1 and, when given, the alpha surface's Y and UV
// textures on stages 2 and 3. Callers hold the surfaces' texture mutexes.
void drawVideoPlanes(VideoSurface& colour, VideoSurface* alpha, ShaderProgram& program, int constantRegister);

// Loads a shader program from the pixel and vertex shader files of package
// "default"; true when both parts were built.
bool loadShaderProgram(ShaderProgram& program, const char* pixelFile, const char* vertexFile);

// The same, built once per device and shared by every caller that asks for the
// same two files; each caller hands its copy back with
// releaseSharedShaderProgram, and the last one releases the shaders.
bool acquireSharedShaderProgram(ShaderProgram& program, const char* pixelFile, const char* vertexFile);
void releaseSharedShaderProgram(ShaderProgram& program);

} // namespace KX
