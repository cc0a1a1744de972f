// The device's states as set (render and texture-stage states, textures,
// transforms, streams, targets) and how a recorded command's states reach GL.

#include "d3d8_device_gl.h"

namespace {

// Maps a Direct3D blend value to its GL factor; any value not listed becomes GL_ONE.
GLenum blendFactor(DWORD value) {
    switch (value) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

// Unlisted values, including D3DCMP_ALWAYS, give GL_ALWAYS.
GLenum compareFunc(DWORD value) {
    switch (value) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The saturating Direct3D ops map to GL_INCR and GL_DECR, which clamp, and the plain ones to the
// wrapping GL ops. Anything else keeps the stored value.
GLenum stencilOp(DWORD value) {
    switch (value) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// Any mode other than mirror or clamp, wrap included, becomes GL_REPEAT.
GLenum addressMode(DWORD value) {
    switch (value) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

} // namespace

namespace KXGL {

// Clears every render state to 0 first, so states not set below start at zero, which leaves
// blending and the stencil test off. Stage 0 multiplies its texture by the vertex colour and takes
// alpha from the texture. Stages 1 to 3 are disabled, so findProgram samples only stage 0 by
// default.
void setDefaultStates(KXGLDeviceState* gl) {
    memset(gl->renderStates, 0, sizeof(gl->renderStates));
    gl->renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    gl->renderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
    gl->renderStates[D3DRS_ZWRITEENABLE] = TRUE;
    gl->renderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    gl->renderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    gl->renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    gl->renderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    gl->renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    gl->renderStates[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    gl->renderStates[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    gl->renderStates[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    gl->renderStates[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    gl->renderStates[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    gl->renderStates[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    gl->renderStates[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    gl->renderStates[D3DRS_LIGHTING] = TRUE;
    gl->renderStates[D3DRS_COLORWRITEENABLE] = 0xF;
    for (int stage = 0; stage < kStages; ++stage) {
        DWORD* s = gl->stageStates[stage];
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_ADDRESSU] = s[D3DTSS_ADDRESSV] = s[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DTSS_MAGFILTER] = s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    }
}

// Sets the GL state for one Direct3D render state, given all of them.
void applyRenderState(const DWORD* rs, DWORD state) {
    // Some GL calls set several Direct3D states at once, so those cases read their partner states
    // from rs instead of using value alone.
    DWORD value = rs[state];
    switch (state) {
    case D3DRS_ZENABLE:
        if (value) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        break;
    case D3DRS_ZWRITEENABLE:
        glDepthMask(value ? GL_TRUE : GL_FALSE);
        break;
    case D3DRS_ZFUNC:
        glDepthFunc(compareFunc(value));
        break;
    case D3DRS_FILLMODE:
        glPolygonMode(GL_FRONT_AND_BACK,
                      value == D3DFILL_WIREFRAME ? GL_LINE : value == D3DFILL_POINT ? GL_POINT : GL_FILL);
        break;
    case D3DRS_ALPHABLENDENABLE:
        if (value) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        break;
    // glBlendFunc sets both factors, so a change to either one re-sends the pair.
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
        glBlendFunc(blendFactor(rs[D3DRS_SRCBLEND]), blendFactor(rs[D3DRS_DESTBLEND]));
        break;
    case D3DRS_CULLMODE:
        // Direct3D culls clockwise or counter-clockwise faces as seen on screen;
        // the y flip of our targets turns the winding around.
        if (value == D3DCULL_CW || value == D3DCULL_CCW) {
            glEnable(GL_CULL_FACE);
            // Example: D3DCULL_CCW on an offscreen target gives true != false, so GL_CCW is front
            // and GL_BACK culls the faces GL sees as clockwise, which were counter-clockwise
            // before the y flip. Drawn to the window, the same value gives GL_CW. Any other value
            // turns culling off.
            glFrontFace((value == D3DCULL_CCW) != gTargetIsWindow ? GL_CCW : GL_CW);
            glCullFace(GL_BACK);
        } else {
            glDisable(GL_CULL_FACE);
        }
        break;
    case D3DRS_STENCILENABLE:
        if (value) {
            glEnable(GL_STENCIL_TEST);
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        break;
    // glStencilFunc takes function, reference and mask together, so a change to any of them
    // re-sends all three. The reference is cut to its low byte.
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
        glStencilFunc(compareFunc(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF),
                      rs[D3DRS_STENCILMASK]);
        break;
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
        glStencilOp(stencilOp(rs[D3DRS_STENCILFAIL]), stencilOp(rs[D3DRS_STENCILZFAIL]),
                    stencilOp(rs[D3DRS_STENCILPASS]));
        break;
    case D3DRS_STENCILWRITEMASK:
        // Only the low eight bits of the write mask are kept.
        glStencilMask(value & 0xFF);
        break;
    case D3DRS_COLORWRITEENABLE:
        // Bit 0 enables red, bit 1 green, bit 2 blue and bit 3 alpha; the default 0xF writes all
        // four.
        glColorMask(value & 1, (value >> 1) & 1, (value >> 2) & 1, (value >> 3) & 1);
        break;
    default:
        break; // the rest is read at draw time (alpha test, texture factor) or has no meaning here (lighting)
    }
}

} // namespace KXGL

namespace {

// Sets a stage's sampler for the states that live there. The minifying filter
// is set per draw, as it depends on the texture's levels.
void applyStageState(GLuint sampler, const DWORD* stageStates, DWORD type) {
    // Only addressing and the magnifying filter are set here. Every other stage state falls to the
    // default case.
    DWORD value = stageStates[type];
    switch (type) {
    case D3DTSS_ADDRESSU:
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(addressMode(value)));
        break;
    case D3DTSS_ADDRESSV:
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(addressMode(value)));
        break;
    case D3DTSS_ADDRESSW:
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(addressMode(value)));
        break;
    case D3DTSS_MAGFILTER:
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, value == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        break;
    default:
        break; // combiner states are compiled into the program
    }
}

// A texture of one level has nothing to blend between: sampling it without
// mipmapping gives the same colours and spares the rasterizer the level
// selection.
GLint minifyingFilter(const DWORD* stageStates, const IDirect3DTexture8* texture) {
    // Example: a linear minifying filter with a linear mip filter gives GL_LINEAR_MIPMAP_LINEAR
    // for a five-level texture and plain GL_LINEAR for a one-level one. A null texture still takes
    // the mip choice. D3DTEXF_NONE, or any other mip filter, keeps the non-mip filter.
    bool linear = stageStates[D3DTSS_MINFILTER] == D3DTEXF_LINEAR;
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    if (texture && texture->levels <= 1) {
        return filter;
    }
    if (stageStates[D3DTSS_MIPFILTER] == D3DTEXF_POINT) {
        filter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else if (stageStates[D3DTSS_MIPFILTER] == D3DTEXF_LINEAR) {
        filter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    return filter;
}

} // namespace

namespace KXGL {

// The next command carried out sets every GL state afresh.
void forgetAppliedStates(KXGLDeviceState* gl) { gl->applied.valid = false; }

// Read by the cull case of applyRenderState. bindTarget keeps it equal to whether the default
// framebuffer is bound and re-applies culling when it changes.
bool gTargetIsWindow = false;

void bindTarget(KXGLDeviceState* gl, const Command& command, const CommandObjects& objects) {
    // Only the back buffer, while replaying to the window, goes to the default framebuffer; every
    // other target is attached to gl->drawFramebuffer.
    const bool window = gl->replayToWindow && objects.target == gl->backBuffer;
    // Skips rebinding, and the viewport call with it, while the same colour and depth targets stay
    // bound.
    if (gl->applied.valid && gl->applied.targetSerial == command.targetSerial &&
        gl->applied.depthSerial == command.depthSerial && gl->applied.window == window) {
        return;
    }
    if (window) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, gl->drawFramebuffer);
        attachColour(GL_FRAMEBUFFER, objects.target);
        attachDepth(GL_FRAMEBUFFER, objects.depth);
    }
    // The viewport follows the target, as a new render target's does in Direct3D.
    glViewport(0, 0, static_cast<GLsizei>(objects.target->width), static_cast<GLsizei>(objects.target->height));
    if (gTargetIsWindow != window) {
        gTargetIsWindow = window;
        // The cull winding depends on gTargetIsWindow, so a change of target kind re-sends it even
        // when the cull state itself is unchanged.
        applyRenderState(command.renderStates, D3DRS_CULLMODE);
    }
    gl->applied.targetSerial = command.targetSerial;
    gl->applied.depthSerial = command.depthSerial;
    gl->applied.window = window;
}

void applyStates(KXGLDeviceState* gl, const Command& command, const DWORD* rs, const CommandObjects& objects) {
    AppliedState& applied = gl->applied;
    // While applied.valid is false, all 256 states are sent; otherwise only those that differ from
    // the last applied set.
    for (DWORD i = 0; i < 256; ++i) {
        if (!applied.valid || applied.renderStates[i] != rs[i]) {
            applyRenderState(rs, i);
        }
    }
    // Copied after applying, so the next command compares against exactly these values.
    memcpy(applied.renderStates, rs, sizeof(applied.renderStates));
    for (int stage = 0; stage < kStages; ++stage) {
        for (DWORD i = 0; i < 32; ++i) {
            if (!applied.valid || applied.stageStates[stage][i] != command.stageStates[stage][i]) {
                applyStageState(gl->samplers[stage], command.stageStates[stage], i);
            }
        }
        // Checked apart from the stage states because the filter also depends on the texture's
        // level count, which can change while the states stay the same.
        GLint filter = minifyingFilter(command.stageStates[stage], objects.textures[stage]);
        if (!applied.valid || applied.minFilter[stage] != filter) {
            glSamplerParameteri(gl->samplers[stage], GL_TEXTURE_MIN_FILTER, filter);
            applied.minFilter[stage] = filter;
        }
    }
    memcpy(applied.stageStates, command.stageStates, sizeof(applied.stageStates));
}

} // namespace KXGL

HRESULT IDirect3DDevice8::GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
    // Only back buffer 0 of the mono type exists.
    if (!surface || backBuffer != 0 || type != D3DBACKBUFFER_TYPE_MONO) {
        return D3DERR_INVALIDCALL;
    }
    *surface = gl->backBuffer;
    // The caller receives an added reference and must release it. With no back buffer, the out
    // pointer is set to null and D3DERR_NOTAVAILABLE is returned.
    if (gl->backBuffer) {
        gl->backBuffer->AddRef();
    }
    return gl->backBuffer ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3DDevice8::GetViewport(D3DVIEWPORT8* viewport) {
    if (!viewport || !gl->target) {
        return D3DERR_INVALIDCALL;
    }
    // The reported viewport always covers the whole target, as bindTarget sets it, with the full 0
    // to 1 depth range.
    viewport->X = 0;
    viewport->Y = 0;
    viewport->Width = gl->target->width;
    viewport->Height = gl->target->height;
    viewport->MinZ = 0.0f;
    viewport->MaxZ = 1.0f;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderTarget(IDirect3DSurface8** surface) {
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = gl->target;
    // Same ownership as GetBackBuffer: an added reference on success, and null with
    // D3DERR_NOTAVAILABLE when nothing is set.
    if (gl->target) {
        gl->target->AddRef();
    }
    return gl->target ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3DDevice8::GetDepthStencilSurface(IDirect3DSurface8** surface) {
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = gl->depth;
    if (gl->depth) {
        gl->depth->AddRef();
    }
    return gl->depth ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3DDevice8::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) {
    if (!target) {
        target = gl->target; // Direct3D 8 keeps the current target when given none
    }
    if (!target) {
        return D3DERR_INVALIDCALL;
    }
    // New references are taken before the old ones are released, so passing the surfaces already
    // set cannot drop their count to zero in between.
    target->AddRef();
    // A null depthStencil is allowed and leaves no depth surface set.
    if (depthStencil) {
        depthStencil->AddRef();
    }
    if (gl->target) {
        gl->target->Release();
    }
    if (gl->depth) {
        gl->depth->Release();
    }
    gl->target = target;
    gl->depth = depthStencil;  // bound when a command recorded for it is carried out
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // 256 matches the render-state count that applyStates walks.
    if (static_cast<unsigned>(state) >= 256) {
        return D3DERR_INVALIDCALL;
    }
    gl->renderStates[state] = value;  // applied when a recorded command is carried out
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || static_cast<unsigned>(state) >= 256) {
        return D3DERR_INVALIDCALL;
    }
    *value = gl->renderStates[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // Each stage holds 32 states, the count that applyStates walks.
    if (stage >= kStages || static_cast<unsigned>(type) >= 32) {
        return D3DERR_INVALIDCALL;
    }
    gl->stageStates[stage][type] = value;  // applied when a recorded command is carried out
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTexture(DWORD stage, IDirect3DTexture8* texture) {
    if (stage >= kStages) {
        return D3DERR_INVALIDCALL;
    }
    // AddRef comes before Release, as in SetRenderTarget, so setting the bound texture again keeps
    // it alive.
    if (texture) {
        texture->AddRef();
    }
    if (gl->textures[stage]) {
        gl->textures[stage]->Release();
    }
    gl->textures[stage] = texture;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) {
        return D3DERR_INVALIDCALL;
    }
    // Only view and projection are stored; any other transform type is accepted and ignored.
    if (state == D3DTS_VIEW) {
        gl->view = *matrix;
    } else if (state == D3DTS_PROJECTION) {
        gl->projection = *matrix;
    }
    return D3D_OK; // the world transform stays identity
}

HRESULT IDirect3DDevice8::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    // Only stream 0 is supported, and its stride is stored with it.
    if (stream != 0) {
        return D3DERR_INVALIDCALL;
    }
    if (buffer) {
        buffer->AddRef();
    }
    if (gl->stream) {
        gl->stream->Release();
    }
    gl->stream = buffer;
    gl->stride = stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
    // A null buffer is allowed and unbinds the indices; the base vertex index is stored either
    // way.
    if (buffer) {
        buffer->AddRef();
    }
    if (gl->indices) {
        gl->indices->Release();
    }
    gl->indices = buffer;
    gl->baseVertex = baseVertexIndex;
    return D3D_OK;
}
