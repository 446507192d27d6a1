// Port records, site filters and the name-index walk.
#include "source/chartsvc/bp_site.h"

#include <math.h>

#include "source/chartsvc/bp_read.h"
#include "source/lsvc/lsvc.h"

using namespace bp;

// ------------------------------------------------------------ site-reading steps
U32 bp::SiteBlock(BPTABLE* t, U32 header, U32* block) {
  // The header's first long is the data block's offset from the site table's start. The 64-bit sum
  // rejects offsets that would wrap past 32 bits, and the block's 8-byte head must lie in the
  // records area.
  const U64 b = (U64)t->SiteDataTab.BeginOfTabAddr + Long(t->ChartId, header);
  if (b > 0xFFFFFFFFull || !Inside(t->SiteDataTab, (U32)b, 8)) {
    log_me("port services: chart %d: site header at %u: data block outside its table", t->ChartId, header);
    return BP_ERR_OUT_OF_TABLE;
  }
  *block = (U32)b;
  return BP_SUCCESS;
}

U32 bp::SiteFlags(BPTABLE* t, S32 code, U32* flags, U32* block) {
  // SiteHeader gives 0 for any code outside 1..nrecords, so codes of 0 or below are rejected here
  // too.
  const U32 header = SiteHeader(t, code);
  if (header == 0) {
    log_me("port services: chart %d: port code %d outside the %u sites", t->ChartId, code, t->SiteDataTab.nrecords);
    return BP_ERR_OUT_OF_TABLE;
  }
  U32 b = 0;
  const U32 s = SiteBlock(t, header, &b);
  if (s != BP_SUCCESS) return s;
  *flags = Word(t->ChartId, b);
  if (block != nullptr) *block = b;
  return BP_SUCCESS;
}

U32 bp::SiteKind(BPTABLE* t, S32 code, SITE_QUALIFIER* qualifier) {
  U32 flags = 0;
  U32 s = SiteFlags(t, code, &flags);
  if (s != BP_SUCCESS) return s;
  SITE_QUALIFIER q = VOID_QUALIFIER;
  // The qualifier is handed back even when the conversion fails, as VOID_QUALIFIER.
  s = bp_ConvertSiteQualifier(flags, &q);
  if (qualifier != nullptr) *qualifier = q;
  if (s != BP_SUCCESS) return s;
  // GENERIC_SITE lets every qualifier pass; any other filter passes only its own qualifier.
  return t->SiteQual == GENERIC_SITE || q == t->SiteQual ? BP_SUCCESS : BP_FILTERED;
}

U32 bp::SiteNameRecord(BPTABLE* t, U32 header, U32* record) {
  // The long at header + 8 is the offset of the site's name-index record from that table's start.
  // The record's 12 bytes must lie inside it.
  const U64 r = (U64)t->NameIndTab.BeginOfTabAddr + Long(t->ChartId, header + 8);
  if (r > 0xFFFFFFFFull || !Inside(t->NameIndTab, (U32)r, 12)) {
    log_me("port services: chart %d: site header at %u: name record outside its table", t->ChartId, header);
    return BP_ERR_OUT_OF_TABLE;
  }
  *record = (U32)r;
  return BP_SUCCESS;
}

U32 bp::SitePasses(BPTABLE* t, S32 code, bool* pass) {
  *pass = false;
  U32 s = SiteKind(t, code);
  // A site filtered out by qualifier is a normal outcome: success, with pass left false.
  if (s == BP_FILTERED) return BP_SUCCESS;
  if (s != BP_SUCCESS) return s;
  S32 selected = 0;
  s = bp_SelectSiteByType(t, code, &selected);
  // bp_SelectSiteByType reports a site with no main port as BP_NO_MAIN_PORT. That is what selects
  // primary sites, so it is not an error here.
  if (!BP_bSucceeded(s) && s != BP_NO_MAIN_PORT) return s;
  *pass = selected != 0;
  return BP_SUCCESS;
}

U32 bp::NameRecordPasses(BPTABLE* t, S32 i, bool* pass, S32* code) {
  *pass = false;
  // i is 0-based, while records are numbered from 1.
  const U32 r = Record(t->NameIndTab, (S64)i + 1);
  if (r == 0) return BP_ERR_OUT_OF_TABLE;
  // The long at record + 8 is the site header's offset from the site table's start, which
  // CodeOfOffset turns back into a port code.
  const U32 offset = Long(t->ChartId, r + 8);
  const S32 c = CodeOfOffset(t, offset);
  if (c == 0) {
    log_me("port services: chart %d: name record %d names no site (%u)", t->ChartId, i, offset);
    return BP_ERR_OUT_OF_TABLE;
  }
  if (code != nullptr) *code = c;
  return SitePasses(t, c, pass);
}

// ------------------------------------------------------------ filters and walk
namespace {

// A null walk means the table's own walk state.
WALKINFOTABLE* Walk(BPTABLE* t, WALKINFOTABLE* w) { return w != nullptr ? w : &t->WalkNameInd; }

U32 SetFilters(BPTABLE* t, WALKINFOTABLE* w) {
  // The backward scan starts past the last record and finds the last passing index, kept as
  // LastIdx. The forward scan from -1 then starts at record 0 and finds the first passing index.
  U32 s = bp_SetNamePrevIdx(t, (S32)t->NameIndTab.nrecords, w);
  w->LastIdx = w->PrevIdx;
  if (BP_bSucceeded(s) && w->LastIdx > 0) {
    s = bp_SetNameNextIdx(t, -1, w);
    w->FirstIdx = w->NextIdx;
  }
  return s;
}

}  // namespace

// The filters are stored on the table, so they govern every later query that goes through SiteKind
// or SitePasses.
U32 bp_SetSiteFilters(BPTABLE* t, SITE_QUALIFIER eQualifier, SITE_TYPE eType, WALKINFOTABLE* pWalk) {
  Guard g(t->Lock);
  if (!Present(t->SiteDataTab) || !Present(t->NameIndTab)) return BP_NO_SITE_TABLES;
  return Checked(t, [&] {
    t->SiteQual = eQualifier;
    t->SiteType = eType;
    if (pWalk != nullptr) *pWalk = WALKINFOTABLE{};
    return SetFilters(t, Walk(t, pWalk));
  });
}

U32 bp_SetFilterQualifier(BPTABLE* t, SITE_QUALIFIER eQualifier) {
  Guard g(t->Lock);
  if (!Present(t->SiteDataTab) || !Present(t->NameIndTab)) return BP_NO_SITE_TABLES;
  return Checked(t, [&] {
    // Only the qualifier changes. The type filter stays as it was, and the table's walk is
    // recomputed.
    t->SiteQual = eQualifier;
    t->WalkNameInd = WALKINFOTABLE{};
    return SetFilters(t, &t->WalkNameInd);
  });
}

U32 bp_SetNamePrevIdx(BPTABLE* t, S32 s32Index, WALKINFOTABLE* pWalk) {
  Guard g(t->Lock);
  WALKINFOTABLE* w = Walk(t, pWalk);
  const S32 count = (S32)t->NameIndTab.nrecords;
  // Starts below the index, clamped to the record count: index 10 with 5 records starts at record
  // 4. A read error returns at once and leaves PrevIdx unchanged.
  for (S32 i = (s32Index > count ? count : s32Index) - 1; i >= 0; i--) {
    bool pass = false;
    const U32 s = NameRecordPasses(t, i, &pass);
    if (s != BP_SUCCESS) return s;
    if (pass) {
      w->PrevIdx = i;
      return BP_SUCCESS;
    }
  }
  // No passing record lies below the index, so the walk wraps to LastIdx.
  w->PrevIdx = w->LastIdx;
  return BP_SUCCESS;
}

U32 bp_SetNameNextIdx(BPTABLE* t, S32 s32Index, WALKINFOTABLE* pWalk) {
  Guard g(t->Lock);
  WALKINFOTABLE* w = Walk(t, pWalk);
  const S32 count = (S32)t->NameIndTab.nrecords;
  // An index below -1 is clamped, so the scan starts no earlier than record 0. When nothing passes
  // above the index, the walk wraps to FirstIdx.
  for (S32 i = (s32Index < -1 ? -1 : s32Index) + 1; i < count; i++) {
    bool pass = false;
    const U32 s = NameRecordPasses(t, i, &pass);
    if (s != BP_SUCCESS) return s;
    if (pass) {
      w->NextIdx = i;
      return BP_SUCCESS;
    }
  }
  w->NextIdx = w->FirstIdx;
  return BP_SUCCESS;
}

U32 bp_GetPortFlag(BPTABLE* t, S32 s32PortCode, U32* pFlags) {
  Guard g(t->Lock);
  if (!Present(t->SiteDataTab)) return BP_NO_SITE_TABLES;
  return Checked(t, [&]() -> U32 {
    const U32 s = SiteFlags(t, s32PortCode, pFlags);
    if (s != BP_SUCCESS) return s;
    // The kind is bits 5 to 11: flags 0x45 give 0x40 >> 5 = 2, the kind that
    // bp_ConvertSiteQualifier maps to TOWN. *pFlags is written even when the site is filtered.
    const U32 kind = (*pFlags & 0xFE0u) >> 5;
    // Only these three kinds are filtered here.
    if ((t->SiteQual == PORT && kind != 0) || (t->SiteQual == POINT_OF_INTEREST && kind != 1) ||
        (t->SiteQual == TOWN && kind != 2))
      return BP_FILTERED;
    return BP_SUCCESS;
  });
}

U32 bp_GetSiteQualifier(BPTABLE* t, S32 s32PortCode, SITE_QUALIFIER* pQualifier) {
  Guard g(t->Lock);
  U32 flags = 0;
  // bp_GetPortFlag takes the lock again, which the recursive mutex allows. Its own, narrower
  // filter result is ignored, and the qualifier filter is applied again over all qualifiers.
  U32 s = bp_GetPortFlag(t, s32PortCode, &flags);
  if (s != BP_SUCCESS && s != BP_FILTERED) return s;
  s = bp_ConvertSiteQualifier(flags, pQualifier);
  if (s != BP_SUCCESS) return s;
  return t->SiteQual == GENERIC_SITE || *pQualifier == t->SiteQual ? BP_SUCCESS : BP_FILTERED;
}

U32 bp_ConvertSiteQualifier(U32 u32Flags, SITE_QUALIFIER* pQualifier) {
  // Uses the same bits 5 to 11: flags 0x120 give 9, LAKE_POND. Any kind not listed yields
  // VOID_QUALIFIER and BP_ERR_SITE_KIND.
  switch ((u32Flags & 0xFE0u) >> 5) {
    case 0: *pQualifier = PORT; return BP_SUCCESS;
    case 1: *pQualifier = POINT_OF_INTEREST; return BP_SUCCESS;
    case 2: *pQualifier = TOWN; return BP_SUCCESS;
    case 9: *pQualifier = LAKE_POND; return BP_SUCCESS;
    case 17: *pQualifier = TIDE_STATION; return BP_SUCCESS;
    case 25: *pQualifier = CURRENT_STATION; return BP_SUCCESS;
    case 33: *pQualifier = HUT; return BP_SUCCESS;
    case 41: *pQualifier = STARTING_POINT; return BP_SUCCESS;
    case 49: *pQualifier = RESORT; return BP_SUCCESS;
    case 57: *pQualifier = PARK; return BP_SUCCESS;
    default: *pQualifier = VOID_QUALIFIER; return BP_ERR_SITE_KIND;
  }
}

U32 bp_SelectSiteByType(BPTABLE* t, S32 s32PortCode, S32* pSelected) {
  Guard g(t->Lock);
  *pSelected = 0;
  // ALL_SITES selects every site without reading the card.
  if (t->SiteType == ALL_SITES) {
    *pSelected = 1;
    return BP_SUCCESS;
  }
  S32 main = 0;
  const U32 s = bp_GetMainPort(t, s32PortCode, &main);
  // Primary sites are those with no main port, and secondary sites those with one. The status of
  // bp_GetMainPort is returned unchanged, so a selected primary site comes back with
  // BP_NO_MAIN_PORT.
  if (t->SiteType == PRIMARY_SITES && s == BP_NO_MAIN_PORT) *pSelected = 1;
  if (t->SiteType == SECONDARY_SITES && s == BP_SUCCESS) *pSelected = 1;
  return s;
}

// ------------------------------------------------------------ one site
U32 bp_CalcPortCode(BPTABLE* t, U32 u32HeaderOffset, S32* pPortCode, SITE_QUALIFIER* pQualifier) {
  Guard g(t->Lock);
  // The offset is relative to the site table's start. With 16-byte records, 44 gives (44 - 12) /
  // 16 + 1 = 3. An offset of 40 is not on a record boundary and gives 0.
  const S32 code = CodeOfOffset(t, u32HeaderOffset);
  if (code == 0) return BP_ERR_OUT_OF_TABLE;
  *pPortCode = code;
  if (pQualifier == nullptr) return BP_SUCCESS;
  U32 flags = 0;
  const U32 s = SiteFlags(t, code, &flags);
  if (s != BP_SUCCESS) return s;
  return bp_ConvertSiteQualifier(flags, pQualifier);
}

U32 bp_GetPortName(BPTABLE* t, S32 s32PortCode, char* pcText, S32 s32Length) {
  Guard g(t->Lock);
  if (!Present(t->SiteDataTab) || !Present(t->NameIndTab)) return BP_ERR_NO_TABLE;
  return Checked(t, [&]() -> U32 {
    const U32 kind = SiteKind(t, s32PortCode);
    if (kind != BP_SUCCESS && kind != BP_FILTERED) return kind;
    U32 record = 0;
    // SiteKind has already rejected codes outside the table, so SiteHeader is nonzero here.
    const U32 s = SiteNameRecord(t, SiteHeader(t, s32PortCode), &record);
    if (s != BP_SUCCESS) return s;
    // The name record's first long is the text's offset from the name table's start. The copy
    // stops at the table's end if no terminator comes first.
    const U64 name = (U64)t->NameIndTab.BeginOfTabAddr + Long(t->ChartId, record);
    if (name >= t->NameIndTab.EndOfTabAddr) {
      log_me("port services: chart %d: name of site %d outside its table", t->ChartId, s32PortCode);
      return BP_ERR_OUT_OF_TABLE;
    }
    Text(t->ChartId, t->NameIndTab, (U32)name, pcText, s32Length);
    // The site kind is returned, so a filtered site's name is still copied but comes back with
    // BP_FILTERED.
    return kind;
  });
}

namespace {

// The site's position from its geographic record.
U32 Position(BPTABLE* t, S32 code, POINT* p) {
  const U32 header = SiteHeader(t, code);
  // The long at header + 4 is the geographic record's offset, and the record's first two signed
  // longs are x and y. The code is not checked here: every caller goes through ReadSite, whose
  // SiteKind rejects codes outside the table.
  const U64 r = (U64)t->GeoIndTab.BeginOfTabAddr + Long(t->ChartId, header + 4);
  if (r > 0xFFFFFFFFull || !Inside(t->GeoIndTab, (U32)r, 12)) {
    log_me("port services: chart %d: geographic record of site %d outside its table", t->ChartId, code);
    return BP_ERR_OUT_OF_TABLE;
  }
  p->x = SLong(t->ChartId, (U32)r);
  p->y = SLong(t->ChartId, (U32)r + 4);
  return BP_SUCCESS;
}

template <class F>
U32 ReadSite(BPTABLE* t, S32 code, F&& read) {
  // The read runs for filtered sites too. The read's error takes precedence; otherwise the
  // qualifier status is returned.
  return Checked(t, [&]() -> U32 {
    const U32 kind = SiteKind(t, code);
    if (kind != BP_SUCCESS && kind != BP_FILTERED) return kind;
    const U32 s = read();
    return s != BP_SUCCESS ? s : kind;
  });
}

}  // namespace

U32 bp_GetPortCoord(BPTABLE* t, S32 s32PortCode, POINT* pPosition) {
  Guard g(t->Lock);
  if (!Present(t->SiteDataTab) || !Present(t->GeoIndTab)) return BP_ERR_NO_TABLE;
  return ReadSite(t, s32PortCode, [&] { return Position(t, s32PortCode, pPosition); });
}

U32 bp_GetPortIconCoord(BPTABLE* t, S32 s32PortCode, POINT* pPosition) {
  Guard g(t->Lock);
  if (!Present(t->SiteDataTab) || !Present(t->GeoIndTab)) return BP_ERR_NO_TABLE;
  return ReadSite(t, s32PortCode, [&]() -> U32 {
    const U32 s = Position(t, s32PortCode, pPosition);
    if (s != BP_SUCCESS) return s;
    U32 flags = 0, block = 0;
    SiteFlags(t, s32PortCode, &flags, &block);
    // The words at block + 2 and + 4 are signed 16-bit offsets added to the position: 0xFFF6 adds
    // -10. SiteKind has already read this same block successfully.
    pPosition->x += (S16)(U16)Word(t->ChartId, block + 2);
    pPosition->y += (S16)(U16)Word(t->ChartId, block + 4);
    return BP_SUCCESS;
  });
}

U32 bp_GetPortNumItems(BPTABLE* t, S32 s32PortCode, S32* pCount) {
  Guard g(t->Lock);
  if (!Present(t->SiteDataTab)) return BP_ERR_NO_TABLE;
  return ReadSite(t, s32PortCode, [&]() -> U32 {
    U32 flags = 0, block = 0;
    SiteFlags(t, s32PortCode, &flags, &block);
    *pCount = (S32)Word(t->ChartId, block + 6);
    return BP_SUCCESS;
  });
}

U32 bp_GetMainPort(BPTABLE* t, S32 s32PortCode, S32* pMainCode) {
  Guard g(t->Lock);
  if (!Present(t->SiteDataTab) || !Present(t->NameIndTab)) return BP_ERR_NO_TABLE;
  return ReadSite(t, s32PortCode, [&]() -> U32 {
    U32 record = 0;
    const U32 s = SiteNameRecord(t, SiteHeader(t, s32PortCode), &record);
    if (s != BP_SUCCESS) return s;
    // The long at name record + 4 is the main port's header offset, and 0 means the site has none.
    const U32 offset = Long(t->ChartId, record + 4);
    if (offset == 0) return BP_NO_MAIN_PORT;
    const S32 main = CodeOfOffset(t, offset);
    if (main == 0) {
      log_me("port services: chart %d: main port of site %d names no site (%u)", t->ChartId, s32PortCode, offset);
      return BP_ERR_OUT_OF_TABLE;
    }
    *pMainCode = main;
    return BP_SUCCESS;
  });
}

U32 bp_GetPortsNumber(BPTABLE* t, S32* pCount) {
  Guard g(t->Lock);
  *pCount = 0;
  if (!Present(t->SiteDataTab)) return BP_ERR_NO_TABLE;
  return Checked(t, [&]() -> U32 {
    // Every site is tested against both filters. A read error stops the count, leaving *pCount at
    // what was counted so far.
    for (U32 code = 1; code <= t->SiteDataTab.nrecords; code++) {
      bool pass = false;
      const U32 s = SitePasses(t, (S32)code, &pass);
      if (s != BP_SUCCESS) return s;
      if (pass) (*pCount)++;
    }
    return BP_SUCCESS;
  });
}

U32 bp_GetMaxSiteRange(BPTABLE* t, double* pRange, S32 s32AllSites) {
  Guard g(t->Lock);
  *pRange = 0.0;
  if (!Present(t->SiteDataTab)) return BP_ERR_NO_TABLE;
  return Checked(t, [&]() -> U32 {
    for (U32 code = 1; code <= t->SiteDataTab.nrecords; code++) {
      U32 flags = 0;
      U32 s = SiteFlags(t, (S32)code, &flags);
      if (s != BP_SUCCESS) return s;
      // A nonzero s32AllSites skips the qualifier filter; the type filter is never applied here.
      if (s32AllSites == 0) {
        s = SiteKind(t, (S32)code);
        if (s == BP_FILTERED) continue;
        if (s != BP_SUCCESS) return s;
      }
      // The low 5 bits are an exponent e, and the range is 2^(e - 4): e = 6 gives 4.0 and e = 3
      // gives 0.5. A zero exponent adds no range.
      const U32 e = flags & 0x1Fu;
      if (e > 0) *pRange = fmax(*pRange, ldexp(1.0, (int)e - 4));
    }
    return BP_SUCCESS;
  });
}

// The filtered variant: only sites passing the qualifier filter count.
U32 bp_GetMaxIconsRange(BPTABLE* t, double* pRange) { return bp_GetMaxSiteRange(t, pRange, 0); }

// ------------------------------------------------------------ items and groups
namespace {

// The record of an item (kind 1) or group: 0x1001000C when the code is
// not one of its table's.
U32 ServiceRecord(BPTABLE* t, S32 kind, S32 code, U32* record) {
  // Any kind other than an item reads the group table.
  const INFOTABLE& table = kind == BP_KIND_ITEM ? t->ItemTab : t->GroupTab;
  if (!Present(table)) return BP_ERR_NO_TABLE;
  *record = Record(table, code);
  return *record != 0 ? BP_SUCCESS : BP_CODE_OUTSIDE;
}

}  // namespace

U32 bp_GetIconCode(BPTABLE* t, S32 s32Kind, S32 s32Code, U32* pIconCode) {
  Guard g(t->Lock);
  return Checked(t, [&]() -> U32 {
    U32 r = 0;
    const U32 s = ServiceRecord(t, s32Kind, s32Code, &r);
    // The icon code is the record's first word.
    if (s == BP_SUCCESS) *pIconCode = Word(t->ChartId, r);
    return s;
  });
}

U32 bp_GetTokenCode(BPTABLE* t, S32 s32Kind, S32 s32Code, U32* pTokenCode) {
  Guard g(t->Lock);
  return Checked(t, [&]() -> U32 {
    U32 r = 0;
    const U32 s = ServiceRecord(t, s32Kind, s32Code, &r);
    // The token code is the record's second word.
    if (s == BP_SUCCESS) *pTokenCode = Word(t->ChartId, r + 2);
    return s;
  });
}

U32 bp_GetToken(BPTABLE* t, S32 s32Kind, S32 s32Code, char* pcText, S32 s32Length) {
  Guard g(t->Lock);
  if (!Present(t->ItemTab) || !Present(t->GroupTab) || !Present(t->TokenTab)) return BP_ERR_NO_TABLE;
  return Checked(t, [&]() -> U32 {
    U32 r = 0;
    const U32 s = ServiceRecord(t, s32Kind, s32Code, &r);
    if (s != BP_SUCCESS) return s;
    // The token code is a 1-based record number in the token table. That record's first word is
    // the text's offset from the token table's start.
    const U32 token = Record(t->TokenTab, Word(t->ChartId, r + 2));
    if (token == 0) {
      log_me("port services: chart %d: token of service %d/%d outside its table", t->ChartId, s32Kind, s32Code);
      return BP_ERR_OUT_OF_TABLE;
    }
    const U32 text = t->TokenTab.BeginOfTabAddr + Word(t->ChartId, token);
    if (text >= t->TokenTab.EndOfTabAddr) return BP_ERR_OUT_OF_TABLE;
    Text(t->ChartId, t->TokenTab, text, pcText, s32Length);
    return BP_SUCCESS;
  });
}

U32 bp_GetIcon(BPTABLE* t, S32 s32Kind, S32 s32Code, BP_ICON* pIcon) {
  Guard g(t->Lock);
  if (!Present(t->ItemTab) || !Present(t->GroupTab) || !Present(t->IconDataTab)) return BP_ERR_NO_TABLE;
  return Checked(t, [&]() -> U32 {
    U32 r = 0;
    const U32 s = ServiceRecord(t, s32Kind, s32Code, &r);
    if (s != BP_SUCCESS) return s;
    const U32 icon = Record(t->IconDataTab, Word(t->ChartId, r));
    if (icon == 0) return BP_ERR_OUT_OF_TABLE;
    // An icon record is a code word followed by its data. The data size is the record size less 2,
    // capped at BP_ICON_BYTES: a 66-byte record gives 64 bytes unless the cap is smaller.
    U32 size = t->IconDataTab.recordsize - 2;
    if (size > (U32)BP_ICON_BYTES) size = BP_ICON_BYTES;
    pIcon->Code = (U16)Word(t->ChartId, icon);
    pIcon->Size = (U16)size;
    CHART_CONTEXT c{t->ChartId, icon + 2};
    ch_ReadBlock(&c, size, pIcon->Data);
    return BP_SUCCESS;
  });
}

namespace {

// Walks the site's service list: each entry's item code to visit, which
// returns true to stop.
template <class F>
U32 Services(BPTABLE* t, U32 header, F&& visit) {
  // The header here is a file address, not an offset. Its 12 bytes are checked before SiteBlock
  // reads its first long.
  if (!Inside(t->SiteDataTab, header, 12)) return BP_ERR_OUT_OF_TABLE;
  U32 block = 0;
  const U32 s = SiteBlock(t, header, &block);
  if (s != BP_SUCCESS) return s;
  const U32 n = Word(t->ChartId, block + 6);
  if ((U64)block + 8 + 6ull * n > t->SiteDataTab.EndOfTabAddr) {
    log_me("port services: chart %d: service list of the site at %u runs past its table", t->ChartId, header);
    return BP_ERR_PAST_END;
  }
  for (U32 i = 0; i < n; i++)
    if (visit(Word(t->ChartId, block + 8 + 6 * i), block + 8 + 6 * i)) break;
  return BP_SUCCESS;
}

}  // namespace

U32 bp_PortSupportItem(BPTABLE* t, U32 u32HeaderAddress, S32 s32ItemCode, S32* pSupported) {
  Guard g(t->Lock);
  *pSupported = 0;
  // Stops at the first entry that names the item.
  return Services(t, u32HeaderAddress, [&](U32 item, U32) {
    if ((S32)item == s32ItemCode) *pSupported = 1;
    return *pSupported != 0;
  });
}

U32 bp_PortSupportGroup(BPTABLE* t, U32 u32HeaderAddress, S32 s32GroupCode, S32* pSupported) {
  Guard g(t->Lock);
  *pSupported = 0;
  if (!Present(t->ItemTab)) return BP_ERR_NO_TABLE;
  return Services(t, u32HeaderAddress, [&](U32 item, U32) {
    const U32 r = Record(t->ItemTab, item);
    // Only the item's own parent group counts, so an item under a subgroup of the given group does
    // not.
    if (r != 0 && (S32)Word(t->ChartId, r + 4) == s32GroupCode) *pSupported = 1;
    return *pSupported != 0;
  });
}
