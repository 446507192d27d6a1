// Inside the port services: reads of card values at a file address, the
// checks of addresses read from the card against their tables, and the
// query lock.
#pragma once

#include <mutex>

#include "source/chartsvc/bp_table.h"
#include "source/chartsvc/bp_types.h"

namespace bp {

constexpr U32 kHeader = 12;  // bytes of a table header

inline U32 Byte(S32 chart, U32 address) {
  CHART_CONTEXT c{chart, address};
  return (U32)ch_ReadByte(&c);
}
inline U32 Word(S32 chart, U32 address) {
  CHART_CONTEXT c{chart, address};
  return (U32)ch_ReadWord(&c) & 0xFFFFu;
}
inline U32 Long(S32 chart, U32 address) {
  CHART_CONTEXT c{chart, address};
  return ch_GetChUDblWord(&c);
}
inline S32 SLong(S32 chart, U32 address) {
  CHART_CONTEXT c{chart, address};
  return ch_GetChSDblWord(&c);
}

inline bool Present(const INFOTABLE& t) { return t.BeginOfTabAddr != 0; }

// TRUE when count bytes from address lie inside the table's records area
// (after its header, before its end).
inline bool Inside(const INFOTABLE& t, U32 address, U32 count) {
  const U64 a = address, first = (U64)t.BeginOfTabAddr + kHeader;
  return a >= first && a + count <= (U64)t.EndOfTabAddr;
}

// The file address of record n (1-based), 0 when n is not a record of the
// table.
inline U32 Record(const INFOTABLE& t, S64 n) {
  if (n < 1 || n > (S64)t.nrecords) return 0;
  return t.BeginOfTabAddr + kHeader + (U32)(n - 1) * t.recordsize;
}

// Copies the NUL-terminated text at address into out (length bytes, the
// last always 0); the text ends at the table's end when it has no
// terminator before. Nothing is written for a length of 0 or less.
inline void Text(S32 chart, const INFOTABLE& t, U32 address, char* out, S32 length) {
  if (out == nullptr || length <= 0) return;
  S32 n = 0;
  for (U32 a = address; n < length - 1 && a < t.EndOfTabAddr; a++, n++) {
    const char c = (char)Byte(chart, a);
    if (c == '\0') break;
    out[n] = c;
  }
  out[n] = '\0';
}

// Holds a context's lock for the span of one query (released when a read
// failure unwinds through it).
using Guard = std::lock_guard<std::recursive_mutex>;

// Runs a read of the card between two presence checks: the check's
// failure before stops it, a failure after replaces its status.
template <class F>
U32 Checked(BPTABLE* t, F&& read) {
  U32 s = bp_ChartPresence(t, t->ChartId);
  if (s != BP_SUCCESS) return s;
  s = read();
  const U32 after = bp_ChartPresence(t, t->ChartId);
  return after != BP_SUCCESS ? after : s;
}

// The site-reading steps shared by the records and the queries.
// The header record of a port code (0 when it is not a site's).
inline U32 SiteHeader(const BPTABLE* t, S64 code) { return Record(t->SiteDataTab, code); }
// The port code of a header offset, 0 when the offset is no header's.
inline S32 CodeOfOffset(const BPTABLE* t, U32 offset) {
  const U32 r = t->SiteDataTab.recordsize;
  if (offset < kHeader || r == 0 || (offset - kHeader) % r != 0) return 0;
  const U32 code = (offset - kHeader) / r + 1;
  return code <= t->SiteDataTab.nrecords ? (S32)code : 0;
}
// The site's data block address (its first 8 bytes inside the table).
U32 SiteBlock(BPTABLE* t, U32 header, U32* block);
// The flags word of a site (and its data block address when asked).
U32 SiteFlags(BPTABLE* t, S32 code, U32* flags, U32* block = nullptr);
// The site's qualifier and whether it passes the kind filter: success,
// 0x10010012, or the error of the read or the conversion.
U32 SiteKind(BPTABLE* t, S32 code, SITE_QUALIFIER* qualifier = nullptr);
// The name-index record of a site's header (0x00010009 when outside).
U32 SiteNameRecord(BPTABLE* t, U32 header, U32* record);
// Whether the site passes both filters (pass), or the read's error.
U32 SitePasses(BPTABLE* t, S32 code, bool* pass);
// The site passing both filters named by name-index record i (0-based).
U32 NameRecordPasses(BPTABLE* t, S32 i, bool* pass, S32* code = nullptr);

}  // namespace bp
