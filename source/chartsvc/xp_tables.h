// The generated text tables of the object descriptions (tools/xp_tables.py).
#pragma once

#include "source/chartengine/ch2_types.h"

constexpr S32 XP_PHRASE_ROWS = 198;
constexpr S32 XP_ATTRIBUTE_NAMES = 228;
constexpr S32 XP_SYSTEM_TEXTS = 1512;
constexpr S32 XP_SYSTEM_TEXT_INDICES = 1686;

extern const char* const xp_EnglishTable[198];
extern const char* const xp_FrenchTable[198];
extern const char* const xp_GermanTable[198];
extern const char* const xp_ItalianTable[198];
extern const char* const xp_SpanishTable[198];
// Entry c + 1 names attribute code c; entry 1 is empty.
extern const char* const xp_EnglishAttributeTable[229];
extern const char* const xp_FrenchAttributeTable[229];
extern const char* const xp_GermanAttributeTable[229];
extern const char* const xp_ItalianAttributeTable[229];
extern const char* const xp_SpanishAttributeTable[229];
// English system texts 96 to 1512; 1 to 95 are the chart engine's own.
extern const char* const xp_EnglishSystemTextResourcesExtension[1512 - 95];
// The other languages' system texts 1 to 1512.
extern const char* const xp_FrenchSystemTextResourcesTable[1512];
extern const char* const xp_GermanSystemTextResourcesTable[1512];
extern const char* const xp_ItalianSystemTextResourcesTable[1512];
extern const char* const xp_SpanishSystemTextResourcesTable[1512];
extern const S32 xp_SystemTextResourcesLL[1686];
// Per row of the chart engine's attribute table: the base index of its
// value texts in xp_SystemTextResourcesLL, 0 when it has none.
extern const UINT16 xp_AttributeTextBase[259];
