/*
 * Rasterises the scene in software. Vertices go through the Combine matrix into 16.16 clip space,
 * get clip codes, and are projected to 16.16 screen positions when fully inside. Line strips and
 * textured quads index those buffers; primitives crossing the near or side planes are clipped into
 * the context's scratch vertices and projected there. Quad edges fill the per-row Scans table
 * through xjDisplay_CalcScans, and xjDisplay_DrawScans draws each row as a perspective-corrected
 * textured span and empties it.
 */
#include "source/chart3d/xj_display_raster.h"

#include "source/lsvc/lsvc.h"

#include <algorithm>

namespace {

// 2^32 divided by a 16.16 w gives 1/w in 16.16: w = 2.0 (0x20000) yields 0x8000, i.e. 0.5.
constexpr S64 ONE32 = (S64)1 << 32;

struct Clip4 {
  S64 x, y, z, w;
};

// World (x, y, z) as the scene vector (x, -z, y, 1) through Combine.
Clip4 transform(const xjDisplay* d, S64 x, S64 y, S64 z) {
  // Matrix entries are 16.16, so the three products are shifted down once and row 3 is added as
  // the weight of the implied 1.
  const xjMatrix& m = d->Combine;
  S64 r[4];
  for (int j = 0; j < 4; ++j) r[j] = ((x * m.m[0][j] + (-z) * m.m[1][j] + y * m.m[2][j]) >> 16) + m.m[3][j];
  return Clip4{r[0], r[1], r[2], r[3]};
}

S32 sideBits(S64 x, S64 y, S64 w) {
  S32 c = 0;
  if (y < -w) c |= XJ_CLIP_BOTTOM;
  if (y > w) c |= XJ_CLIP_TOP;
  if (x < -w) c |= XJ_CLIP_LEFT;
  if (x > w) c |= XJ_CLIP_RIGHT;
  return c;
}

// Depth runs from 0 at the near plane to w at the far plane, so z < 0 lies in front of the near
// plane.
S32 clipCode(const Clip4& r) {
  S32 c = sideBits(r.x, r.y, r.w);
  if (r.z < 0) c |= XJ_CLIP_NEAR;
  if (r.z > r.w) c |= XJ_CLIP_FAR;
  return c;
}

// 16.16 screen position of a clip-space coordinate.
S32 screenX(const xjDisplay* d, S64 x, S64 rhw) { return (S32)(((x * rhw) >> 16) * d->ViewScaleX + d->ViewTransX); }
S32 screenY(const xjDisplay* d, S64 y, S64 rhw) { return (S32)(((y * rhw) >> 16) * d->ViewScaleY + d->ViewTransY); }

// 16.16 product truncated to 32 bits.
S32 fmul(S32 p, S32 q) { return (S32)(((S64)p * q) >> 16); }
S32 lo(S64 v) { return (S32)v; }

U16* pixels(const xjDisplay* d) { return reinterpret_cast<U16*>(d->RenderSurface); }

// A line between two screen vertices; the second end's pixel is not drawn.
void vDrawLine(xjDisplay* d, const xjVertex& a, const xjVertex& b) {
  U16* buf = pixels(d);
  if (buf == nullptr || d->Width <= 0 || d->Height <= 0) return;
  auto fit = [](S32 v, S32 limit) { return std::clamp(v, 0, limit - 1); };
  S32 x1 = fit(a.x >> 16, d->Width), y1 = fit(a.y >> 16, d->Height);
  const S32 x2 = fit(b.x >> 16, d->Width), y2 = fit(b.y >> 16, d->Height);
  const S32 dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const S32 sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? XJ_ROW_PIXELS : -XJ_ROW_PIXELS;
  const U16 colour = (U16)d->CurColor;
  U16* p = buf + (S64)y1 * XJ_ROW_PIXELS + x1;
  const bool alongX = dx >= dy;
  const S32 major = alongX ? dx : dy, minor = alongX ? dy : dx;
  const S32 majorStep = alongX ? sx : sy, minorStep = alongX ? sy : sx;
  // For dx 4, dy 2 the pixels drawn are (0,0), (1,1), (2,1), (3,2) and the end (4,2) is left out;
  // when both ends clamp to one pixel, major is 0 and nothing is drawn.
  S32 balance = 2 * minor - major;
  for (S32 i = 0; i < major; ++i) {
    *p = colour;
    if (balance >= 0) {
      balance -= 2 * major;
      p += minorStep;
    }
    p += majorStep;
    balance += 2 * minor;
  }
}

// Signed distance of a clip-space vertex to a plane (inside >= 0).
S64 distance(const xjTVertex& v, S32 plane) {
  switch (plane) {
    case XJ_CLIP_NEAR: return v.z;
    case XJ_CLIP_LEFT: return (S64)v.x + v.w;
    case XJ_CLIP_RIGHT: return (S64)v.w - v.x;
    case XJ_CLIP_BOTTOM: return (S64)v.y + v.w;
    default: return (S64)v.w - v.y;  // top
  }
}

// The point where in -> out crosses the plane, placed exactly on it.
xjTVertex intersect(const xjTVertex& in, const xjTVertex& out, S32 plane) {
  const S64 dIn = distance(in, plane), dOut = distance(out, plane);
  // The in end has dIn >= 0 and the out end dOut < 0, so the denominator is positive and t lies in
  // [0, 1): dIn 3, dOut -1 gives t = 0xC000, three quarters of the way out.
  const S64 t = (dIn << 16) / (dIn - dOut);
  auto mix = [t](S32 a, S32 b) { return (S32)(((S64)a * (0x10000 - t) + (S64)b * t) >> 16); };
  xjTVertex r = in;
  r.x = mix(in.x, out.x);
  r.y = mix(in.y, out.y);
  r.z = mix(in.z, out.z);
  r.w = mix(in.w, out.w);
  r.u = mix(in.u, out.u);
  r.v = mix(in.v, out.v);
  switch (plane) {
    case XJ_CLIP_NEAR: r.z = 0; break;
    case XJ_CLIP_LEFT: r.x = -r.w; break;
    case XJ_CLIP_RIGHT: r.x = r.w; break;
    case XJ_CLIP_BOTTOM: r.y = -r.w; break;
    default: r.y = r.w; break;
  }
  // Bits above the low four are kept from the inside vertex; the low four are rebuilt from the
  // snapped x, y and w.
  r.clip = (r.clip & ~0xF) | sideBits(r.x, r.y, r.w);
  return r;
}

// Near first, then the four sides; the far plane is never clipped against, it only rejects through
// the clip codes.
constexpr S32 CLIP_ORDER[5] = {XJ_CLIP_NEAR, XJ_CLIP_LEFT, XJ_CLIP_RIGHT, XJ_CLIP_BOTTOM, XJ_CLIP_TOP};

// A clipped vertex on screen; FALSE when it has no positive depth.
bool bToScreen(const xjDisplay* d, const xjTVertex& t, xjVertex* s) {
  if (t.w <= 0) return false;
  const S64 rhw = ONE32 / t.w;
  s->x = screenX(d, t.x, rhw);
  s->y = screenY(d, t.y, rhw);
  s->w = t.w;
  s->iw = lo(rhw);
  s->u = t.u;
  s->v = t.v;
  s->color = t.color;
  return true;
}

}  // namespace

BOOLEAN xjDisplay_ProjectPoint(xjDisplay* d, S32 x, S32 y, S32 z, S32* sx, S32* sy) {
  const Clip4 r = transform(d, x, y, z);
  // Clamping first reports a point beyond a side edge on that edge; adding 0x8000 before the shift
  // rounds to the nearest pixel, so the centre of an 800-wide pane gives 400.
  const S64 cx = r.x < -r.w ? -r.w : (r.x >= r.w ? r.w : r.x);
  const S64 cy = r.y < -r.w ? -r.w : (r.y >= r.w ? r.w : r.y);
  if (r.w == 0) return FALSE;
  const S64 rhw = ONE32 / r.w;
  *sx = (S32)(((S64)screenX(d, cx, rhw) + 0x8000) >> 16);
  *sy = (S32)(((S64)screenY(d, cy, rhw) + 0x8000) >> 16);
  return TRUE;
}

BOOLEAN xjDisplay_ClipCheck(xjDisplay* d, S32 x, S32 y, S32 z, U32 clipCheck) {
  const Clip4 r = transform(d, x, y, z);
  if (r.w == 0) return FALSE;
  return ((U32)clipCode(r) & clipCheck) == 0 ? TRUE : FALSE;
}

void xjDisplay_CalcZ(xjDisplay* d, S32 screenY, S32 x, S32 y, S32* z) {
  const xjMatrix& mm = d->Combine;
  auto m = [&](int c, int r) { return lo(mm.m[c][r]); };
  if (d->ViewScaleY == 0) return;
  // h is the device y of screen row screenY, rounded up: with ViewScaleY 300, row 450 gives (150
  // << 16) / 300 = 0x8000, i.e. 0.5.
  const S32 h = (S32)(((S64)d->ViewScaleY - 1 - d->ViewTransY + ((S64)screenY << 16)) / d->ViewScaleY);
  // Solves clip y = h * clip w for the coordinate on row 2 of Combine; the y argument enters as
  // transform's z does (negated, row 1). Sums wrap in 32 bits; with den 0, *z keeps its old value.
  const S32 num = (S32)((U32)m(3, 1) + (U32)fmul(-y, m(1, 1)) + (U32)fmul(x, m(0, 1)) - (U32)fmul(h, m(3, 3)) -
                        (U32)fmul(m(1, 3), fmul(-y, h)) - (U32)fmul(m(0, 3), fmul(x, h)));
  const S32 den = (S32)((U32)fmul(h, m(2, 3)) - (U32)m(2, 1));
  if (den == 0) return;  // the row runs parallel to the plane
  *z = lo(((S64)num << 16) / den);
}

void xjDisplay_CalcX(xjDisplay* d, S32 screenX, S32* x, S32 y, S32 z) {
  const xjMatrix& mm = d->Combine;
  auto m = [&](int c, int r) { return lo(mm.m[c][r]); };
  if (d->ViewScaleX == 0) return;
  // As CalcZ for a column: l is the device x of screenX, and clip x = l * clip w is solved for the
  // coordinate on row 0, with y and z entering as in CalcZ.
  const S32 l = (S32)(((S64)d->ViewScaleX - 1 - d->ViewTransX + ((S64)screenX << 16)) / d->ViewScaleX);
  const S32 num = (S32)((U32)m(3, 0) - (U32)fmul(l, m(3, 3)) + (U32)fmul(-y, m(1, 0)) + (U32)fmul(z, m(2, 0)) -
                        (U32)fmul(m(2, 3), fmul(z, l)) - (U32)fmul(m(1, 3), fmul(l, -y)));
  const S32 den = (S32)((U32)fmul(l, m(0, 3)) - (U32)m(0, 0));
  if (den == 0) return;  // the column runs parallel to the plane
  *x = lo(((S64)num << 16) / den);
}

BOOLEAN xjDisplay_ProcessVertices(xjDisplay* d, S32 startVertex, S32 endVertex) {
  const S32 n = endVertex - startVertex;
  if (n <= 0) return FALSE;
  // The vertex buffers belong to the caller (the task's are static):
  // more vertices than they hold are refused, never reallocated here.
  if (d->TVerts == nullptr || d->SVerts == nullptr || d->TVertCount < n || d->SVertCount < n) {
    log_me("CHART3D: %d vertices do not fit the vertex buffers", (int)n);
    return FALSE;
  }
  if (d->VertexArray == nullptr) return FALSE;
  // Strides are in bytes, 0 for packed elements; a start skips whole
  // vertices and their texture coordinates.
  const S32 vStride = d->VertexStride > 0 ? d->VertexStride / 4 : 3;
  const S32 tStride = d->TexCoordStride > 0 ? d->TexCoordStride / 4 : 2;
  const S32* vp = d->VertexArray + (S64)startVertex * vStride;
  const S32* tp = d->TexCoordArray != nullptr ? d->TexCoordArray + (S64)startVertex * tStride : nullptr;
  S32 common = XJ_CLIP_ALL;
  for (S32 k = 0; k < n; ++k, vp += vStride) {
    // Positions are scaled by 32 before the transform; flat mode ignores the third component.
    const S64 x = (S64)vp[0] * 32, y = (S64)vp[1] * 32;
    const S64 z = d->RenderMode == xjRM_FLAT ? 0 : (S64)vp[2] * 32;
    const Clip4 r = transform(d, x, y, z);
    // Slot k holds vertex startVertex + k, so draw-call indices count from startVertex.
    xjTVertex& t = d->TVerts[k];
    xjVertex& s = d->SVerts[k];
    t.x = lo(r.x);
    t.y = lo(r.y);
    t.z = lo(r.z);
    t.w = lo(r.w);
    // With w 0 there is no division, so the vertex gets XJ_CLIP_W0 instead of a clip code and sits
    // at screen (0, 0).
    if (r.w == 0) {
      t.clip = XJ_CLIP_W0;
      s.x = s.y = 0;
    } else {
      t.clip = clipCode(r);
      if (t.clip == 0) {
        const S64 rhw = ONE32 / r.w;
        s.w = lo(r.w);
        s.iw = lo(rhw);
        s.x = screenX(d, r.x, rhw);
        s.y = screenY(d, r.y, rhw);
      } else {
        s.x = s.y = 0;
      }
    }
    const S32 u = tp != nullptr ? tp[0] : 0, v = tp != nullptr ? tp[1] : 0;
    if (tp != nullptr) tp += tStride;
    t.u = s.u = u;
    t.v = s.v = 0xFFFF - v;
    common &= t.clip;
  }
  // TRUE unless one clip bit is set on every vertex, i.e. the whole batch lies beyond one plane.
  return common == 0 ? TRUE : FALSE;
}

// count is the number of segments, so indices must hold count + 1 entries.
void xjDisplay_DrawLineStrip(xjDisplay* d, S32 count, const S32* indices) {
  for (S32 k = 0; k < count; ++k) {
    const S32 i0 = indices[k], i1 = indices[k + 1];
    const xjTVertex& a = d->TVerts[i0];
    const xjTVertex& b = d->TVerts[i1];
    if ((a.clip & b.clip) != 0) continue;
    const S32 any = a.clip | b.clip;
    if ((any & XJ_CLIP_ALL) == 0) {
      vDrawLine(d, d->SVerts[i0], d->SVerts[i1]);
      continue;
    }
    if ((any & XJ_CLIP_W0) != 0) continue;
    xjTVertex* e = d->ClipTVerts;
    e[0] = a;
    e[1] = b;
    bool visible = true;
    // Each crossed plane moves the outside end onto it, using the other end as the inside point;
    // ClipTVerts[0..1] and ClipVerts[0..1] are overwritten per segment.
    for (const S32 plane : CLIP_ORDER) {
      if ((any & plane) == 0) continue;
      const bool in0 = distance(e[0], plane) >= 0, in1 = distance(e[1], plane) >= 0;
      if (!in0 && !in1) {
        visible = false;
        break;
      }
      if (!in0) e[0] = intersect(e[1], e[0], plane);
      if (!in1) e[1] = intersect(e[0], e[1], plane);
    }
    if (!visible || !bToScreen(d, e[0], &d->ClipVerts[0]) || !bToScreen(d, e[1], &d->ClipVerts[1])) continue;
    vDrawLine(d, d->ClipVerts[0], d->ClipVerts[1]);
  }
}

void xjDisplay_DrawTextureQuad(xjDisplay* d, S32 count, const S32* indices) {
  for (; count > 0; count -= 4, indices += 4) {
    S32 all = XJ_CLIP_ALL, any = 0;
    for (int k = 0; k < 4; ++k) {
      all &= d->TVerts[indices[k]].clip;
      any |= d->TVerts[indices[k]].clip;
    }
    if (all != 0) continue;
    // The row range starts empty and grows as CalcScans adds edges, so DrawScans walks and resets
    // only rows this quad touched.
    d->MinScan = XJ_SCANS;
    d->MaxScan = 0;
    if ((any & XJ_CLIP_ALL) == 0) {
      for (int k = 0; k < 4; ++k) (void)xjDisplay_CalcScans(d, &d->SVerts[indices[k]], &d->SVerts[indices[(k + 1) & 3]]);
      (void)xjDisplay_DrawScans(d);
      continue;
    }
    if ((any & XJ_CLIP_W0) != 0) continue;
    // Sutherland-Hodgman over the planes the quad crosses; each pass reads
    // one index list and writes the other. A quad gains at most one vertex
    // per plane, so 9 of the clip vertices suffice for the lists and the
    // new points fit behind them.
    S32 used = 0;
    S32 list[2][XJ_CLIP_VERTS / 2];
    S32 len = 4, cur = 0;
    for (int k = 0; k < 4; ++k) {
      d->ClipTVerts[used] = d->TVerts[indices[k]];
      list[0][k] = used++;
    }
    for (const S32 plane : CLIP_ORDER) {
      if ((any & plane) == 0 || len == 0) continue;
      S32 outLen = 0;
      for (S32 k = 0; k < len; ++k) {
        const S32 ia = list[cur][k], ib = list[cur][(k + 1) % len];
        const bool inA = distance(d->ClipTVerts[ia], plane) >= 0, inB = distance(d->ClipTVerts[ib], plane) >= 0;
        if (inA) list[1 - cur][outLen++] = ia;
        if (inA != inB && used < XJ_CLIP_VERTS && outLen < XJ_CLIP_VERTS / 2) {
          d->ClipTVerts[used] = inA ? intersect(d->ClipTVerts[ia], d->ClipTVerts[ib], plane)
                                    : intersect(d->ClipTVerts[ib], d->ClipTVerts[ia], plane);
          list[1 - cur][outLen++] = used++;
        }
      }
      cur = 1 - cur;
      len = outLen;
    }
    if (len < 3) continue;
    bool ok = true;
    for (S32 k = 0; k < len && ok; ++k) {
      d->ClipIndices[k] = list[cur][k];
      ok = bToScreen(d, d->ClipTVerts[list[cur][k]], &d->ClipVerts[k]);
    }
    if (!ok) continue;
    for (S32 k = 0; k < len; ++k) (void)xjDisplay_CalcScans(d, &d->ClipVerts[k], &d->ClipVerts[(k + 1) % len]);
    (void)xjDisplay_DrawScans(d);
  }
}

// Rows are filled from ceil(top y) up to but not including ceil(bottom y): an edge from y 10.25 to
// 13.0 fills rows 11 and 12, so a row where one edge ends and the next continues is filled once.
// Always returns 1.
S32 xjDisplay_CalcScans(xjDisplay* d, const xjVertex* a, const xjVertex* b) {
  if (a->y == b->y) return 1;
  const xjVertex& T = a->y < b->y ? *a : *b;
  const xjVertex& S = a->y < b->y ? *b : *a;
  const S32 rows = std::min(d->Height, XJ_SCANS);
  const S32 first = std::max((S32)(((S64)T.y + 0xFFFF) >> 16), 0);
  const S32 end = std::min((S32)(((S64)S.y + 0xFFFF) >> 16), rows);
  d->MinScan = std::min(d->MinScan, first);
  d->MaxScan = std::max(d->MaxScan, end);
  if (first >= end) return 1;
  // iw is 1/w in 16.16, so tz is 1/w scaled by 2^40 and u * iw >> 8 is u/w scaled by 2^8; unlike u
  // and v, these change linearly down the edge.
  const S64 tz = (S64)T.iw << 24, sz = (S64)S.iw << 24;
  const S32 tu = lo(((S64)T.u * T.iw) >> 8), tv = lo(((S64)T.v * T.iw) >> 8);
  const S32 su = lo(((S64)S.u * S.iw) >> 8), sv = lo(((S64)S.v * S.iw) >> 8);
  const S64 dy = (S64)S.y - T.y;
  const S64 dxp = (((S64)S.x - T.x) << 16) / dy, dup = (((S64)su - tu) << 16) / dy;
  const S64 dvp = (((S64)sv - tv) << 16) / dy, dzp = ((sz - tz) << 16) / dy;
  const S64 p = ((S64)first << 16) - T.y;
  S64 x = T.x + ((p * dxp) >> 16), up = tu + ((p * dup) >> 16), vp = tv + ((p * dvp) >> 16);
  S64 zp = tz + ((p * dzp) >> 16);
  const S64 right = (S64)d->Width << 16;
  for (S32 r = first; r < end; ++r) {
    xjScanInfo& s = d->Scans[r];
    const S32 X = (S32)std::clamp(x, (S64)0, right);
    s.points++;
    // Each row keeps one depth, from the last edge that crossed it, and DrawScans uses it for the
    // whole span.
    s.z1 = zp;
    // The first point sets both ends; later a smaller x replaces the left end and any other x the
    // right end.
    if (s.points == 1) {
      s.x1 = s.x2 = X;
      s.u1 = s.u2 = lo(up);
      s.v1 = s.v2 = lo(vp);
    } else if (X < s.x1) {
      s.x1 = X;
      s.u1 = lo(up);
      s.v1 = lo(vp);
    } else {
      s.x2 = X;
      s.u2 = lo(up);
      s.v2 = lo(vp);
    }
    x += dxp;
    up += dup;
    vp += dvp;
    zp += dzp;
  }
  return 1;
}

// Rows in range are emptied (points = 0) whether drawn or not, leaving the table ready for the
// next polygon; returns 0.
S32 xjDisplay_DrawScans(xjDisplay* d) {
  d->MinScan = std::max(d->MinScan, 0);
  d->MaxScan = std::min({d->MaxScan, d->Height, XJ_SCANS});
  U16* buf = reinterpret_cast<U16*>(d->BackBuffer);
  const U16* tex = d->CurTexturePtr;
  for (S32 r = d->MinScan; r < d->MaxScan; ++r) {
    xjScanInfo& s = d->Scans[r];
    // Pixels ceil(x1) to ceil(x2) - 1 are drawn, so a span with x1 == x2 draws nothing and the
    // division by x2 - x1 below is never by zero.
    const S32 xStart = (S32)(((S64)s.x1 + 0xFFFF) >> 16);
    const S32 xEnd = (S32)((((S64)s.x2 + 0xFFFF) >> 16) - 1);
    if (s.points >= 2 && xStart <= xEnd && s.z1 > 0 && buf != nullptr && tex != nullptr) {
      // 2^56 divided by the 2^40-scaled 1/w gives w in 16.16; multiplying u/w by it restores u
      // scaled by 2^8.
      const S64 w = ((S64)1 << 56) / s.z1;
      const S64 tu1 = ((S64)s.u1 * w) >> 16, tv1 = ((S64)s.v1 * w) >> 16;
      const S64 tu2 = ((S64)s.u2 * w) >> 16, tv2 = ((S64)s.v2 * w) >> 16;
      const S64 inv = ONE32 / ((S64)s.x2 - s.x1);
      const S64 dtu = ((tu2 - tu1) * inv) >> 16, dtv = ((tv2 - tv1) * inv) >> 16;
      const S64 p = ((S64)xStart << 16) - s.x1;
      S64 tu = tu1 + ((p * dtu) >> 16), tv = tv1 + ((p * dtv) >> 16);
      U16* out = buf + (S64)r * XJ_ROW_PIXELS;
      for (S32 x = xStart; x <= xEnd; ++x) {
        // (tu >> 15) & 511 maps coordinates 0..0xFFFF onto texels 0..511 and wraps beyond: u =
        // 0x8000 gives tu = 0x800000 and column 256.
        out[x] = tex[xjDisplay_TexelIndex((S32)((tu >> 15) & 511), (S32)((tv >> 15) & 511))];
        tu += dtu;
        tv += dtv;
      }
    }
    s.points = 0;
  }
  return 0;
}
