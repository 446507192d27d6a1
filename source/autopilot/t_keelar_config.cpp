// The autopilot link's settings keys (t_keelar_config.h).
#include "source/autopilot/t_keelar_config.h"

#include <initializer_list>
#include <iterator>

#include "source/autopilot/gmsg_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"

namespace {


// One whole-number setting created at start-up: its name, the default written when no saved value
// exists, and its data type. Every entry below uses D_UNKNOWN.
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
// Defaults given in feet. fFeet converts them to the database's internal distance unit before they
// are stored.
constexpr DISTANCE s_aDistances[] = {{"SIAA", 50.0f}, {"SIOC", 50.0f}, {"SIBT", 528.0f}, {"IPFO", 0.0f}};

F32 fFeet(F32 feet) { return (F32)dConvertToInternal(feet, D_DISTANCE, U_FEET); }

}  // namespace

// H_DATABASE_vReadOrSetDefault keeps a value already saved, so these defaults only fill keys that
// are missing. ITRK is created separately because its type is D_HEADING.
void T_KEELAR_vCreateConfigKeys(void) {
  for (const KEY& k : s_aKeys) {
    DB_DATA_TYPE v{};
    v.u32Val = k.value;
    const DB_ATTRIBUTES a = {k.type, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(KEELAR_Fc(k.key), &v, P_NORMAL, &a);
  }
  for (const DISTANCE& d : s_aDistances) {
    DB_DATA_TYPE v{};
    v.fVal = fFeet(d.feet);
    const DB_ATTRIBUTES a = {D_DISTANCE, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_vReadOrSetDefault(KEELAR_Fc(d.key), &v, P_NORMAL, &a);
  }
  DB_DATA_TYPE v{};
  v.fVal = 0.0f;
  const DB_ATTRIBUTES a = {D_HEADING, nullptr, DB_NO_TIMEOUT};
  H_DATABASE_vReadOrSetDefault(FCID("ITRK"), &v, P_NORMAL, &a);
}

// Unlike creation, this overwrites the current values at the priority given. SINC, SIID, SATO and
// the rest are left as they are.
void T_KEELAR_vSetConfigDefaults(U32 u32Priority) {
  for (const char* key : {"SIAA", "SIOC"})
    (void)H_DATABASE_bUpdateEverythingFloat(KEELAR_Fc(key), fFeet(50.0f), u32Priority, D_DISTANCE, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SIAP"), FALSE, u32Priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("SIBT"), fFeet(528.0f), u32Priority, D_DISTANCE, nullptr,
                                          DB_NO_TIMEOUT);
  // If IDTM cannot be fetched, now stays 0 and SICT is set to 0.
  U32 now = 0;
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
  (void)H_DATABASE_bUpdateEverythingU32(FCID("SICT"), now, u32Priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

namespace {

// The order of this list is the order of the items in the start-up list that is sent.
constexpr const char* s_apcTravelling[] = {"SWID", "SIID", "SATO", "SIAA", "SINC", "SIOC", "SIAP", "SIBT"};
// The start-up list of the first connection ever: besides the travelling
// keys, the unit's language, time and units.
constexpr const char* s_apcFirstConnection[] = {"SWID", "SIID", "SIAA", "SIOC", "SINC", "SATO",
                                                "SLNG", "SDST", "SLTZ", "SUDP", "SUDS", "SUTE",
                                                "SUSP", "SIDF", "SITF", "SIAP", "SIBT"};

// A key the unit shares with the autopilot: the start-up list's and the
// automatic upload's switch. The autopilot writes no other (not the unit's
// live keys, mailboxes or the navigation rule).
bool bSharedKey(FOURCHARID key) {
  // SIAU is shared even though it is in neither list, so it is never sent at start-up but is
  // accepted from the autopilot.
  if (key == KEELAR_Fc("SIAU")) return true;
  for (const char* k : s_apcFirstConnection)
    if (KEELAR_Fc(k) == key) return true;
  return false;
}

void vAnswerOne(MBOX mbox, const GMSG_INFO* pInfo) {
  const U32 ok = KL_STATUS_SUCCESS;
  KEELAR_vAnswer(mbox, pInfo, GMSG_ID_KEELAR_ACK, &DT_UNSIGNED32, &ok);
}

}  // namespace

BOOLEAN T_KEELAR_bIsTravellingKey(FOURCHARID key) {
  for (const char* k : s_apcTravelling)
    if (KEELAR_Fc(k) == key) return TRUE;
  return FALSE;
}

// Only SIBT is stored as a float. It travels as a whole number in thousandths of the internal
// unit.
U32 T_KEELAR_u32ConfigValue(FOURCHARID key) {
  if (key == FCID("SIBT")) {
    F32 f = 0.0f;
    (void)H_DATABASE_bFetchFloat(key, &f);
    // Example: 528.0 becomes 528000 and 1.2345 becomes 1234, because the cast truncates. Zero or a
    // negative value gives 0.
    return f > 0.0f ? (U32)((F64)f * 1000.0) : 0u;
  }
  U32 v = 0;
  (void)H_DATABASE_bFetchU32(key, &v);
  return v;
}

// SICT is stamped first, so the item sent carries the same time the unit keeps.
void T_KEELAR_vSetConfigItem(FOURCHARID key, U32 u32Value) {
  U32 now = 0;
  (void)H_DATABASE_bFetchU32(FCID("IDTM"), &now);
  (void)H_DATABASE_bUpdateValueU32(FCID("SICT"), now, P_NORMAL);
  const GMSG_KEELAR_CFGITEM item{now, key, u32Value};
  KEELAR_vSend(GMSG_ID_KEELAR_CONFIG_ITEM, &DT_GMSG_KEELAR_CFGITEM, &item);
}

void T_KEELAR_vTakeConfigItem(FOURCHARID key, U32 u32Value, U32 u32Time) {
  // Any key outside the shared set is refused here, before any write.
  if (!bSharedKey(key)) {
    log_me("KEELAR: setting %.4s from the autopilot refused: not a shared setting",
           reinterpret_cast<const char*>(&key));
    return;
  }
  // The mailbox is unregistered around the write. Otherwise the change would return as a unit
  // change and be sent back to the autopilot.
  const bool travelling = T_KEELAR_bIsTravellingKey(key) != FALSE;
  // The write is not to come back as a change of the unit's to send.
  if (travelling) H_DATABASE_vUnregisterMailbox(key, M_KEELAR);
  // This reverses T_KEELAR_u32ConfigValue: 528000 becomes 528.0.
  if (key == FCID("SIBT")) {
    (void)H_DATABASE_bUpdateEverythingFloat(key, (F32)((F64)u32Value * 0.001), P_NORMAL, D_DISTANCE, nullptr,
                                            DB_NO_TIMEOUT);
  } else {
    (void)H_DATABASE_bUpdateValueU32(key, u32Value, P_NORMAL);
  }
  (void)H_DATABASE_bUpdateValueU32(FCID("SICT"), u32Time, P_NORMAL);
  // This registration must match the one the task makes at start-up, or later unit changes to this
  // key would stop reaching the autopilot.
  if (travelling) (void)H_DATABASE_bRegisterForDataWithConditions(key, M_KEELAR, TRUE, FALSE, FALSE);
  log_me("KEELAR: setting %.4s %u from the autopilot", reinterpret_cast<const char*>(&key), (unsigned)u32Value);
}

BOOLEAN T_KEELAR_bKeelarConfigSync(BOOLEAN bFirstConnection) {
  const char* const* keys = bFirstConnection ? s_apcFirstConnection : s_apcTravelling;
  const U32 n = bFirstConnection ? (U32)std::size(s_apcFirstConnection) : (U32)std::size(s_apcTravelling);
  U32 stamp = 0;
  (void)H_DATABASE_bFetchU32(FCID("SICT"), &stamp);
  // A SICT of 0 means no stamp yet. IDTM is used instead and is saved only if it is nonzero.
  if (stamp == 0) {
    (void)H_DATABASE_bFetchU32(FCID("IDTM"), &stamp);
    if (stamp != 0) (void)H_DATABASE_bUpdateValueU32(FCID("SICT"), stamp, P_NORMAL);
  }
  // The no-wait allocation may fail. When it does, nothing is sent and the caller gets FALSE.
  auto* items = static_cast<GMSG_KEELAR_DBCONFIG*>(H_MEMORY_pvMallocNoWait(n * sizeof(GMSG_KEELAR_DBCONFIG)));
  if (items == nullptr) {
    log_me("KEELAR: no room for the start-up configuration");
    return FALSE;
  }
  for (U32 i = 0; i < n; ++i) {
    const FOURCHARID key = KEELAR_Fc(keys[i]);
    items[i] = GMSG_KEELAR_DBCONFIG{key, T_KEELAR_u32ConfigValue(key)};
  }
  // The count and the array length are both n. items is freed as soon as KEELAR_vSend returns.
  const GMSG_KEELAR_CFGLIST list{stamp, n, DYNAMIC_ARRAY{(S32)n, items}};
  KEELAR_vSend(GMSG_ID_KEELAR_STARTUP_CONFIG, &DT_GMSG_KEELAR_CFGLIST, &list);
  H_MEMORY_vFree(items);
  log_me("KEELAR: start-up configuration of %u settings sent", (unsigned)n);
  return TRUE;
}

BOOLEAN T_KEELAR_bGmsgConfigItem(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* c = static_cast<const GMSG_KEELAR_CFGITEM*>(pInfo->pStructMsg);
  T_KEELAR_vTakeConfigItem(c->tConfigId, c->u32ConfigValu, c->u32TimeStamp);
  vAnswerOne(mbox, pInfo);
  return TRUE;
}

// SICT takes the list's stamp even when every item is refused or the list is empty.
BOOLEAN T_KEELAR_bGmsgConfigList(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* l = static_cast<const GMSG_KEELAR_CFGLIST*>(pInfo->pStructMsg);
  (void)H_DATABASE_bUpdateValueU32(FCID("SICT"), l->u32TimeStamp, P_NORMAL);
  const auto* items = static_cast<const GMSG_KEELAR_DBCONFIG*>(l->daConfigItems.pData);
  // Only the items the array holds, whatever the count claims.
  const U32 held = l->daConfigItems.nMembers > 0 && items != nullptr ? (U32)l->daConfigItems.nMembers : 0u;
  // Example: nNumberConfig 10 with 4 held takes 4 items; nNumberConfig 2 with 4 held takes 2.
  const U32 n = l->nNumberConfig < held ? l->nNumberConfig : held;
  // Each item is checked on its own against the shared keys, and all of them get the list's stamp.
  for (U32 i = 0; i < n; ++i) T_KEELAR_vTakeConfigItem(items[i].tConfigId, items[i].u32ConfigValu, l->u32TimeStamp);
  // The answer is success even when some items were refused.
  vAnswerOne(mbox, pInfo);
  return TRUE;
}
