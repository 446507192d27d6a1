// Readers of the older chart-engine interface: a chart file cursor read
// through the block cache, and a cursor over bytes in memory.
#include "source/chartengine/ch_readb.h"

#include <string.h>

#include "source/chartcache/u_chart_cache.h"

namespace {

CHARTCONTEXT2 cc2(const CHART_CONTEXT* p) { return CHARTCONTEXT2{p->ChartId, p->Address, 5}; }

}  // namespace

// ------------------------------------------------------------ readers through the cache
SINT ch_ReadByte(CHART_CONTEXT* p) {
  CHARTCONTEXT2 c = cc2(p);
  const SINT v = ch2_ReadByte(&c);
  p->Address = c.Address;
  return v;
}
SINT ch_ReadWord(CHART_CONTEXT* p) {
  CHARTCONTEXT2 c = cc2(p);
  const SINT v = ch2_ReadWord(&c);
  p->Address = c.Address;
  return v;
}
UINT32 ch_GetChUDblWord(CHART_CONTEXT* p) {
  CHARTCONTEXT2 c = cc2(p);
  const UINT32 v = ch2_ReadLong(&c);
  p->Address = c.Address;
  return v;
}
SLONG ch_GetChSDblWord(CHART_CONTEXT* p) { return (SLONG)ch_GetChUDblWord(p); }
void ch_ReadBlock(CHART_CONTEXT* p, U32 u32Count, void* pDestination) {
  CHARTCONTEXT2 c = cc2(p);
  ch2_ReadBlock(pDestination, (SINT)u32Count, &c);
  p->Address = c.Address;
}

// ------------------------------------------------------------ readers of a memory cursor
SINT ch_ReadByteCache(UCHAR** pp) {
  const SINT v = (S8)(*pp)[0];
  *pp += 1;
  return v;
}
SINT ch_ReadWordCache(UCHAR** pp) {
  const SINT v = (S16)(U16)((*pp)[0] | ((*pp)[1] << 8));
  *pp += 2;
  return v;
}
UINT32 ch_GetChUDblWordCache(UCHAR** pp) {
  const UCHAR* b = *pp;
  // The low word's high byte is taken as signed, as the stored tables were
  // written: b1 of 0x80 or more gives 65536 less than the plain value.
  const S32 lo = (S32)b[0] + (S32)(S16)(U16)(b[1] << 8);
  const UINT32 v = (UINT32)lo + (((UINT32)b[2] + ((UINT32)b[3] << 8)) << 16);
  *pp += 4;
  return v;
}
SLONG ch_GetChSDblWordCache(UCHAR** pp) { return (SLONG)ch_GetChUDblWordCache(pp); }

FLOAT ch_ReadFloatCache(UCHAR** pp) {
  const UCHAR* b = *pp;
  *pp += 4;
  FLOAT error;
  memset(&error, 0xFF, sizeof(error));
  const S32 e = (((S32)(b[3] & 0x7F) << 8) + b[2]) >> 7;
  const S32 d = e > 127 ? e - 127 : 127 - e;
  if (d > 32) return e == 0 ? 0.0 : error;
  // 2^d as a 32-bit value: 0 for d = 32 (no shift by 32 in the arithmetic).
  const U32 p = d >= 32 ? 0u : (U32)1u << d;
  if (e != 0 && p == 0) return error;
  const double scale = e > 126 ? (double)p : 1.0 / (double)p;
  const U32 m = ((U32)(b[2] & 0x7F) << 16) + ((U32)b[1] << 8) + b[0];
  const double v = scale * (1.0 + (double)m / 8388608.0);
  return (b[3] & 0x80) ? -v : v;
}
