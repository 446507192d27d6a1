// Texts of a chart file (a language directory with one chain of text
// resource records per language, looked up by text id) and the constant
// code tables: layer names, S-57 object types with their attribute lists,
// attribute storage types and the English texts of enumerated values.
#pragma once

#include "source/chartengine/ch2_types.h"

constexpr U32 CH2_LANGUAGE_UNKNOWN = 0x10008113u;
constexpr U32 CH2_TEXT_NOT_FOUND = 0x10008114u;
constexpr U32 CH2_TEXT_ID_TOO_LOW = 0x10008115u;
constexpr U32 CH2_TEXT_TABLE_FULL = 0x10008128u;
constexpr U32 CH2_NO_LANGUAGE_DIRECTORY = 0x811Cu;
constexpr U32 CH2_LANGUAGE_NOT_LOADED = 0x8126u;

constexpr SINT CH2_MAX_LANGUAGES = 10;
constexpr SINT CH2_MAX_TEXT_RECORDS = 5000;

struct LANGUAGEDIRECTORYITEM2 {
  UCHAR cLanguage[2];
  UCHAR ucUnicodeIndicator;
  UINT32 ulAddressOfTheResourceTable;
};

struct LANGUAGEDIRECTORY2 {
  SINT iNumOfLanguages;
  LANGUAGEDIRECTORYITEM2 sLanglist[CH2_MAX_LANGUAGES];
};

struct RESOURCETABLE2 {
  SINT iNumOfEntries;
  UINT32 ulAddressOfFirstRecordOutsideTable;
  UINT32 ulStartAddress[CH2_MAX_TEXT_RECORDS];
  UINT16 usMinId[CH2_MAX_TEXT_RECORDS];
  UINT16 usMaxId[CH2_MAX_TEXT_RECORDS];
  // Where each text record's body ends: a record whose last text lies
  // below the wanted id ends the search there.
  UINT32 ulEndAddress[CH2_MAX_TEXT_RECORDS];
};

struct RESOURCECONTEXT2 {
  SINT iChartDeviceId;
  UINT16 usCurrentlySelectedLanguage;
  LANGUAGEDIRECTORY2 sLanguageDirectory;
  RESOURCETABLE2 sTextResourceTable;
};

U32 ch2_LoadLanguageDirectory(SINT chartId, RESOURCECONTEXT2* rc, UINT32* count);
U32 ch2_SetLanguage(const char* code, RESOURCECONTEXT2* rc);
U32 ch2_GetLanguage(char* code, const RESOURCECONTEXT2* rc);
U32 ch2_LoadTextResourceTable(RESOURCECONTEXT2* rc);
// Copies at most *room bytes of the text (8-bit characters, or 16-bit
// characters of a Unicode language, low byte first) and sets *room to the
// count copied; no terminator is added.
U32 ch2_GetResourceText(UINT32 id, const RESOURCECONTEXT2* rc, void* text, UINT16* room);
U32 GetResourceTextFromLanguage(SINT chartId, UINT32 id, const LANGUAGEDIRECTORYITEM2* lang, void* text, UINT16* room);

// One row of the object type table.
struct CH2_S57_OBJECT {
  char acronym[7];
  UCHAR point, line, area;
  UCHAR code;
  UCHAR layerId;
  UINT16 attributes[64];
};

SINT ch2_GetLayerTypeFromLayerCode(SINT code);
SINT ch2_GetLayerIDFromLayerCode(SINT code);
const char* ch2_GetLayerTextDescription(SINT code);
const CH2_S57_OBJECT* ch2_GetS57CodeTextPointer(SINT objectType);
// Null when the code is not in the table.
const char* ch2_GetAttributeCodeTextPointer(SINT code);
const char* ch2_GetAttributeTextDescription(SINT code);
SINT ch2_GetAttributeDetailsFromAttributeCode(SINT code, SINT16* divisor, UCHAR* unit, UCHAR* flag);
// The storage letter; 0 when the code is not in the table.
char ch2_GetAttributeStorageType(SINT code);
// Null when the value has no text.
const char* ch2_GetAttributeEnumText(SINT code, SINT value);
SINT ch2_PositionOfAttributeInList(SINT objectType, SINT code);
SINT ch2_AttributeAtPositionForS57(SINT objectType, SINT position);
