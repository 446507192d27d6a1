// Guide sections, external file names and S-57 code data of a site.
#include "source/chartsvc/bp_guide.h"

#include <string.h>

#include <algorithm>

#include "source/chartsvc/bp_read.h"
#include "source/chartsvc/bp_service.h"
#include "source/chartsvc/bp_site.h"
#include "source/lsvc/lsvc.h"

using namespace bp;

namespace {

// Stored in FieldContext.uNextHandle once a walk has no more fields, so the next non-first
// bp_GetOtherData call returns BP_NO_MORE.
constexpr U32 kEnded = 0xFFFFFFFFu;
// Size of every text buffer filled here, NUL included, so texts are cut to 127 characters.
constexpr S32 kText = 128;

// The descriptor of the first directory table of a type.
U32 TableOfType(BPTABLE* t, U32 type, INFOTABLE* table) {
  U32 address = 0;
  const U32 s = bp_GetTableAddr(t, type, &address, t->ChartId);
  if (s != BP_SUCCESS) return s;
  // The directory header gives the table size at +0, the record size at +8 and the record count at
  // +10; the table must end within 32 bits and its records must fit behind the header, or
  // BP_ERR_OUT_OF_TABLE is returned.
  const U32 size = Long(t->ChartId, address);
  const U32 recordSize = Word(t->ChartId, address + 8), count = Word(t->ChartId, address + 10);
  if ((U64)address + size > 0xFFFFFFFFull || (U64)kHeader + (U64)recordSize * count > size) return BP_ERR_OUT_OF_TABLE;
  *table = INFOTABLE{address, address + size, count, recordSize};
  return BP_SUCCESS;
}

// The site's entry for an item: found (listed at all) and its reference.
U32 SiteEntry(BPTABLE* t, S32 code, S32 item, bool* listed, U32* reference) {
  *listed = false;
  *reference = 0;
  U32 flags = 0, block = 0;
  const U32 s = SiteFlags(t, code, &flags, &block);
  if (s != BP_SUCCESS) return s;
  // The site block holds an entry count at +6 and 6-byte entries from +8, each an item word and a
  // 4-byte reference. An item that is not listed still gives BP_SUCCESS, with listed false.
  const U32 n = Word(t->ChartId, block + 6);
  if ((U64)block + 8 + 6ull * n > t->SiteDataTab.EndOfTabAddr) return BP_ERR_PAST_END;
  for (U32 i = 0; i < n; i++) {
    if ((S32)Word(t->ChartId, block + 8 + 6 * i) != item) continue;
    *listed = true;
    *reference = Long(t->ChartId, block + 8 + 6 * i + 2);
    return BP_SUCCESS;
  }
  return BP_SUCCESS;
}

// The text of a token of the selected language into out (kText bytes).
U32 TokenText(BPTABLE* t, U32 token, char* out, S32 length) {
  // out is emptied first, so every failure leaves an empty text. The token's record holds the
  // text's offset from the table start.
  out[0] = '\0';
  if (!Present(t->TokenTab)) return BP_ERR_NO_TABLE;
  const U32 r = Record(t->TokenTab, token);
  if (r == 0) return BP_ERR_OUT_OF_TABLE;
  const U32 text = t->TokenTab.BeginOfTabAddr + Word(t->ChartId, r);
  if (text >= t->TokenTab.EndOfTabAddr) return BP_ERR_OUT_OF_TABLE;
  Text(t->ChartId, t->TokenTab, text, out, length);
  return BP_SUCCESS;
}

// One field record: its value type and kind, name token and choices.
struct Field {
  U32 type, kind, name, choices, choiceAt;
};

// A field record is 5 bytes: type, kind, name token word and choice count; only type 0 records are
// followed by their 2-byte choice tokens, so the count is ignored for other types. FieldContext
// moves past the record and its choices.
U32 ReadField(BPTABLE* t, OTHERDATA_INFO* info, Field* f) {
  SECTION_CONTEXT& fc = info->FieldContext;
  if ((U64)fc.uNextHandle + 5 > fc.uEndHandle) return BP_ERR_OUT_OF_TABLE;
  const U32 at = fc.uNextHandle;
  f->type = Byte(t->ChartId, at);
  f->kind = Byte(t->ChartId, at + 1);
  f->name = Word(t->ChartId, at + 2);
  f->choices = Byte(t->ChartId, at + 4);
  f->choiceAt = at + 5;
  if (f->type != 0) f->choices = 0;
  if ((U64)f->choiceAt + 2ull * f->choices > fc.uEndHandle) return BP_ERR_OUT_OF_TABLE;
  fc.uNextHandle = f->choiceAt + 2 * f->choices;
  return BP_SUCCESS;
}

// Bytes of a value at the position (0 for an unknown encoding); for the
// counted lists the count is read.
U32 ValueSize(BPTABLE* t, U32 type, U32 kind, U32 at) {
  // Bits 0x60 of kind mark a scaled number; kinds from 128 up are counted lists, a count byte
  // followed by that many elements. For example type 2 kind 130 with a count byte of 3 takes 1 +
  // 4*3 = 13 bytes.
  const U32 scaled = kind & 0x60, base = kind & ~0x60u;
  switch (type) {
    case 0:
      if (kind == 0) return 1;
      if (kind == 128) return 1 + Byte(t->ChartId, at);
      return 0;
    case 1:
      if (kind == 0 || kind == 6) return 1 + Byte(t->ChartId, at);
      if (kind == 1) return 2;
      return 0;
    case 2:
      if (scaled != 0 && (base == 1 || base == 3)) return 2;
      if (scaled != 0 && (base == 2 || base == 4)) return 4;
      if (kind == 1 || kind == 3) return 2;
      if (kind == 2 || kind == 4) return 4;
      if (kind == 129 || kind == 131) return 1 + 2 * Byte(t->ChartId, at);
      if (kind == 130 || kind == 132) return 1 + 4 * Byte(t->ChartId, at);
      return 0;
    case 4:
      if (kind == 1) return 2;
      if (kind == 2) return 4;
      if (kind == 129) return 1 + 2 * Byte(t->ChartId, at);
      if (kind == 130) return 1 + 4 * Byte(t->ChartId, at);
      return 0;
    default: return 0;
  }
}

// Reserved 16- and 32-bit values.
U32 Reserved16(U32 v, U32 none) { return v == none ? BP_NOT_AVAILABLE : v == none - 1 ? BP_UNKNOWN_VALUE : BP_SUCCESS; }

// Decodes the value of a field at the value position into data and moves
// the position past it.
U32 Decode(BPTABLE* t, OTHERDATA_INFO* info, const Field& f, OTHERDATA* data) {
  SECTION_CONTEXT& dc = info->DescContext;
  const U32 at = dc.uNextHandle;
  if (at >= dc.uEndHandle) return BP_ERR_OUT_OF_TABLE;
  const U32 size = ValueSize(t, f.type, f.kind, at);
  if (size == 0) return BP_ERR_ATTRIBUTE;
  if ((U64)at + size > dc.uEndHandle) return BP_ERR_OUT_OF_TABLE;
  // The position moves past the value before it is decoded, so a value refused with
  // BP_ERR_ATTRIBUTE or a reserved status is still skipped, and the next field reads its own
  // value.
  dc.uNextHandle = at + size;
  data->NoOfAttributeValues = 1;
  ATTRIBUTEVALUE& v = data->AttribValue;
  const U32 scaled = f.kind & 0x60;
  if (f.type == 0 && f.kind == 0) {
    const U32 i = Byte(t->ChartId, at);
    // The stored index is 1-based into the choice list; 0 or an index above the count is refused.
    if (i == 0 || i > f.choices) return BP_ERR_OUT_OF_TABLE;
    data->AttributeType = ATTRIB_STRING;
    return TokenText(t, Word(t->ChartId, f.choiceAt + 2 * (i - 1)), v.String, kText);
  }
  if (f.type == 1 && (f.kind == 0 || f.kind == 6)) {
    data->AttributeType = ATTRIB_STRING;
    // Text longer than 127 bytes is cut, while the position has already moved past all of it.
    const U32 n = std::min<U32>(size - 1, kText - 1);
    CHART_CONTEXT c{t->ChartId, at + 1};
    ch_ReadBlock(&c, n, v.String);
    v.String[n] = '\0';
    return BP_SUCCESS;
  }
  if (f.type == 1 && f.kind == 1) {
    data->AttributeType = ATTRIB_STRING;
    v.String[0] = '\0';
    const U32 token = Word(t->ChartId, at), s = Reserved16(token, 0xFFFF);
    return s != BP_SUCCESS ? s : TokenText(t, token, v.String, kText);
  }
  if (f.type == 2 && scaled != 0) {
    data->AttributeType = ATTRIB_FLOAT;
    const U32 raw = size == 2 ? Word(t->ChartId, at) : Long(t->ChartId, at);
    // The divisor is the scale bits themselves, 32, 64 or 96: kind 0x21 with raw 1000 reads 2
    // bytes and gives 31.25.
    v.Float = (double)raw / (double)scaled;
    return BP_SUCCESS;
  }
  if ((f.type == 2 && f.kind <= 2) || f.type == 4) {
    data->AttributeType = f.type == 4 ? ATTRIB_IDNUMBER : ATTRIB_UNSIGNED;
    if (f.kind != 1 && f.kind != 2) return BP_ERR_ATTRIBUTE;  // the counted lists are skipped only
    v.UnSignedInteger = f.kind == 1 ? Word(t->ChartId, at) : Long(t->ChartId, at);
    return f.kind == 1 ? Reserved16(v.UnSignedInteger, 0xFFFF) : Reserved16(v.UnSignedInteger, 0xFFFFFFFFu);
  }
  if (f.type == 2 && (f.kind == 3 || f.kind == 4)) {
    data->AttributeType = ATTRIB_INTEGER;
    const U32 raw = f.kind == 3 ? Word(t->ChartId, at) : Long(t->ChartId, at);
    // 16-bit values are sign-extended, so 0xFFFE reads as -2; here 0x7FFF gives BP_NOT_AVAILABLE
    // and 0x7FFE gives BP_UNKNOWN_VALUE.
    v.SignedInteger = f.kind == 3 ? (S32)(S16)(U16)raw : (S32)raw;
    return f.kind == 3 ? Reserved16(raw, 0x7FFF) : Reserved16(raw, 0x7FFFFFFF);
  }
  return BP_ERR_ATTRIBUTE;  // skipped only
}

// The field list of the section type from the field-description table:
// its first and end addresses.
U32 FieldList(BPTABLE* t, U32 index, U32* first, U32* end) {
  const INFOTABLE& fd = t->FieldDescriptiveTab;
  // The index comes from bp_CheckValidDescTable; the record's +4 and +8 hold the list's start and
  // end as offsets from the table start, and neither may reach into the header or past the table.
  const U32 r = Record(fd, index);
  if (r == 0) return BP_ERR_OUT_OF_TABLE;
  const U64 a = (U64)fd.BeginOfTabAddr + Long(t->ChartId, r + 4);
  // The list ends where the next one begins; the last one's end follows
  // its offset field.
  const U64 b = (U64)fd.BeginOfTabAddr + Long(t->ChartId, r + 8);
  if (a > b || b > fd.EndOfTabAddr || a < (U64)fd.BeginOfTabAddr + kHeader) {
    log_me("port services: chart %d: field list %u outside its table", t->ChartId, index);
    return BP_ERR_OUT_OF_TABLE;
  }
  *first = (U32)a;
  *end = (U32)b;
  return BP_SUCCESS;
}

// The table type the item's data lies in, 0 when the item has none.
U32 ItemTableType(BPTABLE* t, S32 item) {
  // The first record naming the item wins; the table type is its word at +0 and the item its word
  // at +2.
  for (U32 n = 1; n <= t->ItemToTableTab.nrecords; n++) {
    const U32 r = Record(t->ItemToTableTab, n);
    if ((S32)Word(t->ChartId, r + 2) == item) return Word(t->ChartId, r);
  }
  return 0;
}

// Moves to the next section and past its leading word; marks the end when
// there is none.
U32 NextSection(BPTABLE* t, S32 code, OTHERDATA_INFO* info) {
  const U32 s = bp_FillSectionContext(t, code, info);
  // The 2 bytes skipped are the field list's leading word; on any failure kEnded makes the
  // following bp_GetOtherData call return BP_NO_MORE.
  if (s == BP_SUCCESS) info->FieldContext.uNextHandle += 2;
  else info->FieldContext.uNextHandle = kEnded;
  return s;
}

// One field: its name in the selected language and its value.
U32 FillOtherDataInfo(BPTABLE* t, S32 code, OTHERDATA_INFO* info) {
  Field f{};
  U32 s = ReadField(t, info, &f);
  if (s != BP_SUCCESS) return s;
  memset(&info->OtherData, 0, sizeof info->OtherData);
  TokenText(t, f.name, info->OtherData.AttributeName, kText);
  s = Decode(t, info, f, &info->OtherData);
  if (s == BP_SUCCESS) s = BP_CONTINUE;
  // A missing or unknown value still counts as a delivered field and the walk goes on; any other
  // status is returned at once.
  if (s != BP_CONTINUE && s != BP_NOT_AVAILABLE && s != BP_UNKNOWN_VALUE) return s;
  if (info->FieldContext.uNextHandle >= info->FieldContext.uEndHandle) {
    const U32 next = NextSection(t, code, info);
    // When no section follows, the last field's BP_CONTINUE becomes BP_SUCCESS, so the caller sees
    // the walk end together with the field it just got.
    if (next != BP_SUCCESS) return s == BP_CONTINUE ? BP_SUCCESS : s;
  }
  return s;
}

}  // namespace

U32 bp_CheckValidDescTable(U32 u32SectionType, S32 chartId, U32 u32FieldTableAddress, U32* pIndex, S32* pFound) {
  *pFound = 0;
  // The record size is at +8 and the count at +10; each record begins with its section type as a
  // 4-byte value, and the matching record's 1-based position goes to pIndex.
  const U32 count = Word(chartId, u32FieldTableAddress + 10), size = Word(chartId, u32FieldTableAddress + 8);
  for (U32 n = 1; n <= count; n++) {
    if (Long(chartId, u32FieldTableAddress + kHeader + (n - 1) * size) != u32SectionType) continue;
    *pIndex = n;
    *pFound = 1;
    return BP_SUCCESS;
  }
  return BP_NO_DATA;
}

U32 bp_FillSectionContext(BPTABLE* t, S32 s32PortCode, OTHERDATA_INFO* pInfo) {
  Guard g(t->Lock);
  if (!Present(t->ItemToTableTab)) return BP_NO_ITEM_TABLE;
  if (!Present(t->FieldDescriptiveTab)) return BP_NO_MORE;
  // NextTableIdx resumes the scan behind the entry the previous call used. Types below 256 and
  // types without a field description are passed over.
  for (U32 i = pInfo->NextTableIdx; i < t->ItemToTableTab.nrecords; i++) {
    const U32 r = Record(t->ItemToTableTab, (S64)i + 1);
    const U32 type = Word(t->ChartId, r);
    const S32 item = (S32)Word(t->ChartId, r + 2);
    U32 index = 0;
    S32 found = 0;
    if (type < 256 || bp_CheckValidDescTable(type, t->ChartId, t->FieldDescriptiveTab.BeginOfTabAddr, &index, &found) !=
                          BP_SUCCESS)
      continue;
    bool listed = false;
    U32 ref = 0;
    U32 s = SiteEntry(t, s32PortCode, item, &listed, &ref);
    if (s != BP_SUCCESS) return s;
    // An item the site does not list ends the whole walk with BP_NO_DATA, while a listed item with
    // reference 0 is only skipped.
    if (!listed) {
      pInfo->FieldContext.uNextHandle = kEnded;
      return BP_NO_DATA;
    }
    if (ref == 0) continue;
    INFOTABLE section{};
    s = TableOfType(t, type, &section);
    if (s != BP_SUCCESS) return s;
    if (!Inside(section, section.BeginOfTabAddr + ref, 8) || ref < kHeader) {
      log_me("port services: chart %d: guide reference %u outside its table", t->ChartId, ref);
      return BP_ERR_OUT_OF_TABLE;
    }
    // The reference points at two offsets in the section table, the start and end of this site's
    // values.
    const U64 a = (U64)section.BeginOfTabAddr + Long(t->ChartId, section.BeginOfTabAddr + ref);
    const U64 b = (U64)section.BeginOfTabAddr + Long(t->ChartId, section.BeginOfTabAddr + ref + 4);
    if (a > b || b > section.EndOfTabAddr) {
      log_me("port services: chart %d: guide values of reference %u outside their table", t->ChartId, ref);
      return BP_ERR_OUT_OF_TABLE;
    }
    U32 first = 0, end = 0;
    s = FieldList(t, index, &first, &end);
    if (s != BP_SUCCESS) return s;
    pInfo->NextTableIdx = (U16)(i + 1);
    // Values and field records are walked side by side: each record read from FieldContext says
    // how to decode the next value in DescContext.
    pInfo->DescContext = SECTION_CONTEXT{(U32)a, (U32)b, (U32)a};
    pInfo->FieldContext = SECTION_CONTEXT{first, end, first};
    return BP_SUCCESS;
  }
  return BP_NO_MORE;
}

// Callers pass s32First 1 to start a walk and 0 for each further field until the result is not
// BP_CONTINUE; a failing start marks the walk ended.
U32 bp_GetOtherData(BPTABLE* t, S32 s32PortCode, S32 s32First, OTHERDATA_INFO* pInfo) {
  Guard g(t->Lock);
  return Checked(t, [&]() -> U32 {
    if (s32First == 1) {
      pInfo->NextTableIdx = 0;
      const U32 s = bp_FillSectionContext(t, s32PortCode, pInfo);
      if (s != BP_SUCCESS) {
        pInfo->FieldContext.uNextHandle = kEnded;
        return s;
      }
      pInfo->FieldContext.uNextHandle += 2;
    } else if (pInfo->FieldContext.uNextHandle == kEnded) {
      return BP_NO_MORE;
    }
    return FillOtherDataInfo(t, s32PortCode, pInfo);
  });
}

// Searches all sections of the site for the first field whose English name equals pcName; the
// result carries the name in the selected language. Fields before the match are skipped by their
// value size only, so a field of unknown encoding before it ends the search with BP_ERR_ATTRIBUTE.
U32 bp_GetOtherDataByName(BPTABLE* t, S32 s32PortCode, const char* pcName, OTHERDATA* pResult) {
  Guard g(t->Lock);
  return Checked(t, [&]() -> U32 {
    OTHERDATA_INFO info{};
    U32 s = bp_FillSectionContext(t, s32PortCode, &info);
    // Running out of sections gives BP_NO_DATA, both here and when no later section follows.
    if (s == BP_NO_MORE) return BP_NO_DATA;
    if (s != BP_SUCCESS) return s;
    info.FieldContext.uNextHandle += 2;
    while (true) {
      Field f{};
      s = ReadField(t, &info, &f);
      if (s != BP_SUCCESS) return s;
      char english[kText];
      {
        // The comparison reads the English texts; the selected language is
        // put back even when a read unwinds.
        struct Restore {
          BPTABLE* t;
          INFOTABLE saved;
          ~Restore() { t->TokenTab = saved; }
        } restore{t, t->TokenTab};
        s = bp_SetLanguage(t, 1);
        if (s != BP_SUCCESS) return s;
        TokenText(t, f.name, english, kText);
      }
      if (strcmp(english, pcName) == 0) {
        memset(pResult, 0, sizeof *pResult);
        TokenText(t, f.name, pResult->AttributeName, kText);
        return Decode(t, &info, f, pResult);
      }
      const U32 size = ValueSize(t, f.type, f.kind, info.DescContext.uNextHandle);
      if (size == 0) return BP_ERR_ATTRIBUTE;
      info.DescContext.uNextHandle += size;
      if (info.FieldContext.uNextHandle >= info.FieldContext.uEndHandle) {
        s = NextSection(t, s32PortCode, &info);
        if (s == BP_NO_MORE) return BP_NO_DATA;
        if (s != BP_SUCCESS) return s;
      }
    }
  });
}

U32 bp_GetTokenStringById(BPTABLE* t, U32 u32Token, char* pcText, S32 s32Length) {
  Guard g(t->Lock);
  if (!Present(t->TokenTab)) return BP_ERR_NO_TABLE;
  if (pcText == nullptr || s32Length <= 0) return BP_SUCCESS;
  return Checked(t, [&]() -> U32 {
    char text[kText];
    const U32 s = TokenText(t, u32Token, text, kText);
    // The text is cut to s32Length - 1 characters and always ends with a NUL; the lookup's status
    // is returned with it, so an unknown token gives an empty text and an error.
    strncpy(pcText, text, (size_t)s32Length);
    pcText[s32Length - 1] = '\0';
    return s;
  });
}

U32 bp_GetExtFileName(BPTABLE* t, U32 u32RecordRef, char* pcName, S32 s32ByOffset) {
  Guard g(t->Lock);
  pcName[0] = '\0';
  const INFOTABLE& names = t->ExternalFileNameDataTab;
  if (!Present(names)) return BP_ERR_NO_TABLE;
  U32 record = 0;
  // With s32ByOffset the reference is the record's byte offset from the table start, at least
  // kHeader; otherwise it is a record number passed to Record.
  if (s32ByOffset != 0) {
    if (u32RecordRef < kHeader || !Inside(names, names.BeginOfTabAddr + u32RecordRef, 4)) return BP_ERR_PAST_END;
    record = names.BeginOfTabAddr + u32RecordRef;
  } else {
    record = Record(names, u32RecordRef);
    if (record == 0) return BP_ERR_OUT_OF_TABLE;
  }
  const U64 name = (U64)names.BeginOfTabAddr + Long(t->ChartId, record);
  if (name >= names.EndOfTabAddr) return BP_ERR_OUT_OF_TABLE;
  U32 n = 0;
  // The name is measured before copying: the scan stops at the table end, and a name reaching 128
  // bytes without a NUL empties pcName and gives BP_ERR_FILE_NAME.
  while (name + n < names.EndOfTabAddr && Byte(t->ChartId, (U32)name + n) != 0) {
    if (++n > (U32)kText - 1) {
      pcName[0] = '\0';
      return BP_ERR_FILE_NAME;
    }
  }
  Text(t->ChartId, names, (U32)name, pcName, kText);
  return BP_SUCCESS;
}

// A nonzero s32First restarts at the site's entry list; each call returns one external file name,
// taken from entries whose item's table type is 16.
U32 bp_GetExternFileName(BPTABLE* t, S32 s32PortCode, S32 s32First, EXTERNALFILENAME_INFO* pInfo) {
  Guard g(t->Lock);
  if (!Present(t->ItemToTableTab)) return BP_NO_ITEM_TABLE;
  return Checked(t, [&]() -> U32 {
    SECTION_CONTEXT& c = pInfo->ServiceContext;
    if (s32First != 0) {
      pInfo->ExtFileName[0] = '\0';
      U32 flags = 0, block = 0;
      const U32 s = SiteFlags(t, s32PortCode, &flags, &block);
      if (s != BP_SUCCESS) return s;
      const U32 n = Word(t->ChartId, block + 6);
      if ((U64)block + 8 + 6ull * n > t->SiteDataTab.EndOfTabAddr) return BP_ERR_PAST_END;
      c = SECTION_CONTEXT{block + 8, block + 8 + 6 * n, block + 8};
    }
    auto isFile = [&](U32 entry) { return ItemTableType(t, (S32)Word(t->ChartId, entry)) == 16; };
    U32 at = c.uNextHandle;
    while (at + 6 <= c.uEndHandle && !isFile(at)) at += 6;
    // Without any file entry the first call gives BP_NO_SERVICE and a later one BP_NO_MORE.
    if (at + 6 > c.uEndHandle) {
      c.uNextHandle = c.uEndHandle;
      return s32First != 0 ? BP_NO_SERVICE : BP_NO_MORE;
    }
    const U32 s = bp_GetExtFileName(t, Long(t->ChartId, at + 2), pInfo->ExtFileName, 1);
    if (s != BP_SUCCESS) return s;
    // Looking ahead to the next file entry tells whether more follow: with entries file, other,
    // file, the first call returns the first name and BP_CONTINUE, and the second returns the
    // third name and BP_SUCCESS.
    U32 next = at + 6;
    while (next + 6 <= c.uEndHandle && !isFile(next)) next += 6;
    c.uNextHandle = next + 6 <= c.uEndHandle ? next : c.uEndHandle;
    return next + 6 <= c.uEndHandle ? BP_CONTINUE : BP_SUCCESS;
  });
}

// Returns up to 10 S-57 entities per call, and uNextHandle and uNextEntityIndex keep the place
// between calls. With u32S57Code 0 all groups come in order, otherwise only the group with that
// code. One group of 23 entities with code 0 gives 10 with BP_CONTINUE, 10 with BP_CONTINUE, then
// 3 with BP_SUCCESS.
U32 bp_GetXF2ServiceData(BPTABLE* t, S32 s32PortCode, U32 u32S57Code, S32 s32First, SERVICEDATA_INFO* pInfo) {
  Guard g(t->Lock);
  pInfo->ServiceData.uNoOfEntites = 0;
  const INFOTABLE& xf = t->Bp2Xf2DataTab;
  if (!Present(xf)) return BP_ERR_NO_TABLE;
  return Checked(t, [&]() -> U32 {
    XF2_SECTION_CONTEXT& c = pInfo->ServiceContext;
    if (s32First == 1) {
      S32 item = 0;
      U32 s = bp_GetItemId(t, 15, &item);
      if (s != BP_SUCCESS) return s;
      bool listed = false;
      U32 ref = 0;
      s = SiteEntry(t, s32PortCode, item, &listed, &ref);
      if (s != BP_SUCCESS) return s;
      if (ref == 0) return BP_NOT_AVAILABLE;
      if (ref < kHeader - 4 || !Inside(xf, xf.BeginOfTabAddr + ref, 4)) return BP_ERR_OUT_OF_TABLE;
      const U64 first = (U64)xf.BeginOfTabAddr + Long(t->ChartId, xf.BeginOfTabAddr + ref);
      // The reference selects an offset in the table's index; the group list ends at the next
      // offset, or, for the last reference, 4 bytes before the table's end.
      const bool last = ref == 4 * xf.nrecords + 8;
      const U64 end = last ? (U64)xf.EndOfTabAddr - 4 : (U64)xf.BeginOfTabAddr + Long(t->ChartId, xf.BeginOfTabAddr + ref + 4);
      if (first > end || end > xf.EndOfTabAddr) {
        log_me("port services: chart %d: S-57 groups of reference %u outside their table", t->ChartId, ref);
        return BP_ERR_OUT_OF_TABLE;
      }
      c = XF2_SECTION_CONTEXT{(U32)first, (U32)end, (U32)first, 0, 0};
      if (u32S57Code != 0) {
        // Pass the groups up to the one with that code.
        while (true) {
          // Each group is a 4-byte entity count, a word whose low byte is the S-57 code, and then
          // that many 6-byte entities.
          if ((U64)c.uNextHandle + 6 > c.uEndHandle) return BP_NO_DATA;
          const U32 r = Long(t->ChartId, c.uNextHandle);
          if ((Word(t->ChartId, c.uNextHandle + 4) & 0xFF) == u32S57Code) break;
          c.uNextHandle += 6 + 6 * r;
        }
      }
      c.uLastS57Code = (U16)u32S57Code;
    } else if (c.uNextHandle >= c.uEndHandle) {
      // A call after the list's end gives BP_NO_MORE when a code was asked for and BP_NO_DATA
      // otherwise.
      return u32S57Code != 0 ? BP_NO_MORE : BP_NO_DATA;
    }
    SERVICE_DATA& d = pInfo->ServiceData;
    while (d.uNoOfEntites < 10) {
      if ((U64)c.uNextHandle + 6 > c.uEndHandle) break;
      const U32 count = Long(t->ChartId, c.uNextHandle);
      const U32 s57 = Word(t->ChartId, c.uNextHandle + 4) & 0xFF;
      if (c.uNextEntityIndex >= count) {
        if (u32S57Code != 0) {  // that group delivered
          c.uNextHandle = c.uEndHandle;
          break;
        }
        c.uNextHandle += 6 + 6 * count;
        c.uNextEntityIndex = 0;
        continue;
      }
      // An entity is a word holding the file-name record number, followed by a 4-byte unique id.
      const U64 entity = (U64)c.uNextHandle + 6 + 6ull * c.uNextEntityIndex;
      if (entity + 6 > c.uEndHandle) {
        log_me("port services: chart %d: S-57 group at %u runs past its list", t->ChartId, c.uNextHandle);
        return BP_ERR_OUT_OF_TABLE;
      }
      XF2DATA& x = d.XF2Data[d.uNoOfEntites];
      const U32 s = bp_GetExtFileName(t, Word(t->ChartId, (U32)entity), x.FileName, 0);
      if (s != BP_SUCCESS) return s;
      x.S57Code = (U8)s57;
      x.UniqueID = Long(t->ChartId, (U32)entity + 2);
      d.uNoOfEntites++;
      c.uNextEntityIndex++;
    }
    // The list's end reached with this call?
    bool more = false;
    // The lookahead keeps an exactly full batch from needing one more empty call: ten entities in
    // a single group give BP_SUCCESS at once, not BP_CONTINUE.
    if ((U64)c.uNextHandle + 6 <= c.uEndHandle) {
      const U32 count = Long(t->ChartId, c.uNextHandle);
      more = c.uNextEntityIndex < count || (u32S57Code == 0 && (U64)c.uNextHandle + 6 + 6ull * count < c.uEndHandle);
    }
    if (d.uNoOfEntites == 10 && more) return BP_CONTINUE;
    if (!more) c.uNextHandle = c.uEndHandle;
    return d.uNoOfEntites > 0 ? BP_SUCCESS : BP_NO_DATA;
  });
}

S32 bp_Power(S32 a, S32 b) {
  if (a == 0) return 0;
  return b == 0 ? 1 : b;
}
