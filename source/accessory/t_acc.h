// The accessory poller (task 23, mailbox 23 "TAUX", replies on mailbox 28):
// asks every bus address from 30 down to 1 once a cycle who is there, hands
// an accessory that answers to the task registered under its driver key
// XXnn (MSG_UNIT_FOUND), tells that driver when the accessory raises its
// attention register (MSG_ATTENTION) and when it stops answering, keeps the
// connection key ACnn per address and the list of supported accessories.
// Cycles begin 200 ms apart for the first six, then 15 s after the end of
// the one before; none while the unit is connected to a PC.
#pragma once

#include "source/accessory/t_acc_comm.h"
#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"

enum UNIT_CONNECT : U32 {
  CONNECT_STARTUP_OFFLINE = 1,
  CONNECT_STARTUP_ONLINE_NO_DRIVER = 2,
  CONNECT_NO_DRIVER = 3,
  CONNECT_ONLINE = 4,
  CONNECT_OFFLINE = 5,
  CONNECT_GATEWAY = 6,
};

constexpr U32 ACC_NAME_CHARS = 12;
constexpr U32 ACC_BUS_ADDRESSES = 30;

struct UNIT_STATUS {
  MBOX mailbox;
  U32 address;
  UNIT_CONNECT unitStatus;
  U16 unittype;
  U16 versionHardware;
  U16 versionSoftware;
  char nameASCII[ACC_NAME_CHARS];
  U32 u32OfflineCount;
  U32 u32NoDriverCount;
};

struct MSG_UNIT_FOUND {
  GENERIC_MESSAGE header;  // CMD_ID_UNIT_FOUND
  BOOLEAN state;           // TRUE connected, FALSE lost
  U16 unittype;
  U16 versionHardware;
  U16 versionSoftware;
};

struct MSG_ATTENTION {
  GENERIC_MESSAGE header;  // CMD_ID_ATTENTION
  U16 accessory_code;
};

struct MSG_UNIT_RESET {
  GENERIC_MESSAGE header;  // CMD_ID_UNIT_RESET
  U8 unitID;
};

struct SUPPORTED_ACCESSORY {
  DB_TEXT_RECORD pAccessoryName;
  BOOLEAN bConnected;
  FOURCHARID FourCharId;
  U8 unitID;
  SUPPORTED_ACCESSORY* next;
  BOOLEAN bShowVer;
};

// The poll kinds (private1 of the poll message).
constexpr U32 ACC_POLL_IDENTIFY = 1;
constexpr U32 ACC_POLL_ATTENTION = 2;
constexpr PRIORITY ACC_POLL_PRIORITY = 4;
constexpr U32 ACC_QUICK_CYCLE_MS = 200;
constexpr U32 ACC_CYCLE_MS = 15000;
constexpr U32 ACC_QUICK_CYCLES = 5;

// The task body (T_ACC_vMain runs it once installed).
void T_ACC_vTask(void);

// An accessory of the other control head at bus address u32Index, on or off
// line (called by the drivers' tasks).
void T_ACC_vAddGatewayAccessory(BOOLEAN bOnOffLine, const char* acAccName, U32 u32Index);

// A copy of the entry of one address (1-30), taken under the table's lock.
UNIT_STATUS T_ACC_tUnitStatus(U32 u32Address);
// The supported accessories' keys in list order, under the list's lock.
U32 T_ACC_u32SupportedAccessories(FOURCHARID* pKeys, U32 u32Max);
// Walks the list under its lock (the inventory view's draw), calling fn for
// each entry in order.
void T_ACC_vForEachSupportedAccessory(void (*fn)(SUPPORTED_ACCESSORY* pEntry, void* pUser), void* pUser);

// The list: the fixed entries, the drivers' XXnn keys, the name order (the
// current language, 30 characters, first character upper-cased; < 0, 0,
// > 0) and the stable re-sort after a language change.
void T_ACC_vInitSupportedAccessories(void);
void T_ACC_vFindAllSupportedAccessories(void);
int T_ACC_nNameCompare(DB_TEXT_RECORD a, DB_TEXT_RECORD b);
int T_ACC_nNameCompare(const SUPPORTED_ACCESSORY* a, const SUPPORTED_ACCESSORY* b);
void T_ACC_vSortAccessoryList(void);
// The software version (x 1000) shown beside an entry of the list: for an
// entry marked to show one, the autopilot's own for the autopilot (IPUF)
// and otherwise the one the unit network's accessory updater knows for an
// accessory of the entry's name; 0 when none is shown or known.
U32 T_ACC_u32EntryVersion(const SUPPORTED_ACCESSORY* pEntry);

