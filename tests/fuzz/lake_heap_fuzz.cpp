// Fuzzer of the lake charts' private heap: sequences of allocations and
// releases checked against a model of the live blocks (inside the buffer,
// never overlapping, contents kept, free space counted in 8-byte units),
// and one free block again once everything is released.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "source/lakechart/cl_heap.h"
#include "tests/fuzz/fuzz_canvas.h"

namespace {

struct Block {
  U8* p;
  int n;
  U8 fill;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in{data, size};
  const U32 bytes = 16 + (in.u8() | in.u8() << 8) % 16384;
  std::vector<uint64_t> buffer(bytes / 8 + 1);
  U8* heap = (U8*)buffer.data();
  void* back;
  ClReleaseHeap(&back);
  if (!ClSetHeap(heap, bytes)) abort();
  const int units = (int)(bytes / 8);
  std::vector<Block> live;
  int used = 0;
  while (in.size > 0) {
    const U8 op = in.u8();
    if (op & 1 || live.empty()) {
      const int n = 1 + (in.u8() | in.u8() << 8) % 4096;
      U8* p = (U8*)cl_malloc_checked(n);
      const int need = (n + 7) / 8 + 1;
      if (p == nullptr) {
        if (n <= ClLargestFreeBlock()) abort();
        continue;
      }
      if (p < heap + 8 || p + n > heap + bytes || ((uintptr_t)p & 7) != 0) abort();
      for (const Block& b : live)
        if (p < b.p + b.n && b.p < p + n) abort();
      const U8 fill = in.u8();
      std::memset(p, fill, n);
      live.push_back({p, n, fill});
      used += need;
    } else {
      const size_t i = in.u8() % live.size();
      const Block b = live[i];
      for (int k = 0; k < b.n; k++)
        if (b.p[k] != b.fill) abort();
      cl_free(b.p);
      live.erase(live.begin() + (long)i);
      used -= (b.n + 7) / 8 + 1;
    }
    if (ClFreeMemorySize() != (units - used - 1) * 8) abort();
  }
  for (const Block& b : live) cl_free(b.p);
  if (ClLargestFreeBlock() != (units - 1) * 8) abort();
  ClReleaseHeap(&back);
  return 0;
}
