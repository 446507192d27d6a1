// Polygon fill with the scan mask and the inverse mask. A filler belongs to
// the task that renders with it; no locks.
#include "source/chartengine/gr_fill.h"

#include <algorithm>
#include <bit>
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

// The rows of a fill pattern, each repeated once more than a word's width,
// so that the 32 pattern bits from any column are one shift; a row is built
// on its first use and kept while the same pattern is drawn. Bit i of a row
// is the pattern's column i modulo its width.
struct REPEATED_PATTERN {
  static constexpr SINT kMaxWidth = 128, kMaxHeight = 128, kRowWords = (kMaxWidth + 32) / 32 + 1;
  const UCHAR* ptr = nullptr;
  SINT width = 0, height = 0;
  U32 rows[kMaxHeight][kRowWords];
  bool built[kMaxHeight];

  bool holds(const PATTERNATTRIB& p) const { return p.ptr == ptr && p.width == width && p.height == height; }
  void use(const PATTERNATTRIB& p) {
    ptr = p.ptr;
    width = p.width;
    height = p.height;
    std::fill(std::begin(built), std::end(built), false);
  }
  // Row ym counted from the bottom of the pattern, as the fill counts it.
  const U32* row(SINT ym) {
    U32* rep = rows[ym];
    if (built[ym]) return rep;
    built[ym] = true;
    const UCHAR* prow = ptr + (size_t)(height - 1 - ym) * ((width + 7) / 8);
    std::fill(rep, rep + kRowWords, 0u);
    for (SINT i = 0, col = 0; i < width + 32; ++i) {
      if ((prow[col >> 3] >> (col & 7)) & 1) rep[i >> 5] |= 1u << (i & 31);
      if (++col == width) col = 0;
    }
    return rep;
  }
};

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
  // The pattern's bits are taken with the mask's a word at a time (each
  // pattern row repeated once more than a word's width, so that the 32 bits
  // from any column are one shift), the pixels drawn as
  // gf_HorLineWithPattern draws them.
  const PATTERNATTRIB& pa = gc->ptrnattrib;
  const bool wordPattern = patterned && pa.ptr != nullptr && pa.width > 0 && pa.height > 0 &&
                           pa.width <= REPEATED_PATTERN::kMaxWidth && pa.height <= REPEATED_PATTERN::kMaxHeight;
  // The last few patterns drawn by this thread (a feature's fills may
  // alternate between two).
  thread_local REPEATED_PATTERN t_patterns[4];
  thread_local U32 t_next;
  REPEATED_PATTERN* rp = nullptr;
  if (wordPattern) {
    for (REPEATED_PATTERN& p : t_patterns)
      if (p.holds(pa)) rp = &p;
    if (rp == nullptr) {
      rp = &t_patterns[t_next++ % 4];
      rp->use(pa);
    }
  }
  const U32 c2 = (gc->colour & 0xFFFFu) | ((gc->colour & 0xFFFFu) << 16);
  SINT words = 0;
  for (SINT row = top; row <= bottom && left <= right && wordPattern; ++row) {
    const U32* r = mask + (size_t)row * ctx.scrdim.rowsize;
    U32* out = gc->vsptr + (size_t)row * gc->scrdim.rowsize;
    const SINT y = gc->pixdim.ph - 1 - row;
    const U32* rep = rp->row(((y % pa.height) + pa.height) % pa.height);
    const SINT wl = left >> 5, wr = right >> 5;
    // o: the pattern column of the word's first pixel.
    for (SINT w = wl, o = (wl * 32) % pa.width; w <= wr; ++w, o = (o + 32) % pa.width) {
      if (cancel == nullptr && w > wl && w < wr && r[w] == 0) {
        while (w < wr && r[w] == 0) ++w;
        o = (w * 32) % pa.width;
      }
      const SINT at = o >> 5, shift = o & 31;
      const U32 pattern = shift == 0 ? rep[at] : (rep[at] >> shift) | (rep[at + 1] << (32 - shift));
      U32 bits = r[w] & pattern;
      if (w == wl) bits &= 0xFFFFFFFFu << (left & 31);
      if (w == wr) bits &= 0xFFFFFFFFu >> (31 - (right & 31));
      while (bits != 0) {
        const SINT pair = std::countr_zero(bits) >> 1;
        const U32 two = (bits >> (2 * pair)) & 3u;
        gf_SetMasked(out + w * 16 + pair, ((two & 1u) ? 0x0000FFFFu : 0u) | ((two & 2u) ? 0xFFFF0000u : 0u), c2,
                     gc->mode);
        bits &= ~(3u << (2 * pair));
      }
      if (cancel != nullptr && ++words % 64 == 0 && cancel() != 0) {
        gc->colour = saved;
        return GR_STATUS_CANCELLED;
      }
    }
  }
  for (SINT row = top; row <= bottom && left <= right && !wordPattern; ++row) {
    const U32* r = mask + (size_t)row * ctx.scrdim.rowsize;
    SINT runStart = -1;
    const SINT wl = left >> 5, wr = right >> 5;
    for (SINT w = wl; w <= wr; ++w) {
      // Inner words that neither start nor end a run are passed over at
      // once (word by word when the caller may cancel).
      if (cancel == nullptr && w > wl) {
        const U32 same = runStart < 0 ? 0u : 0xFFFFFFFFu;
        while (w < wr && r[w] == same) ++w;
      }
      U32 bits = r[w];
      if (w == wl) bits &= 0xFFFFFFFFu << (left & 31);
      if (w == wr) bits &= 0xFFFFFFFFu >> (31 - (right & 31));
      // The word's run edges, found a run at a time: the next set bit
      // outside a run, the next clear one inside.
      for (SINT b = 0; b < 32;) {
        const U32 rest = (runStart < 0 ? bits : ~bits) >> b;
        if (rest == 0) break;
        b += std::countr_zero(rest);
        if (runStart < 0) {
          runStart = w * 32 + b;
          continue;
        }
        if (patterned)
          gf_HorLineWithPattern(gc, runStart, row, w * 32 + b - runStart);
        else
          gf_HorLine(gc, runStart, row, w * 32 + b - runStart);
        runStart = -1;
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
  for (SINT row = top; row <= bottom; ++row) {
    U32* inv = fill->inversefillmask + (size_t)row * c.scrdim.rowsize;
    const U32* scan = c.vsptr + (size_t)row * c.scrdim.rowsize;
    for (SINT w = wa; w <= wb; ++w) inv[w] &= ~scan[w];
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
  // The pattern column of a, then stepped along with the pixel. The pixels
  // of one buffer word (two) are written together, each half as
  // gf_PutPixel would write it.
  U32* rowp = gc->vsptr + (size_t)row * gc->scrdim.rowsize;
  const U32 c2 = (gc->colour & 0xFFFFu) | ((gc->colour & 0xFFFFu) << 16);
  const UCHAR mode = gc->mode;
  auto put = [&](SINT word, U32 mask) { gf_SetMasked(rowp + word, mask, c2, mode); };
  SINT col = ((a % p.width) + p.width) % p.width;
  SINT word = a >> 1;
  U32 mask = 0;
  for (SINT px = a; px <= b; ++px) {
    if ((px >> 1) != word) {
      if (mask != 0) put(word, mask);
      word = px >> 1;
      mask = 0;
    }
    if ((prow[col >> 3] >> (col & 7)) & 1) mask |= (px & 1) ? 0xFFFF0000u : 0x0000FFFFu;
    if (++col == p.width) col = 0;
  }
  if (mask != 0) put(word, mask);
}
