// The scene's transform repeated on the processor in 16.16: world points to
// screen pixels, point tests against the view volume, the ground under a
// screen row or column, and a software rasteriser (lines and textured quads)
// into the context's 16-bit back buffer. Every call reads the context's
// Combine matrix (xjDisplay_CombineMatrices).
#pragma once

#include "source/chart3d/xj_types.h"

// Clip-code bits of a vertex against the view volume.
enum : S32 {
  XJ_CLIP_BOTTOM = 1,
  XJ_CLIP_TOP = 2,
  XJ_CLIP_LEFT = 4,
  XJ_CLIP_RIGHT = 8,
  XJ_CLIP_NEAR = 16,
  XJ_CLIP_FAR = 32,
  XJ_CLIP_W0 = 64,
  XJ_CLIP_ALL = 127,
};

// A 16.16 world point to an integer pixel (sx from the left, sy upward from
// the bottom); FALSE, sx and sy untouched, when it has no depth (w 0).
// Points outside the side planes land on the border.
BOOLEAN xjDisplay_ProjectPoint(xjDisplay* d, S32 x, S32 y, S32 z, S32* sx, S32* sy);
// TRUE when the point has depth and lies inside every plane of clipCheck.
BOOLEAN xjDisplay_ClipCheck(xjDisplay* d, S32 x, S32 y, S32 z, U32 clipCheck);
// The depth (second coordinate) at which a point of first coordinate x and
// height y shows on screen row screenY; z is left alone when the row never
// meets that plane.
void xjDisplay_CalcZ(xjDisplay* d, S32 screenY, S32 x, S32 y, S32* z);
// The first coordinate of the point at height y and depth z that shows on
// screen column screenX; x is left alone when the column never meets it.
void xjDisplay_CalcX(xjDisplay* d, S32 screenX, S32* x, S32 y, S32 z);
// Transforms endVertex - startVertex vertices of the vertex and
// texture-coordinate arrays into TVerts and SVerts (from record 0); TRUE when
// their clip codes have no bit in common.
BOOLEAN xjDisplay_ProcessVertices(xjDisplay* d, S32 startVertex, S32 endVertex);
// count connected segments through the processed vertices indices[0..count]
// in CurColor.
void xjDisplay_DrawLineStrip(xjDisplay* d, S32 count, const S32* indices);
// count / 4 quads of processed vertices, textured from CurTexturePtr.
void xjDisplay_DrawTextureQuad(xjDisplay* d, S32 count, const S32* indices);
// One polygon edge between two screen vertices into the scan table.
S32 xjDisplay_CalcScans(xjDisplay* d, const xjVertex* a, const xjVertex* b);
// Fills the recorded spans and empties the table.
S32 xjDisplay_DrawScans(xjDisplay* d);
// Index of texel (u, v) of a 512 x 512 texture stored in 16 x 16 blocks.
constexpr S32 xjDisplay_TexelIndex(S32 u, S32 v) {
  return (v >> 4) * 8192 + (u >> 4) * 256 + (v & 15) * 16 + (u & 15);
}
