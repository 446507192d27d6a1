// Polygon clipping to a rectangle in one pass: each vertex is pushed through
// the left, right, top and bottom stages, each stage remembering the previous
// point that reached it (Sutherland-Hodgman).
#include <algorithm>

#include "source/graphics/gr_polyfill.h"
#include "source/lsvc/lsvc.h"
#include "source/graphics/u_poly.h"

namespace {

// Crossing of the segment prev-new with the vertical line x = X.
inline S32 s32CrossVertical(S32 X, S32 xNew, S32 yNew, S32 xPrev, S32 yPrev) {
  return (S32)((S64)yNew + ((S64)X - xNew) * ((S64)yPrev - yNew) / ((S64)xPrev - xNew));
}

// Crossing of the segment prev-new with the horizontal line y = Y.
inline S32 s32CrossHorizontal(S32 Y, S32 xNew, S32 yNew, S32 xPrev, S32 yPrev) {
  return (S32)((S64)xNew + ((S64)Y - yNew) * ((S64)xPrev - xNew) / ((S64)yPrev - yNew));
}

void vFlushToFill(POLY_CLIP_CONTEXT* c) {
  VERTEX_LIST& list = c->vlResult;
  if (c->u32Status == GR_STATUS_SUCCESS && list.count >= 2) {
    c->u32Status = gr_PolyFillAddVertices(c->pFill, &list.point[0].x, list.count);
  }
  c->s32Handed += list.count - 1;
  // The next piece starts where this one ended, so no edge is lost.
  list.point[0] = list.point[list.count - 1];
  list.count = 1;
}

void vEmit(POLY_CLIP_CONTEXT* c, S32 x, S32 y) {
  VERTEX_LIST& list = c->vlResult;
  if (list.count > 0 && list.point[list.count - 1].x == x && list.point[list.count - 1].y == y) return;
  if (list.count == VERTEX_LIST_MAX) {
    if (c->pFill == nullptr) {
      c->bOverflow = TRUE;
      return;
    }
    vFlushToFill(c);
  }
  list.point[list.count++] = POINT{x, y};
}

void vClipBottom(POLY_CLIP_CONTEXT* c, S32 x, S32 y) {
  const S32 Y = c->nBottom;
  const BOOLEAN bPrevIn = c->nYPrevBottom >= Y, bNewIn = y >= Y;
  if (bPrevIn && bNewIn) {
    vEmit(c, x, y);
  } else if (bPrevIn) {
    vEmit(c, s32CrossHorizontal(Y, x, y, c->nXPrevBottom, c->nYPrevBottom), Y);
  } else if (bNewIn) {
    vEmit(c, s32CrossHorizontal(Y, x, y, c->nXPrevBottom, c->nYPrevBottom), Y);
    vEmit(c, x, y);
  }
  c->nXPrevBottom = x;
  c->nYPrevBottom = y;
}

void vClipRight(POLY_CLIP_CONTEXT* c, S32 x, S32 y) {
  const S32 X = c->nRight;
  const BOOLEAN bPrevIn = c->nXPrevRight <= X, bNewIn = x <= X;
  if (bPrevIn && bNewIn) {
    U_POLY_vClipTop(c, x, y);
  } else if (bPrevIn) {
    U_POLY_vClipTop(c, X, s32CrossVertical(X, x, y, c->nXPrevRight, c->nYPrevRight));
  } else if (bNewIn) {
    U_POLY_vClipTop(c, X, s32CrossVertical(X, x, y, c->nXPrevRight, c->nYPrevRight));
    U_POLY_vClipTop(c, x, y);
  }
  c->nXPrevRight = x;
  c->nYPrevRight = y;
}

// The left stage; the last vertex leaves it through U_POLY_vLastClipRight.
void vClipLeft(POLY_CLIP_CONTEXT* c, S32 x, S32 y, void (*next)(POLY_CLIP_CONTEXT*, S32, S32)) {
  const S32 X = c->nLeft;
  const BOOLEAN bPrevIn = c->nXPrevLeft >= X, bNewIn = x >= X;
  if (bPrevIn && bNewIn) {
    next(c, x, y);
  } else if (bPrevIn) {
    next(c, X, s32CrossVertical(X, x, y, c->nXPrevLeft, c->nYPrevLeft));
  } else if (bNewIn) {
    next(c, X, s32CrossVertical(X, x, y, c->nXPrevLeft, c->nYPrevLeft));
    next(c, x, y);
  }
  c->nXPrevLeft = x;
  c->nYPrevLeft = y;
}

// Sets the rectangle and empties the context.
void vReset(POLY_CLIP_CONTEXT* c, S32 left, S32 right, S32 top, S32 bottom) {
  c->nLeft = left;
  c->nRight = right;
  c->nTop = top;
  c->nBottom = bottom;
  c->vlResult.count = 0;
  c->u32Status = GR_STATUS_SUCCESS;
  c->s32Handed = 0;
  c->bOverflow = FALSE;
}

// The first vertex as each stage would receive it from the stages before.
void vFirstVertex(POLY_CLIP_CONTEXT* c, const POINT& v0) {
  const S32 left = c->nLeft, right = c->nRight, top = c->nTop, bottom = c->nBottom;
  const S32 x0 = v0.x, y0 = v0.y;
  c->nXPrevLeft = x0, c->nYPrevLeft = y0;
  c->nXPrevRight = std::max(x0, left), c->nYPrevRight = y0;
  const S32 xc = std::clamp(x0, std::min(left, right), std::max(left, right));
  c->nXPrevTop = xc, c->nYPrevTop = y0;
  c->nXPrevBottom = xc, c->nYPrevBottom = std::min(y0, top);
  c->vlResult.point[0] = POINT{xc, std::clamp(y0, std::min(bottom, top), std::max(bottom, top))};
  c->vlResult.count = 1;
}

// A closed outline (its last vertex the first again) ends where each stage
// began: every stage's output is led back to its first point through the
// stages after it, so that an outline that ends outside the rectangle is
// still closed along the rectangle's edges.
void vCloseOutline(POLY_CLIP_CONTEXT* c, const POINT& v0) {
  const S32 left = c->nLeft, right = c->nRight, top = c->nTop, bottom = c->nBottom;
  const S32 xl = std::max(v0.x, left);
  const S32 xc = std::clamp(v0.x, std::min(left, right), std::max(left, right));
  vClipRight(c, xl, v0.y);
  U_POLY_vClipTop(c, xc, v0.y);
  vClipBottom(c, xc, std::min(v0.y, top));
  vEmit(c, xc, std::clamp(v0.y, std::min(bottom, top), std::max(bottom, top)));
}

// Runs the clip of the whole polygon into the context.
void vRunClip(POLY_CLIP_CONTEXT* c, S32 left, S32 right, S32 top, S32 bottom, const POINT* v, S32 count) {
  vReset(c, left, right, top, bottom);
  if (count < 1) return;
  vFirstVertex(c, v[0]);

  for (S32 i = 1; i < count; ++i) {
    if (i + 1 < count) {
      vClipLeft(c, v[i].x, v[i].y, vClipRight);
    } else {
      vClipLeft(c, v[i].x, v[i].y, U_POLY_vLastClipRight);
    }
  }
  if (count > 2 && v[count - 1].x == v[0].x && v[count - 1].y == v[0].y) vCloseOutline(c, v[0]);
}

}  // namespace

void U_POLY_vClipTop(POLY_CLIP_CONTEXT* c, S32 x, S32 y) {
  const S32 Y = c->nTop;
  const BOOLEAN bPrevIn = c->nYPrevTop <= Y, bNewIn = y <= Y;
  if (bPrevIn && bNewIn) {
    vClipBottom(c, x, y);
  } else if (bPrevIn) {
    vClipBottom(c, s32CrossHorizontal(Y, x, y, c->nXPrevTop, c->nYPrevTop), Y);
  } else if (bNewIn) {
    vClipBottom(c, s32CrossHorizontal(Y, x, y, c->nXPrevTop, c->nYPrevTop), Y);
    vClipBottom(c, x, y);
  }
  c->nXPrevTop = x;
  c->nYPrevTop = y;
}

void U_POLY_vLastClipRight(POLY_CLIP_CONTEXT* c, S32 x, S32 y) { vClipRight(c, x, y); }

S32 U_POLY_nClip(S32 left, S32 right, S32 top, S32 bottom, POINT* vertices, S32 count, S32 capacity) {
  POLY_CLIP_CONTEXT context;
  context.pFill = nullptr;
  vRunClip(&context, left, right, top, bottom, vertices, count);
  const S32 n = context.vlResult.count;
  if (n < 2) return 0;
  if (context.bOverflow || n > std::max(capacity, count)) {
    log_me("U_POLY: clipped outline exceeds %d vertices, polygon dropped",
           context.bOverflow ? VERTEX_LIST_MAX : std::max(capacity, count));
    return 0;
  }
  std::copy(context.vlResult.point, context.vlResult.point + n, vertices);
  return n;
}

U32 U_POLY_eClipSegment(GL_POLYFILL* fill, const POINT* vertices, S32 count) {
  POLY_CLIP_CONTEXT context;
  context.pFill = fill;
  const GL_BOUNDINGBOX& box = fill->polyctx.scrbox;
  vRunClip(&context, box.xmin, box.xmax, box.ymax, box.ymin, vertices, count);
  if (context.u32Status != GR_STATUS_SUCCESS) return context.u32Status;
  if (context.vlResult.count < 2) return GR_STATUS_SUCCESS;
  return gr_PolyFillAddVertices(fill, &context.vlResult.point[0].x, context.vlResult.count);
}

void U_POLY_vRingClipStart(U_POLY_RING_CLIP* ring, GL_POLYFILL* fill) {
  ring->context.pFill = fill;
  ring->bStarted = FALSE;
  ring->ptLast = ring->ptFirst = POINT{0, 0};
  const GL_BOUNDINGBOX& box = fill->polyctx.scrbox;
  vReset(&ring->context, box.xmin, box.xmax, box.ymax, box.ymin);
}

U32 U_POLY_eRingClipAdd(U_POLY_RING_CLIP* ring, const POINT* vertices, S32 count) {
  POLY_CLIP_CONTEXT* c = &ring->context;
  if (count < 1) return c->u32Status;
  S32 i = 0;
  if (!ring->bStarted) {
    vFirstVertex(c, vertices[0]);
    ring->bStarted = TRUE;
    ring->ptFirst = vertices[0];
    i = 1;
  } else if (vertices[0].x == ring->ptLast.x && vertices[0].y == ring->ptLast.y) {
    i = 1;  // the piece starts where the one before ended
  }
  for (; i < count; ++i) vClipLeft(c, vertices[i].x, vertices[i].y, vClipRight);
  ring->ptLast = vertices[count - 1];
  return c->u32Status;
}

U32 U_POLY_eRingClipEnd(U_POLY_RING_CLIP* ring) {
  POLY_CLIP_CONTEXT* c = &ring->context;
  if (ring->bStarted && ring->ptLast.x == ring->ptFirst.x && ring->ptLast.y == ring->ptFirst.y)
    vCloseOutline(c, ring->ptFirst);
  U32 status = c->u32Status;
  if (ring->bStarted && status == GR_STATUS_SUCCESS && c->vlResult.count >= 2)
    status = gr_PolyFillAddVertices(c->pFill, &c->vlResult.point[0].x, c->vlResult.count);
  ring->bStarted = FALSE;
  vReset(c, c->nLeft, c->nRight, c->nTop, c->nBottom);
  return status;
}
