/*
 * Manages an owned C string, kept as one heap copy from H_MEMORY_pvMalloc, with null meaning no
 * text. Each setter builds the new copy before freeing the old one, so the source may be the
 * string's own text. The path helpers find the last '/' or '.' with LString_OffsetCharEnd, whose
 * 1-based result feeds LString_CopyChars or a direct copy of the leading characters.
 */
#include "source/terrain/lstring.h"

#include "source/lsvc/lsvc.h"

#include <strings.h>
#include <cstring>

namespace {

// Copies exactly n bytes and adds a terminator, so text must hold at least n bytes.
char* pcCopy(const char* text, size_t n) {
  char* p = (char*)H_MEMORY_pvMalloc(n + 1);
  memcpy(p, text, n);
  p[n] = '\0';
  return p;
}

}  // namespace

void LString_LString(LString* s) { s->text = nullptr; }

void LString_LString2(LString* s, const char* text) { s->text = pcCopy(text, strlen(text)); }

void LString_Set(LString* s, const char* text) {
  char* p = pcCopy(text, strlen(text));  // the text may be the old one's
  LString_Destructor(s);
  s->text = p;
}

// Keeps the buffer and makes it empty; a null text stays null.
void LString_SetNullStr(LString* s) {
  if (s->text != nullptr) s->text[0] = '\0';
}

char* LString_StrPtr(const LString* s) { return s->text; }

S32 LString_Length(const LString* s) { return s->text != nullptr ? (S32)strlen(s->text) : 0; }

BOOLEAN LString_IsEqualString(const LString* s, const char* text) {
  // The comparison ignores case. A null on either side gives FALSE, even when both are null.
  return s->text != nullptr && text != nullptr && strcasecmp(s->text, text) == 0 ? TRUE : FALSE;
}

void LString_Destructor(LString* s) {
  if (s->text != nullptr) H_MEMORY_vFree(s->text);
  s->text = nullptr;
}

// The 1-based position of the last c, which is also the number of characters up to and including
// it. Example: "a/b.c" with '/' gives 2. It gives 0 when c is absent, when the text is null, or
// when c is '\0'.
S32 LString_OffsetCharEnd(const LString* s, char c) {
  if (s->text == nullptr) return 0;
  const char* p = strrchr(s->text, c);
  return p != nullptr && c != '\0' ? (S32)(p - s->text) + 1 : 0;
}

// from and to are 1-based and inclusive, clamped so that to ≤ length, from ≤ to and from ≥ 1.
// Example: "abcdef" from 2 to 4 gives "bcd", and from 0 to 2 gives "ab". An empty source leaves
// dest unchanged.
void LString_CopyChars(const LString* s, S32 from, S32 to, LString* dest) {
  const S32 length = LString_Length(s);
  if (length == 0) return;
  if (to > length) to = length;
  if (from > to) from = to;
  if (from < 1) from = 1;
  // A to below 1 leaves to < from after clamping, so dest becomes the empty string.
  const S32 n = to >= from ? to - from + 1 : 0;
  char* p = pcCopy(s->text + from - 1, (size_t)n);
  LString_Destructor(dest);
  dest->text = p;
}

void LString_GetExtension(const LString* s, LString* dest) {
  // Example: "a.txt" has its dot at position 2 and length 5, so characters 3 to 5 give "txt". No
  // dot, or a dot as the last character, gives "".
  const S32 dot = LString_OffsetCharEnd(s, '.');
  const S32 length = LString_Length(s);
  if (dot == 0 || dot == length) {
    LString_Set(dest, "");
    return;
  }
  LString_CopyChars(s, dot + 1, length, dest);
}

void LString_SplitFilePath(const LString* s, LString* folder, LString* name) {
  // folder takes everything up to and including the last '/', and name takes the rest. Example:
  // "maps/a.dds" gives "maps/" and "a.dds". Either output may be null to skip it.
  const S32 slash = LString_OffsetCharEnd(s, '/');
  const S32 length = LString_Length(s);
  const char* text = s->text != nullptr ? s->text : "";
  if (folder != nullptr) {
    char* p = pcCopy(text, (size_t)slash);
    LString_Destructor(folder);
    folder->text = p;
  }
  if (name != nullptr) {
    char* p = pcCopy(text + slash, (size_t)(length - slash));
    LString_Destructor(name);
    name->text = p;
  }
}
