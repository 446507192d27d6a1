// A counting allocator for the decoder's tests: every block is tracked, a
// request can be refused by its size or by its number, and a test can check
// that nothing is left behind.
#pragma once

#include <cstdlib>
#include <set>

#include "source/jp2/jp2_memory.h"

struct TestAllocator {
  std::set<void*> live;
  long failAbove = -1;  // refuse requests larger than this (-1: none)
  long failAt = -1;     // refuse the request of this number (0 the first)
  long requests = 0;

  static void* Alloc(long size, long param) {
    TestAllocator* t = (TestAllocator*)param;
    const long n = t->requests++;
    if ((t->failAbove >= 0 && size > t->failAbove) || n == t->failAt) return nullptr;
    void* p = std::malloc((size_t)size);
    t->live.insert(p);
    return p;
  }
  static int Free(void* p, long param) {
    TestAllocator* t = (TestAllocator*)param;
    if (t->live.erase(p) != 1) return -77;
    std::free(p);
    return 0;
  }
  JP2_Memory* Manager() {
    JP2_Memory* mem = nullptr;
    JP2_Memory_New(&mem, Alloc, (long)this, Free, (long)this);
    return mem;
  }
};
