// The perspective geometry shared by the highway view's renderers: the view
// wedge, the projection, segment clipping, the polyline walk and circles.
#pragma once

#include "source/navoverlay/t_nav_highway.h"
#include "source/navoverlay/t_nav_overlay_priv.h"

namespace hwy {

// The projection a renderer works with: the view description (in the 3D
// view, the one handed to its engine, perhaps a pushed copy), the eye offset
// and the scale (both changed where a renderer works at a finer precision or
// at another zoom level).
struct Geo {
  const NAV_VIEW_INFO* v;
  S64 E;
  S32 scale;
  bool premium;
};
inline Geo geoOf(const NAV_VIEW_INFO* p) { return Geo{p, p->nEyeOffsetMM, p->nPixelsPerMMM, p->bPremiumRender != FALSE}; }

// The four visibility tests of an offset (right edge, left edge, near edge,
// far limit; 3D: masks 8, 4, 18 and 0).
struct Vis {
  bool right, left, near, far;
  bool all() const { return right && left && near && far; }
};
Vis visOf(const Geo& g, POINT rel);
bool bVisible(const Geo& g, POINT rel);
POINT ptProject(const Geo& g, POINT rel, S32 s32Altitude = 0);
bool bClip(const Geo& g, POINT* a, POINT* b);

inline S32 s32Sat(S64 v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFF ? -0x7FFFFFFF : (S32)v); }
inline POINT ptSat(S64 x, S64 y) { return POINT{s32Sat(x), s32Sat(y)}; }
// floor(log2 v) of a positive value; -1 for 0.
inline S32 s32Log2(U64 v) {
  S32 n = -1;
  while (v != 0) {
    v >>= 1;
    ++n;
  }
  return n;
}
// A point at radius r (Mercator metres) and whole-degree bearing around c.
inline POINT ptAround(POINT c, S64 r, S32 deg) {
  return ptSat((S64)c.x + ((r * U_NAV_nIntSin(deg)) >> 16), (S64)c.y + ((r * U_NAV_nIntCos(deg)) >> 16));
}

// The polyline walk: each point is drawn from the one before when both are
// in view, clipped to the view when the segment crosses an edge, skipped
// when both ends lie beyond the same edge. A point that does not join
// (the first, or one after a break) only moves the pen there.
struct Pen {
  NAV_VIEW_INFO* p;
  Geo g;
  bool have = false;
  POINT prev{};
  S32 prevAlt = 0;
  Vis pv{};
  void vAdd(POINT rel, bool bJoin = true, S32 s32Altitude = 0);
};

// A precision for small circles and rings at coarse zoom levels: the scale
// divided by 2^s and the eye offset (and the caller's offsets) multiplied
// by it; the 3D view gets a pushed copy with the multiplied eye offset.
struct Fine {
  Geo g;
  S32 s = 0;
  bool pushed = false;
  Fine(NAV_VIEW_INFO* p, S32 s32Shift);
  ~Fine();
  Fine(const Fine&) = delete;
  Fine& operator=(const Fine&) = delete;
  POINT ptUp(POINT a) const { return ptSat((S64)a.x * ((S64)1 << s), (S64)a.y * ((S64)1 << s)); }
  S64 s64Up(S64 r) const { return r * ((S64)1 << s); }
};
// The shift for circles of at most radius r (Mercator metres).
S32 s32CircleShift(const NAV_VIEW_INFO* p, S64 r);

// An arc of radius r around c from one whole-degree bearing to another in
// 5-degree steps; a point out of view breaks it into separate pieces.
void vArc(NAV_VIEW_INFO* p, const Geo& g, POINT c, S64 r, S32 from, S32 to);

}  // namespace hwy
