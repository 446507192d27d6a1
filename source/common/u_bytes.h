// Records encoded field by field into byte buffers, in the byte order the
// file or message defines (little-endian unless told otherwise), whatever
// the host's own order and structure layout. The caller sizes the buffer.
#pragma once

#include <string.h>

#include "source/common/g_types.h"
#include "source/base/types.h"

struct BYTE_WRITER {
  U8* p;
  bool be = false;  // big-endian
  void u8(U8 v) { *p++ = v; }
  void u16(U16 v) {
    if (be) {
      p[0] = (U8)(v >> 8);
      p[1] = (U8)v;
    } else {
      p[0] = (U8)v;
      p[1] = (U8)(v >> 8);
    }
    p += 2;
  }
  void u32(U32 v) {
    if (be) {
      u16((U16)(v >> 16));
      u16((U16)v);
    } else {
      u16((U16)v);
      u16((U16)(v >> 16));
    }
  }
  void u64(U64 v) {
    if (be) {
      u32((U32)(v >> 32));
      u32((U32)v);
    } else {
      u32((U32)v);
      u32((U32)(v >> 32));
    }
  }
  void f32(F32 v) {
    U32 w;
    memcpy(&w, &v, 4);
    u32(w);
  }
  void pt(const POINT& q) {
    u32((U32)q.x);
    u32((U32)q.y);
  }
  void bytes(const void* s, size_t n) {
    memcpy(p, s, n);
    p += n;
  }
  void zero(size_t n) {
    memset(p, 0, n);
    p += n;
  }
};

struct BYTE_READER {
  const U8* p;
  bool be = false;  // big-endian
  U8 u8() { return *p++; }
  U16 u16() {
    const U16 v = be ? (U16)(p[0] << 8 | p[1]) : (U16)(p[1] << 8 | p[0]);
    p += 2;
    return v;
  }
  U32 u32() {
    const U32 a = u16(), b = u16();
    return be ? (a << 16 | b) : (b << 16 | a);
  }
  U64 u64() {
    const U64 a = u32(), b = u32();
    return be ? (a << 32 | b) : (b << 32 | a);
  }
  F32 f32() {
    const U32 w = u32();
    F32 v;
    memcpy(&v, &w, 4);
    return v;
  }
  POINT pt() {
    POINT q;
    q.x = (S32)u32();
    q.y = (S32)u32();
    return q;
  }
  void bytes(void* d, size_t n) {
    memcpy(d, p, n);
    p += n;
  }
  void skip(size_t n) { p += n; }
};
