// The code-block state of one band of one precinct.
#include "source/jp2/jp2_block.h"

#include <string.h>

namespace {

// A count of 0 leaves the pointer null and succeeds. The cap keeps the byte size below 0x7FFFFFF0,
// so the cast to long holds it.
template <typename T>
int Take(JP2_Memory* mem, T** p, size_t count) {
  *p = nullptr;
  if (count == 0) return 0;
  if (count > 0x7FFFFFF0u / sizeof(T)) return JP2_ERR_NO_MEMORY;
  *p = (T*)JP2_Memory_Alloc(mem, (long)(count * sizeof(T)));
  return *p == nullptr ? JP2_ERR_NO_MEMORY : 0;
}

template <typename T>
void Drop(JP2_Memory* mem, T** p) {
  if (*p != nullptr) (void)JP2_Memory_Free(mem, (void**)p);
}

}  // namespace

// Keeps at most 0xFFFFFF blocks. With 0 layers, the per-layer arrays stay null.
int JP2_Block_Array_New(JP2_Block_Array** out, JP2_Memory* mem, const JP2_Component* comp, const JP2_Block_Grid* grid,
                        U32 layers, U32 blockWidth, U32 blockHeight) {
  *out = nullptr;
  JP2_Block_Array* a = (JP2_Block_Array*)JP2_Memory_Alloc(mem, (long)sizeof(JP2_Block_Array));
  if (a == nullptr) return JP2_ERR_NO_MEMORY;
  memset(a, 0, sizeof *a);
  a->grid = *grid, a->blockWidth = blockWidth, a->blockHeight = blockHeight, a->layers = layers;
  // Termination on each pass takes precedence over bypass.
  a->segments = comp->styleTermAll ? 60 : comp->styleBypass ? 40 : 1;
  const U64 n = (U64)grid->across * grid->down;
  int err = n > 0xFFFFFFu ? JP2_ERR_NO_MEMORY : 0;
  a->count = (U32)n;
  if (err == 0) err = Take(mem, &a->lblock, a->count);
  if (err == 0) err = Take(mem, &a->passesRead, a->count);
  if (err == 0) err = Take(mem, &a->segmentLengths, (size_t)a->count * a->segments);
  if (err == 0) err = Take(mem, &a->newPasses, (size_t)a->count * layers);
  if (err == 0) err = Take(mem, &a->codeLengths, (size_t)a->count * layers);
  if (err == 0) err = Take(mem, &a->codePositions, (size_t)a->count * layers);
  // Delete frees whatever was taken. The memset left the rest null, and Drop skips null pointers.
  if (err != 0) {
    (void)JP2_Block_Array_Delete(&a, mem);
    return err;
  }
  JP2_Block_Array_Reset(a);
  *out = a;
  return 0;
}

int JP2_Block_Array_Delete(JP2_Block_Array** array, JP2_Memory* mem) {
  JP2_Block_Array* a = *array;
  if (a == nullptr) return 0;
  Drop(mem, &a->lblock), Drop(mem, &a->passesRead), Drop(mem, &a->segmentLengths);
  Drop(mem, &a->newPasses), Drop(mem, &a->codeLengths), Drop(mem, &a->codePositions);
  return JP2_Memory_Free(mem, (void**)array);
}

// Every block's Lblock starts at 3. The per-layer arrays are touched only when layers > 0, since
// they are null otherwise.
int JP2_Block_Array_Reset(JP2_Block_Array* a) {
  if (a->count == 0) return 0;
  memset(a->lblock, 3, a->count);
  memset(a->passesRead, 0, a->count);
  memset(a->segmentLengths, 0, (size_t)a->count * a->segments * 4);
  if (a->layers > 0) {
    memset(a->newPasses, 0, (size_t)a->count * a->layers);
    memset(a->codeLengths, 0, (size_t)a->count * a->layers * 4);
    memset(a->codePositions, 0, (size_t)a->count * a->layers * 4);
  }
  return 0;
}

// Blocks are numbered row by row. A block's nominal origin is the grid origin plus col·blockWidth,
// clamped to the rectangle. Example: originX 0, x0 5, x1 40, width 16: column 0 spans 5–16 (width
// 11), column 2 spans 32–40 (width 8). The U64 sums cannot overflow.
int JP2_Block_Array_Get_Position(const JP2_Block_Array* a, U32 block, U32* x, U32* y, U32* width, U32* height) {
  const JP2_Block_Grid& g = a->grid;
  const U32 col = block % g.across, row = block / g.across;
  auto clamp = [](U64 v, U32 lo, U32 hi) { return (U32)(v < lo ? lo : v > hi ? hi : v); };
  const U64 nx = (U64)g.originX + (U64)col * a->blockWidth, ny = (U64)g.originY + (U64)row * a->blockHeight;
  const U32 bx0 = clamp(nx, g.x0, g.x1), bx1 = clamp(nx + a->blockWidth, g.x0, g.x1);
  const U32 by0 = clamp(ny, g.y0, g.y1), by1 = clamp(ny + a->blockHeight, g.y0, g.y1);
  *x = bx0, *y = by0, *width = bx1 - bx0, *height = by1 - by0;
  return 0;
}
