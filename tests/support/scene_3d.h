// A 3D scene context as the 3D task sets it up, without the GPU: cleared,
// sized width x height, drawing into back (800-pixel rows) when given.
#pragma once

#include "source/chart3d/xj_types.h"

inline void vSetUpSoftwareScene(xjDisplay* d, S32 width, S32 height, U16* back = nullptr) {
  *d = xjDisplay{};
  d->Width = width;
  d->Height = height;
  d->ViewScaleX = width >> 1;
  d->ViewScaleY = height >> 1;
  d->ViewTransX = (width >> 1) << 16;
  d->ViewTransY = (height >> 1) << 16;
  d->BackBuffer = d->RenderSurface = reinterpret_cast<U32*>(back);
}
