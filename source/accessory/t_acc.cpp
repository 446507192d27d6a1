// The accessory poller: discovery cycles, the connection table, the
// supported-accessory list and the notices to the drivers.
#include "source/accessory/t_acc.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "source/accessory/acc_text.h"
#include "source/accessory/accessory_upcalls.h"
#include "source/accessory/t_acc_view.h"
#include "source/autopilot/t_keelar.h"
#include "source/base/cmd_id.h"
#include "source/common/language.h"
#include "source/core/h_database.h"
#include "source/core/h_hwstubs.h"

namespace {

ACC_TEXT_RECORD(s_txtTemperature, "Temperature");
ACC_TEXT_RECORD(s_txtSpeed, "Speed");
ACC_TEXT_RECORD(s_txtN2kGateway, "NMEA2K Gateway");
ACC_TEXT_RECORD(s_txtAuxTemperature, "Aux. Temperature");
ACC_TEXT_RECORD(s_txtRadar, "Radar");
ACC_TEXT_RECORD(s_txtKeelar, "Keelar");
ACC_TEXT_RECORD(s_txtRemote, "Remote");
ACC_TEXT_RECORD(s_txtRemoteDongle, "Remote Dongle");
ACC_TEXT_RECORD(s_txtAccessoryTest, "Accessory Test");
ACC_TEXT_RECORD(s_txtBarovista, "Barovista");
ACC_TEXT_RECORD(s_txtConjunx, "Conjunx");
ACC_TEXT_RECORD(s_txtOrdvanLink, "OrdvanLink");
ACC_TEXT_RECORD(s_txtSwxWeather, "SWX Weather");

// The drivers' keys, mailboxes and names, for the host's stand-in drivers.
struct DRIVER_KEY {
  U32 address;
  MBOX mailbox;
  DB_TEXT_RECORD name;
};
const DRIVER_KEY s_aDrivers[] = {
    {1, M_BAROMETER, s_txtBarovista},
    {3, M_GATEWAY, s_txtConjunx},
    {4, M_DOWNRIGGER, s_txtOrdvanLink},
    {5, M_SATWX_DATA, s_txtSwxWeather},
};

struct FIXED_ACCESSORY {
  DB_TEXT_RECORD name;
  FOURCHARID key;
  BOOLEAN bShowVer;
};
const FIXED_ACCESSORY s_aFixed[] = {
    {s_txtTemperature, FCID("ITMP"), FALSE}, {s_txtSpeed, FCID("ISTW"), FALSE},
    {s_txtN2kGateway, FCID("SNID"), TRUE},   {g_ACC_txtGps, FCID("IPFI"), FALSE},
    {s_txtAuxTemperature, FCID("ITMS"), FALSE}, {s_txtRadar, FCID("IRDR"), FALSE},
    {s_txtKeelar, FCID("IPUF"), TRUE},       {s_txtRemote, FCID("IBTR"), FALSE},
    {s_txtRemoteDongle, FCID("IBTD"), FALSE},
};

enum PHASE : U32 { PHASE_STARTUP = 1, PHASE_SHUTDOWN = 2 };

constexpr U32 NAME_COMPARE_CHARS = 30;
constexpr U32 POLL_BUFFER_BYTES = 256;
constexpr U32 IDENTIFY_REGISTERS = 14;
constexpr U32 IDENTIFY_RECEIVE_BYTES = 36;
constexpr U32 ATTENTION_REGISTER = 4;
constexpr U32 ATTENTION_RECEIVE_BYTES = 10;
constexpr U32 NAME_REGISTER = 8;
constexpr U32 LOST_AFTER = 3;

// The table and the list are the poller's; the view task reads them and
// the drivers' tasks report the other head's accessories: both locks are
// held only for short copies and walks.
std::mutex s_tableLock;
std::recursive_mutex s_listLock;
UNIT_STATUS s_aUnits[ACC_BUS_ADDRESSES + 1];
SUPPORTED_ACCESSORY* s_pSupported = nullptr;

MSG_SEND_2_ACCESSORY s_poll;
U8 s_au8PollTx[POLL_BUFFER_BYTES];
U8 s_au8PollRx[POLL_BUFFER_BYTES];
bool s_bPollInFlight = false;
U8 s_u8Address = 0;
U32 s_u32QuickCycles = 0;
bool s_bPolling = false;
bool s_bShutdown = false;
TIMER_INFO* s_pTimer = nullptr;
bool s_bDiagnostic = false;
BOOLEAN s_bSavedSvac = FALSE;

FOURCHARID tKey(char a, char b, U32 address) {
  return MAKE_FOURCHARID(a, b, (char)('0' + address / 10), (char)('0' + address % 10));
}

// The name of an entry: the current language's text cut to 30 characters.
void vEntryName(DB_TEXT_RECORD record, char (&out)[NAME_COMPARE_CHARS + 1]) {
  const int language = nCurrentLanguage();
  const char* text = record != nullptr ? record[(language >= 0 && language < NUMBER_OF_LANGUAGES) ? language : 0]
                                       : nullptr;
  if (text == nullptr) text = "";
  strncpy(out, text, NAME_COMPARE_CHARS);
  out[NAME_COMPARE_CHARS] = '\0';
}

// The name for comparing: its first character upper-cased.
void vCompareName(DB_TEXT_RECORD record, char (&out)[NAME_COMPARE_CHARS + 1]) {
  vEntryName(record, out);
  out[0] = (char)toupper((unsigned char)out[0]);
}

void vInsert(SUPPORTED_ACCESSORY* pNew) {
  std::lock_guard<std::recursive_mutex> lock(s_listLock);
  SUPPORTED_ACCESSORY** pp = &s_pSupported;
  for (SUPPORTED_ACCESSORY* p = s_pSupported; p != nullptr; p = p->next) {
    if (T_ACC_nNameCompare(p->pAccessoryName, pNew->pAccessoryName) == 0) {
      H_MEMORY_vFree(pNew);
      return;
    }
  }
  while (*pp != nullptr && T_ACC_nNameCompare(*pp, pNew) <= 0) pp = &(*pp)->next;
  pNew->next = *pp;
  *pp = pNew;
}

SUPPORTED_ACCESSORY* pNewEntry(DB_TEXT_RECORD name, FOURCHARID key, U8 unitID, BOOLEAN bShowVer) {
  auto* p = static_cast<SUPPORTED_ACCESSORY*>(H_MEMORY_pvMalloc(sizeof(SUPPORTED_ACCESSORY)));
  p->pAccessoryName = name;
  p->bConnected = FALSE;
  p->FourCharId = key;
  p->unitID = unitID;
  p->next = nullptr;
  p->bShowVer = bShowVer;
  return p;
}

void vFreeList(void) {
  std::lock_guard<std::recursive_mutex> lock(s_listLock);
  while (s_pSupported != nullptr) {
    SUPPORTED_ACCESSORY* next = s_pSupported->next;
    H_MEMORY_vFree(s_pSupported);
    s_pSupported = next;
  }
}

void vStartTimer(U32 ms) {
  if (s_pTimer != nullptr) (void)L_TIMER_Start(s_pTimer, ms, 0, SEMA_TIMER_ACC);
}

void vSetConnectKey(U32 address, BOOLEAN status) {
  (void)H_DATABASE_bUpdateEverythingBoolean(tKey('A', 'C', address), status, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
  log_me("ACC: AC%02u %s", (unsigned)address, status ? "TRUE" : "FALSE");
}

}  // namespace

// ------------------------------------------------------------ the list
int T_ACC_nNameCompare(DB_TEXT_RECORD a, DB_TEXT_RECORD b) {
  char na[NAME_COMPARE_CHARS + 1];
  char nb[NAME_COMPARE_CHARS + 1];
  vCompareName(a, na);
  vCompareName(b, nb);
  return strcmp(na, nb);
}

int T_ACC_nNameCompare(const SUPPORTED_ACCESSORY* a, const SUPPORTED_ACCESSORY* b) {
  return T_ACC_nNameCompare(a->pAccessoryName, b->pAccessoryName);
}

U32 T_ACC_u32EntryVersion(const SUPPORTED_ACCESSORY* pEntry) {
  if (pEntry == nullptr || !pEntry->bShowVer) return 0;
  if (pEntry->FourCharId == FCID("IPUF")) return T_KEELAR_u16GetVersion();
  char name[NAME_COMPARE_CHARS + 1];
  vEntryName(pEntry->pAccessoryName, name);
  return T_ETH_UPDATER_u32GetClientVersion(name);
}

void T_ACC_vInitSupportedAccessories(void) {
  for (const FIXED_ACCESSORY& f : s_aFixed) vInsert(pNewEntry(f.name, f.key, 0, f.bShowVer));
}

void T_ACC_vFindAllSupportedAccessories(void) {
  MULTI_FETCH_CONTROL_STRUCTURE control;
  memset(&control, 0, sizeof control);
  control.cMatch = 'X';
  while (H_DATABASE_bFetchNextBeginningWith(&control)) {
    if (control.extras.ppcText == nullptr) continue;
    const char c2 = (char)((control.id >> 16) & 0xFF);
    const char c3 = (char)((control.id >> 24) & 0xFF);
    if (!isdigit((unsigned char)c2) || !isdigit((unsigned char)c3)) continue;
    const U8 unit = (U8)((c2 - '0') * 10 + (c3 - '0'));
    vInsert(pNewEntry(control.extras.ppcText, control.id, unit, FALSE));
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// A stable bottom-up merge sort of the list: runs of 1, 2, 4 ... entries
// merged pairwise, the first run's entry taken while not greater.
void T_ACC_vSortAccessoryList(void) {
  std::lock_guard<std::recursive_mutex> lock(s_listLock);
  SUPPORTED_ACCESSORY* list = s_pSupported;
  if (list == nullptr) return;
  for (U32 run = 1;; run *= 2) {
    SUPPORTED_ACCESSORY* p = list;
    SUPPORTED_ACCESSORY* tail = nullptr;
    list = nullptr;
    U32 merges = 0;
    while (p != nullptr) {
      ++merges;
      SUPPORTED_ACCESSORY* q = p;
      U32 psize = 0;
      for (U32 i = 0; i < run && q != nullptr; ++i, q = q->next) ++psize;
      U32 qsize = run;
      while (psize > 0 || (qsize > 0 && q != nullptr)) {
        SUPPORTED_ACCESSORY* e;
        if (psize == 0) {
          e = q, q = q->next, --qsize;
        } else if (qsize == 0 || q == nullptr || T_ACC_nNameCompare(p, q) <= 0) {
          e = p, p = p->next, --psize;
        } else {
          e = q, q = q->next, --qsize;
        }
        if (tail != nullptr) {
          tail->next = e;
        } else {
          list = e;
        }
        tail = e;
      }
      p = q;
    }
    tail->next = nullptr;
    if (merges <= 1) break;
  }
  s_pSupported = list;
}

U32 T_ACC_u32SupportedAccessories(FOURCHARID* pKeys, U32 u32Max) {
  std::lock_guard<std::recursive_mutex> lock(s_listLock);
  U32 n = 0;
  for (SUPPORTED_ACCESSORY* p = s_pSupported; p != nullptr; p = p->next) {
    if (n < u32Max) pKeys[n] = p->FourCharId;
    ++n;
  }
  return n;
}

void T_ACC_vForEachSupportedAccessory(void (*fn)(SUPPORTED_ACCESSORY* pEntry, void* pUser), void* pUser) {
  std::lock_guard<std::recursive_mutex> lock(s_listLock);
  for (SUPPORTED_ACCESSORY* p = s_pSupported; p != nullptr; p = p->next) fn(p, pUser);
}

UNIT_STATUS T_ACC_tUnitStatus(U32 u32Address) {
  std::lock_guard<std::mutex> lock(s_tableLock);
  return s_aUnits[u32Address <= ACC_BUS_ADDRESSES ? u32Address : 0];
}

void T_ACC_vAddGatewayAccessory(BOOLEAN bOnOffLine, const char* acAccName, U32 u32Index) {
  if (u32Index < 1 || u32Index > ACC_BUS_ADDRESSES) return;
  UNIT_STATUS copy;
  {
    std::lock_guard<std::mutex> lock(s_tableLock);
    UNIT_STATUS& unit = s_aUnits[u32Index];
    if (bOnOffLine) {
      unit.unitStatus = CONNECT_GATEWAY;
      memset(unit.nameASCII, 0, sizeof unit.nameASCII);
      if (acAccName != nullptr) strncpy(unit.nameASCII, acAccName, ACC_NAME_CHARS);
    } else {
      unit.unitStatus = CONNECT_OFFLINE;
    }
    copy = unit;
  }
  T_ACC_vAddMessage(bOnOffLine ? MESSAGE_ONLINE : MESSAGE_OFFLINE, copy.address);
}

// ------------------------------------------------------------ the cycles
namespace {

void vSendPollMessage(U8 address, U16 firstRegister, U16 count, U32 receiveBytes, U32 kind) {
  s_au8PollTx[0] = address;
  s_au8PollTx[1] = 3;
  s_au8PollTx[2] = (U8)(firstRegister >> 8);
  s_au8PollTx[3] = (U8)firstRegister;
  s_au8PollTx[4] = (U8)(count >> 8);
  s_au8PollTx[5] = (U8)count;
  memset(&s_poll, 0, sizeof s_poll);
  s_poll.header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  s_poll.pu8Transmit = s_au8PollTx;
  s_poll.u32TxCount = 6;
  s_poll.pu8Receive = s_au8PollRx;
  s_poll.u32RxCount = receiveBytes;
  s_poll.error = ERROR_NO_ERROR;
  s_poll.replyMailbox = M_ACC_REPLY;
  s_poll.private1 = kind;
  U32 mailbox = 0;
  (void)H_DATABASE_bFetchU32(FCID("TACC"), &mailbox);
  if (mailbox == 0 || L_MBOX_Send((MBOX)mailbox, &s_poll, ACC_POLL_PRIORITY, 0) != lsSUCCESS) {
    // Nobody to carry it: the poll comes back at once as not answered.
    s_poll.error = ERROR_TIMEOUT;
    (void)L_MBOX_Send(M_ACC_REPLY, &s_poll, ACC_POLL_PRIORITY, 0);
  }
  s_bPollInFlight = true;
}

void vSendUnitConnectStatus(const UNIT_STATUS& unit, BOOLEAN status) {
  if (unit.mailbox != 0) {
    auto* m = static_cast<MSG_UNIT_FOUND*>(H_MEMORY_pvMalloc(sizeof(MSG_UNIT_FOUND)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_UNIT_FOUND;
    m->state = status;
    m->unittype = unit.unittype;
    m->versionHardware = unit.versionHardware;
    m->versionSoftware = unit.versionSoftware;
    if (L_MBOX_Send(unit.mailbox, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
  }
  vSetConnectKey(unit.address, status);
  log_me("ACC: unit %u type %u hardware %u software %u %s", (unsigned)unit.address, (unsigned)unit.unittype,
         (unsigned)unit.versionHardware, (unsigned)unit.versionSoftware, status ? "found" : "lost");
}

void vSendAttention(const UNIT_STATUS& unit, U16 code) {
  if (unit.mailbox == 0) return;
  auto* m = static_cast<MSG_ATTENTION*>(H_MEMORY_pvMalloc(sizeof(MSG_ATTENTION)));
  memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_ATTENTION;
  m->accessory_code = code;
  if (L_MBOX_Send(unit.mailbox, m, 3, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

MBOX mboxGet(U32 address) {
  U32 mailbox = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(tKey('X', 'X', address), &mailbox, &valid) || !valid) return 0;
  return (MBOX)mailbox;
}

void vSaveUnitParticulars(UNIT_STATUS& unit, const U8* reply) {
  unit.unittype = (U16)((reply[3] << 8) | reply[4]);
  unit.versionHardware = (U16)((reply[5] << 8) | reply[6]);
  unit.versionSoftware = (U16)((reply[7] << 8) | reply[8]);
  memcpy(unit.nameASCII, reply + 3 + 2 * NAME_REGISTER, ACC_NAME_CHARS);
}

enum class Notice { NONE, FOUND, FOUND_CONNECTED, LOST, UNSUPPORTED, DISCONNECTED };

// One returned identification poll; the notice to give once the table's
// lock is let go.
Notice eProcessPoll(UNIT_STATUS& unit, bool answered, const U8* reply) {
  const UNIT_CONNECT state = unit.unitStatus;
  if (!answered) {
    if (state == CONNECT_STARTUP_OFFLINE || state == CONNECT_STARTUP_ONLINE_NO_DRIVER || state == CONNECT_NO_DRIVER) {
      unit.u32NoDriverCount = 0;
      if (++unit.u32OfflineCount > LOST_AFTER) {
        unit.unitStatus = CONNECT_OFFLINE;
        if (state == CONNECT_NO_DRIVER) return Notice::DISCONNECTED;
      }
    }
    return Notice::NONE;
  }
  switch (state) {
    case CONNECT_STARTUP_OFFLINE:
      unit.u32OfflineCount = 0;
      unit.mailbox = mboxGet(unit.address);
      if (unit.mailbox != 0) {
        unit.u32NoDriverCount = 0;
        unit.unitStatus = CONNECT_ONLINE;
        vSaveUnitParticulars(unit, reply);
        return Notice::FOUND;
      }
      unit.u32NoDriverCount = 1;
      unit.unitStatus = CONNECT_STARTUP_ONLINE_NO_DRIVER;
      return Notice::NONE;
    case CONNECT_STARTUP_ONLINE_NO_DRIVER:
      unit.u32OfflineCount = 0;
      vSaveUnitParticulars(unit, reply);
      unit.mailbox = mboxGet(unit.address);
      if (unit.mailbox != 0) {
        unit.u32NoDriverCount = 0;
        unit.unitStatus = CONNECT_ONLINE;
        return Notice::FOUND;
      }
      if (++unit.u32NoDriverCount > LOST_AFTER) {
        unit.unitStatus = CONNECT_NO_DRIVER;
        return Notice::UNSUPPORTED;
      }
      return Notice::NONE;
    case CONNECT_NO_DRIVER:
      unit.u32OfflineCount = 0;
      return Notice::NONE;
    case CONNECT_OFFLINE:
      unit.u32OfflineCount = 0;
      vSaveUnitParticulars(unit, reply);
      unit.mailbox = mboxGet(unit.address);
      if (unit.mailbox != 0) {
        unit.unitStatus = CONNECT_ONLINE;
        return Notice::FOUND_CONNECTED;
      }
      unit.unitStatus = CONNECT_NO_DRIVER;
      return Notice::UNSUPPORTED;
    default:
      return Notice::NONE;
  }
}

Notice eProcessAttention(UNIT_STATUS& unit, bool answered, const U8* reply, U16* pCode) {
  *pCode = 0;
  if (unit.unitStatus != CONNECT_ONLINE) return Notice::NONE;
  if (answered) {
    unit.u32OfflineCount = 0;
    *pCode = (U16)((reply[3] << 8) | reply[4]);
    return Notice::NONE;
  }
  if (++unit.u32OfflineCount > LOST_AFTER) {
    unit.unitStatus = CONNECT_OFFLINE;
    return Notice::LOST;
  }
  return Notice::NONE;
}

void vGive(Notice notice, const UNIT_STATUS& unit) {
  switch (notice) {
    case Notice::FOUND:
      vSendUnitConnectStatus(unit, TRUE);
      break;
    case Notice::FOUND_CONNECTED:
      vSendUnitConnectStatus(unit, TRUE);
      T_ACC_vAddMessage(MESSAGE_ONLINE, unit.address);
      break;
    case Notice::LOST:
      vSendUnitConnectStatus(unit, FALSE);
      T_ACC_vAddMessage(MESSAGE_OFFLINE, unit.address);
      break;
    case Notice::UNSUPPORTED:
      T_ACC_vAddMessage(MESSAGE_NO_DRIVER, unit.address);
      break;
    case Notice::DISCONNECTED:
      T_ACC_vAddMessage(MESSAGE_OFFLINE, unit.address);
      break;
    case Notice::NONE:
      break;
  }
}

void vPoll(void) {
  UNIT_CONNECT state;
  {
    std::lock_guard<std::mutex> lock(s_tableLock);
    state = s_aUnits[s_u8Address].unitStatus;
  }
  if (state == CONNECT_ONLINE) {
    vSendPollMessage(s_u8Address, ATTENTION_REGISTER, 1, ATTENTION_RECEIVE_BYTES, ACC_POLL_ATTENTION);
  } else {
    vSendPollMessage(s_u8Address, 0, IDENTIFY_REGISTERS, IDENTIFY_RECEIVE_BYTES, ACC_POLL_IDENTIFY);
  }
}

void vPollNextUnit(void) {
  if (s_u8Address > 1 && s_bPolling) {
    --s_u8Address;
    vPoll();
    return;
  }
  // The cycle is over (or polling stopped during it): the next one is timed
  // only while polling.
  s_u8Address = 0;
  if (!s_bPolling) return;
  if (s_u32QuickCycles > 0) {
    --s_u32QuickCycles;
    vStartTimer(ACC_QUICK_CYCLE_MS);
  } else {
    vStartTimer(ACC_CYCLE_MS);
  }
}

void vProcessTimer(void) {
  // A cycle begins only while polling and with no poll in flight: a restart
  // during a cycle leaves the cycle's end to time the next one.
  if (!s_bPolling || s_bPollInFlight || s_bShutdown) return;
  log_me("ACC: poll cycle");
  s_u8Address = ACC_BUS_ADDRESSES;
  vPoll();
}

void vProcessReply(MSG_SEND_2_ACCESSORY* pMsg) {
  s_bPollInFlight = false;
  if (s_bShutdown) return;
  const bool answered = pMsg->error == ERROR_NO_ERROR;
  Notice notice = Notice::NONE;
  U16 code = 0;
  UNIT_STATUS copy;
  {
    std::lock_guard<std::mutex> lock(s_tableLock);
    UNIT_STATUS& unit = s_aUnits[s_u8Address <= ACC_BUS_ADDRESSES ? s_u8Address : 0];
    if (pMsg->private1 == ACC_POLL_IDENTIFY) {
      notice = eProcessPoll(unit, answered, pMsg->pu8Receive);
    } else if (pMsg->private1 == ACC_POLL_ATTENTION) {
      notice = eProcessAttention(unit, answered, pMsg->pu8Receive, &code);
    } else {
      return;
    }
    copy = unit;
  }
  vGive(notice, copy);
  if (code != 0) vSendAttention(copy, code);
  vPollNextUnit();
}

void vHandleStateChange(void) {
  U32 state = 0;
  if (!H_DATABASE_bFetchU32(FCID("CCST"), &state)) return;
  if (state == STATE_PC_CONNECT) {
    if (s_bPolling) {
      s_bPolling = false;
      if (s_pTimer != nullptr) (void)L_TIMER_Stop(s_pTimer);
      (void)L_SEMA_SetPending(SEMA_TIMER_ACC);
      H_ACCPOWER_vPowerOff();
      log_me("ACC: polling stopped");
    }
  } else if (!s_bPolling) {
    s_bPolling = true;
    s_u32QuickCycles = ACC_QUICK_CYCLES;
    vStartTimer(ACC_QUICK_CYCLE_MS);
    H_ACCPOWER_vPowerOn();
    log_me("ACC: polling started");
  }
}

void vCheckDiagnosticMode(PHASE phase) {
  if (phase == PHASE_STARTUP) {
    U32 state = 0;
    if (H_DATABASE_bFetchU32(FCID("CCST"), &state) && state == STATE_DIAGNOSTIC) {
      s_bDiagnostic = true;
      (void)H_DATABASE_bFetchBoolean(FCID("SVAC"), &s_bSavedSvac);
      (void)H_DATABASE_bUpdateValueBoolean(FCID("SVAC"), TRUE, P_NORMAL);
    }
  } else if (s_bDiagnostic) {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SVAC"), s_bSavedSvac, P_NORMAL);
  }
}

void vDisconnectAccessory(U8 address) {
  if (address < 1 || address > ACC_BUS_ADDRESSES) return;
  UNIT_STATUS copy;
  {
    std::lock_guard<std::mutex> lock(s_tableLock);
    s_aUnits[address].unitStatus = CONNECT_OFFLINE;
    copy = s_aUnits[address];
  }
  T_ACC_vAddMessage(MESSAGE_OFFLINE, copy.address);
}

void vHandleShutdown(void) {
  s_bShutdown = true;
  if (s_pTimer != nullptr) (void)L_TIMER_Stop(s_pTimer);
  (void)L_SEMA_SetPending(SEMA_TIMER_ACC);
  vCheckDiagnosticMode(PHASE_SHUTDOWN);
  H_ACCPOWER_vPowerOff();
}

void vHandleMessage(void* pMsg) {
  const auto* g = static_cast<const GENERIC_MESSAGE*>(pMsg);
  switch (g->Cmd) {
    case CMD_ID_RUN_SYSTEM:
      if (s_bShutdown) break;
      vCheckDiagnosticMode(PHASE_STARTUP);
      T_ACC_vFindAllSupportedAccessories();
      (void)H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_ACCESSORY, TRUE, FALSE, FALSE);
      vHandleStateChange();
      break;
    case CMD_ID_NEW_DATA: {
      if (s_bShutdown) break;
      const auto* m = static_cast<const MESSAGE_NEW_DATA*>(pMsg);
      if (m->FourCharId == FCID("SLNG")) T_ACC_vSortAccessoryList();
      if (m->FourCharId == FCID("CCST")) vHandleStateChange();
      break;
    }
    case CMD_ID_RESET_POS:
      vFreeList();
      T_ACC_vInitSupportedAccessories();
      T_ACC_vFindAllSupportedAccessories();
      break;
    case CMD_ID_UNIT_RESET:
      vDisconnectAccessory(static_cast<const MSG_UNIT_RESET*>(pMsg)->unitID);
      break;
    case CMD_ID_SHUTDOWN:
      vHandleShutdown();
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMsg);
}

// Host only: TESSIX_ACC_TEST_DRIVERS (bus addresses, e.g. "1,5") registers
// the driver keys of drivers this program does not have yet, for their
// mailboxes, whose placeholder tasks take the notices; so a simulated
// accessory gets as far as its attention polls.
void vRegisterTestDrivers(void) {
  const char* list = getenv("TESSIX_ACC_TEST_DRIVERS");
  if (list == nullptr) return;
  for (const char* p = list; *p != '\0';) {
    char* end = nullptr;
    const unsigned long address = strtoul(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    p = end;
    for (const DRIVER_KEY& d : s_aDrivers) {
      if (d.address != address) continue;
      (void)H_DATABASE_bUpdateEverythingU32(tKey('X', 'X', d.address), d.mailbox, P_NORMAL, D_MAILBOX, d.name,
                                            DB_NO_TIMEOUT);
      log_me("ACC: stand-in driver key XX%02u for mailbox %d", (unsigned)d.address, (int)d.mailbox);
    }
  }
}

void vInit(void) {
  if (H_DATABASE_bUpdateEverythingU32(FCID("TAUX"), M_ACCESSORY, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the Accessory Communications Task Maibox");
  }
  s_pTimer = L_TIMER_Allocate();
  if (s_pTimer == nullptr) FATAL_ERROR("NO TIMER");
  {
    std::lock_guard<std::mutex> lock(s_tableLock);
    memset(s_aUnits, 0, sizeof s_aUnits);
    for (U32 a = 1; a <= ACC_BUS_ADDRESSES; ++a) {
      s_aUnits[a].address = a;
      s_aUnits[a].unitStatus = CONNECT_STARTUP_OFFLINE;
    }
  }
  s_bPollInFlight = false;
  s_bPolling = false;
  s_bShutdown = false;
  s_bDiagnostic = false;
  s_u8Address = 0;
  H_ACCPOWER_vPowerOn();
  (void)L_MBOX_DefineSema(M_ACC_REPLY, SEMA_ACC_REPLY);
  DB_DATA_TYPE value = DB_dataU32(FALSE);
  const DB_ATTRIBUTES svac = {D_UNKNOWN, s_txtAccessoryTest, DB_NO_TIMEOUT};
  H_DATABASE_vReadOrSetDefault(FCID("SVAC"), &value, P_NORMAL, &svac);
  vFreeList();
  T_ACC_vInitSupportedAccessories();
  T_ACC_vRegisterInventoryView();
  (void)H_DATABASE_bRegisterForDataWithConditions(FCID("SLNG"), M_ACCESSORY, TRUE, FALSE, FALSE);
  vRegisterTestDrivers();
}

}  // namespace

void T_ACC_vTask(void) {
  vInit();
  static const SEMA s_waitList[] = {SEMA_MBOX_ACC, SEMA_ACC_REPLY, SEMA_TIMER_ACC, 0};
  for (;;) {
    const S32 fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_ACC) {
      vProcessTimer();
    } else if (fired == SEMA_ACC_REPLY) {
      while (void* pMsg = L_MBOX_Receive(M_ACC_REPLY)) {
        auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(pMsg);
        if (m == &s_poll) {
          vProcessReply(m);
        } else {
          H_MEMORY_vDumpMail(pMsg);
        }
      }
    } else if (fired == SEMA_MBOX_ACC) {
      while (void* pMsg = L_MBOX_Receive(M_ACCESSORY)) vHandleMessage(pMsg);
    } else {
      log_me("ACC: cannot wait on its semaphores (%d)", (int)fired);
      L_CLOCK_Sleep(1000);
    }
  }
}
