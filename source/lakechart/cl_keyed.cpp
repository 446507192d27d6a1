/*
 * Reads the keyed cell files described in cl_keyed.h and walks the grid cells of a square against
 * them. ClReadKeyedTrailer takes the last 20 bytes and checks them. ClKeyedLookup descends the
 * index tree to a leaf offset, then walks that run of data blocks. ClBeginCellScan and repeated
 * ClNextCell calls step through the cells, row by row. When a cell is absent, the next key the
 * index reports lets the scan jump past the gap. Cell geometry comes from the current grid's
 * globals (GridMinX, nGridCol, GridWidth and the rest), so the grid must be made current before a
 * scan starts.
 */
#include "source/lakechart/cl_keyed.h"

#include "source/lakechart/cl_card.h"

namespace {

// Little-endian 32-bit word; the top byte is widened to U32 before shifting so the shift cannot
// overflow int.
S32 S32At(const U8* b) { return (S32)(b[0] | b[1] << 8 | b[2] << 16 | (U32)b[3] << 24); }

// One index block of up to n+1 eight-byte entries; a single buffer shared by every lookup.
U8 indexBlock[(CL_MAX_KEYED_ENTRIES + 1) * 8];

bool InGrid(S64 x, S64 y) {
  // The grid's east and north edges are summed in 64 bits, so a grid reaching past the S32 range
  // does not wrap.
  return x >= GridMinX && y >= GridMinY && x < (S64)GridMinX + (S64)nGridCol * GridWidth &&
         y < (S64)GridMinY + (S64)nGridRow * GridHeight;
}

bool Meets(S32 cell, const ClBounds& b) {
  ClBounds c;
  return cell >= 0 && GetGridBounds(cell, &c) && BoundsInBound(&c, &b, 1);
}

S32 RowStartX(const ClCellScan* s) { return s->square.minX > GridMinX ? s->square.minX : GridMinX; }

// Advances one cell east, or to the start of the next row; the cell to
// look up, -1 at the end of the scan.
S32 Step(ClCellScan* s) {
  // Summed in 64 bits; a step past 0x7FFFFFFF falls through to the next row instead of wrapping.
  const S64 x = (S64)s->x + GridWidth;
  if (x <= 0x7FFFFFFF) {
    s->x = (S32)x;
    if (InGrid(s->x, s->y)) {
      const S32 cell = GridCellID(s->x, s->y);
      if (Meets(cell, s->square)) return cell;
    }
  }
  // The next row's y, raised to the grid's south edge if it would lie below it.
  const S64 y = (S64)s->y + GridHeight < GridMinY ? GridMinY : (S64)s->y + GridHeight;
  if (y > 0x7FFFFFFF) return -1;
  // The row restarts at whichever is further east, the square's west edge or the grid's; if that
  // first cell misses the square or the grid, the scan ends.
  s->x = RowStartX(s);
  s->y = (S32)y;
  if (!InGrid(s->x, s->y)) return -1;
  const S32 cell = GridCellID(s->x, s->y);
  return Meets(cell, s->square) ? cell : -1;
}

// Moves onto the present cell key, a later one than current.
S32 Jump(ClCellScan* s, S32 current, S32 key) {
  ClBounds b;
  // Keys not beyond the current cell, or whose row lies past the grid's last row, cannot be jumped
  // to.
  if (key <= current || nGridCol <= 0 || key / nGridCol >= nGridRow || !GetGridBounds(key, &b)) return -1;
  // A key cell wholly south of the square sends the scan to the square's first row; otherwise it
  // goes to the key's row, at the key cell or at the square's west edge. Either way x is set one
  // cell west so that Step lands on it.
  if (b.maxY < s->square.minY) {
    s->y = s->square.minY;
    s->x = (S32)((S64)RowStartX(s) - GridWidth);
  } else {
    s->y = b.minY;
    s->x = (S32)((S64)(b.maxX >= s->square.minX ? b.minX : s->square.minX) - GridWidth);
  }
  return Step(s);
}

}  // namespace

bool ClReadKeyedTrailer(FILE* file, ClKeyedTrailer* t) {
  U8 b[20];
  // The trailer is the file's final 20 bytes; a short read or seek failure gives false.
  if (file == nullptr || db_fseek(file, -20, SEEK_END) != 0 || db_fread(b, 6, 20, file) != 20) return false;
  // Only the first four words are used; the fifth is not read into the trailer.
  t->keySpace = S32At(b);
  t->n = S32At(b + 4);
  t->depth = S32At(b + 8);
  t->root = S32At(b + 12);
  return t->n >= 0 && t->n <= CL_MAX_KEYED_ENTRIES && t->depth >= 1 && t->depth <= CL_MAX_KEYED_DEPTH &&
         t->root >= 0;
}

ClKeyedResult ClKeyedLookup(FILE* file, const ClKeyedTrailer& t, S32 key, S32* length, S32* jump) {
  *jump = -1;
  *length = 0;
  S32 offset = t.root;
  // Every index block is read as n+1 entries of 8 bytes, whatever level it is on.
  const int bytes = (t.n + 1) * 8;
  for (S32 level = 0; level < t.depth; level++) {
    if (db_fseek(file, offset, SEEK_SET) != 0 || db_fread(indexBlock, 7, bytes, file) != bytes) return CL_KEY_FAILED;
    if (t.n == 0) return CL_KEY_ABSENT;
    const S32 first = S32At(indexBlock);
    // A key below the block's first key is absent, and that first key is the nearest later one.
    if (first > key) {
      *jump = first;
      return CL_KEY_ABSENT;
    }
    if (S32At(indexBlock + 4) < 0) return CL_KEY_ABSENT;
    S32 j = 0;
    // Walks to the last used entry whose key is at most key. Example: keys 10, 40, 70 and key 50
    // stop at 40, set jump to 70 and descend through 40's offset.
    while (j + 1 < t.n && S32At(indexBlock + 8 * (j + 1) + 4) >= 0) {
      const S32 next = S32At(indexBlock + 8 * (j + 1));
      if (next > key) {
        *jump = next;
        break;
      }
      j++;
    }
    offset = S32At(indexBlock + 8 * j + 4);
  }
  // The leaf offset starts a run of {key, length, bytes} blocks, searched in order; on a match the
  // file is left just after the 8-byte head.
  for (;;) {
    U8 head[8];
    if (db_fseek(file, offset, SEEK_SET) != 0 || db_fread(head, 8, 8, file) != 8) return CL_KEY_FAILED;
    const S32 k = S32At(head), l = S32At(head + 4);
    if (l < 0) return CL_KEY_ABSENT;
    if (k == key) {
      *length = l;
      return CL_KEY_FOUND;
    }
    // Stops rather than let the next block offset overflow S32.
    if ((S64)offset + 8 + l > 0x7FFFFFFF) return CL_KEY_ABSENT;
    offset += 8 + l;
  }
}

void ClBeginCellScan(ClCellScan* scan, const ClBounds& square) {
  scan->square = square;
  // Starts one cell west so the first Step lands on the south-west corner cell.
  scan->x = (S32)((S64)square.minX - GridWidth);
  scan->y = square.minY;
  scan->cell = -1;
}

S32 ClNextCell(ClCellScan* s, FILE* file, const ClKeyedTrailer& t, S32* length, bool* failed) {
  *failed = false;
  // Without columns or with a zero cell size there is nothing to scan.
  if (nGridCol <= 0 || GridWidth <= 0 || GridHeight <= 0) return -1;
  S32 cell = Step(s);
  while (cell >= 0) {
    S32 jump;
    switch (ClKeyedLookup(file, t, cell, length, &jump)) {
      case CL_KEY_FOUND:
        s->cell = cell;
        return cell;
      case CL_KEY_FAILED:
        *failed = true;
        return -1;
      case CL_KEY_ABSENT:
        break;
    }
    // Without a later key in the index no later cell is present.
    if (jump <= cell) return -1;
    const S32 before = cell;
    cell = Jump(s, cell, jump);
    if (cell >= 0 && cell <= before) return -1;  // never scan back
  }
  return -1;
}

// Linear search; the first definition with a matching id wins.
S32 ClGridIndexOfId(S32 id) {
  for (S32 i = 0; i < NumGrids; i++)
    if (GridDefs[i].id == id) return i;
  return -1;
}
