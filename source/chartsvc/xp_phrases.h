// The language-independent phrases and the values handed to them.
#pragma once

#include "source/chartsvc/xp_priv.h"

namespace xp {

// An attribute of a class in a description: whether present, its code, the
// entry it stands in and a copy of its value.
struct VALUE {
  bool present;
  UINT code;
  SINT entry;
  XP_OBJECT_VALUE value;
};
VALUE valueOf(UINT cls, UINT attribute, const XP_OBJ_DESCR* d);

struct NAME {
  bool present = false;
  char text[XP_TEXT_SIZE];
};
NAME nameOf(UINT cls, const XP_OBJ_DESCR* d);

U32 xp_lang_idependent_phrase01(UINT cls, const XP_OBJ_DESCR* d, const NAME& name, const VALUE& category,
                                const VALUE& measured, const VALUE& third, char* out);
U32 xp_lang_idependent_phrase02(UINT cls, const XP_OBJ_DESCR* d, const NAME& name, const VALUE& first,
                                const VALUE& second, char* out);
U32 xp_lang_idependent_phrase03(UINT cls, const XP_OBJ_DESCR* d, const NAME& name, const VALUE& first,
                                const VALUE& second, const VALUE& unit, char* out);
U32 xp_lang_idependent_phrase04(UINT cls, const NAME& name, const VALUE& v, char* out);
U32 xp_lang_idependent_phrase05(UINT cls, const NAME& name, const VALUE& v, char* out);
U32 xp_lang_idependent_phrase06(UINT cls, const NAME& name, const VALUE& first, const VALUE& second, char* out);
U32 xp_lang_idependent_phrase07(UINT cls, const XP_OBJ_DESCR* d, const NAME& name, const VALUE& measured,
                                const VALUE& unit, char* out);
U32 xp_lang_idependent_phrase08(char* out);
U32 xp_lang_idependent_phrase09(UINT cls, const NAME& name, char* out);
U32 xp_lang_idependent_phrase10(UINT cls, const VALUE& first, const NAME& name, const VALUE& second, char* out);
U32 xp_lang_idependent_phrase11(const XP_OBJ_DESCR* d, char* out);
U32 xp_lang_idependent_phrase12(UINT cls, const VALUE& v, char* out);

}  // namespace xp
