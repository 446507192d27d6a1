// The triangle-tree walks: node decoding, screen refinement (plain and
// indexed), the height query and the trees' buffers.
#include "source/terrain/dam_tree.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <initializer_list>
#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/terrain/dam_camera.h"
#include "source/terrain/dam_tile.h"
#include "source/terrain/dam_block_cache.h"

namespace {

// Counts every malformed node met by any walk; vBad logs only the first eight of them.
U32 s_badNodes = 0;
DamNode* s_stack = nullptr;  // the stack of the tree being walked

// Corners of a node as the tables name them.
enum Corner { MID, APEX, B, C };

// The corners of the half-triangle on side s of a node at a level of the
// given parity, in the order they are written (leaf expansion).
const Corner kHalfOrder[2][2][3] = {
    // side 0: even level, odd level
    {{B, MID, APEX}, {C, APEX, MID}},
    // side 1: even level, odd level
    {{MID, C, APEX}, {MID, APEX, B}},
};

// One triangle corner: x and y in grid units, the height, the surface value and the normal-table
// index.
struct Point {
  S32 x, y, z, sec;
  U16 n;
};

Point corner(const DamNode* n, Corner c) {
  switch (c) {
    case MID: return Point{n->midX, n->midY, n->midZ, n->midSec, n->midN};
    case APEX: return Point{n->ax, n->ay, n->az, n->aSec, n->aN};
    case B: return Point{n->bx, n->by, n->bz, n->bSec, n->bN};
    default: return Point{n->cx, n->cy, n->cz, n->cSec, n->cN};
  }
}

// The child on side s takes the parent's C and apex (side 1 at an even
// level, side 0 at an odd one) or its apex and B.
bool bTakesCAndApex(int side, S32 level) { return (side == 1 && (level & 1) == 0) || (side == 0 && (level & 1) == 1); }

// Logs -1 as the tile index when the node has no tree or tile.
void vBad(const DamNode* n, const char* what) {
  if (s_badNodes++ < 8)
    log_me("TERRAIN: tile %d block %d level %d: %s", n->tree != nullptr && n->tree->tile != nullptr ? (int)n->tree->tile->index : -1,
           (int)n->block, (int)n->level, what);
}

// Little-endian readers: signed 16-bit, unsigned 16-bit and unsigned 24-bit.
S32 nS16(const U8* p) { return (S16)(U16)(p[0] | (p[1] << 8)); }
S32 nU16(const U8* p) { return (S32)(p[0] | (p[1] << 8)); }
U32 uU24(const U8* p) { return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16); }

// Decodes the record at `offset` of the node's block into n, whose
// geometry is already set. False (and nothing to walk) for a record that
// does not lie inside its block or names a block the tile does not have.
bool bDecode(DamNode* n, S32 offset) {
  // The record holds a flag byte, then an optional surface value, the height delta, the error, an
  // optional normal index and the child references. Every read is checked against the bytes left
  // in the block.
  const DamTile* tile = n->tree->tile;
  const S32 size = tile->blockSize;
  if (offset < 0 || offset >= size) {
    vBad(n, "node outside its block");
    return false;
  }
  const U8* p = n->data + offset;
  const S32 avail = size - offset;
  S32 i = 0;
  auto need = [&](S32 k) { return i + k <= avail; };
  U8 flags = p[i++];
  n->flags = flags;
  // Flag 0x80 multiplies stored values by 4; otherwise they are halved with an arithmetic shift,
  // so -3 becomes -2.
  const bool bScale4 = (flags & 0x80) != 0;
  auto scale = [&](S32 v) { return bScale4 ? v * 4 : (v >> 1); };
  bool bSec = false;
  S32 sec = 0;
  // Both 0x40 and 0x20 set means a two-byte surface value follows. The bits are then cleared so
  // that they do not also select an error encoding below.
  if ((flags & 0x60) == 0x60) {
    if (!need(2)) goto outside;
    sec = scale(nS16(p + i));
    i += 2;
    bSec = true;
    flags = (U8)(flags & ~0x60);
  }
  {
    S32 delta;
    if (flags & 0x10) {
      if (!need(1)) goto outside;
      delta = (S8)p[i++];
    } else {
      if (!need(2)) goto outside;
      delta = nS16(p + i);
      i += 2;
    }
    // The midpoint height is the mean of the B and C heights plus the scaled delta. The delta is
    // one signed byte under flag 0x10, otherwise two bytes.
    n->midZ = (S32)(((S64)n->bz + n->cz) >> 1) + scale(delta);
  }
  // Flag 0x40 copies the parent's error and reads no bytes; at the root it falls through to the
  // one-byte (0x20) or two-byte form.
  if ((flags & 0x40) && n->parent != nullptr) {
    n->error = n->parent->error;
  } else if (flags & 0x20) {
    if (!need(1)) goto outside;
    n->error = scale(p[i++]);
  } else {
    if (!need(2)) goto outside;
    n->error = scale(nU16(p + i));
    i += 2;
  }
  n->midN = 0;
  if (tile->normals) {
    if (!need(2)) goto outside;
    n->midN = (U16)nS16(p + i);
    i += 2;
  }
  // Without a stored surface value, the node inherits its parent's midpoint value, or the apex
  // value at the root.
  n->midSec = bSec ? sec : (n->parent != nullptr ? n->parent->midSec : n->aSec);
  n->child[0] = n->child[1] = nullptr;
  n->childOff[0] = n->childOff[1] = -1;
  n->childBlock[0] = n->childBlock[1] = -1;
  {
    const S32 r = i;
    // A local child lies in the same block at an absolute offset. Its pointer is null when the
    // offset is past the bytes available.
    auto local = [&](int side, S32 at) {
      n->childOff[side] = offset + at;
      n->child[side] = at < avail ? p + at : nullptr;
    };
    // A remote reference is 24 bits: the top 10 bits name the block and the low 14 bits the
    // offset. For example, 0x00C005 gives block 3 and offset 5.
    auto remote = [&](int side, S32 at) {
      if (!need(at - i + 3)) return false;
      const U32 ref = uU24(p + at);
      n->childBlock[side] = (S32)(ref >> 14);
      n->childOff[side] = (S32)(ref & 0x3FFF);
      return true;
    };
    // The low four bits give the child references. Bit 1 means a local child on side 0 and bit 2 a
    // local child on side 1; adding 4 or 8 makes that side remote instead. For value 3, a two-byte
    // offset to the side-1 child comes first, and that offset counts from the end of the offset
    // field itself. Any other combination is rejected.
    switch (flags & 0x0F) {
      case 0: break;
      case 1: local(0, r); break;
      case 2: local(1, r); break;
      case 3: {
        if (!need(2)) goto outside;
        const S32 o = nU16(p + r);
        local(0, r + 2);
        local(1, r + 2 + o);
        break;
      }
      case 5:
        if (!remote(0, r)) goto outside;
        break;
      case 7:
        if (!remote(0, r)) goto outside;
        local(1, r + 3);
        break;
      case 10:
        if (!remote(1, r)) goto outside;
        break;
      case 11:
        if (!remote(1, r)) goto outside;
        local(0, r + 3);
        break;
      case 15:
        if (!remote(0, r) || !remote(1, r + 3)) goto outside;
        break;
      default:
        vBad(n, "unknown child references");
        return false;
    }
    // A local child must start inside the block, and a remote child must name a block index below
    // the tile's block count.
    for (int s = 0; s < 2; s++) {
      if (n->childBlock[s] < 0 && n->childOff[s] >= size) {
        vBad(n, "child outside its block");
        return false;
      }
      if (n->childBlock[s] >= tile->blockCount) {
        vBad(n, "child in a block the tile does not have");
        return false;
      }
    }
  }
  return true;
outside:
  vBad(n, "node runs past its block");
  return false;
}

// Sets up the root record from the tree's corners and decodes it.
DamNode* pRoot(DamTree* t) {
  // The root block must be ready, and DamTile_GetReadyBlock may load it through the callback. Slot
  // 0 of the tree's stack is reused by every walk, so starting a walk overwrites any walk in
  // progress on the same tree. The root is level 1, with left as B and right as C.
  DamTile* tile = t->tile;
  if (tile == nullptr || t->blockCount <= 0) return nullptr;
  DamBlockEntry* b = DamTile_GetReadyBlock(tile, t->rootBlock);
  if (b == nullptr) return nullptr;
  s_stack = t->stack;
  DamNode* n = &t->stack[0];
  n->path = 0;
  n->parent = nullptr;
  n->tree = t;
  n->gridStep = tile->gridStep;
  n->ax = t->apex.x, n->ay = t->apex.y, n->az = t->apex.z, n->aSec = t->apex.sec, n->aN = t->apex.normal;
  n->bx = t->left.x, n->by = t->left.y, n->bz = t->left.z, n->bSec = t->left.sec, n->bN = t->left.normal;
  n->cx = t->right.x, n->cy = t->right.y, n->cz = t->right.z, n->cSec = t->right.sec, n->cN = t->right.normal;
  n->midX = (n->bx + n->cx) / 2;
  n->midY = (n->by + n->cy) / 2;
  n->level = 1;
  n->radius = tile->radius[1];
  n->block = t->rootBlock;
  n->data = b->bytes;
  return bDecode(n, 0) ? n : nullptr;
}

// Makes the child on side s of the node at stack index k, at k + 1: its
// geometry from the parent, its record from the block it lies in. Null
// when there is no stored child, its block is not ready, or it is bad
// (*bad set).
DamNode* pChild(DamNode* p, int k, int side, bool* bad) {
  // The child goes into stack slot k + 1, so walks are depth-first and each sibling overwrites the
  // subtree of the one before it. Depth is bounded by the stack and by the radius table. A block
  // that is not ready yields null without setting *bad.
  if (p->childOff[side] < 0) return nullptr;
  DamTree* t = p->tree;
  if (k + 1 >= DAM_STACK_DEPTH || p->level + 1 >= DAM_RADII) {
    vBad(p, "walk deeper than the stack");
    *bad = true;
    return nullptr;
  }
  DamNode* n = &t->stack[k + 1];
  n->block = p->block;
  n->data = p->data;
  if (p->childBlock[side] >= 0) {
    DamBlockEntry* b = DamTile_GetReadyBlock(t->tile, p->childBlock[side]);
    if (b == nullptr) return nullptr;
    n->block = p->childBlock[side];
    n->data = b->bytes;
  }
  // path records the route from the root, one bit per level, with the side as the low bit. The
  // child's apex is the parent's midpoint.
  n->path = p->path * 2 + (U32)side;
  n->parent = p;
  n->tree = t;
  n->gridStep = p->gridStep;
  n->ax = p->midX, n->ay = p->midY, n->az = p->midZ, n->aSec = p->midSec, n->aN = p->midN;
  const Point b1 = corner(p, bTakesCAndApex(side, p->level) ? C : APEX);
  const Point c1 = corner(p, bTakesCAndApex(side, p->level) ? APEX : B);
  n->bx = b1.x, n->by = b1.y, n->bz = b1.z, n->bSec = b1.sec, n->bN = b1.n;
  n->cx = c1.x, n->cy = c1.y, n->cz = c1.z, n->cSec = c1.sec, n->cN = c1.n;
  n->midX = (n->bx + n->cx) / 2;
  n->midY = (n->by + n->cy) / 2;
  n->level = p->level + 1;
  n->radius = t->tile->radius[n->level];
  if (!bDecode(n, p->childOff[side])) {
    *bad = true;
    return nullptr;
  }
  return n;
}

// Writes x and y times 8; normals and values are written only when those arrays are given.
void vPut(DamRefine* r, S32 at, const Point& v) {
  r->vertices[at] = DamVertex{v.x * 8, v.y * 8, v.z};
  if (r->normals != nullptr) r->normals[at] = v.n;
  if (r->values != nullptr) r->values[at] = v.sec;
}

// Needs a budget of at least 4 to write 3 vertices. With less, it returns 0 and the triangle is
// dropped.
S32 nEmit(DamRefine* r, const DamNode* n, S32 written, S32 budget) {
  if (budget < 4) return 0;
  vPut(r, written, corner(n, APEX));
  vPut(r, written + 1, corner(n, B));
  vPut(r, written + 2, corner(n, C));
  return 3;
}

S32 nHalf(DamRefine* r, const DamNode* n, int side, S32 written) {
  const Corner* order = kHalfOrder[side][n->level & 1];
  for (int i = 0; i < 3; i++) vPut(r, written + i, corner(n, order[i]));
  return 3;
}

// Whether the node is emitted whole (culled or far enough).
bool bEmitWhole(const DamRefine* r, const DamNode* n) {
  // Positions are taken relative to the camera in world units, as gridStep times the grid
  // midpoint. Returning true stops refinement at this node.
  const S64 px = (S64)n->gridStep * n->midX - r->camX;
  const S64 py = (S64)n->gridStep * n->midY - r->camY;
  if (r->mode != 0) {
    const S64 pz = (S64)n->midZ * gDamCamera.exaggeration / 8 - r->camZ;
    for (const S32* pl : {gDamCamera.plane1, gDamCamera.plane2, gDamCamera.plane3, gDamCamera.plane4}) {
      const S64 dot = (S64)pl[0] * px + (S64)pl[1] * py + (S64)pl[2] * pz;
      // A node whose bounding radius is smaller than its plane distance (dot/16) lies wholly
      // outside that plane, so it is not refined further.
      if ((S64)n->radius < dot / 16) return true;
    }
  }
  if (r->mode > 0) {
    // Distance test: l = radius + errorScale*error/8. If the camera is at least l away on any
    // axis, or in squared Euclidean distance (computed in 128 bits), the node is emitted whole.
    // For example, radius 100, errorScale 4 and error 16 give l 108, so a node 200 away in x stops
    // here. This test uses the raw midZ, while the plane test scales midZ by exaggeration.
    const U64 t = (U64)llabs(px), u = (U64)llabs(py), o = (U64)llabs((S64)n->midZ - r->camZ);
    const S64 lv = (S64)n->radius + r->errorScale * n->error / 8;
    const U64 l = (U64)(lv < 0 ? -lv : lv);
    if (t >= l || u >= l || o >= l) return true;
    const unsigned __int128 sum = (unsigned __int128)t * t + (unsigned __int128)u * u + (unsigned __int128)o * o;
    if (sum >= (unsigned __int128)l * l) return true;
  }
  return false;
}

// Returns the number of vertices written, starting at index written. A side with no stored child
// emits its half triangle. A child that cannot be had (block not ready, or a bad node) contributes
// nothing, which leaves a gap in the mesh.
S32 nRefine(DamRefine* r, DamNode* n, int k, S32 written, S32 budget) {
  if (bEmitWhole(r, n)) return nEmit(r, n, written, budget);
  S32 w = 0;
  for (int side = 0; side < 2; side++) {
    if (n->childOff[side] >= 0) {
      bool bad = false;
      DamNode* c = pChild(n, k, side, &bad);
      if (c != nullptr) w += nRefine(r, c, k + 1, written + w, budget - w);
    } else if (budget - w > 3) {
      w += nHalf(r, n, side, written + w);
    }
  }
  return w;
}

// ---------------------------------------------------------------- indexed
struct Cache {
  // Holds up to three recently indexed vertices, newest first.
  int count;
  S32 x[3], y[3];
  U16 idx[3];
};

// Walks the index list back from its end, so repeated indices can fill more than one slot.
void vFillCache(const DamRefine* r, Cache* c) {
  c->count = 0;
  for (S32 i = r->indexCount - 1; i >= 0 && c->count < 3; i--) {
    const U16 id = r->indices[i];
    c->x[c->count] = r->vertices[id].x;
    c->y[c->count] = r->vertices[id].y;
    c->idx[c->count] = id;
    c->count++;
  }
}

// Needs a budget above 3 and four free index slots. It returns only the number of new vertices,
// which is why budgets in the indexed walk count vertices, not indices.
S32 nTriIdx(DamRefine* r, const Point* pts, S32 budget) {
  if (budget <= 3 || r->indexCapacity - r->indexCount < 4) return 0;
  Cache c;
  vFillCache(r, &c);
  S32 added = 0;
  for (int i = 0; i < 3; i++) {
    int hit = -1;
    for (int j = 0; j < c.count; j++)
      if (c.x[j] == pts[i].x * 8 && c.y[j] == pts[i].y * 8) hit = j;
    if (hit >= 0) {
      r->indices[r->indexCount++] = c.idx[hit];
    } else {
      vPut(r, r->vertexCount, pts[i]);
      r->indices[r->indexCount++] = (U16)r->vertexCount;
      r->vertexCount++;
      added++;
    }
  }
  return added;
}

// Same descent as nRefine. Here both whole and half triangles go through nTriIdx, which does the
// budget check.
S32 nRefineIdx(DamRefine* r, DamNode* n, int k, S32 budget) {
  if (bEmitWhole(r, n)) {
    const Point pts[3] = {corner(n, APEX), corner(n, B), corner(n, C)};
    return nTriIdx(r, pts, budget);
  }
  S32 w = 0;
  for (int side = 0; side < 2; side++) {
    if (n->childOff[side] >= 0) {
      bool bad = false;
      DamNode* c = pChild(n, k, side, &bad);
      if (c != nullptr) w += nRefineIdx(r, c, k + 1, budget - w);
    } else {
      const Corner* order = kHalfOrder[side][n->level & 1];
      const Point pts[3] = {corner(n, order[0]), corner(n, order[1]), corner(n, order[2])};
      w += nTriIdx(r, pts, budget - w);
    }
  }
  return w;
}

// ---------------------------------------------------------------- height query
S64 nCross(S64 ax, S64 ay, S64 bx, S64 by) { return ax * by - ay * bx; }

// Takes the sign of the cross product for each edge. The point counts as inside when all three
// signs agree or are zero, so edges and corners are inside whatever the winding. Corners are in
// grid units and the point is in grid units times 8.
bool bInside(const Point* p, S32 x, S32 y) {
  S64 s[3];
  for (int i = 0; i < 3; i++) {
    const Point& a = p[i];
    const Point& b = p[(i + 1) % 3];
    s[i] = nCross((S64)b.x * 8 - (S64)a.x * 8, (S64)b.y * 8 - (S64)a.y * 8, (S64)x - (S64)a.x * 8,
                  (S64)y - (S64)a.y * 8);
  }
  return (s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0);
}

struct Query {
  S32 x, y;
  S32* height;
  S32* depth;
  float* normal;
  DamFace* face;
  bool bad;
};

// Rounds halves toward positive infinity and clamps to S32: 2.5 becomes 3 and -2.5 becomes -2.
S32 nRoundHalfUp(double v) {
  const double f = floor(v + 0.5);
  return f > 2147483647.0 ? 2147483647 : f < -2147483648.0 ? (S32)-2147483647 - 1 : (S32)f;
}

// Barycentric weights of the point, which sum to 1. A degenerate triangle (det 0) gives false.
bool bWeights(const Point* p, S32 x, S32 y, double w[3]) {
  const double x0 = p[0].x * 8.0, y0 = p[0].y * 8.0, x1 = p[1].x * 8.0, y1 = p[1].y * 8.0, x2 = p[2].x * 8.0,
               y2 = p[2].y * 8.0;
  const double det = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
  if (det == 0.0) return false;
  w[0] = ((y1 - y2) * (x - x2) + (x2 - x1) * (y - y2)) / det;
  w[1] = ((y2 - y0) * (x - x2) + (x0 - x2) * (y - y2)) / det;
  w[2] = 1.0 - w[0] - w[1];
  return true;
}

// Interpolates over the node's half triangle on the given side. The surface value is interpolated
// only when the corners differ, and depth is the surface above the height, clamped at 0. The
// normal blends table entries by the weights and is renormalised; a zero blend gives 0.
bool bEvaluate(Query* q, const DamNode* n, int side) {
  const Corner* order = kHalfOrder[side][n->level & 1];
  const Point p[3] = {corner(n, order[0]), corner(n, order[1]), corner(n, order[2])};
  double w[3];
  if (!bWeights(p, q->x, q->y, w)) return false;
  const S32 h = nRoundHalfUp(w[0] * p[0].z + w[1] * p[1].z + w[2] * p[2].z);
  S32 surface = p[0].sec;
  if (!(p[0].sec == p[1].sec && p[1].sec == p[2].sec))
    surface = nRoundHalfUp(w[0] * p[0].sec + w[1] * p[1].sec + w[2] * p[2].sec);
  if (q->height != nullptr) *q->height = h;
  if (q->depth != nullptr) *q->depth = surface > h ? (S32)std::min<S64>((S64)surface - h, INT32_MAX) : 0;
  if (q->normal != nullptr) {
    double v[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++) {
      DamTile_InitNormalsTable();
      const float* e = DamTile_sNormTable[p[i].n];
      for (int c = 0; c < 3; c++) v[c] += w[i] * e[c];
    }
    const double len = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int c = 0; c < 3; c++) q->normal[c] = len > 0 ? (float)(v[c] / len) : 0.0f;
  }
  if (q->face != nullptr)
    for (int i = 0; i < 3; i++) {
      q->face->corner[i] = DamVertex{p[i].x * 8, p[i].y * 8, p[i].z};
      q->face->sec[i] = p[i].sec;
    }
  return true;
}

bool bZValue(Query* q, DamNode* n, int k) {
  const S64 dx = (S64)q->x - (S64)n->ax * 8, dy = (S64)q->y - (S64)n->ay * 8;
  const S64 ex = 8 * ((S64)n->bx + n->cx - 2 * (S64)n->ax), ey = 8 * ((S64)n->by + n->cy - 2 * (S64)n->ay);
  // The side is chosen by which side of the median from the apex toward the B-C midpoint the point
  // lies; level parity reverses that mapping. Cross products up to 7 count as non-positive.
  const bool positive = nCross(dx, dy, ex, ey) > 7;
  const int side = positive != ((n->level & 1) != 0) ? 0 : 1;
  if (n->childOff[side] >= 0) {
    DamNode* c = pChild(n, k, side, &q->bad);
    if (q->bad) return false;
    // A stored child that is not ready, or whose descent finds nothing, leaves this node's coarser
    // half triangle to answer. A bad node aborts the whole query.
    if (c != nullptr && bZValue(q, c, k + 1)) return true;
    if (q->bad) return false;
  }
  return bEvaluate(q, n, side);
}

}  // namespace

U32 DamTree_BadNodes(void) { return s_badNodes; }

// Starts with gridStep 8, no children and no block.
void DamNode_DamNode(DamNode* node) {
  memset(node, 0, sizeof *node);
  node->gridStep = 8;
  node->childOff[0] = node->childOff[1] = -1;
  node->childBlock[0] = node->childBlock[1] = -1;
  node->block = -1;
}

void DamTree_InitDamTree(DamTree* tree) { memset(tree, 0, sizeof *tree); }

void DamTree_DamTree(DamTree* tree, DamTile* tile, S32 rootBlock) {
  DamTree_InitDamTree(tree);
  for (DamNode& n : tree->stack) DamNode_DamNode(&n);
  tree->tile = tile;
  tree->rootBlock = rootBlock;
}

// Vertices are written from r->vertices[0]. The tree is marked refined even when its root block
// cannot be had.
S32 DamTree_RefineTreeScreen(DamTree* tree, DamRefine* r, S32 budget) {
  if (budget <= 0) return 0;
  tree->refined = true;
  DamNode* root = pRoot(tree);
  if (root == nullptr) return 0;
  return nRefine(r, root, 0, 0, budget);
}

// Appends to r's index list and continues its vertexCount.
S32 DamTree_RefineTreeScreenIdx(DamTree* tree, DamRefine* r, S32 budget) {
  if (budget <= 0) return 0;
  tree->refined = true;
  DamNode* root = pRoot(tree);
  if (root == nullptr) return 0;
  return nRefineIdx(r, root, 0, budget);
}

// Tests the root triangle only, with x and y in grid units times 8.
BOOLEAN DamTree_Contains(const DamTree* tree, S32 x, S32 y) {
  const Point p[3] = {{tree->apex.x, tree->apex.y, 0, 0, 0},
                      {tree->left.x, tree->left.y, 0, 0, 0},
                      {tree->right.x, tree->right.y, 0, 0, 0}};
  return bInside(p, x, y) ? TRUE : FALSE;
}

// Returns false when the point lies outside the root triangle or the root block is not ready.
// Otherwise it writes only the outputs that are given.
BOOLEAN DamTree_GetMeshValue(DamTree* tree, S32 x, S32 y, S32* height, S32* depth, float* normal, DamFace* face) {
  if (!DamTree_Contains(tree, x, y)) return FALSE;
  DamNode* root = pRoot(tree);
  if (root == nullptr) return FALSE;
  Query q{x, y, height, depth, normal, face, false};
  return bZValue(&q, root, 0) ? TRUE : FALSE;
}

S32 DamTree_GetTreeMesh(DamTree* tree, S32 west, S32 south, S32 east, S32 north, S32 budget) {
  if (budget <= 0) return 0;
  if (pRoot(tree) == nullptr) return 0;
  (void)DamTree_Contains(tree, west, south);
  (void)east;
  (void)north;
  return 0;  // no rectangle mesh is produced
}

// A new buffer is allocated when there is none, when it is too small, when shrink is asked and it
// is larger, or when it exceeds size by more than 65536. Reallocating also frees all stage
// buffers, and earlier contents are lost. A size of 0 leaves no buffer and returns FALSE.
BOOLEAN DamTree_ReserveTreeData(DamTree* tree, S32 size, bool shrink) {
  if (tree->data == nullptr || tree->dataSize < size || (shrink && tree->dataSize > size) ||
      tree->dataSize > size + 65536) {
    DamTree_ReleaseDamTree(tree);
    tree->data = size > 0 ? static_cast<U8*>(H_MEMORY_pvMallocNoWait((size_t)size)) : nullptr;
    tree->dataSize = tree->data != nullptr ? size : 0;
    tree->dataOwned = tree->data != nullptr;
  }
  return tree->data != nullptr ? TRUE : FALSE;
}

// Stages run from 0 to 255. A buffer is kept only when its size matches exactly; otherwise it is
// freed and allocated again without its contents.
BOOLEAN DamTree_ReserveStageData(DamTree* tree, S32 stage, S32 size) {
  if (stage < 0 || stage >= 256) return FALSE;
  if (tree->stage[stage] != nullptr && tree->stageSize[stage] == size) return TRUE;
  DamTree_ReleaseStage(tree, stage);
  tree->stage[stage] = size > 0 ? static_cast<U8*>(H_MEMORY_pvMallocNoWait((size_t)size)) : nullptr;
  tree->stageSize[stage] = tree->stage[stage] != nullptr ? size : 0;
  return tree->stage[stage] != nullptr ? TRUE : FALSE;
}

void DamTree_ReleaseStage(DamTree* tree, S32 stage) {
  if (stage < 0 || stage >= 256) return;
  H_MEMORY_vFree(tree->stage[stage]);
  tree->stage[stage] = nullptr;
  tree->stageSize[stage] = 0;
}

// The main buffer is freed only when the tree owns it; all 256 stage buffers are freed.
void DamTree_ReleaseDamTree(DamTree* tree) {
  if (tree->dataOwned) H_MEMORY_vFree(tree->data);
  tree->data = nullptr;
  tree->dataSize = 0;
  tree->dataOwned = false;
  for (S32 s = 0; s < 256; s++) DamTree_ReleaseStage(tree, s);
}

void DamTree_Destructor(DamTree* tree) { DamTree_ReleaseDamTree(tree); }
