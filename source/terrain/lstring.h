// A minimal owned string for file paths.
#pragma once

#include "source/base/types.h"

// An owned, NUL-terminated heap string; LString_Destructor frees it and leaves text null.
struct LString {
  char* text;  // null when empty
};

void LString_LString(LString* s);
void LString_LString2(LString* s, const char* text);
void LString_Set(LString* s, const char* text);
void LString_SetNullStr(LString* s);
char* LString_StrPtr(const LString* s);
S32 LString_Length(const LString* s);
BOOLEAN LString_IsEqualString(const LString* s, const char* text);
void LString_Destructor(LString* s);
// The 1-based position of the last c, or 0 when c is absent.
S32 LString_OffsetCharEnd(const LString* s, char c);
void LString_CopyChars(const LString* s, S32 from, S32 to, LString* dest);
void LString_GetExtension(const LString* s, LString* dest);
void LString_SplitFilePath(const LString* s, LString* folder, LString* name);
