/*
 * Holds the scene context's software state: the viewport mapping derived from its size, the
 * model-view and projection stacks with their error codes, and the array descriptions the raster
 * code reads. Matrix calls act on the top of the stack chosen by xjDisplay_MatrixMode and do
 * nothing in texture mode. Projection and clipping read only Combine, so xjDisplay_CombineMatrices
 * must run after the stacks change. Only viewport, face culling and clear colour are passed to GL.
 */
#include "source/chart3d/xj_display.h"

#include "source/chart3d/xj_matrix.h"
#include "source/graphics/dd_lcd_gl.h"

#include <GLES2/gl2.h>

#include <cstring>

xjDisplay* g_CurDisplay = nullptr;

namespace {

// Maps clip x of -w..w onto 0..width in 16.16: for 800 x 600, ViewScaleX is 400 and ViewTransX is
// 400 << 16, so device x 0 lands on column 400 and 1.0 on column 800. RenderPitch counts two bytes
// per pixel, matching the U16 pixels the raster code writes.
void vSetSize(xjDisplay* d, S32 width, S32 height) {
  d->Width = width;
  d->Height = height;
  d->DispSize = width * height;
  d->RenderPitch = 2 * width;
  d->ViewScaleX = width >> 1;
  d->ViewScaleY = height >> 1;
  d->ViewTransX = (width >> 1) << 16;
  d->ViewTransY = (height >> 1) << 16;
}

// The top entry of the selected stack, or null in another mode.
xjMatrix* pTop(xjDisplay* d) {
  if (d->MatrixMode == XJ_MODELVIEW) return &d->ModelView[d->MVStackPtr];
  if (d->MatrixMode == XJ_PROJECTION) return &d->Projection[d->ProjStackPtr];
  return nullptr;
}

// Multiplies into a temporary and copies back, so the top is never both input and output of
// xjMatrix_Multiply.
void vMultiplyTop(xjDisplay* d, const xjMatrix& operand) {
  xjMatrix* top = pTop(d);
  if (top == nullptr) return;
  xjMatrix product;
  xjMatrix_Multiply(&product, top, &operand);
  *top = product;
}

}  // namespace

void xjDisplay_Init(xjDisplay* d, S32 width, S32 height, U32* front, U32* back, S32 param) {
  (void)param;
  // Zeroing leaves both stack pointers at 0, MatrixMode at XJ_MODELVIEW and every matrix all zero,
  // so a matrix must be loaded before the first transform.
  memset((void*)d, 0, sizeof *d);
  vSetSize(d, width, height);
  d->RenderMode = xjRM_FLAT;
  d->FrontBuffer = front;
  d->BackBuffer = d->RenderSurface = back;
  // When the graphics library reports failure, the software state above is still set but no
  // viewport or culling is.
  if (!DD_LCD_vInitGraphicsLib()) return;
  glViewport(0, 0, d->Width, d->Height);
  glEnable(GL_CULL_FACE);
}

void xjDisplay_Resize(xjDisplay* d, S32 width, S32 height) {
  vSetSize(d, width, height);
  glViewport(0, 0, width, height);
}

void xjDisplay_SetVertexBuffers(xjDisplay* d, xjTVertex* trans, xjVertex* screen, S32 count) {
  d->TVerts = trans;
  d->SVerts = screen;
  d->TVertCount = d->SVertCount = count;
}

void xjDisplay_VertexPointer(xjDisplay* d, S32 size, S32 type, S32 stride, S32* pointer) {
  d->VertexSize = size;
  d->VertexType = type;
  d->VertexStride = stride;
  d->VertexArray = pointer;
}

void xjDisplay_ColorPointer(xjDisplay* d, S32 size, S32 type, S32 stride, S32* pointer) {
  d->ColorSize = size;
  d->ColorType = type;
  d->ColorStride = stride;
  d->ColorArray = pointer;
}

void xjDisplay_TexCoordPointer(xjDisplay* d, S32 size, S32 type, S32 stride, S32* pointer) {
  d->TexCoordSize = size;
  d->TexCoordType = type;
  d->TexCoordStride = stride;
  d->TexCoordArray = pointer;
}

void xjDisplay_Enable(xjDisplay* d, U32 bits) { d->GeneralState |= bits; }
void xjDisplay_Disable(xjDisplay* d, U32 bits) { d->GeneralState &= ~bits; }

void xjDisplay_SetClearColor(xjDisplay* d, U32 color) {
  (void)d;
  // Unpacks RGB565 into GL's float channels with alpha 0; 0xF800 gives red 1.0, green 0, blue 0.
  glClearColor((F32)((color >> 11) & 31) * (1.0f / 31.0f), (F32)((color >> 5) & 63) * (1.0f / 63.0f),
               (F32)(color & 31) * (1.0f / 31.0f), 0.0f);
}

void xjDisplay_ClearColorx(xjDisplay* d, S32 color, S32 alpha) {
  (void)d;
  (void)color;
  (void)alpha;
}

void xjDisplay_Rotatex(xjDisplay* d, S32 amount, S32 x, S32 y, S32 z) {
  (void)d;
  (void)amount;
  (void)x;
  (void)y;
  (void)z;
}

void xjDisplay_MatrixMode(xjDisplay* d, S32 mode) { d->MatrixMode = mode; }

void xjDisplay_LoadIdentity(xjDisplay* d) {
  if (xjMatrix* top = pTop(d)) xjMatrix_Identity(top);
}

void xjDisplay_LoadMatrixx(xjDisplay* d, const xjMatrix* m) {
  if (xjMatrix* top = pTop(d)) *top = *m;
}

void xjDisplay_Translatex(xjDisplay* d, S32 x, S32 y, S32 z) {
  xjMatrix t;
  xjMatrix_Identity(&t);
  xjMatrix_Translatex(&t, x, y, z);
  vMultiplyTop(d, t);
}

void xjDisplay_Perspective(xjDisplay* d, F32 fov, F32 aspect, F32 znear, F32 zfar) {
  xjMatrix p;
  xjMatrix_SetFOV(&p, fov, aspect, znear, zfar);
  vMultiplyTop(d, p);
}

void xjDisplay_PushMatrix(xjDisplay* d) {
  S32* ptr;
  xjMatrix* stack;
  U32 overflow;
  if (d->MatrixMode == XJ_MODELVIEW) {
    ptr = &d->MVStackPtr;
    stack = d->ModelView;
    overflow = XJ_ERR_MVStackOverflow;
  } else if (d->MatrixMode == XJ_PROJECTION) {
    ptr = &d->ProjStackPtr;
    stack = d->Projection;
    overflow = XJ_ERR_ProjStackOverflow;
  } else {
    return;
  }
  // Pushes stop once the pointer passes XJ_STACK_DEPTH - 3: from 13 a push reaches 14, from 14 it
  // only records the overflow code.
  if (*ptr > XJ_STACK_DEPTH - 3) {
    d->Error = (S32)overflow;
    return;
  }
  stack[*ptr + 1] = stack[*ptr];
  ++*ptr;
}

void xjDisplay_PopMatrix(xjDisplay* d) {
  S32* ptr;
  U32 underflow;
  if (d->MatrixMode == XJ_MODELVIEW) {
    ptr = &d->MVStackPtr;
    underflow = XJ_ERR_MVStackUnderflow;
  } else if (d->MatrixMode == XJ_PROJECTION) {
    ptr = &d->ProjStackPtr;
    underflow = XJ_ERR_ProjStackUnderflow;
  } else {
    return;
  }
  // At depth 0 only the underflow code is recorded; errors are stored in Error, never returned.
  if (*ptr <= 0) {
    d->Error = (S32)underflow;
    return;
  }
  --*ptr;
}

// Transform, clipping, CalcZ and CalcX read only Combine, so stack changes reach them only after
// this runs.
void xjDisplay_CombineMatrices(xjDisplay* d) {
  xjMatrix_Multiply(&d->Combine, &d->Projection[d->ProjStackPtr], &d->ModelView[d->MVStackPtr]);
}
