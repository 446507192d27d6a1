// The constant code tables behind the lookups of ch2_text.h.
#pragma once

#include "source/chartengine/ch2_text.h"

// One row of the attribute table: acronym, code, storage letter, unit code,
// two flag bytes, the divisor of a numeric letter or, for the letters E and
// L, the index of the first value text, and the count of value texts.
struct CH2_ATTRIBUTE_ROW {
  char acronym[8];
  UINT16 code;
  char letter;
  UCHAR unit;
  UCHAR flag1, flag2;
  SINT16 divisorOrText;
  UINT16 textCount;
};

extern const CH2_S57_OBJECT sglS57CodeTranslationTable[256];
extern const CH2_ATTRIBUTE_ROW sglAttributeEncodingTable[259];
extern const char* const cglSystemTextResourcesEnglish[];
extern const SINT cglSystemTextResourcesEnglishCount;
