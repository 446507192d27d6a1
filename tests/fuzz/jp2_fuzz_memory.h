// The JPEG 2000 fuzzers' allocator, capped like the memory service (no
// block above its largest partition, 64 MB in all), and their source: the
// fuzzed bytes.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "source/base/types.h"

namespace jp2fuzz {

struct Source {
  const uint8_t* data;
  size_t size;
};

inline size_t g_total = 0;
constexpr size_t LARGEST = 960096, TOTAL = 64u << 20;

inline void* Alloc(long size, long) {
  if (size <= 0 || (size_t)size > LARGEST + 16 || g_total + (size_t)size > TOTAL) return nullptr;
  size_t* p = (size_t*)malloc((size_t)size + 16);
  if (p == nullptr) return nullptr;
  *p = (size_t)size, g_total += (size_t)size;
  return (uint8_t*)p + 16;
}

inline int Free(void* block, long) {
  size_t* p = (size_t*)((uint8_t*)block - 16);
  g_total -= *p;
  free(p);
  return 0;
}

inline long Read(U8* dest, U32 pos, U32 count, long param) {
  const Source* s = (const Source*)param;
  if (pos >= s->size) return 0;
  const size_t n = std::min<size_t>(count, s->size - pos);
  memcpy(dest, s->data + pos, n);
  return (long)n;
}

}  // namespace jp2fuzz
