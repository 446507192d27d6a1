// Port-services context set-up and card tables.
#include "source/chartsvc/bp_table.h"

#include <string.h>

#include "source/chartsvc/bp_read.h"
#include "source/lsvc/lsvc.h"

using namespace bp;

namespace {

// The smallest record each table's readers need (0: not checked).
U32 MinRecordSize(U32 type) {
  // Maps each directory table type to the smallest record size that ReadHeader accepts for a
  // non-empty table. Types 3, 5 and any unlisted type return 0, so their records pass at any size.
  switch (type) {
    case 2: return 8;    // language: code, token table, name
    case 4: return 6;    // graphic mode: code, icon table
    case 6: case 7: return 6;  // group, item
    case 8: case 9: case 10: return 12;  // geographic, name index, site header
    case 11: return 4;   // item-to-table
    case 12: return 8;   // common data: id, length, 32-bit offset
    case 13: case 14: return 6;  // station records
    case 15: case 16: return 4;
    case 17: return 8;
    default: return 0;
  }
}

// Reads the header of a table at address: false (with a trace line) when
// its records do not fit inside its size.
bool ReadHeader(S32 chart, U32 address, U32 minRecord, INFOTABLE* out, U32* type) {
  // The header holds a 32-bit size at +0, the type word at +4, the record size at +8 and the
  // record count at +10. kHeader bytes of header come before the first record.
  const U32 size = Long(chart, address);
  if (type != nullptr) *type = Word(chart, address + 4);
  const U32 recordSize = Word(chart, address + 8), count = Word(chart, address + 10);
  // The product is computed in 64 bits so it cannot wrap. For example, 100 records of 12 bytes
  // need kHeader + 1200 bytes, and a smaller size fails.
  const U64 need = (U64)kHeader + (U64)recordSize * count;
  // There are three rejections: the table would end past the 32-bit address range, its records
  // overrun its size, or a non-empty table has records shorter than the minimum.
  if ((U64)address + size > 0xFFFFFFFFull || need > size || (count > 0 && recordSize < minRecord)) {
    log_me("port services: chart %d: table at %u has %u records of %u bytes in %u bytes", chart, address, count,
           recordSize, size);
    return false;
  }
  *out = INFOTABLE{address, address + size, count, recordSize};
  return true;
}

// Gives the context slot for a directory table type, or null for a type the context does not keep.
// TokenTab and IconDataTab have no type here because they are chosen later through a language or
// graphic mode.
INFOTABLE* Descriptor(BPTABLE* t, U32 type) {
  switch (type) {
    case 2: return &t->LangTab;
    case 4: return &t->IconTab;
    case 6: return &t->GroupTab;
    case 7: return &t->ItemTab;
    case 8: return &t->GeoIndTab;
    case 9: return &t->NameIndTab;
    case 10: return &t->SiteDataTab;
    case 11: return &t->ItemToTableTab;
    case 12: return &t->CommonDataTab;
    case 13: return &t->TideStationDataTab;
    case 14: return &t->CurrentStationDataTab;
    case 15: return &t->Bp2Xf2DataTab;
    case 16: return &t->ExternalFileNameDataTab;
    case 17: return &t->FieldDescriptiveTab;
    default: return nullptr;
  }
}

// The file address of the directory (its unused word, then its count).
U32 DirectoryStart(BPTABLE* t) {
  // In format 3, a card mark at base + 2 means the word at base is an extra length to skip. With
  // that word equal to 16 the directory starts at base + 24; otherwise it starts at base + 8.
  const U32 base = t->BPDirTab.BeginOfTabAddr;
  if (t->ucChartFormat == 3) {
    const U32 e = Word(t->ChartId, base);
    if (Long(t->ChartId, base + 2) == BP_CARD_MARK) return base + 8 + e;
  }
  return base + 8;
}

// Types that Descriptor maps to null are skipped. The token and icon data tables are cleared too,
// so no selection survives from an earlier read.
void ClearDescriptors(BPTABLE* t) {
  for (U32 type = 2; type <= 17; type++)
    if (INFOTABLE* d = Descriptor(t, type)) *d = INFOTABLE{};
  t->TokenTab = INFOTABLE{};
  t->IconDataTab = INFOTABLE{};
}

// Finds the record of a language or graphic mode and reads the header of
// the token or icon table it points to into out.
U32 SelectTable(BPTABLE* t, const INFOTABLE& list, U32 code, U32 minRecord, INFOTABLE* out, U32 notFound) {
  // Records are numbered from 1. Each one holds its code word at +0 and, at +2, a 32-bit offset
  // from the table base. The first record with a matching code decides the result.
  for (U32 n = 1; n <= list.nrecords; n++) {
    const U32 r = Record(list, n);
    if (Word(t->ChartId, r) != code) continue;
    const U64 at = (U64)t->BPDirTab.BeginOfTabAddr + Long(t->ChartId, r + 2);
    INFOTABLE table{};
    // A matching record whose target is unaddressable or has a bad header ends the search with
    // BP_ERR_OUT_OF_TABLE. Later records with the same code are not tried.
    if (at > 0xFFFFFFFFull || !ReadHeader(t->ChartId, (U32)at, minRecord, &table, nullptr)) return BP_ERR_OUT_OF_TABLE;
    *out = table;
    return BP_SUCCESS;
  }
  // The caller's notFound status tells a missing language apart from a missing graphic mode.
  return notFound;
}

}  // namespace

U32 bp_ResetBPTable(BPTABLE* t) {
  Guard g(t->Lock);
  // With ChartId at -1, bp_ChartPresence reports the context as not present without reading the
  // card.
  t->ChartId = -1;
  t->SiteQual = VOID_QUALIFIER;
  t->SiteType = ALL_SITES;
  t->WalkNameInd = WALKINFOTABLE{};
  t->BPDirTab = INFOTABLE{};
  // The extended tables too: a database without them reads them as absent.
  ClearDescriptors(t);
  t->ulBPTableAddress = 0;
  t->ucChartFormat = 2;
  t->HarmonicInfoTable.LocalTimeOffset = 0;
  t->HarmonicInfoTable.MagneticVariation = 0.0;
  return BP_SUCCESS;
}

U32 bp_SetPortPagesStatus(BPTABLE* t, U8 ucFormat, U32 ulAddress) {
  Guard g(t->Lock);
  t->ucChartFormat = ucFormat;
  t->ulBPTableAddress = ulAddress;
  return BP_SUCCESS;
}

U32 bp_GetChartFormat(BPTABLE* t) {
  Guard g(t->Lock);
  return t->ucChartFormat;
}

// Format 1 needs two marker words at offsets 4 and 6, and format 2 needs the card mark at 4.
// Format 3 is taken as present without a read, and any other format is not present.
U32 bp_ChartPresence(BPTABLE* t, S32 chartId) {
  Guard g(t->Lock);
  // A context not read from a card: no read at all (a cursor of chart -1
  // would meet the empty hand of the block cache).
  if (chartId < 0) return BP_NOT_PRESENT;
  switch (t->ucChartFormat) {
    case 1: return Word(chartId, 4) == 0x9753 && Word(chartId, 6) == 0x8642 ? BP_SUCCESS : BP_NOT_PRESENT;
    case 2: return Long(chartId, 4) == BP_CARD_MARK ? BP_SUCCESS : BP_NOT_PRESENT;
    case 3: return BP_SUCCESS;
    default: return BP_NOT_PRESENT;
  }
}

// Before the directory is read, the chart, base, qualifier, walk and every descriptor are reset. A
// failed read therefore leaves no table from an earlier chart behind.
U32 bp_ReadBPTableAddr(BPTABLE* t, S32 chartId) {
  Guard g(t->Lock);
  U32 s = bp_ChartPresence(t, chartId);
  if (s != BP_SUCCESS) return s;
  U32 base = t->ulBPTableAddress;
  if (t->ucChartFormat == 1) {
    // Format 1 takes its base from the 32-bit value at 0x36 of the file instead of the stored
    // address. The header word at 0 must equal 0x3A and the base must exceed 57.
    base = Long(chartId, 0x36);
    if (Word(chartId, 0) != 0x3A || base <= 57) return BP_FORMAT1_HEADER;
  }
  t->ChartId = chartId;
  t->BPDirTab.BeginOfTabAddr = base;
  t->SiteQual = PORT;
  t->WalkNameInd = WALKINFOTABLE{};
  ClearDescriptors(t);
  const U32 dir = DirectoryStart(t);
  const U32 n = Word(chartId, dir + 2);
  if (n <= 8) {
    log_me("port services: chart %d: directory of %u entries", chartId, n);
    return BP_ERR_DIRECTORY;
  }
  U32 seen = 0;
  // Each entry is a 32-bit offset from the base, and an entry whose address would overflow is
  // skipped. A later entry of the same type overwrites the descriptor of an earlier one.
  for (U32 i = 0; i < n; i++) {
    const U64 at = (U64)base + Long(chartId, dir + 4 + 4 * i);
    if (at > 0xFFFFFFFFull) continue;
    const U32 type = Word(chartId, (U32)at + 4);
    INFOTABLE* d = Descriptor(t, type);
    if (d == nullptr) {
      // Types 3 and 5 are listed but not read; others are skipped.
      if (type == 3 || type == 5) seen |= 1u << type;
      continue;
    }
    INFOTABLE table{};
    if (!ReadHeader(chartId, (U32)at, MinRecordSize(type), &table, nullptr)) continue;
    *d = table;
    // The bitmask holds one bit per type from 2 to 10, and 0x7FC is bits 2 through 10 all set. A
    // header that fails ReadHeader leaves its bit clear and so fails the directory. Types 11 to 17
    // are optional and never affect the status.
    if (type <= 10) seen |= 1u << type;
  }
  s = seen == 0x7FCu ? BP_SUCCESS : BP_ERR_DIRECTORY;
  if (s != BP_SUCCESS) log_me("port services: chart %d: directory lacks one of the tables 2 to 10", chartId);
  const U32 after = bp_ChartPresence(t, chartId);
  // The final presence check takes precedence over the directory status.
  return after != BP_SUCCESS ? after : s;
}

// Reads the directory from the card on each call instead of using the descriptors, and returns the
// first entry of the type. The address stays 0 unless that entry is found.
U32 bp_GetTableAddr(BPTABLE* t, U32 u32Type, U32* pAddress, S32 chartId) {
  Guard g(t->Lock);
  *pAddress = 0;
  U32 s = bp_ChartPresence(t, chartId);
  if (s != BP_SUCCESS) return s;
  const U32 base = t->BPDirTab.BeginOfTabAddr, dir = DirectoryStart(t);
  const U32 n = Word(chartId, dir + 2);
  s = BP_ERR_NO_TABLE;
  if (n <= 8) s = BP_ERR_DIRECTORY;
  for (U32 i = 0; n > 8 && i < n; i++) {
    const U32 at = base + Long(chartId, dir + 4 + 4 * i);
    if (Word(chartId, at + 4) == u32Type) {
      *pAddress = at;
      s = BP_SUCCESS;
      break;
    }
  }
  const U32 after = bp_ChartPresence(t, chartId);
  return after != BP_SUCCESS ? after : s;
}

U32 bp_SetLanguage(BPTABLE* t, U32 u32Language) {
  Guard g(t->Lock);
  if (!Present(t->LangTab)) return BP_ERR_NO_TABLE;
  // TokenTab is replaced only when a matching language record has a valid token table. On any
  // failure the previous selection remains.
  return Checked(t, [&] { return SelectTable(t, t->LangTab, u32Language, 2, &t->TokenTab, BP_NO_LANGUAGE); });
}

U32 bp_SetGrphMode(BPTABLE* t, U32 u32Mode) {
  Guard g(t->Lock);
  if (!Present(t->IconTab)) return BP_ERR_NO_TABLE;
  return Checked(t, [&] { return SelectTable(t, t->IconTab, u32Mode, 2, &t->IconDataTab, BP_NO_GRAPHIC_MODE); });
}

// Each language takes its code value, then one sign-extended value per name byte including the
// terminator. A code with the name "English" therefore uses 9 values. Entries already written stay
// counted when the call returns BP_CONTINUE.
U32 bp_GetSupportedLanguage(BPTABLE* t, BUFFER* pList, S32 s32Capacity) {
  Guard g(t->Lock);
  pList->Count = 0;
  if (!Present(t->LangTab)) return BP_ERR_NO_TABLE;
  return Checked(t, [&]() -> U32 {
    const INFOTABLE& lang = t->LangTab;
    S32 used = 0;  // values written
    for (U32 n = 1; n <= lang.nrecords; n++) {
      if (pList->Count >= s32Capacity) return BP_CONTINUE;
      const U32 r = Record(lang, n);
      // The name offset at +6 of the record is relative to the language table's header.
      const U32 name = lang.BeginOfTabAddr + Word(t->ChartId, r + 6);
      // The name's length up to its terminator inside the table.
      U32 len = 0;
      while (true) {
        if (name + len >= lang.EndOfTabAddr) return BP_ERR_PAST_END;
        if (Byte(t->ChartId, name + len) == 0) break;
        len++;
      }
      // The 2 covers the code value and the terminator. An entry that would not fit in
      // BP_BUFFER_SIZE values stops the list, even when fewer than capacity languages have been
      // written.
      if (used + 2 + (S32)len > BP_BUFFER_SIZE) return BP_CONTINUE;
      pList->Buff[used++] = (S32)Word(t->ChartId, r);
      for (U32 i = 0; i <= len; i++) pList->Buff[used++] = (S32)(S8)Byte(t->ChartId, name + i);
      pList->Count++;
    }
    return BP_SUCCESS;
  });
}

U32 bp_GetSupportedGrphMode(BPTABLE* t, BUFFER* pList, S32 s32Capacity) {
  Guard g(t->Lock);
  pList->Count = 0;
  if (!Present(t->IconTab)) return BP_ERR_NO_TABLE;
  // Capacity is clamped to the buffer, so Buff cannot be overrun.
  const S32 cap = s32Capacity < BP_BUFFER_SIZE ? s32Capacity : BP_BUFFER_SIZE;
  return Checked(t, [&]() -> U32 {
    for (U32 n = 1; n <= t->IconTab.nrecords; n++) {
      if (pList->Count >= cap) return BP_CONTINUE;
      pList->Buff[pList->Count++] = (S32)Word(t->ChartId, Record(t->IconTab, n));
    }
    return BP_SUCCESS;
  });
}

U32 bp_GetStandardIcon(BPTABLE* t, U32 u32IconCode, BP_ICON* pIcon) {
  Guard g(t->Lock);
  if (!Present(t->IconDataTab)) return BP_ERR_NO_TABLE;
  return Checked(t, [&]() -> U32 {
    for (U32 n = 1; n <= t->IconDataTab.nrecords; n++) {
      const U32 r = Record(t->IconDataTab, n);
      if (Word(t->ChartId, r) != u32IconCode) continue;
      // SelectTable required records of at least 2 bytes for a non-empty icon table, so this
      // subtraction cannot wrap. The 2 bytes are the code word, and the rest, up to BP_ICON_BYTES,
      // is the icon.
      U32 size = t->IconDataTab.recordsize - 2;
      if (size > (U32)BP_ICON_BYTES) size = BP_ICON_BYTES;
      CHART_CONTEXT c{t->ChartId, r + 2};
      ch_ReadBlock(&c, size, pIcon->Data);
      pIcon->Code = (U16)u32IconCode;
      pIcon->Size = (U16)size;
      return BP_SUCCESS;
    }
    return BP_NO_ICON;
  });
}

U32 bp_GetPortHeaderPos(BPTABLE* t, S32 s32PortCode, U32* pOffset) {
  Guard g(t->Lock);
  // Port codes are 1-based. The offset is relative to the table header: code 1 gives kHeader, and
  // code 3 with 12-byte records gives kHeader + 24.
  if (s32PortCode < 1 || (U32)s32PortCode > t->SiteDataTab.nrecords) return BP_ERR_OUT_OF_TABLE;
  *pOffset = kHeader + (U32)(s32PortCode - 1) * t->SiteDataTab.recordsize;
  return BP_SUCCESS;
}

U32 bp_ItemToDataPresence(BPTABLE* t) {
  Guard g(t->Lock);
  return Present(t->ItemToTableTab) ? BP_SUCCESS : BP_NO_ITEM_TABLE;
}
