// Little-endian numbers of the terrain files, assembled from bytes: the
// descriptor's fields lie unaligned and the board is 32-bit.
#pragma once

#include "source/base/types.h"

#include <cstring>

inline U16 DamBytes_U16(const U8* p) { return (U16)(p[0] | (p[1] << 8)); }
inline U32 DamBytes_U32(const U8* p) {
  return (U32)p[0] | ((U32)p[1] << 8) | ((U32)p[2] << 16) | ((U32)p[3] << 24);
}
inline S32 DamBytes_S32(const U8* p) { return (S32)DamBytes_U32(p); }
inline U64 DamBytes_U64(const U8* p) { return (U64)DamBytes_U32(p) | ((U64)DamBytes_U32(p + 4) << 32); }
inline F32 DamBytes_F32(const U8* p) {
  const U32 u = DamBytes_U32(p);
  F32 f;
  memcpy(&f, &u, sizeof f);
  return f;
}
inline F64 DamBytes_F64(const U8* p) {
  const U64 u = DamBytes_U64(p);
  F64 d;
  memcpy(&d, &u, sizeof d);
  return d;
}
inline void DamBytes_PutU32(U8* p, U32 v) {
  p[0] = (U8)v;
  p[1] = (U8)(v >> 8);
  p[2] = (U8)(v >> 16);
  p[3] = (U8)(v >> 24);
}
