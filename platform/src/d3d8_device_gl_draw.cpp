// Clears and draws: recorded as commands with everything they read, carried
// out in batches (at Present, or before a buffer they read changes), and
// compared with the previous frame's so that an unchanged frame is not drawn.

#include "d3d8_device_gl.h"

namespace {

// Many recorded commands without a Present are carried out early, so memory
// stays bounded for callers that draw without presenting.
constexpr size_t kMaxPendingCommands = 4096;

void releaseObjects(CommandObjects& objects) {
    if (objects.target) objects.target->Release();
    if (objects.depth) objects.depth->Release();
    for (IDirect3DTexture8* texture : objects.textures) {
        if (texture) texture->Release();
    }
    if (objects.indices) objects.indices->Release();
    objects = CommandObjects{};
}

// Starts a command for the current target; the caller fills in the rest.
Command& recordCommand(KXGLDeviceState* gl, Command::Kind kind) {
    RecordedFrame& frame = gl->frame;
    frame.commands.emplace_back();
    Command& command = frame.commands.back();
    memset(static_cast<void*>(&command), 0, sizeof(command));
    command.kind = kind;
    command.targetSerial = gl->target->serial;
    command.depthSerial = gl->depth ? gl->depth->serial : 0;
    memcpy(command.renderStates, gl->renderStates, sizeof(command.renderStates));
    CommandObjects objects{};
    objects.target = gl->target;
    objects.target->AddRef();
    objects.depth = gl->depth;
    if (objects.depth) {
        objects.depth->AddRef();
    }
    frame.objects.push_back(objects);
    return command;
}

// A depth-stencil surface that a draw or clear needs for the first time gets
// its storage now, joined to the bound target and filled as a surface that
// was cleared: depth at its last clear value, stencil 0.
void needDepthStorage(IDirect3DSurface8* depth, const DWORD* rs) {
    if (!makeDepthStorage(depth)) {
        return;
    }
    attachDepth(GL_FRAMEBUFFER, depth);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepth(depth->depthClearValue);
    glClearStencil(0);
    glClear(GL_DEPTH_BUFFER_BIT | (depth->format == D3DFMT_D24S8 ? GL_STENCIL_BUFFER_BIT : 0));
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
    applyRenderState(rs, D3DRS_ZWRITEENABLE);
    applyRenderState(rs, D3DRS_STENCILWRITEMASK);
}

// Depth is cleared only once a draw tests it: the engine clears depth every
// frame but never enables the test, and each clear costs a pass over the buffer.
void replayClear(const Command& command, const CommandObjects& objects, bool colourHidden) {
    GLbitfield bits = 0;
    if ((command.clearFlags & D3DCLEAR_TARGET) && !colourHidden) {
        bits |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        D3DCOLOR color = command.clearColor;
        glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
    }
    if ((command.clearFlags & D3DCLEAR_ZBUFFER) && objects.depth) {
        objects.depth->depthClearPending = true;
        objects.depth->depthClearValue = command.clearZ;
    }
    if ((command.clearFlags & D3DCLEAR_STENCIL) && objects.depth) {
        needDepthStorage(objects.depth, command.renderStates);
    }
    if (command.clearFlags & D3DCLEAR_STENCIL) {
        bits |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(command.clearStencil & 0xFF));
    }
    if (bits) {
        glClear(bits);
    }
    const DWORD* rs = command.renderStates;
    applyRenderState(rs, D3DRS_COLORWRITEENABLE);
    applyRenderState(rs, D3DRS_ZWRITEENABLE);
    applyRenderState(rs, D3DRS_STENCILWRITEMASK);
}

// Copies texels of a texture into the bound target. Textures keep row 0 at the
// top, as our targets do; the window keeps it at the bottom.
void blitTexels(KXGLDeviceState* gl, const IDirect3DTexture8* texture, const PixelBox& from, const PixelBox& to,
                int targetHeight) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 0);
    const bool window = gl->applied.window;
    glBlitFramebuffer(from.x0, from.y0, from.x1, from.y1, to.x0, window ? targetHeight - to.y0 : to.y0, to.x1,
                      window ? targetHeight - to.y1 : to.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->drawFramebuffer);
}

void replayDraw(KXGLDeviceState* gl, const RecordedFrame& frame, const Command& command, const DWORD* rs,
                const CommandObjects& objects, const DrawVerdict& verdict) {
    Program* program = findProgram(gl, command.vertexShader, command.pixelShader, command.stageStates,
                                   textureBitsOf(objects.textures), alphaTestDrops(rs));
    if (!program) {
        return;
    }
    glUseProgram(program->name);
    glUniformMatrix4fv(program->transform, 1, GL_FALSE, command.transform);
    float w = float(objects.target->width);
    float h = float(objects.target->height);
    // Our targets keep row 0 at the top, the window at the bottom.
    glUniform3f(program->target, 1.0f / w, -1.0f / h, gl->applied.window ? 1.0f : -1.0f);
    for (int stage = 0; stage < kStages; ++stage) {
        IDirect3DTexture8* texture = objects.textures[stage];
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(GL_TEXTURE_2D, texture ? texture->name : 0);
        glBindSampler(static_cast<GLuint>(stage), gl->samplers[stage]);
    }
    glActiveTexture(GL_TEXTURE0);
    DWORD factor = rs[D3DRS_TEXTUREFACTOR];
    glUniform4f(program->textureFactor, float((factor >> 16) & 0xFF) / 255.0f, float((factor >> 8) & 0xFF) / 255.0f,
                float(factor & 0xFF) / 255.0f, float(factor >> 24) / 255.0f);
    int alphaFunc = rs[D3DRS_ALPHATESTENABLE] ? int(rs[D3DRS_ALPHAFUNC]) : 0;
    glUniform2i(program->alphaTest, alphaFunc, int(rs[D3DRS_ALPHAREF] & 0xFF));
    if (program->vsConst >= 0) {
        glUniform4fv(program->vsConst, kShaderVertexConstants, &command.vsConst[0][0]);
    }
    if (program->psConst >= 0) {
        glUniform4fv(program->psConst, 8, &command.psConst[0][0]);
    }

    glBindVertexArray(gl->vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl->streamBuffer);
    // Orphan and refill: the GPU may still read the previous batch's storage.
    GLsizeiptr bytes = GLsizeiptr(command.vertexBytes);
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, frame.vertices.data() + command.vertexOffset);
    for (GLuint location = 0; location < 4; ++location) {
        glDisableVertexAttribArray(location);
    }
    GLsizei stride = static_cast<GLsizei>(command.stride);
    auto attribute = [&](GLuint location, GLint size, GLenum type, GLboolean normalise, size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, type, normalise, stride, reinterpret_cast<const void*>(offset));
    };
    if (command.vertexShader >= kFirstVertexShaderHandle) {
        size_t offset = 0;
        for (DWORD token : gl->shaders[command.vertexShader].declaration) {
            if ((token & 0xF0000000u) != 0x20000000u) {
                continue;
            }
            GLuint reg = token & 0xFFFF;
            DWORD type = (token >> 16) & 0xFFF;
            if (type == D3DVSDT_FLOAT2) {
                attribute(reg, 2, GL_FLOAT, GL_FALSE, offset);
                offset += 8;
            } else if (type == D3DVSDT_FLOAT3) {
                attribute(reg, 3, GL_FLOAT, GL_FALSE, offset);
                offset += 12;
            } else if (type == D3DVSDT_D3DCOLOR) {
                attribute(reg, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset);
                offset += 4;
            }
        }
    } else {
        DWORD fvf = command.vertexShader;
        size_t offset = 0;
        if (fvf & D3DFVF_XYZ) {
            attribute(0, 3, GL_FLOAT, GL_FALSE, offset);
            offset += 12;
        }
        if (fvf & D3DFVF_NORMAL) {
            offset += 12;
        }
        if (fvf & D3DFVF_DIFFUSE) {
            attribute(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset);
            offset += 4;
        } else {
            glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
        }
        if ((fvf & 0xF00) != 0) {
            attribute(2, 2, GL_FLOAT, GL_FALSE, offset);
        }
    }
    if (command.kind == Command::kDrawIndexed) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, objects.indices->name);
        IndexRun whole{0, command.count};
        const IndexRun* run = verdict.runCount ? &gl->runs[verdict.firstRun] : &whole;
        for (const IndexRun* end = run + (verdict.runCount ? verdict.runCount : 1); run != end; ++run) {
            size_t offset = (size_t(command.startIndex) + size_t(run->first)) * 2;
            glDrawElementsBaseVertex(command.mode, run->count, GL_UNSIGNED_SHORT,
                                     reinterpret_cast<const void*>(offset), GLint(command.baseVertex));
        }
    } else {
        glDrawArrays(command.mode, command.first, command.count);
    }
    glBindVertexArray(0);
}

// A draw in the bands of its target where it shows, cut to each by the
// scissor test. Band rows count from the top: so do our targets' rows, the
// window's from the bottom.
void drawInBands(KXGLDeviceState* gl, const RecordedFrame& frame, const Command& command, const DWORD* rs,
                 const CommandObjects& objects, const DrawVerdict& verdict) {
    const int height = int(objects.target->height);
    glEnable(GL_SCISSOR_TEST);
    for (size_t i = verdict.firstBand; i < verdict.firstBand + verdict.bandCount; ++i) {
        PixelBox band = gl->bands[i];
        if (gl->clip) {
            band = {std::max(band.x0, gl->clip->x0), std::max(band.y0, gl->clip->y0), std::min(band.x1, gl->clip->x1),
                    std::min(band.y1, gl->clip->y1)};
            if (band.x0 >= band.x1 || band.y0 >= band.y1) {
                continue;
            }
        }
        glScissor(band.x0, gl->applied.window ? height - band.y1 : band.y0, band.x1 - band.x0, band.y1 - band.y0);
        replayDraw(gl, frame, command, rs, objects, verdict);
    }
    if (gl->clip) {
        glScissor(gl->clip->x0, gl->clip->y0, gl->clip->x1 - gl->clip->x0, gl->clip->y1 - gl->clip->y0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

} // namespace

namespace KXGL {

int64_t threadCpuNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {

// Empties a list for the next frame. One large frame (a full-screen window
// over a busy level) would otherwise leave every later frame holding its room:
// room of more than four times what this frame used is given back.
template <typename T> void clearForNextFrame(std::vector<T>& list) {
    constexpr size_t kKeptBytes = 256 * 1024;
    const size_t used = list.size();
    if (list.capacity() * sizeof(T) > kKeptBytes && list.capacity() > 4 * used) {
        std::vector<T>().swap(list);
        list.reserve(used);
    } else {
        list.clear();
    }
}

void releaseCommands(RecordedFrame& frame) {
    for (CommandObjects& objects : frame.objects) {
        releaseObjects(objects);
    }
    clearForNextFrame(frame.commands);
    clearForNextFrame(frame.objects);
    clearForNextFrame(frame.vertices);
    clearForNextFrame(frame.shapes);
    clearForNextFrame(frame.quads);
    frame.executed = 0;
    frame.truncated = false;
}

bool boxesMeet(const PixelBox& a, const PixelBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

} // namespace

void judgeFrame(KXGLDeviceState* gl, const RecordedFrame& frame) {
    judgeCommands(frame, 0, gl->verdicts, gl->runs, gl->bands);
}

void replayRange(KXGLDeviceState* gl, const RecordedFrame& frame, size_t begin, size_t end) {
    int64_t started = threadCpuNanoseconds();
    DWORD opaqueStates[256];
    for (size_t i = begin; i < end; ++i) {
        const Command& command = frame.commands[i];
        const CommandObjects& objects = frame.objects[i];
        const DrawVerdict& verdict = gl->verdicts[i];
        if (verdict.hidden && command.kind != Command::kClear) {
            continue;
        }
        if (gl->clip && command.kind != Command::kClear && i < frame.shapes.size() &&
            !boxesMeet(frame.shapes[i].box, *gl->clip)) {
            continue;  // draws nothing inside the damage
        }
        const DWORD* rs = command.renderStates;
        if (verdict.opaque && (rs[D3DRS_ALPHABLENDENABLE] || rs[D3DRS_ALPHATESTENABLE])) {
            memcpy(opaqueStates, rs, sizeof(opaqueStates));
            opaqueStates[D3DRS_ALPHABLENDENABLE] = FALSE;
            opaqueStates[D3DRS_ALPHATESTENABLE] = FALSE;
            rs = opaqueStates;
        }
        bindTarget(gl, command, objects);
        applyStates(gl, command, rs, objects);
        gl->applied.valid = true;
        if (command.kind == Command::kClear) {
            replayClear(command, objects, verdict.hidden);
            continue;
        }
        if (verdict.copy) {
            blitTexels(gl, objects.textures[0], verdict.copyFrom, verdict.copyTo, int(objects.target->height));
            continue;
        }
        if (objects.depth && (rs[D3DRS_ZENABLE] || rs[D3DRS_STENCILENABLE])) {
            needDepthStorage(objects.depth, rs);
        }
        if (rs[D3DRS_ZENABLE] && objects.depth && objects.depth->depthClearPending) {
            objects.depth->depthClearPending = false;
            glDepthMask(GL_TRUE);
            glClearDepth(objects.depth->depthClearValue);
            glClear(GL_DEPTH_BUFFER_BIT);
            applyRenderState(rs, D3DRS_ZWRITEENABLE);
        }
        if (verdict.bandCount) {
            drawInBands(gl, frame, command, rs, objects, verdict);
        } else {
            replayDraw(gl, frame, command, rs, objects, verdict);
        }
    }
    gStatistics.glCpuNanoseconds += uint64_t(threadCpuNanoseconds() - started);
}

namespace {

// Carries out a frame's commands from the first not yet carried out.
void replayCommands(KXGLDeviceState* gl, RecordedFrame& frame) {
    judgeCommands(frame, frame.executed, gl->verdicts, gl->runs, gl->bands);
    replayRange(gl, frame, frame.executed, frame.commands.size());
    frame.executed = frame.commands.size();
    ++gl->batch;  // what was sampled has been drawn; textures may change now
}

} // namespace

// Carries out the commands recorded since the last flush. Outside Present's
// drawing into the window they may change what the picture kept for the back
// buffer reads, or draw into the back buffer: it is filled first.
void replayRecorded(KXGLDeviceState* gl) {
    RecordedFrame& frame = gl->frame;
    if (frame.executed == frame.commands.size()) {
        return;
    }
    if (!gl->replayToWindow) {
        fillBackBuffer(gl);
    }
    if (gl->trackDamage) {
        shapeCommands(frame);  // while the index buffers they read are current
    }
    replayCommands(gl, frame);
}

namespace {

// The window's framebuffer may keep no alpha of its own, unlike the back buffer.
bool readsTargetAlpha(DWORD blend) {
    return blend == D3DBLEND_DESTALPHA || blend == D3DBLEND_INVDESTALPHA;
}

} // namespace

bool drawableStraightToWindow(const KXGLDeviceState* gl, int width, int height) {
    const RecordedFrame& frame = gl->frame;
    const IDirect3DSurface8* back = gl->backBuffer;
    if (!back || frame.truncated || UINT(width) != back->width || UINT(height) != back->height) {
        return false;
    }
    // The window's framebuffer holds nothing defined after a swap: its first
    // command must clear it whole, or draw opaque quads over all of it (a
    // picture fitted edge to edge needs no clear under it). It has no depth
    // or stencil of ours either.
    bool cleared = false;
    for (size_t i = 0; i < frame.commands.size(); ++i) {
        const Command& command = frame.commands[i];
        const CommandObjects& objects = frame.objects[i];
        if (objects.target != back) {
            continue;
        }
        if (i < frame.executed) {
            return false;  // drawn into the back buffer already
        }
        const DWORD* rs = command.renderStates;
        if (command.kind == Command::kClear) {
            if (command.clearFlags & D3DCLEAR_STENCIL) {
                return false;
            }
            cleared = cleared || (command.clearFlags & D3DCLEAR_TARGET);
            continue;
        }
        cleared = cleared || overwritesWholeTarget(frame, i);
        if (!cleared || (objects.depth && (rs[D3DRS_ZENABLE] || rs[D3DRS_STENCILENABLE])) ||
            (rs[D3DRS_ALPHABLENDENABLE] &&
             (readsTargetAlpha(rs[D3DRS_SRCBLEND]) || readsTargetAlpha(rs[D3DRS_DESTBLEND])))) {
            return false;
        }
    }
    return cleared;
}

void keepShownCommands(KXGLDeviceState* gl) {
    dropShownCommands(gl);
    RecordedFrame& frame = gl->frame;
    RecordedFrame& shown = gl->shown;
    for (size_t i = 0; i < frame.commands.size(); ++i) {
        CommandObjects objects = frame.objects[i];
        if (objects.target != gl->backBuffer) {
            continue;
        }
        Command command = frame.commands[i];
        if (command.kind != Command::kClear) {
            const unsigned char* bytes = frame.vertices.data() + command.vertexOffset;
            command.vertexOffset = shown.vertices.size();
            shown.vertices.insert(shown.vertices.end(), bytes, bytes + command.vertexBytes);
        }
        objects.target->AddRef();
        if (objects.depth) objects.depth->AddRef();
        for (IDirect3DTexture8* texture : objects.textures) {
            if (texture) texture->AddRef();
        }
        if (objects.indices) objects.indices->AddRef();
        shown.commands.push_back(command);
        shown.objects.push_back(objects);
    }
    gl->backBufferInWindow = true;
}

void fillBackBuffer(KXGLDeviceState* gl) {
    if (!gl->backBufferInWindow) {
        return;
    }
    gl->backBufferInWindow = false;
    gl->shown.executed = 0;
    replayCommands(gl, gl->shown);
    releaseCommands(gl->shown);
}

void dropShownCommands(KXGLDeviceState* gl) {
    releaseCommands(gl->shown);
    gl->backBufferInWindow = false;
}

bool shownCommandsRead(const KXGLDeviceState* gl, const void* object) {
    if (!gl->backBufferInWindow) {
        return false;
    }
    for (const CommandObjects& objects : gl->shown.objects) {
        if (objects.indices == object) {
            return true;
        }
        for (const IDirect3DTexture8* texture : objects.textures) {
            if (texture == object) {
                return true;
            }
        }
    }
    return false;
}

// Ends the recorded frame: it becomes the one the next frame is compared with.
void finishRecordedFrame(KXGLDeviceState* gl) {
    gl->previousComplete = false;  // Present says when the targets hold it
    for (CommandObjects& objects : gl->frame.objects) {
        releaseObjects(objects);
    }
    std::swap(gl->previous, gl->frame);
    releaseCommands(gl->frame);
    ++gl->batch;
}

bool sameAsPreviousFrame(const KXGLDeviceState* gl) {
    const RecordedFrame& now = gl->frame;
    const RecordedFrame& before = gl->previous;
    return now.executed == 0 && !now.truncated && !before.truncated && now.commands.size() == before.commands.size() && now.vertices == before.vertices &&
           (now.commands.empty() ||
            memcmp(now.commands.data(), before.commands.data(), now.commands.size() * sizeof(Command)) == 0);
}

} // namespace KXGL

namespace {

// Whether a draw of triangles lies wholly outside its target: all its vertices
// beyond one edge of the clip volume. Such a draw changes no pixel, so it is
// not recorded; a scene that animates out of sight (a bar placed beyond the
// screen) then leaves the frame as it was, and no new frame is presented for
// it. Only fixed-pipeline positions under an affine transform are read;
// anything else is kept.
bool whollyOutsideTarget(const KXGLDeviceState* gl, GLenum mode, UINT firstVertex, UINT vertexEnd) {
    const DWORD fvf = gl->vertexShader;
    if (mode != GL_TRIANGLES && mode != GL_TRIANGLE_STRIP && mode != GL_TRIANGLE_FAN) {
        return false;
    }
    if (!gl->stream || gl->stream->locked || fvf >= kFirstVertexShaderHandle || (fvf & 0x00E) != D3DFVF_XYZ ||
        gl->stride < 12 || firstVertex >= vertexEnd || size_t(vertexEnd) * gl->stride > gl->stream->length) {
        return false;
    }
    float m[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += gl->view.m[r][k] * gl->projection.m[k][c];
            }
            m[r * 4 + c] = sum;
        }
    }
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f) {
        return false;
    }
    // Bits 0 to 3: left of, right of, above, below the clip volume; a bit
    // stays set only while every vertex lies beyond that edge.
    unsigned outside = 0xF;
    const BYTE* bytes = gl->stream->bytes;
    for (UINT v = firstVertex; v < vertexEnd && outside; ++v) {
        float p[3];
        memcpy(p, bytes + size_t(v) * gl->stride, sizeof(p));
        const float x = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
        const float y = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
        outside &= (x < -1.0f ? 1u : 0u) | (x > 1.0f ? 2u : 0u) | (y > 1.0f ? 4u : 0u) | (y < -1.0f ? 8u : 0u);
    }
    return outside != 0;
}

// Fills in a draw's state; false when nothing can be drawn.
bool recordDraw(KXGLDeviceState* gl, Command::Kind kind, UINT vertexEnd, Command*& out) {
    if (!gl->stream || gl->stream->locked || !gl->stride || !gl->target) {
        return false;
    }
    if (size_t(vertexEnd) * gl->stride > gl->stream->length) {
        return false;
    }
    if (!findProgram(gl, gl->vertexShader, gl->pixelShader, gl->stageStates, textureBitsOf(gl->textures),
                     alphaTestDrops(gl->renderStates))) {
        return false;
    }
    if (gl->frame.commands.size() >= kMaxPendingCommands) {
        replayRecorded(gl);
        releaseCommands(gl->frame);
        gl->frame.truncated = true;
    }
    Command& command = recordCommand(gl, kind);
    CommandObjects& objects = gl->frame.objects.back();
    memcpy(command.stageStates, gl->stageStates, sizeof(command.stageStates));
    for (int stage = 0; stage < kStages; ++stage) {
        IDirect3DTexture8* texture = gl->textures[stage];
        if (texture) {
            texture->AddRef();
            texture->pendingUse = gl->batch;
            command.textureSerial[stage] = texture->serial;
            command.textureVersion[stage] = texture->version;
        }
        objects.textures[stage] = texture;
    }
    command.vertexShader = gl->vertexShader;
    command.pixelShader = gl->pixelShader;
    command.stride = gl->stride;
    // Combined transform: a row vector times view times projection. Uploading
    // the row-major matrix as column-major gives its transpose, so the shader
    // computes M * p.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += gl->view.m[r][k] * gl->projection.m[k][c];
            }
            command.transform[r * 4 + c] = sum;
        }
    }
    if (gl->vertexShader >= kFirstVertexShaderHandle) {
        memcpy(command.vsConst, gl->vsConst, sizeof(command.vsConst));
    }
    if (gl->pixelShader) {
        memcpy(command.psConst, gl->psConst, sizeof(command.psConst));
    }
    std::vector<unsigned char>& vertices = gl->frame.vertices;
    size_t bytes = size_t(vertexEnd) * gl->stride;
    command.vertexOffset = vertices.size();
    command.vertexBytes = bytes;
    vertices.insert(vertices.end(), gl->stream->bytes, gl->stream->bytes + bytes);
    out = &command;
    return true;
}

bool primitiveShape(D3DPRIMITIVETYPE type, UINT primitives, GLenum& mode, GLsizei& count) {
    switch (type) {
    case D3DPT_POINTLIST: mode = GL_POINTS; count = GLsizei(primitives); return true;
    case D3DPT_LINELIST: mode = GL_LINES; count = GLsizei(primitives * 2); return true;
    case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; count = GLsizei(primitives + 1); return true;
    case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; count = GLsizei(primitives * 3); return true;
    case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; count = GLsizei(primitives + 2); return true;
    case D3DPT_TRIANGLEFAN: mode = GL_TRIANGLE_FAN; count = GLsizei(primitives + 2); return true;
    }
    return false;
}

} // namespace

HRESULT IDirect3DDevice8::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                DWORD stencil) {
    (void)count;
    (void)rects; // callers clear whole targets
    bool hasDepth = gl->depth != nullptr;
    bool hasStencil = hasDepth && gl->depth->format == D3DFMT_D24S8;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !hasDepth) {
        return D3DERR_INVALIDCALL;
    }
    DWORD kept = flags & D3DCLEAR_TARGET;
    if (flags & D3DCLEAR_ZBUFFER) {
        kept |= D3DCLEAR_ZBUFFER;
    }
    if ((flags & D3DCLEAR_STENCIL) && hasStencil) {
        kept |= D3DCLEAR_STENCIL;
    }
    if (!kept || !gl->target) {
        return D3D_OK;
    }
    Command& command = recordCommand(gl, Command::kClear);
    command.clearFlags = kept;
    command.clearColor = (kept & D3DCLEAR_TARGET) ? color : 0;
    command.clearZ = (kept & D3DCLEAR_ZBUFFER) ? z : 0.0f;
    command.clearStencil = (kept & D3DCLEAR_STENCIL) ? stencil : 0;
    memcpy(command.stageStates, gl->stageStates, sizeof(command.stageStates));
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    GLenum mode = 0;
    GLsizei count = 0;
    if (primitiveCount == 0 || !primitiveShape(type, primitiveCount, mode, count)) {
        return D3DERR_INVALIDCALL;
    }
    if (whollyOutsideTarget(gl, mode, startVertex, startVertex + UINT(count))) {
        return D3D_OK;
    }
    Command* command = nullptr;
    if (!recordDraw(gl, Command::kDraw, startVertex + UINT(count), command)) {
        return D3DERR_INVALIDCALL;
    }
    command->mode = mode;
    command->first = GLint(startVertex);
    command->count = count;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                               UINT startIndex, UINT primitiveCount) {
    GLenum mode = 0;
    GLsizei count = 0;
    if (primitiveCount == 0 || !gl->indices || gl->indices->locked ||
        !primitiveShape(type, primitiveCount, mode, count)) {
        return D3DERR_INVALIDCALL;
    }
    if ((size_t(startIndex) + size_t(count)) * 2 > gl->indices->length) {
        return D3DERR_INVALIDCALL;
    }
    const UINT vertexEnd = gl->baseVertex + minIndex + numVertices;
    if (whollyOutsideTarget(gl, mode, gl->baseVertex + minIndex, vertexEnd)) {
        return D3D_OK;
    }
    Command* command = nullptr;
    if (!recordDraw(gl, Command::kDrawIndexed, vertexEnd, command)) {
        return D3DERR_INVALIDCALL;
    }
    command->mode = mode;
    command->count = count;
    command->startIndex = startIndex;
    command->baseVertex = gl->baseVertex;
    command->indexSerial = gl->indices->serial;
    command->indexVersion = gl->indices->version;
    gl->indices->AddRef();
    gl->indices->pendingUse = gl->batch;
    gl->frame.objects.back().indices = gl->indices;
    return D3D_OK;
}
