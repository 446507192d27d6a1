// Codes and modes of the 3D scene.
#pragma once

#include "source/base/types.h"

enum : U32 {
  XJ_OK = 0,
  XJ_ERR = 0x80000000u,
  XJ_ERR_MVStackOverflow = 0x80000001u,
  XJ_ERR_ProjStackOverflow = 0x80000002u,
  XJ_ERR_MVStackUnderflow = 0x80000003u,
  XJ_ERR_ProjStackUnderflow = 0x80000004u,
  XJ_ERR_NoAvailableTextures = 0x80000005u,
};

enum : S32 {
  XJ_MODELVIEW = 0,
  XJ_PROJECTION = 1,
  XJ_TEXTURE = 2,
};

enum : S32 {
  xjRM_FULL = 0,  // vertices keep their height
  xjRM_FLAT = 1,  // the height is taken as 0
};

constexpr S32 XJ_STACK_DEPTH = 16;
constexpr S32 XJ_CLIP_VERTS = 72;
// One scan-table row per row of the tallest context (800 x 600).
constexpr S32 XJ_SCANS = 600;
// Lines and spans are written with this row length, whatever the width.
constexpr S32 XJ_ROW_PIXELS = 800;
constexpr S32 XJ_TEXTURES = 128;
