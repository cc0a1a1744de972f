// Presents: the back buffer shown in the window unless the frame is the one
// already shown, pacing where there is no vertical sync, and the frame
// figures tests and benchmarks read.

#include "d3d8_device_gl.h"
#include "kx_files.h"

namespace {

int64_t monotonicNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Presents come back at once where there is no vertical sync (Xvfb, some
// drivers): the frame loop would then draw as fast as the rasterizer allows,
// for nothing the display can show. Sleep to the display's refresh rate. Under
// the hand-stepped test clock frames are not real time, so nothing waits.
void paceToRefresh(KXGLDeviceState* gl) {
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 1000000000) {
        return;  // the test clock counts microseconds
    }
    int refresh = 60;
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(gl->window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        refresh = mode.refresh_rate;
    }
    const int64_t period = 1000000000 / refresh;
    int64_t now = monotonicNanoseconds();
    if (now < gl->nextPresentNs) {
        int64_t wait = gl->nextPresentNs - now;
        timespec ts{time_t(wait / 1000000000), long(wait % 1000000000)};
        while (nanosleep(&ts, &ts) != 0) {
        }
        gl->nextPresentNs += period;
    } else {
        gl->nextPresentNs = now + period;
    }
}

// A benchmark running the game in another process reads the figures from a
// file, rewritten whole a few times a second.
void writeStatistics(KXGLDeviceState* gl, bool immediately = false) {
    int64_t now = monotonicNanoseconds();
    if (gl->statisticsFile.empty() || (!immediately && now - gl->statisticsWrittenNs < 200000000)) {
        return;
    }
    gl->statisticsWrittenNs = now;
    std::string partial = gl->statisticsFile + ".part";
    FILE* out = KXP::createOwnerOnlyFile(partial);
    if (!out) {
        return;
    }
    const KXP::MemoryStatistics memory = KXP::memoryStatistics();
    fprintf(out, "%llu %llu %llu %llu %llu %d %d %lld %llu %llu %llu %llu\n", (unsigned long long)gStatistics.frames,
            (unsigned long long)gStatistics.presents, (unsigned long long)gStatistics.fragments,
            (unsigned long long)gStatistics.countedFrames, (unsigned long long)gStatistics.glCpuNanoseconds,
            gl->drawableWidth, gl->drawableHeight, (long long)gl->firstPresentNs,
            (unsigned long long)memory.textures, (unsigned long long)memory.renderTargets,
            (unsigned long long)memory.sound, (unsigned long long)memory.heap);
    fclose(out);
    rename(partial.c_str(), gl->statisticsFile.c_str());
}

} // namespace

namespace KXGL {

KXP::FrameStatistics gStatistics;
bool gCountFragments = false;

// Exposed, resized or shown again: the window needs the picture even when the
// game draws the same frame as before.
int markDamage(void* data, SDL_Event* event) {
    auto* gl = static_cast<KXGLDeviceState*>(data);
    if (event->type == SDL_WINDOWEVENT && event->window.windowID == SDL_GetWindowID(gl->window)) {
        switch (event->window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            gl->damaged = true;
            break;
        default:
            break;
        }
    }
    return 1;
}

} // namespace KXGL

HRESULT IDirect3DDevice8::Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirty) {
    (void)source;
    (void)dest;
    (void)overrideWindow;
    (void)dirty;
    if (gSimulatedCooperativeLevel != D3D_OK) {
        return D3DERR_DEVICELOST;
    }
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(gl->window, &width, &height);
    if (width != gl->drawableWidth || height != gl->drawableHeight) {
        gl->damaged = true;
        gl->drawableWidth = width;
        gl->drawableHeight = height;
    }
    ++gStatistics.frames;
    if (!gl->damaged && sameAsPreviousFrame(gl)) {
        // The window already shows this picture and every target holds it.
        const bool complete = gl->previousComplete;
        if (gl->trackDamage) {
            shapeCommands(gl->frame);
        }
        finishRecordedFrame(gl);
        gl->previousComplete = complete && gl->trackDamage;
        writeStatistics(gl);
        paceToRefresh(gl);
        return D3D_OK;
    }
    bool counting = gCountFragments && gl->statisticsAvailable;
    if (counting) {
        glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS, gl->statisticsQuery);
    }
    // A back buffer of the window's size is drawn into the window itself:
    // copying it there would cost a pass over every pixel of every frame.
    // Otherwise it is drawn into its own storage and scaled to the window.
    // Damage tracking draws a frame that changed in part into the back
    // buffer's own storage, which keeps its pixels between frames (the
    // window's own does not); one that changed the whole back buffer still
    // goes straight into the window.
    const bool drawable = drawableStraightToWindow(gl, width, height);
    if (!gl->trackDamage) {
        dropUnderVeil(gl);
    }
    const DamageDrawn drawn = gl->trackDamage ? drawDamage(gl, drawable) : DamageDrawn::Whole;
    const bool straight = drawn == DamageDrawn::Straight || (drawn == DamageDrawn::Whole && drawable);
    if (drawn == DamageDrawn::Whole && straight) {
        dropShownCommands(gl);  // this frame replaces the picture
        gl->replayToWindow = true;
        replayRecorded(gl);
        gl->replayToWindow = false;
    }
    if (straight) {
        keepShownCommands(gl);
        // The window's framebuffer is bound: the next command binds its own.
        gl->applied.targetSerial = 0;
    } else {
        if (drawn == DamageDrawn::Whole) {
            replayRecorded(gl);
        }
        fillBackBuffer(gl);  // a frame that left the back buffer as it was
    }
    int64_t started = threadCpuNanoseconds();
    if (!straight) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->readFramebuffer);
        attachColour(GL_READ_FRAMEBUFFER, gl->backBuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Our back buffer keeps row 0 at the top; the window's row 0 is at the bottom.
        GLint backWidth = static_cast<GLint>(gl->backBuffer->width);
        GLint backHeight = static_cast<GLint>(gl->backBuffer->height);
        glBlitFramebuffer(0, 0, backWidth, backHeight, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                          backWidth == width && backHeight == height ? GL_NEAREST : GL_LINEAR);
    }
    if (counting) {
        glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS);
        GLuint64 fragments = 0;
        glGetQueryObjectui64v(gl->statisticsQuery, GL_QUERY_RESULT, &fragments);
        gStatistics.fragments += fragments;
        ++gStatistics.countedFrames;
    }
    SDL_GL_SwapWindow(gl->window);
    DWORD mask = gl->applied.valid ? gl->applied.renderStates[D3DRS_COLORWRITEENABLE] : 0xF;
    glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->drawFramebuffer);
    gStatistics.glCpuNanoseconds += uint64_t(threadCpuNanoseconds() - started);
    ++gStatistics.presents;
    gl->damaged = false;
    finishRecordedFrame(gl);
    gl->previousComplete = gl->trackDamage;  // every target holds the frame just drawn
    // The first frame's time is told at once, not with the next periodic write.
    bool first = gl->firstPresentNs == 0;
    if (first) {
        gl->firstPresentNs = monotonicNanoseconds();
    }
    writeStatistics(gl, first);
    paceToRefresh(gl);
    return D3D_OK;
}

namespace KXP {

FrameStatistics frameStatistics() { return gStatistics; }

void setFragmentCounting(bool enabled) { gCountFragments = enabled; }

} // namespace KXP
