// Database reads shared by the accessory tasks: a key's value or a fallback
// when it holds none, and a text record in the language the unit shows.
#pragma once

#include "source/common/language.h"
#include "source/core/h_database.h"

inline const char* ACC_pcText(DB_TEXT_RECORD record) {
  U32 language = 0;
  if (!H_DATABASE_bFetchU32(FCID("SLNG"), &language) || language >= (U32)NUMBER_OF_LANGUAGES) language = 0;
  return record[language];
}
inline U32 ACC_u32Fetch(FOURCHARID key, U32 fallback) {
  U32 v = fallback;
  return H_DATABASE_bFetchU32(key, &v) ? v : fallback;
}
inline F32 ACC_fFetch(FOURCHARID key, F32 fallback) {
  F32 v = fallback;
  return H_DATABASE_bFetchFloat(key, &v) ? v : fallback;
}
inline bool ACC_bFetch(FOURCHARID key, bool fallback) {
  BOOLEAN v = fallback ? TRUE : FALSE;
  return H_DATABASE_bFetchBoolean(key, &v) ? v != FALSE : fallback;
}
