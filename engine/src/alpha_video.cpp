/*
 * Draws a colour video surface with a second surface supplying its opacity, through a shader
 * program shared by name that the constructor acquires and the destructor releases. Pausing is
 * passed to both surfaces. A draw happens only when the program was acquired and both surfaces are
 * open, valid and hold uploaded Y and UV planes.
 */
#include "alpha_video.h"

#include "render_system_dx8.h"
#include "video_surface.h"

#include <mutex>

namespace KX {

AlphaVideo::AlphaVideo(VideoSurface* colour, VideoSurface* alpha) : mColour(colour), mAlpha(alpha) {
    // False when the program could not be acquired; draw then returns at once.
    mEnabled = acquireSharedShaderProgram(mProgram, "yuv2rgb_with_alpha_ps", "yuv2rgb_with_alpha_vs");
}

AlphaVideo::~AlphaVideo() { releaseSharedShaderProgram(mProgram); }

bool AlphaVideo::isOpen() const { return mColour && mAlpha && mColour->isOpen() && mAlpha->isOpen(); }

void AlphaVideo::setPaused(bool paused) {
    for (VideoSurface* surface : {mColour, mAlpha}) {
        if (!surface) {
            continue;
        }
        std::lock_guard<std::recursive_mutex> lock(surface->mDecodeMutex);
        // Only a change from paused to running restarts the stopwatch, so resuming a surface that
        // is already running keeps its time.
        if (surface->paused && !paused) {
            surface->mClock.restart();
        }
        surface->paused = paused;
    }
}

void AlphaVideo::draw() {
    if (!mEnabled || !isOpen()) {
        return;
    }
    std::lock_guard<std::recursive_mutex> colourLock(mColour->getTextureMutex());
    // Both locks are taken colour first and are held through the plane checks and the draw call.
    std::lock_guard<std::recursive_mutex> alphaLock(mAlpha->getTextureMutex());
    VideoSurfaceData* colour = mColour->getData();
    VideoSurfaceData* alpha = mAlpha->getData();
    // Both need the shader path's planes with a frame in them.
    if (!colour || !alpha || !mColour->isValid() || !mAlpha->isValid()) {
        return;
    }
    if (!colour->planes[VPK_Y].uploaded || !colour->planes[VPK_UV].uploaded || !alpha->planes[VPK_Y].uploaded ||
        !alpha->planes[VPK_UV].uploaded) {
        return;
    }
    drawVideoPlanes(*mColour, mAlpha, mProgram, mConstantRegister);
}

} // namespace KX
