// The autopilot link's settings keys (t_keelar_config.h).
#include "source/autopilot/t_keelar_config.h"

#include <initializer_list>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"

namespace {

FOURCHARID Fc(const char* s) { return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]); }

struct KEY {
  const char* key;
  U32 value;
  DATA_TYPE type;
};
// The whole-number keys not created with the live ones.
constexpr KEY s_aKeys[] = {
    {"IDWP", 0xFFFF, D_UNKNOWN}, {"IPSL", 0xFFFF, D_UNKNOWN}, {"SATO", 1, D_UNKNOWN}, {"SIHL", 1, D_UNKNOWN},
    {"SIID", 1, D_UNKNOWN},      {"SINC", 1, D_UNKNOWN},      {"SIAP", 0, D_UNKNOWN},
};
// The distances, in feet.
struct DISTANCE {
  const char* key;
  F32 feet;
};
constexpr DISTANCE s_aDistances[] = {{"SIAA", 50.0f}, {"SIOC", 50.0f}, {"SIBT", 528.0f}, {"IPFO", 0.0f}};

F32 fFeet(F32 feet) { return (F32)dConvertToInternal(feet, D_DISTANCE, U_FEET); }

}  // namespace

void T_KEELAR_vCreateConfigKeys(void) {
  for (const KEY& k : s_aKeys) {
    DB_DATA_TYPE v{};
    v.u32Val = k.value;
    const DB_ATTRIBUTES a = {k.type, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(Fc(k.key), &v, P_NORMAL, &a);
  }
  for (const DISTANCE& d : s_aDistances) {
    DB_DATA_TYPE v{};
    v.fVal = fFeet(d.feet);
    const DB_ATTRIBUTES a = {D_DISTANCE, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(Fc(d.key), &v, P_NORMAL, &a);
  }
  DB_DATA_TYPE v{};
  v.fVal = 0.0f;
  const DB_ATTRIBUTES a = {D_HEADING, nullptr, DB_NO_TIMEOUT};
  H_DATABASE_vReadOrSetDefault(FCID("ITRK"), &v, P_NORMAL, &a);
}

void T_KEELAR_vSetConfigDefaults(U32 u32Priority) {
  for (const char* key : {"SIAA", "SIOC"})
    (void)H_DATABASE_bUpdateEverythingFloat(Fc(key), fFeet(50.0f), u32Priority, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SIAP"), FALSE, u32Priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("SIBT"), fFeet(528.0f), u32Priority, D_DISTANCE, nullptr,
                                          DB_NO_TIMEOUT);
  U32 now = 0;
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SICT"), now, u32Priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
