#include "video_surface_streamer.h"

#include "application.h"
#include "video_surface.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace KX {

namespace {

// Idle wake-up period, and the longest nap while videos play: a paused or
// suspended surface coming back is noticed within this time.
constexpr float kIdleWait = 0.1f;
constexpr float kActiveWaitCap = 0.01f;
// While a decoded frame waits for the main thread's upload, the thread naps
// this long unless the upload wakes it first.
constexpr float kUploadWait = 0.005f;

bool applicationActive() {
    Application* application = Application::current();
    return application && application->isActive();
}

} // namespace

VideoSurfaceStreamer::VideoSurfaceStreamer(bool startThread) {
    if (!startThread) {
        return;
    }
    // Without a thread the streamer still works; its videos never advance.
    try {
        mThread = std::thread(threadMain, &mThreadEntry);
        mThreadStarted = true;
    } catch (const std::system_error&) {
        mThreadStarted = false;
    }
}

void VideoSurfaceStreamer::decodeLoopEntry(void* streamer) {
    static_cast<VideoSurfaceStreamer*>(streamer)->decodeLoop();
}

VideoSurfaceStreamer::~VideoSurfaceStreamer() {
    mStopRequested.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mWakeMutex);
        mWakeRequested = true;
    }
    mWake.notify_all();
    if (mThreadStarted) {
        mThread.join();
    }
    // Surfaces still listed belong to their owners, who may outlive the
    // streamer and delete them then; deleting them here would free them twice.
}

VideoSurface* VideoSurfaceStreamer::createSurface(const std::string& fileName, VideoSurfaceData* external) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mCount >= kMaxSurfaces) {
        return nullptr;
    }
    VideoSurface* surface = new VideoSurface(external);
    if (surface->open(fileName) != 0) {
        delete surface;
        return nullptr;
    }
    mSurfaces[mCount++] = surface;
    {
        std::lock_guard<std::mutex> wakeLock(mWakeMutex);
        mWakeRequested = true;
    }
    mWake.notify_all();
    return surface;
}

int VideoSurfaceStreamer::destroySurface(VideoSurface* surface) {
    if (!surface) {
        return 1;
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mSurfaces[i] == surface) {
            delete surface;
            std::copy(mSurfaces + i + 1, mSurfaces + mCount, mSurfaces + i);
            mSurfaces[--mCount] = nullptr;
            return 0;
        }
    }
    return 1;
}

void VideoSurfaceStreamer::uploadAll() {
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        for (uint32_t i = 0; i < mCount; ++i) {
            mSurfaces[i]->uploadFrames();
        }
        if (mCount == 0) {
            return;
        }
    }
    {
        std::lock_guard<std::mutex> wakeLock(mWakeMutex);
        mWakeRequested = true;
    }
    mWake.notify_all();
}

uint32_t VideoSurfaceStreamer::getCount() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mCount;
}

VideoSurface* VideoSurfaceStreamer::getSurface(uint32_t index) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return index < mCount ? mSurfaces[index] : nullptr;
}

bool VideoSurfaceStreamer::decodePass(float* nextFrameIn) {
    const bool appActive = applicationActive();
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mPasses.fetch_add(1, std::memory_order_relaxed);
    bool anyActive = false;
    float wait = kActiveWaitCap;
    for (uint32_t i = 0; i < mCount; ++i) {
        VideoSurface* surface = mSurfaces[i];
        std::lock_guard<std::recursive_mutex> decodeLock(surface->mDecodeMutex);
        const bool active = surface->mOpen && !surface->mEnded && !surface->paused && appActive;
        if (!active) {
            if (surface->mPlaying) {
                // Bank the time played so far: the clock resumes from here.
                surface->mTimeOffset += surface->mClock.getElapsed();
            }
            surface->mPlaying = false;
            continue;
        }
        anyActive = true;
        if (!surface->mPlaying) {
            surface->mClock.restart();
        }
        surface->mPlaying = true;
        surface->update();
        if (!surface->mData || surface->mFps <= 0.0f) {
            continue;
        }
        bool waiting;
        {
            std::lock_guard<std::recursive_mutex> bufferLock(surface->mBufferMutex);
            waiting = surface->waitingForUpload();
        }
        if (waiting) {
            wait = std::min(wait, kUploadWait);
            continue;
        }
        // The next frame falls due when the clock reaches frameCount / fps.
        const float due = float(surface->mFrameCount) / surface->mFps - surface->mCurrentTime;
        wait = std::min(wait, std::max(due, 0.0f));
    }
    if (nextFrameIn) {
        *nextFrameIn = anyActive ? wait : kIdleWait;
    }
    return anyActive;
}

void VideoSurfaceStreamer::decodeLoop() {
    while (!mStopRequested.load(std::memory_order_acquire)) {
        float wait = kIdleWait;
        decodePass(&wait);
        if (wait <= 0.0f) {
            std::this_thread::yield(); // a late video catches up one frame per pass
            continue;
        }
        // Sleeping until the next frame is due, rather than yielding in a
        // loop, keeps a playing video from holding a whole core.
        std::unique_lock<std::mutex> lock(mWakeMutex);
        mWake.wait_for(lock, std::chrono::duration<float>(wait),
                       [this] { return mWakeRequested || mStopRequested.load(std::memory_order_acquire); });
        mWakeRequested = false;
    }
}

} // namespace KX
