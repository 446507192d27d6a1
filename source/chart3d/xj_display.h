// The 3D scene context: viewport, matrix stacks, frame buffers, vertex
// arrays. The matrix calls follow the fixed-point calls of OpenGL ES 1.x
// and compute in 16.16 on the processor.
#pragma once

#include "source/chart3d/xj_types.h"

// The context in use; set by its owner after xjDisplay_Init.
extern xjDisplay* g_CurDisplay;

// Clears the context and sets it up for width x height over the two
// buffers; brings up the GPU context on the calling thread (viewport, face
// culling) when it can. param is not used.
void xjDisplay_Init(xjDisplay* d, S32 width, S32 height, U32* front, U32* back, S32 param);
void xjDisplay_Resize(xjDisplay* d, S32 width, S32 height);
void xjDisplay_SetVertexBuffers(xjDisplay* d, xjTVertex* trans, xjVertex* screen, S32 count);
void xjDisplay_VertexPointer(xjDisplay* d, S32 size, S32 type, S32 stride, S32* pointer);
void xjDisplay_ColorPointer(xjDisplay* d, S32 size, S32 type, S32 stride, S32* pointer);
void xjDisplay_TexCoordPointer(xjDisplay* d, S32 size, S32 type, S32 stride, S32* pointer);
void xjDisplay_Enable(xjDisplay* d, U32 bits);
void xjDisplay_Disable(xjDisplay* d, U32 bits);
void xjDisplay_SetClearColor(xjDisplay* d, U32 color);
void xjDisplay_ClearColorx(xjDisplay* d, S32 color, S32 alpha);
void xjDisplay_Rotatex(xjDisplay* d, S32 amount, S32 x, S32 y, S32 z);

void xjDisplay_MatrixMode(xjDisplay* d, S32 mode);
void xjDisplay_LoadIdentity(xjDisplay* d);
void xjDisplay_LoadMatrixx(xjDisplay* d, const xjMatrix* m);
void xjDisplay_Translatex(xjDisplay* d, S32 x, S32 y, S32 z);
void xjDisplay_Perspective(xjDisplay* d, F32 fov, F32 aspect, F32 znear, F32 zfar);
void xjDisplay_PushMatrix(xjDisplay* d);
void xjDisplay_PopMatrix(xjDisplay* d);
void xjDisplay_CombineMatrices(xjDisplay* d);
