// Our stand-in for the D3DX8 helpers the engine calls: row-vector 4x4 matrix
// helpers written out, and the shader assembler, which turns vs.1.1 and ps.1.4
// source text into a program the OpenGL device of kx_d3d8.h can run.
#pragma once

#include "kx_d3d8.h"

struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
};

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
// out = a × b; out may alias either input.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom, float top,
                                       float zNear, float zFar);

// A block of bytes owned by the helper library.
class ID3DXBuffer : public D3DUnknown {
public:
    void* GetBufferPointer() { return mBytes; }
    DWORD GetBufferSize() { return mSize; }

    ID3DXBuffer(const void* bytes, DWORD size);
    ~ID3DXBuffer() override;

private:
    unsigned char* mBytes;
    DWORD mSize;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// Assembles shader text. On failure returns E_FAIL and, when errors is given,
// a NUL-terminated message naming the line and the problem.
HRESULT D3DXAssembleShader(const void* source, UINT length, DWORD flags, LPD3DXBUFFER* constants,
                           LPD3DXBUFFER* compiled, LPD3DXBUFFER* errors);
