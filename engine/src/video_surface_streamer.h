// Owns every video surface and runs the one thread that decodes them. The
// render system asks it once per frame, at the frame end on the main thread,
// to move freshly decoded frames into textures.
#pragma once

#include "job_manager.h"
#include "singleton.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace KX {

class VideoSurface;
struct VideoSurfaceData;

class VideoSurfaceStreamer : public Singleton<VideoSurfaceStreamer> {
public:
    static constexpr uint32_t kMaxSurfaces = 127;

    // startThread false leaves the decoding to explicit decodePass calls.
    explicit VideoSurfaceStreamer(bool startThread = true);
    ~VideoSurfaceStreamer() override;

    // Null when the table is full or the file cannot be opened.
    VideoSurface* createSurface(const std::string& fileName, VideoSurfaceData* external = nullptr);
    // 0 when the surface was found and deleted; 1 for null or an unknown pointer.
    // Surfaces still listed when the streamer goes are left to their owners,
    // who delete them themselves once there is no streamer.
    int destroySurface(VideoSurface* surface);
    // Main thread, frame end.
    void uploadAll();

    // One pass of the decoding thread over every surface; true when any
    // surface is active. The seconds until the earliest frame falls due (0
    // when one is due now or waits for its upload) go to nextFrameIn.
    bool decodePass(float* nextFrameIn = nullptr);

    // Passes made so far, by the thread or by hand.
    uint64_t getPassCount() const { return mPasses.load(std::memory_order_relaxed); }

    uint32_t getCount();
    VideoSurface* getSurface(uint32_t index);
    bool isThreadStarted() const { return mThreadStarted; }
    std::recursive_mutex& getMutex() { return mMutex; }

private:
    void decodeLoop();
    static void decodeLoopEntry(void* streamer);

    VideoSurface* mSurfaces[kMaxSurfaces] = {};
    uint32_t mCount = 0;
    std::recursive_mutex mMutex;
    std::thread mThread;
    ThreadEntry mThreadEntry{decodeLoopEntry, this};
    bool mThreadStarted = false;
    std::atomic<bool> mStopRequested{false};
    std::atomic<uint64_t> mPasses{0};
    // Wakes the thread early: at shut-down, when a surface is added, and when
    // frames were uploaded so the next one can be decoded.
    std::mutex mWakeMutex;
    std::condition_variable mWake;
    bool mWakeRequested = false;
};

} // namespace KX
