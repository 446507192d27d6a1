// Polygon fill with the scan mask and the inverse mask. A filler belongs to
// the task that renders with it; no locks.
#include "source/chartengine/gr_fill.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "source/chartengine/gr_raster.h"

namespace {

const GL_BOUNDINGBOX kEmptyBox{-1, -1, -1, -1};

bool bEmpty(const GL_BOUNDINGBOX& b) { return b.xmin < 0 && b.ymin < 0 && b.xmax < 0 && b.ymax < 0; }

void vSwapEdges(GL_EDGESTABLE& t, SINT a, SINT b) {
  std::swap(t.ymin[a], t.ymin[b]);
  std::swap(t.ymax[a], t.ymax[b]);
  std::swap(t.xval[a], t.xval[b]);
  std::swap(t.invslope[a], t.invslope[b]);
}

// In-place heap sort of the edges first..first+n-1 by key[]; asks cancel
// after every 64 extraction steps. FALSE when cancelled.
bool bHeapSort(GL_EDGESTABLE& t, const SINT* key, SINT n, GR_CANCELFUNC cancel) {
  auto sift = [&](SINT root, SINT end) {
    while (true) {
      SINT child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && key[child + 1] > key[child]) ++child;
      if (key[root] >= key[child]) return;
      vSwapEdges(t, root, child);
      root = child;
    }
  };
  for (SINT i = n / 2 - 1; i >= 0; --i) sift(i, n);
  SINT steps = 0;
  for (SINT end = n - 1; end > 0; --end) {
    vSwapEdges(t, 0, end);
    sift(0, end);
    if (cancel != nullptr && ++steps % 64 == 0 && cancel() != 0) return false;
  }
  return true;
}

// XORs the pixels xl to xr - 1 into one mask row.
void vXorSpan(U32* row, SINT xl, SINT xr) {
  if (xl >= xr) return;
  SINT wa = xl >> 5, wb = (xr - 1) >> 5;
  U32 first = 0xFFFFFFFFu << (xl & 31);
  U32 last = 0xFFFFFFFFu >> (31 - ((xr - 1) & 31));
  if (wa == wb) {
    row[wa] ^= first & last;
    return;
  }
  row[wa] ^= first;
  for (SINT w = wa + 1; w < wb; ++w) row[w] = ~row[w];
  row[wb] ^= last;
}

// Draws the set bits of a mask over box, cut to the context's clip
// rectangle (and the buffer) exactly.
ERRORCODE eDrawMask(const GL_POLYFILLCTX& ctx, const U32* mask, const GL_BOUNDINGBOX& box, GR_CONTEXT* gc,
                    S32 colour, GR_CANCELFUNC cancel) {
  const GL_COLOUR saved = gc->colour;
  const ERRORCODE set = gr_SetColor(gc, colour);
  if (set < 0x10000000u) return set;
  const SINT top = std::max({box.ymin, gc->cliporig.py, 0});
  const SINT bottom = std::min({box.ymax, gc->cliplim.py, ctx.pixdim.ph - 1, gc->pixdim.ph - 1});
  const SINT left = std::max({box.xmin, gc->cliporig.px, 0});
  const SINT right = std::min({box.xmax, gc->cliplim.px, ctx.pixdim.pw - 1, gc->pixdim.pw - 1});
  const bool patterned = gc->ptrnattrib.status != 0;
  SINT words = 0;
  for (SINT row = top; row <= bottom && left <= right; ++row) {
    const U32* r = mask + (size_t)row * ctx.scrdim.rowsize;
    SINT runStart = -1;
    for (SINT w = left >> 5; w <= right >> 5; ++w) {
      U32 bits = r[w];
      if (w == left >> 5) bits &= 0xFFFFFFFFu << (left & 31);
      if (w == right >> 5) bits &= 0xFFFFFFFFu >> (31 - (right & 31));
      if (bits == 0 && runStart < 0) {
        // nothing in this word
      } else if (bits == 0xFFFFFFFFu && runStart >= 0) {
        // the run goes on
      } else {
        for (SINT b = 0; b < 32; ++b) {
          const bool on = (bits >> b) & 1;
          const SINT x = w * 32 + b;
          if (on && runStart < 0) runStart = x;
          if (!on && runStart >= 0) {
            if (patterned)
              gf_HorLineWithPattern(gc, runStart, row, x - runStart);
            else
              gf_HorLine(gc, runStart, row, x - runStart);
            runStart = -1;
          }
        }
      }
      if (cancel != nullptr && ++words % 64 == 0 && cancel() != 0) {
        gc->colour = saved;
        return GR_STATUS_CANCELLED;
      }
    }
    if (runStart >= 0) {
      if (patterned)
        gf_HorLineWithPattern(gc, runStart, row, right + 1 - runStart);
      else
        gf_HorLine(gc, runStart, row, right + 1 - runStart);
    }
  }
  gc->colour = saved;
  return GR_STATUS_SUCCESS;
}

// Clears (value 0) or sets (~0) the mask over the rows and words of box.
void vFillMask(const GL_POLYFILLCTX& ctx, U32* mask, const GL_BOUNDINGBOX& box, U32 value) {
  if (mask == nullptr || bEmpty(box)) return;
  const SINT top = std::max(box.ymin, 0), bottom = std::min(box.ymax, ctx.pixdim.ph - 1);
  const SINT wa = std::max(box.xmin, 0) >> 5, wb = std::min(box.xmax, ctx.pixdim.pw - 1) >> 5;
  for (SINT row = top; row <= bottom; ++row)
    for (SINT w = wa; w <= wb; ++w) mask[(size_t)row * ctx.scrdim.rowsize + w] = value;
}

}  // namespace

ERRORCODE gr_PolyFillInit(GL_POLYFILL* fill, SINT width, SINT height, VSCREENPTR mask) {
  GL_POLYFILLCTX& c = fill->polyctx;
  c.vsptr = mask;
  c.npix = 32;
  c.pixdim = PIXELDIM{width, height};
  c.scrdim = SCREENDIM{(width + 31) / 32, height};
  c.nbytes = (UINT32)c.scrdim.rowsize * (UINT32)height * 4u;
  c.scrbox = GL_BOUNDINGBOX{0, 0, width - 1, height - 1};
  c.clipbox = c.scrbox;
  fill->gtblnoedges = fill->gtblfirstentry = fill->atblnoedges = 0;
  fill->status = GL_POLYFILL_SKIP;
  if (width <= 0 || height <= 0) return GR_STATUS_NOTHING_TO_DO;
  std::memset(mask, 0, c.nbytes);
  c.clipbox = kEmptyBox;
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_PolyFillStart(GL_POLYFILL* fill, const GL_BOUNDINGBOX* box, SINT clear) {
  GL_POLYFILLCTX& c = fill->polyctx;
  if (clear == 1 && !bEmpty(c.clipbox)) {
    vFillMask(c, c.vsptr, c.clipbox, 0);
    c.clipbox = kEmptyBox;
  }
  fill->gtblnoedges = fill->gtblfirstentry = fill->atblnoedges = 0;
  const GL_BOUNDINGBOX& s = c.scrbox;
  if (box == nullptr) {
    fill->status = GL_POLYFILL_USECLIP;
    c.clipbox = GL_BOUNDINGBOX{s.xmax, s.ymax, s.xmin, s.ymin};
    return GR_STATUS_SUCCESS;
  }
  auto code = [&](SINT x, SINT y) {
    int k = 0;
    if (y > s.ymax) k |= 1;
    if (y < s.ymin) k |= 2;
    if (x > s.xmax) k |= 4;
    if (x < s.xmin) k |= 8;
    return k;
  };
  const int c0 = code(box->xmin, box->ymin), c1 = code(box->xmax, box->ymax);
  if (c0 == 0 && c1 == 0) {
    fill->status = GL_POLYFILL_NOCLIP;
    c.clipbox = *box;
  } else if ((c0 & c1) != 0) {
    fill->status = GL_POLYFILL_SKIP;
    c.clipbox = kEmptyBox;
  } else {
    fill->status = GL_POLYFILL_CLIPPED;
    c.clipbox = GL_BOUNDINGBOX{std::max(box->xmin, s.xmin), std::max(box->ymin, s.ymin), std::min(box->xmax, s.xmax),
                               std::min(box->ymax, s.ymax)};
  }
  return GR_STATUS_SUCCESS;
}

ERRORCODE gf_PolyFillAddVertices(GL_POLYFILL* fill, const SINT* vertices, SINT count) {
  if ((S64)count + fill->gtblnoedges > 65535) return GR_STATUS_EDGE_TABLE_FULL;
  if (count < 2 || fill->status == GL_POLYFILL_SKIP) return GR_STATUS_SUCCESS;
  const S64 height = fill->polyctx.pixdim.ph;
  GL_EDGESTABLE& table = fill->edgestable;
  for (SINT i = 0; i + 1 < count; ++i) {
    S64 xa = vertices[2 * i], ya = height - 1 - vertices[2 * i + 1];
    S64 xb = vertices[2 * i + 2], yb = height - 1 - vertices[2 * i + 3];
    if (ya == yb) continue;
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
    const SINT n = fill->gtblnoedges++;
    table.ymin[n] = (SINT)ya;
    table.ymax[n] = (SINT)yb;
    table.xval[n] = (SINT)(xa * 1024);
    table.invslope[n] = (SINT)(((xb - xa) * 1024) / (yb - ya));
  }
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_PolyFillProcess(GL_POLYFILL* fill, GR_CANCELFUNC cancel) {
  GL_EDGESTABLE& t = fill->edgestable;
  GL_POLYFILLCTX& c = fill->polyctx;
  const SINT n = fill->gtblnoedges;
  auto reset = [&]() { fill->gtblnoedges = fill->gtblfirstentry = fill->atblnoedges = 0; };
  if (n == 0) return GR_STATUS_NOTHING_TO_DO;
  if (!bHeapSort(t, t.ymin, n, cancel)) return GR_STATUS_CANCELLED;
  const GL_BOUNDINGBOX s = c.scrbox;
  fill->gtblfirstentry = 0;
  fill->atblnoedges = 0;
  for (SINT k = t.ymin[0];; ++k) {
    // Edges beginning on this row join the active ones.
    while (fill->gtblfirstentry < n && t.ymin[fill->gtblfirstentry] == k) {
      const SINT from = fill->gtblfirstentry++, to = fill->atblnoedges++;
      if (from != to) vSwapEdges(t, from, to);
    }
    // Edges ending on this row leave.
    SINT kept = 0;
    for (SINT i = 0; i < fill->atblnoedges; ++i) {
      if (t.ymax[i] == k) continue;
      if (kept != i) vSwapEdges(t, kept, i);
      ++kept;
    }
    fill->atblnoedges = kept;
    if (kept == 0) {
      // An area of several outlines may leave rows without any edge between
      // them: go on at the first row of the next edge still waiting.
      if (fill->gtblfirstentry >= n) break;
      k = t.ymin[fill->gtblfirstentry] - 1;
      continue;
    }
    bHeapSort(t, t.xval, kept, nullptr);
    const bool rowInside = k >= s.ymin && k <= s.ymax;
    U32* row = rowInside ? c.vsptr + (size_t)k * c.scrdim.rowsize : nullptr;
    for (SINT i = 0; i + 1 < kept; i += 2) {
      SINT xl = gr_RoundFill(t.xval[i]), xr = gr_RoundFill(t.xval[i + 1]);
      if (!rowInside) continue;
      if (fill->status != GL_POLYFILL_NOCLIP) {
        if (xl > s.xmax || xr < s.xmin) continue;
        xl = std::max(xl, s.xmin);
        if (fill->status == GL_POLYFILL_USECLIP) {
          GL_BOUNDINGBOX& b = c.clipbox;
          b.ymin = std::min(b.ymin, k);
          b.ymax = std::max(b.ymax, k);
          b.xmin = std::min(b.xmin, xl);
          b.xmax = std::max(b.xmax, std::min(xr, s.xmax));
        }
      } else {
        // The caller said the polygon lies inside; the mask is kept safe
        // all the same.
        xl = std::max(xl, s.xmin);
      }
      xr = std::min(xr, s.xmax + 1);
      vXorSpan(row, xl, xr);
    }
    for (SINT i = 0; i < kept; ++i) t.xval[i] += t.invslope[i];
    if (cancel != nullptr && cancel() != 0) {
      reset();
      return GR_STATUS_CANCELLED;
    }
  }
  reset();
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_PolyFillDraw(GL_POLYFILL* fill, GR_CONTEXT* gc, S32 colour, GR_CANCELFUNC cancel) {
  const GL_BOUNDINGBOX& b = fill->polyctx.clipbox;
  if (fill->status == GL_POLYFILL_SKIP) return GR_STATUS_NOTHING_TO_DO;
  if (fill->status == GL_POLYFILL_USECLIP && (b.xmin > b.xmax || b.ymin > b.ymax || bEmpty(b)))
    return GR_STATUS_NOTHING_TO_DO;
  return eDrawMask(fill->polyctx, fill->polyctx.vsptr, b, gc, colour, cancel);
}

ERRORCODE gr_PolyFillClearInverseMask(GL_POLYFILL* fill) {
  vFillMask(fill->polyctx, fill->inversefillmask, fill->polyctx.scrbox, 0xFFFFFFFFu);
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_PolyFillAddToInverseMask(GL_POLYFILL* fill) {
  const GL_POLYFILLCTX& c = fill->polyctx;
  const GL_BOUNDINGBOX& b = c.clipbox;
  if (fill->inversefillmask == nullptr || bEmpty(b) || b.xmin > b.xmax || b.ymin > b.ymax) return GR_STATUS_SUCCESS;
  const SINT top = std::max(b.ymin, 0), bottom = std::min(b.ymax, c.pixdim.ph - 1);
  const SINT wa = std::max(b.xmin, 0) >> 5, wb = std::min(b.xmax, c.pixdim.pw - 1) >> 5;
  for (SINT row = top; row <= bottom; ++row)
    for (SINT w = wa; w <= wb; ++w) {
      const size_t i = (size_t)row * c.scrdim.rowsize + w;
      fill->inversefillmask[i] &= ~c.vsptr[i];
    }
  return GR_STATUS_SUCCESS;
}

ERRORCODE gr_PolyFillDrawInverseMask(GL_POLYFILL* fill, GR_CONTEXT* gc, S32 colour, GR_CANCELFUNC cancel) {
  if (fill->inversefillmask == nullptr) return GR_STATUS_SUCCESS;
  return eDrawMask(fill->polyctx, fill->inversefillmask, fill->polyctx.scrbox, gc, colour, cancel);
}

void gf_HorLineWithPattern(GR_CONTEXT* gc, SINT x, SINT row, SINT length) {
  const PATTERNATTRIB& p = gc->ptrnattrib;
  if (length == 0 || p.ptr == nullptr || p.width <= 0 || p.height <= 0) return;
  const SINT a = length > 0 ? x : x + length + 1, b = length > 0 ? x + length - 1 : x;
  const SINT y = gc->pixdim.ph - 1 - row;
  const SINT ym = ((y % p.height) + p.height) % p.height;
  const UCHAR* prow = p.ptr + (size_t)(p.height - 1 - ym) * ((p.width + 7) / 8);
  for (SINT px = a; px <= b; ++px) {
    const SINT col = ((px % p.width) + p.width) % p.width;
    if ((prow[col / 8] >> (col % 8)) & 1) gf_PutPixel(gc, px, row);
  }
}
