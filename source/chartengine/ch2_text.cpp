// Resource texts of a chart file and the lookups in the code tables.
#include <algorithm>
#include <cstring>
#include <vector>

#include "source/chartengine/ch2_record.h"
#include "source/chartengine/ch2_s57_tables.h"

namespace {

// The record at address, when its header and body lie within the file;
// a record that does not ends the chain as a type-0 record would.
SINT readRecord(RECORDCONTEXT2* rc, SINT chartId, UINT32 address) {
  // The type returned drives the callers' loops: they go on only while it is above 0.
  SetRecordContext(rc, chartId, address);
  return CH2_s32ReadRecordInFile(rc);
}

// Searches one text record's entries from start to end for the id; copies
// the text when found.
bool findInRecord(SINT chartId, UINT32 start, UINT32 end, UINT32 id, bool unicode, void* text, UINT16* room) {
  CHARTCONTEXT2 cc{chartId, start, 0};
  // Each entry is an id word and a length word, so 4 bytes must remain before the end; the 64-bit
  // sum keeps an address near 2^32 from wrapping past the end.
  while ((U64)cc.Address + 4 <= end) {
    const UINT32 entry = (UINT32)ch2_ReadWord(&cc);
    const UINT32 n = (UINT32)ch2_ReadWord(&cc);
    // Entries are taken to rise by id, so the first id above the wanted one ends the search:
    // looking for 20 in entries 12, 17, 23 stops at 23.
    if (entry > id) return false;
    // A text that would reach past the record's end counts as not found rather than being read.
    if ((U64)cc.Address + n > end) return false;
    if (entry == id) {
      // The copy is clipped to the caller's room in bytes: a 30-byte text with room 20 copies 20
      // bytes.
      const UINT32 bytes = n < *room ? n : *room;
      if (unicode) {
        UINT16* out = static_cast<UINT16*>(text);
        // Unicode texts are read a word at a time, so an odd byte count drops its last byte: 21
        // bytes give 10 characters, and *room is set to that character count.
        for (UINT32 i = 0; i < bytes / 2; i++) out[i] = (UINT16)ch2_ReadWord(&cc);
        *room = (UINT16)(bytes / 2);
      } else {
        ch2_ReadBlock(text, (SINT)bytes, &cc);
        *room = (UINT16)bytes;
      }
      return true;
    }
    // Passes over this entry's text to the next entry's id word.
    cc.Address += n;
  }
  return false;
}

// Walks a language's records from address until a type-0 record.
U32 walkRecords(SINT chartId, UINT32 address, UINT32 id, bool unicode, void* text, UINT16* room) {
  RECORDCONTEXT2 rc{};
  // Follows ulNextRecordAddress from record to record; the first type of 0 or below ends the walk
  // with CH2_TEXT_NOT_FOUND.
  for (SINT type = readRecord(&rc, chartId, address); type > 0; type = readRecord(&rc, chartId, rc.ulNextRecordAddress)) {
    // Only type-48 records hold texts, and each needs 4 bytes for its two range words; other
    // records are passed over.
    if (type != 48 || rc.ulRecordLength < 4) continue;
    CHARTCONTEXT2 cc = rc.sChartContext;
    // lo is read before hi, because each declarator's initializer is sequenced before the next
    // one.
    const UINT32 lo = (UINT32)ch2_ReadWord(&cc), hi = (UINT32)ch2_ReadWord(&cc);
    // A record whose range does not hold the id is skipped: range 100 to 199 is passed over for id
    // 250.
    if (id < lo || id > hi) continue;
    // A miss inside a matching range does not stop the walk; later records whose range holds the
    // id are still searched.
    if (findInRecord(chartId, cc.Address, rc.ulNextRecordAddress, id, unicode, text, room)) return CH2_OK;
  }
  return CH2_TEXT_NOT_FOUND;
}

// For each code up to the highest of rows 2 to 257, the first row of that
// code, as a walk from row 2 up would find it (0 for none), for the lookups
// made for every attribute read.
struct ATTRIBUTE_INDEX {
  std::vector<U16> row;
  ATTRIBUTE_INDEX() {
    U16 highest = 0;
    // The index needs one slot for every code up to the highest code found in rows 2 to 257.
    for (U16 i = 2; i < 258; i++) highest = std::max(highest, sglAttributeEncodingTable[i].code);
    row.assign((size_t)highest + 1, 0);
    // Walking down from 257 lets a lower row overwrite a higher row with the same code, so each
    // code keeps its first row: a code at rows 5 and 9 maps to 5.
    for (U16 i = 257; i >= 2; i--) row[sglAttributeEncodingTable[i].code] = i;
  }
};

const CH2_ATTRIBUTE_ROW* attributeRow(SINT code) {
  // Codes 0 and 1 map straight to rows 0 and 1; the index has no entries for them, and a 0 in it
  // means no row.
  if (code == 0 || code == 1) return &sglAttributeEncodingTable[code];
  // Built on the first lookup of a code above 1 and kept for every later call.
  static const ATTRIBUTE_INDEX index;
  if (code < 0 || (size_t)code >= index.row.size() || index.row[(size_t)code] == 0) return nullptr;
  return &sglAttributeEncodingTable[index.row[(size_t)code]];
}

struct LAYER_NAME {
  SINT id;
  const char* name;
  const char* types;  // "p", "l", "a", "o": the types that carry the name
};

// Layer ids step by 4, leaving the low two bits of a layer code free for the type.
const LAYER_NAME kLayers[] = {
    {4, "Address Area", "a"}, {8, "Admin Area", "la"}, {12, "Anchorage Area", "pla"},
    {16, "Annotation", "p"}, {20, "Buildings", "pa"}, {24, "Cables", "la"}, {28, "Control Point", "p"},
    {32, "Cultural Feature", "pla"}, {36, "Depth", "la"}, {40, "ENCtrf", "a"}, {44, "Ferry Way", "la"},
    {48, "Fish Area", "pla"}, {52, "Group", "o"}, {56, "Lake", "a"}, {60, "Land", "pla"},
    {64, "Landmark", "pla"}, {68, "Magnetic Anomalies", "pla"}, {72, "Manoeuvre", "o"}, {76, "Metadata", "a"},
    {80, "Military areas", "pa"}, {84, "Nature of seabed", "pla"}, {88, "Navaids", "pla"},
    {92, "Obstruction", "pla"}, {96, "Offshore struct.", "pla"}, {100, "Pipeline", "pla"}, {104, "Port", "pla"},
    {108, "Railway", "l"}, {112, "Relief", "pl"}, {116, "Restricted Area", "la"}, {120, "Road", "l"},
    {124, "Rocks", "p"}, {128, "Services", "pa"}, {132, "Settlement", "p"}, {136, "Shore line construction", "pla"},
    {140, "Spot Sounding", "p"}, {144, "Tides and Current", "pla"}, {148, "Track Routes", "pla"},
    {152, "Transportation", "p"}, {156, "Unsurveyed Areas", "a"}, {160, "Various", "pla"},
    {164, "Vegetation", "pla"}, {168, "Waste Area", "pa"}, {172, "Water Lines", "pla"}, {176, "Wrecks", "pa"},
    {180, "Swept Area", "a"},
};

const char* const* layerTable() {
  static const char* const* table = [] {
    static const char* t[256];
    // Codes with no name give an empty string rather than null.
    for (auto& e : t) e = "";
    t[0] = "ILLEGAL Point";
    t[1] = "ILLEGAL Line";
    t[2] = "ILLEGAL Area";
    t[3] = "ILLEGAL Other";
    // The type letter's position in "plao" is added to the id: Cables at 24 with "la" fills 25
    // (line) and 26 (area).
    for (const LAYER_NAME& l : kLayers)
      for (const char* p = l.types; *p != 0; p++) t[l.id + (SINT)(strchr("plao", *p) - "plao")] = l.name;
    return t;
  }();
  return table;
}

}  // namespace

// Reads the type-5 record into the language list, 7 bytes per language: two code letters, a
// Unicode flag byte and the address where that language's record chain starts.
U32 ch2_LoadLanguageDirectory(SINT chartId, RESOURCECONTEXT2* rc, UINT32* count) {
  U32 status = ch2_ChartPresence(chartId);
  if (status != CH2_OK) return status;
  rc->iChartDeviceId = chartId;
  RECORDCONTEXT2 r{};
  SetRecordContext(&r, chartId, 0);
  // Anything other than 5 from FindRecord means the file has no language directory.
  if (FindRecord(&r, 5) != 5) return CH2_NO_LANGUAGE_DIRECTORY;
  LANGUAGEDIRECTORY2& dir = rc->sLanguageDirectory;
  dir.iNumOfLanguages = 0;
  CHARTCONTEXT2* cc = &r.sChartContext;
  // Entries are read while 7 bytes remain in the record and fewer than CH2_MAX_LANGUAGES are held;
  // further entries are dropped.
  while (dir.iNumOfLanguages < CH2_MAX_LANGUAGES && (U64)cc->Address + 7 <= r.ulNextRecordAddress) {
    LANGUAGEDIRECTORYITEM2& item = dir.sLanglist[dir.iNumOfLanguages++];
    item.cLanguage[0] = (UCHAR)ch2_ReadByte(cc);
    item.cLanguage[1] = (UCHAR)ch2_ReadByte(cc);
    item.ucUnicodeIndicator = (UCHAR)ch2_ReadByte(cc);
    item.ulAddressOfTheResourceTable = ch2_ReadLong(cc);
  }
  if (count != nullptr) *count = (UINT32)dir.iNumOfLanguages;
  // Presence is checked again after reading; any status on this check other than
  // CH2_NOT_CHART_FILE still gives CH2_OK.
  return ch2_ChartPresence(chartId) == CH2_NOT_CHART_FILE ? CH2_NOT_CHART_FILE : CH2_OK;
}

U32 ch2_SetLanguage(const char* code, RESOURCECONTEXT2* rc) {
  const LANGUAGEDIRECTORY2& dir = rc->sLanguageDirectory;
  for (SINT i = 0; i < dir.iNumOfLanguages && i < CH2_MAX_LANGUAGES; i++) {
    // Only the first two characters are compared, and the first matching entry wins; on no match
    // the selection is left unchanged.
    if (dir.sLanglist[i].cLanguage[0] == (UCHAR)code[0] && dir.sLanglist[i].cLanguage[1] == (UCHAR)code[1]) {
      rc->usCurrentlySelectedLanguage = (UINT16)i;
      return CH2_OK;
    }
  }
  return CH2_LANGUAGE_UNKNOWN;
}

U32 ch2_GetLanguage(char* code, const RESOURCECONTEXT2* rc) {
  // The modulo keeps the index inside the list: a selection of 12 reads entry 2.
  const LANGUAGEDIRECTORYITEM2& item = rc->sLanguageDirectory.sLanglist[rc->usCurrentlySelectedLanguage % CH2_MAX_LANGUAGES];
  code[0] = (char)item.cLanguage[0];
  code[1] = (char)item.cLanguage[1];
  return CH2_OK;
}

// Caches each type-48 record's id range and body bounds for the selected language, so that
// ch2_GetResourceText can binary search the ranges instead of walking the chain.
U32 ch2_LoadTextResourceTable(RESOURCECONTEXT2* rc) {
  const LANGUAGEDIRECTORY2& dir = rc->sLanguageDirectory;
  if (rc->usCurrentlySelectedLanguage >= dir.iNumOfLanguages || rc->usCurrentlySelectedLanguage >= CH2_MAX_LANGUAGES)
    return CH2_LANGUAGE_NOT_LOADED;
  RESOURCETABLE2& t = rc->sTextResourceTable;
  t.iNumOfEntries = 0;
  const SINT id = rc->iChartDeviceId;
  RECORDCONTEXT2 r{};
  SINT n = 0;
  // Records run forward only, so the walk ends at the file's end at the
  // latest; a record that does not fit there ends the chain.
  SINT type = readRecord(&r, id, dir.sLanglist[rc->usCurrentlySelectedLanguage].ulAddressOfTheResourceTable);
  for (; type > 0; type = readRecord(&r, id, r.ulNextRecordAddress)) {
    if (type != 48 || r.ulRecordLength < 4) continue;
    // At capacity, the count and a chain address to resume from are kept, and the load reports
    // CH2_TEXT_TABLE_FULL.
    if (n == CH2_MAX_TEXT_RECORDS) {
      t.iNumOfEntries = n;
      t.ulAddressOfFirstRecordOutsideTable = r.ulNextRecordAddress;
      return CH2_TEXT_TABLE_FULL;
    }
    CHARTCONTEXT2 cc = r.sChartContext;
    t.usMinId[n] = (UINT16)ch2_ReadWord(&cc);
    t.usMaxId[n] = (UINT16)ch2_ReadWord(&cc);
    // The body starts after the two range words, which is where findInRecord expects the first
    // entry.
    t.ulStartAddress[n] = cc.Address;
    t.ulEndAddress[n] = r.ulNextRecordAddress;
    n++;
  }
  t.iNumOfEntries = n;
  // After a type-0 record the address that follows it is kept; any other end of the chain keeps
  // the file size.
  t.ulAddressOfFirstRecordOutsideTable = type == 0 ? r.ulNextRecordAddress : U_CHART_CACHE_u32GetFileSize(id);
  return CH2_OK;
}

// Walks the given language's whole chain without using the cached table.
U32 GetResourceTextFromLanguage(SINT chartId, UINT32 id, const LANGUAGEDIRECTORYITEM2* lang, void* text, UINT16* room) {
  return walkRecords(chartId, lang->ulAddressOfTheResourceTable, id, lang->ucUnicodeIndicator == 1, text, room);
}

U32 ch2_GetResourceText(UINT32 id, const RESOURCECONTEXT2* rc, void* text, UINT16* room) {
  // Ids below 9 return an empty text; the first byte is zeroed only when there is room for it.
  if (id < 9) {
    if (*room > 0) static_cast<UCHAR*>(text)[0] = 0;
    *room = 0;
    return CH2_TEXT_ID_TOO_LOW;
  }
  const LANGUAGEDIRECTORY2& dir = rc->sLanguageDirectory;
  const SINT sel = rc->usCurrentlySelectedLanguage;
  if (sel >= dir.iNumOfLanguages || sel >= CH2_MAX_LANGUAGES) return CH2_LANGUAGE_NOT_LOADED;
  const LANGUAGEDIRECTORYITEM2& lang = dir.sLanglist[sel];
  const bool unicode = lang.ucUnicodeIndicator == 1;
  const RESOURCETABLE2& t = rc->sTextResourceTable;
  const SINT chartId = rc->iChartDeviceId;
  // Kept so that the fallback to language 0 starts with the caller's room.
  const UINT16 wanted = *room;
  U32 status = CH2_TEXT_NOT_FOUND;
  const SINT n = t.iNumOfEntries < CH2_MAX_TEXT_RECORDS ? t.iNumOfEntries : CH2_MAX_TEXT_RECORDS;
  if (n <= 0) {
    status = walkRecords(chartId, lang.ulAddressOfTheResourceTable, id, unicode, text, room);
  } else if (id > t.usMaxId[n - 1]) {
    status = walkRecords(chartId, t.ulAddressOfFirstRecordOutsideTable, id, unicode, text, room);
  } else {
    // Binary search over the cached ranges, which depends on them rising and not overlapping.
    SINT lo = 0, hi = n - 1;
    while (lo <= hi) {
      const SINT mid = (lo + hi) / 2;
      if (id < t.usMinId[mid]) {
        hi = mid - 1;
      } else if (id > t.usMaxId[mid]) {
        lo = mid + 1;
      } else {
        // A range that holds the id but not the text, or an id between two ranges, ends as not
        // found without walking further records.
        if (findInRecord(chartId, t.ulStartAddress[mid], t.ulEndAddress[mid], id, unicode, text, room)) status = CH2_OK;
        break;
      }
    }
  }
  // Only a not-found result falls back to language 0, and only when another language is selected.
  if (status == CH2_TEXT_NOT_FOUND && sel != 0) {
    *room = wanted;
    status = GetResourceTextFromLanguage(chartId, id, &dir.sLanglist[0], text, room);
  }
  return status;
}

// The low two bits give the type (0 point, 1 line, 2 area, 3 other, as in the layer table): code
// 26 gives 2.
SINT ch2_GetLayerTypeFromLayerCode(SINT code) { return code & 3; }
// Clears the type bits: code 26 gives layer 24.
SINT ch2_GetLayerIDFromLayerCode(SINT code) { return code & 0xFC; }
const char* ch2_GetLayerTextDescription(SINT code) { return code >= 0 && code < 256 ? layerTable()[code] : ""; }

const CH2_S57_OBJECT* ch2_GetS57CodeTextPointer(SINT objectType) {
  // Object types outside 0 to 255 read row 0.
  return &sglS57CodeTranslationTable[objectType >= 0 && objectType < 256 ? objectType : 0];
}

const char* ch2_GetAttributeCodeTextPointer(SINT code) {
  const CH2_ATTRIBUTE_ROW* row = attributeRow(code);
  return row != nullptr ? row->acronym : nullptr;
}
const char* ch2_GetAttributeTextDescription(SINT code) { return ch2_GetAttributeCodeTextPointer(code); }

// Returns -1 and leaves the outputs untouched for an unknown code; otherwise it fills them and
// returns 0.
SINT ch2_GetAttributeDetailsFromAttributeCode(SINT code, SINT16* divisor, UCHAR* unit, UCHAR* flag) {
  const CH2_ATTRIBUTE_ROW* row = attributeRow(code);
  if (row == nullptr) return -1;
  *divisor = row->divisorOrText;
  *unit = row->unit;
  *flag = row->flag1;
  return 0;
}

char ch2_GetAttributeStorageType(SINT code) {
  const CH2_ATTRIBUTE_ROW* row = attributeRow(code);
  return row != nullptr ? row->letter : 0;
}

const char* ch2_GetAttributeEnumText(SINT code, SINT value) {
  const CH2_ATTRIBUTE_ROW* row = attributeRow(code);
  // Only rows lettered 'E' or 'L' have enumerated texts.
  if (row == nullptr || (row->letter != 'E' && row->letter != 'L')) return nullptr;
  // Values 254 and above share the system texts 1 and 2 for every enumerated attribute.
  if (value == 254) return cglSystemTextResourcesEnglish[1];
  if (value > 254) return cglSystemTextResourcesEnglish[2];
  // Only the attribute's own texts: a value beyond them has none.
  if (value <= 0 || value > row->textCount) return nullptr;
  // An attribute's texts start at divisorOrText: value 3 with divisorOrText 40 gives text 42.
  return cglSystemTextResourcesEnglish[row->divisorOrText + value - 1];
}

SINT ch2_PositionOfAttributeInList(SINT objectType, SINT code) {
  const CH2_S57_OBJECT* row = ch2_GetS57CodeTextPointer(objectType);
  // The list ends at the first 0 or after 64 entries; -1 means the code is not in it.
  for (SINT p = 0; p < 64 && row->attributes[p] != 0; p++)
    if (row->attributes[p] == code) return p;
  return -1;
}

SINT ch2_AttributeAtPositionForS57(SINT objectType, SINT position) {
  // Positions outside 0 to 63 give 0, the same value that marks the end of a list.
  if (position < 0 || position > 63) return 0;
  return ch2_GetS57CodeTextPointer(objectType)->attributes[position];
}
