// The 3D scene's context and its 16.16 fixed-point records.
#pragma once

#include "source/base/types.h"
#include "source/chart3d/xj_defines.h"

// 16.16 values in 64-bit entries, m[column][row] as OpenGL stores them:
// m[3][0..2] is the translation.
struct xjMatrix {
  // xjMatrix_ToFix keeps only the low 32 bits of each entry, so values outside the S32 range wrap
  // there.
  S64 m[4][4];
};

// Sine and cosine in 2.30 fixed point.
struct TrigRec {
  // 1.0 is 1 << 30: nSin shifts the 16384-based table entry left by 16, and xjMatrix_Set shifts
  // right by 14 to get 16.16.
  S32 sin;
  S32 cos;
};

struct xjVertex {
  S32 x, y, w, iw, u, v, color;
};

struct xjTVertex {
  S32 x, y, z, w, u, v, color, clip;
};

struct _xjScan {
  S32 points;
  S32 x1;
  S64 z1;
  S32 u1, v1, x2, u2, v2;
};
typedef _xjScan xjScanInfo;

struct xjDisplay {
  S32 Width, Height;
  S32 DispSize;
  S32 RenderPitch;
  U32 ClientState;
  U32 GeneralState;
  S32 Error;
  S32 RenderMode;
  U32 CurColor;
  U32 ClearColor;
  S32* VertexArray;
  S32 VertexSize, VertexStride, VertexType;
  S32* ColorArray;
  S32 ColorSize, ColorStride, ColorType;
  S32* TexCoordArray;
  S32 TexCoordSize, TexCoordStride, TexCoordType;
  xjTVertex* TVerts;
  S32 TVertCount;
  xjVertex* SVerts;
  S32 SVertCount;
  xjTVertex ClipTVerts[XJ_CLIP_VERTS];
  xjVertex ClipVerts[XJ_CLIP_VERTS];
  S32 ClipIndices[XJ_CLIP_VERTS];
  S32 MatrixMode;
  S32 MVStackPtr, ProjStackPtr;
  BOOLEAN UpdateOpenGlMatrix;
  // The transform xjDisplay_BeginScene converts to floats and uploads.
  xjMatrix OpenGlMatrix;
  // A 16.16 offset that xjDisplay_DrawTile divides by 32, adds to each tile vertex's x and y and
  // records in the cache entry.
  S32 vertOffsetX, vertOffsetY;
  xjMatrix Combine;
  xjMatrix ModelView[XJ_STACK_DEPTH];
  xjMatrix Projection[XJ_STACK_DEPTH];
  S32 CameraX, CameraY, CameraZ;
  // Each word holds two 16-bit pixels; xjDisplay_SwapBuffers exchanges it with FrontBuffer and
  // points RenderSurface at the new back buffer.
  U32* BackBuffer;
  U32* FrontBuffer;
  U32* RenderSurface;
  S32 ViewScaleX, ViewScaleY;
  S32 ViewTransX, ViewTransY;
  U16* Texture[XJ_TEXTURES];
  U16* CurTexturePtr;
  S32 WireFrame, NoClipping;
  xjScanInfo Scans[XJ_SCANS];
  S32 MinScan, MaxScan;
};
