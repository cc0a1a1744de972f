// The D3DX matrix helpers, row-vector convention: a point p maps to p × M.
#include "kx_d3dx8.h"

#include <cmath>
#include <cstring>

// The other builders start from this, so every entry they leave alone keeps its identity value.
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    memset(out->m, 0, sizeof(out->m));
    out->m[0][0] = out->m[1][1] = out->m[2][2] = out->m[3][3] = 1.0f;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    D3DXMatrixIdentity(out);
    out->m[0][0] = sx;
    out->m[1][1] = sy;
    out->m[2][2] = sz;
    return out;
}

// With row vectors the offset sits in the bottom row and is added to p through its implicit w of
// 1.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    D3DXMatrixIdentity(out);
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
    return out;
}

// A point (1, 0) maps to (c, s), so positive angles turn x toward y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    D3DXMatrixIdentity(out);
    float c = cosf(angle);
    float s = sinf(angle);
    out->m[0][0] = c;
    out->m[0][1] = s;
    out->m[1][0] = -s;
    out->m[1][1] = c;
    return out;
}

// Builds into a local first, so out may alias a or b, as in the transpose below; p × (a × b)
// applies a before b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX result;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a->m[row][k] * b->m[k][col];
            }
            result.m[row][col] = sum;
        }
    }
    *out = result;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    D3DXMATRIX result;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            result.m[row][col] = m->m[col][row];
        }
    }
    *out = result;
    return out;
}

// Maps x from left..right and y from bottom..top onto -1..1 and z from zNear..zFar onto 0..1; e.g.
// x = right gives 2·right/(right-left) + (left+right)/(left-right) = 1.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom, float top,
                                       float zNear, float zFar) {
    D3DXMatrixIdentity(out);
    out->m[0][0] = 2.0f / (right - left);
    out->m[1][1] = 2.0f / (top - bottom);
    out->m[2][2] = 1.0f / (zFar - zNear);
    out->m[3][0] = (left + right) / (left - right);
    out->m[3][1] = (top + bottom) / (bottom - top);
    out->m[3][2] = zNear / (zNear - zFar);
    return out;
}
