// A colour video drawn over the scene with the luma of a second video of the
// same size as its opacity. It does not own either surface.
#pragma once

#include "shader_program.h"

namespace KX {

class VideoSurface;

class AlphaVideo {
public:
    AlphaVideo(VideoSurface* colour, VideoSurface* alpha);
    virtual ~AlphaVideo();

    AlphaVideo(const AlphaVideo&) = delete;
    AlphaVideo& operator=(const AlphaVideo&) = delete;

    void draw();
    // Both surfaces are open.
    bool isOpen() const;
    // Resuming restarts both stopwatches; the time banked before the pause stays.
    void setPaused(bool paused);
    // The program is ready.
    bool isEnabled() const { return mEnabled; }

private:
    VideoSurface* mColour;
    VideoSurface* mAlpha;
    ShaderProgram mProgram;
    int mConstantRegister = 0;
    bool mEnabled = false;
};

} // namespace KX
