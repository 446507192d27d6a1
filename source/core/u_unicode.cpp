// Code-page conversion through the one fixed table.
#include "source/core/u_unicode.h"

#include <cstring>

#include "source/common/language.h"

namespace {

// Column of the language's variant in the table, or 0 when the language or
// its font set has none.
int variant_column(int language) {
  // Languages outside 0..21 get column 0, which every caller reads as "no variant".
  if (language < 0 || language > 21) {
    return 0;
  }
  // Only font sets 1 and 2 have a column; columns 0 and 1 hold the code unit's bytes, so 0 is free
  // to mean none.
  switch (g_eFontSet[language]) {
    case FONT_SET_1:
      return UNICODE_TABLE_COLUMN_SET_1;
    case FONT_SET_2:
      return UNICODE_TABLE_COLUMN_SET_2;
    default:
      return 0;
  }
}

void write_error(U8* output, int maxLength) {
  static const char kError[] = "U-ERR";
  if (maxLength <= 0) {
    return;
  }
  // n leaves room for the zero: maxLength 3 copies "U-" and ends it at index 2, while maxLength 6
  // or more copies all five characters.
  const size_t n = (size_t)maxLength < sizeof kError ? (size_t)maxLength - 1 : sizeof kError - 1;
  memcpy(output, kError, n);
  output[n] = 0;
}

// The byte of code point u in the variant's column, 0 when it has none (a
// code point stands in one row at most).
U8 u8Byte(U16 u, int column) {
  // Each character scans all rows, and the first matching row wins.
  for (int row = 0; row < UNICODE_TABLE_ROWS; row++) {
    if (U_UNICODE_u16TableCodePoint(row) == u) {
      return Unicode_Table_Hex[row][column];
    }
  }
  return 0;
}

// Stand-ins for Latin-1 characters that a variant may lack.
struct STAND_IN {
  U8 latin1;
  char instead;
};
// An entry is tried only when the character itself has no byte; its replacement is looked up in
// the same column, and when that also gives 0 the character is dropped.
constexpr STAND_IN kStandIns[] = {
    {';', ','},  {'[', '('},  {']', ')'},  {'{', '('},  {'}', ')'},  {'<', '('},  {'>', ')'},  {'|', '/'},
    {'_', '-'},  {'~', '-'},  {'`', '\''}, {'&', '+'},  {0xAB, '"'}, {0xBB, '"'}, {0xB4, '\''}, {0xD7, 'x'},
    {0xF7, '/'}, {0xC0, 'A'}, {0xC1, 'A'}, {0xC2, 'A'}, {0xC3, 'A'}, {0xC4, 'A'}, {0xC5, 'A'}, {0xC7, 'C'},
    {0xC8, 'E'}, {0xC9, 'E'}, {0xCA, 'E'}, {0xCB, 'E'}, {0xCC, 'I'}, {0xCD, 'I'}, {0xCE, 'I'}, {0xCF, 'I'},
    {0xD0, 'D'}, {0xD1, 'N'}, {0xD2, 'O'}, {0xD3, 'O'}, {0xD4, 'O'}, {0xD5, 'O'}, {0xD6, 'O'}, {0xD8, 'O'},
    {0xD9, 'U'}, {0xDA, 'U'}, {0xDB, 'U'}, {0xDC, 'U'}, {0xDD, 'Y'}, {0xE0, 'a'}, {0xE1, 'a'}, {0xE2, 'a'},
    {0xE3, 'a'}, {0xE4, 'a'}, {0xE5, 'a'}, {0xE7, 'c'}, {0xE8, 'e'}, {0xE9, 'e'}, {0xEA, 'e'}, {0xEB, 'e'},
    {0xEC, 'i'}, {0xED, 'i'}, {0xEE, 'i'}, {0xEF, 'i'}, {0xF0, 'd'}, {0xF1, 'n'}, {0xF2, 'o'}, {0xF3, 'o'},
    {0xF4, 'o'}, {0xF5, 'o'}, {0xF6, 'o'}, {0xF8, 'o'}, {0xF9, 'u'}, {0xFA, 'u'}, {0xFB, 'u'}, {0xFC, 'u'},
    {0xFD, 'y'}, {0xFF, 'y'},
};

}  // namespace

void U_UNICODE_vLatin1ToXJ(U8* output, const char* input, int maxLength, int language) {
  if (output == nullptr || maxLength <= 0) {
    return;
  }
  int column = variant_column(language);
  // Unlike the other two conversions, a bad language falls back to font set 1 instead of failing.
  if (column == 0) {
    column = UNICODE_TABLE_COLUMN_SET_1;
  }
  int written = 0;
  // Stops after maxLength - 1 bytes so that the terminating zero always fits; a null input gives
  // the empty string.
  for (const char* p = input; p != nullptr && *p != 0 && written < maxLength - 1; p++) {
    const U8 c = (U8)*p;
    U8 b = u8Byte(c, column);
    // The b == 0 test ends the search at the first entry whose replacement has a byte.
    for (size_t k = 0; b == 0 && k < sizeof kStandIns / sizeof kStandIns[0]; k++) {
      if (kStandIns[k].latin1 == c) {
        b = u8Byte((U8)kStandIns[k].instead, column);
      }
    }
    if (b != 0) {
      output[written++] = b;
    }
  }
  output[written] = 0;
}

void U_UNICODE_vFromXJ(U16* output, const U8* input, int maxLength, int language) {
  if (maxLength <= 0) {
    return;
  }
  const int column = variant_column(language);
  // output[0] is written even for a null input, so output must not be null.
  if (column == 0 || input == nullptr || input[0] == 0 || maxLength < 2) {
    output[0] = 0;
    return;
  }
  int written = 0;
  for (const U8* p = input; *p != 0 && written < maxLength - 1; p++) {
    // The break keeps the first, lowest code point when a byte stands in several rows.
    U16 unit = 0x002E;
    for (int row = 0; row < UNICODE_TABLE_ROWS; row++) {
      if (Unicode_Table_Hex[row][column] == *p) {
        unit = U_UNICODE_u16TableCodePoint(row);
        break;
      }
    }
    output[written++] = unit;
  }
  output[written] = 0;
}

void U_UNICODE_vToXJ(U8* output, const U16* input, int maxLength, int language) {
  const int column = variant_column(language);
  if (column == 0 || input == nullptr || input[0] == 0 || maxLength < 2) {
    write_error(output, maxLength);
    return;
  }
  int written = 0;
  // Only kept bytes count toward maxLength, so dropped characters use no space.
  for (const U16* p = input; *p != 0 && written < maxLength - 1; p++) {
    const U8 b = u8Byte(*p, column);
    if (b != 0) {
      output[written++] = b;
    }
  }
  // Bytes already written are overwritten from the start by the error text.
  if (written == 0) {
    write_error(output, maxLength);
    return;
  }
  output[written] = 0;
}
