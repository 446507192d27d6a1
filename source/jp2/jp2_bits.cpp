// The packet-header bit reader and the tag trees.
#include "source/jp2/jp2_bits.h"

#include <string.h>

// Set_Position must be called before the first bit is read. Until then the reader delivers the
// bits of a zero byte from position 0, most significant bit first (bit 7).
int JP2_Read_Bits_New(JP2_Read_Bits** out, JP2_Memory* mem, JP2_Cache* cache) {
  JP2_Read_Bits* r = (JP2_Read_Bits*)JP2_Memory_Alloc(mem, (long)sizeof(JP2_Read_Bits));
  *out = r;
  if (r == nullptr) return JP2_ERR_NO_MEMORY;
  r->cache = cache, r->pos = 0, r->bit = 7, r->byte = 0, r->ended = 0;
  return 0;
}

int JP2_Read_Bits_Delete(JP2_Read_Bits** reader, JP2_Memory* mem) {
  if (*reader == nullptr) return 0;
  return JP2_Memory_Free(mem, (void**)reader);
}

int JP2_Read_Bits_Set_Position(JP2_Read_Bits* r, U32 pos) {
  r->pos = pos, r->bit = 7;
  const int err = JP2_Cache_Read_UChar(r->cache, pos, &r->byte);
  // Only running out of data sets ended, and it is reported as JP2_ERR_READ. Any other cache error
  // is passed through unchanged.
  r->ended = err == JP2_ERR_SHORT_FIELD;
  return r->ended ? JP2_ERR_READ : err;
}

U32 JP2_Read_Bits_Get_Position(const JP2_Read_Bits* r) { return r->pos; }

// Returns the current bit and steps down. Once bit 0 has been taken, it loads the next byte.
// Example: after the eight bits of 0xFF comes 0x35, which is below 0x80, so reading resumes at bit
// 6 and the remaining bits come from the 7 low bits of 0x35.
int JP2_Read_Bits_Get_Next_Bit(JP2_Read_Bits* r) {
  const int result = r->byte >> r->bit & 1;
  if (r->bit > 0) {
    r->bit--;
    return result;
  }
  const U8 finished = r->byte;
  U8 next;
  r->pos++, r->bit = 7;
  const int err = JP2_Cache_Read_UChar(r->cache, r->pos, &next);
  // If the next byte cannot be read, position and bit have already moved. The caller gets 255
  // instead of the finished byte's last bit.
  if (err != 0) {
    r->ended = err == JP2_ERR_SHORT_FIELD;
    return 255;
  }
  if (finished == 0xFF) {
    if (next >= 0x80) return 255;  // a marker: 0xFF stays current
    r->byte = next, r->bit = 6;    // its top bit is the stuffed 0
    return result;
  }
  r->byte = next;
  return result;
}

// Bit 7 means no bit of the current byte has been taken yet. Bit 6 right after a 0xFF counts as
// unaligned, so the byte holding the stuffed 0 is skipped.
int JP2_Read_Bits_Byte_Align(JP2_Read_Bits* r) {
  if (r->bit == 7) return 0;
  return JP2_Read_Bits_Set_Position(r, r->pos + 1);
}

namespace {

// Looks for the marker 0xFF,second starting at the current byte, reading the following byte
// straight from the cache with no unstuffing. If it is absent or cannot be read, it returns 0 and
// the position stays. When found, the reader skips length bytes counted from the 0xFF.
int SkipMarker(JP2_Read_Bits* r, U8 second, U32 length) {
  U8 next;
  if (r->byte != 0xFF || JP2_Cache_Read_UChar(r->cache, r->pos + 1, &next) != 0 || next != second) return 0;
  return JP2_Read_Bits_Set_Position(r, r->pos + length);
}

}  // namespace

int JP2_Read_Bits_Skip_Optional_SOP_Marker(JP2_Read_Bits* r) { return SkipMarker(r, 0x91, 6); }

int JP2_Read_Bits_Skip_EPH_Marker(JP2_Read_Bits* r) { return SkipMarker(r, 0x92, 2); }

// Finds the fewest levels with 2^(levels-1) ≥ the larger side. Example: 5x3 gives m=5 and 4 levels
// (5x3, 3x2, 2x1, 1x1).
U32 JP2_Tag_Num_Levels(U32 width, U32 height) {
  const U32 m = width > height ? width : height;
  if (m <= 1) return 1;
  U32 levels = 1;
  while ((1ull << (levels - 1)) < m) levels++;
  return levels;
}

// Sums the nodes over all levels, halving each side with rounding up and clamping the total to
// U32. Example: 5x3 over 4 levels gives 15+6+2+1 = 24.
U32 JP2_Tag_Calc_Sum_Elements(U32 width, U32 height, U32 levels) {
  U64 sum = 0;
  for (U32 k = 0; k < levels; k++) {
    sum += (U64)width * height;
    width = (width + 1) / 2, height = (height + 1) / 2;
  }
  return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : (U32)sum;
}

// The node and level arrays are kept between calls and only reallocated when too small. After a
// failed allocation the pointer is null and the capacity 0.
int JP2_Tag_Init_Tree(JP2_Tag_Tree* t, JP2_Memory* mem, U32* leaves, U32 width, U32 height, U32 layer, int mode) {
  t->width = width, t->height = height, t->leaves = leaves, t->layer = layer;
  t->levels = JP2_Tag_Num_Levels(width, height);
  const U32 nodes = JP2_Tag_Calc_Sum_Elements(width, height, t->levels) + 1;
  if (nodes > (1u << 28)) return JP2_ERR_NO_MEMORY;
  if (t->nodeCapacity < nodes) {
    if (t->nodes != nullptr) (void)JP2_Memory_Free(mem, (void**)&t->nodes);
    t->nodeCapacity = 0;
    t->nodes = (S32*)JP2_Memory_Alloc(mem, (long)nodes * 4);
    if (t->nodes == nullptr) return JP2_ERR_NO_MEMORY;
    t->nodeCapacity = nodes;
  }
  if (t->levelCapacity < t->levels + 1) {
    if (t->levelTable != nullptr) (void)JP2_Memory_Free(mem, (void**)&t->levelTable);
    t->levelCapacity = 0;
    t->levelTable = (JP2_Tag_Level*)JP2_Memory_Alloc(mem, (long)((t->levels + 1) * sizeof(JP2_Tag_Level)));
    if (t->levelTable == nullptr) return JP2_ERR_NO_MEMORY;
    t->levelCapacity = t->levels + 1;
  }
  U32 w = width, h = height;
  // Fills levels+1 entries, so the entry just above the root also gets a size.
  for (U32 k = 0; k <= t->levels; k++) {
    t->levelTable[k] = {w, h, w * h};
    w = (w + 1) / 2, h = (h + 1) / 2;
  }
  // In a zero bit-plane tree, −1 means not yet decoded, which is what makes Rec_Read_Tree decode a
  // parent. In an inclusion tree, a node holds its lower bound so far, and −1 means a 1 bit has
  // settled it.
  const S32 fill = mode == JP2_TAG_ZERO_PLANES ? -1 : 0;
  for (U32 i = 0; i < nodes; i++) t->nodes[i] = fill;
  return 0;
}

// Only the top-left child of a 2x2 group (even column and row) advances the parent, so each parent
// is read once per pass. A node's own bits are read only at the root or once its parent is
// settled. Each 0 raises the bound until it passes threshold; a 1 settles the node. A settled leaf
// is stored as 0xFFFFFFFF.
int JP2_Tag_Rec_Read_Part_Tree(JP2_Tag_Tree* t, U32 k, U32 col, U32 row, U32 offset, S32 threshold, JP2_Read_Bits* r) {
  const JP2_Tag_Level& lv = t->levelTable[k];
  const U32 index = offset + row * lv.width + col;
  S32 v = t->nodes[index];
  const bool root = k + 1 >= t->levels;
  S32 parent = -1;
  if (!root) {
    const JP2_Tag_Level& up = t->levelTable[k + 1];
    const U32 upOffset = offset + lv.count, upIndex = upOffset + (row / 2) * up.width + col / 2;
    if (col % 2 == 0 && row % 2 == 0 && t->nodes[upIndex] != -1) {
      JP2_Tag_Rec_Read_Part_Tree(t, k + 1, col / 2, row / 2, upOffset, threshold, r);
      if (t->nodes[upIndex] == -1) {
        // Known in this layer: the threshold is the children's lower bound.
        const U32 c1 = col + 1 < lv.width ? col + 1 : lv.width - 1, r1 = row + 1 < lv.height ? row + 1 : lv.height - 1;
        v = threshold;
        t->nodes[offset + row * lv.width + c1] = threshold;
        t->nodes[offset + r1 * lv.width + col] = threshold;
        t->nodes[offset + r1 * lv.width + c1] = threshold;
      }
    }
    parent = t->nodes[upIndex];
  }
  if (v != -1 && (root || parent == -1)) {
    while (v <= threshold) {
      if (JP2_Read_Bits_Get_Next_Bit(r) != 0) {
        v = -1;
        break;
      }
      v++;
    }
  }
  t->nodes[index] = v;
  if (k == 0) t->leaves[row * t->width + col] = (U32)v;
  return 0;
}

// The parent is decoded first when it is still −1. The child then starts from the parent's value,
// so values never fall going down. Example: parent 2, bits 0 0 1 gives 4. The count stops at
// 0x7FFFFFFF.
int JP2_Tag_Rec_Read_Tree(JP2_Tag_Tree* t, U32 k, U32 col, U32 row, U32 offset, JP2_Read_Bits* r) {
  const JP2_Tag_Level& lv = t->levelTable[k];
  const U32 index = offset + row * lv.width + col;
  S32 v = 0;
  if (k + 1 < t->levels) {
    const JP2_Tag_Level& up = t->levelTable[k + 1];
    const U32 upOffset = offset + lv.count, upIndex = upOffset + (row / 2) * up.width + col / 2;
    if (t->nodes[upIndex] == -1) JP2_Tag_Rec_Read_Tree(t, k + 1, col / 2, row / 2, upOffset, r);
    v = t->nodes[upIndex];
  }
  // Zeros count up; a 1 (or a marker, or the end of the source) ends.
  while (JP2_Read_Bits_Get_Next_Bit(r) == 0 && v < 0x7FFFFFFF) v++;
  t->nodes[index] = v;
  if (k == 0) t->leaves[row * t->width + col] = (U32)v;
  return 0;
}

// If freeing the level table fails, the nodes are not freed. The capacities are zeroed in either
// case.
int JP2_Tag_Free_Tree(JP2_Tag_Tree* t, JP2_Memory* mem) {
  int err = 0;
  if (t->levelTable != nullptr) err = JP2_Memory_Free(mem, (void**)&t->levelTable);
  if (err == 0 && t->nodes != nullptr) err = JP2_Memory_Free(mem, (void**)&t->nodes);
  t->nodeCapacity = t->levelCapacity = 0;
  return err;
}
