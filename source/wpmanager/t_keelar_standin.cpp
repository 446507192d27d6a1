// Stand-in for the trolling-motor autopilot link: requests posted to
// mailbox 70 and the task that traces them (t_keelar_standin.h).
#include "source/wpmanager/t_keelar_standin.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"

namespace {

// The request numbers of the link's command list used here.
enum : U32 {
  KL_CMD_GOTO_WAYPOINT = 1,
  KL_CMD_GOTO_STERNIX = 2,
  KL_CMD_GOTO_RETRAVO = 10,
  KL_CMD_PRESET_DATA = 26,
  KL_CMD_DELETE_DATA = 35,
};

// The lists of an export or a multiple delete.
struct KL_MULTIPOINT_DATA {
  U16 nWayptCount;
  U16 nWayptSent;
  // A malloc block of nWayptCount ids, freed with free(), while the struct itself goes back
  // through H_MEMORY_vFree.
  U16* paWayptList;
  U16 nSternixCount;
  U16 nSternixSent;
  U16* paSternixList;
};

// A request to the autopilot task (a local message).
struct KEELAR_DATA_MSG {
  // Must stay the first member, because vHandle reads every mail as a GENERIC_MESSAGE and then
  // casts the same pointer to KEELAR_DATA_MSG.
  GENERIC_MESSAGE msg;
  U32 eKeelarCmd;
  // For command 1, 0x100 asks to hold position at the waypoint; for command 2, any nonzero value
  // means toward the track's start.
  U32 u32flags;
  U32 u32ItemIndex;
  U32 u32SubIndex;
  // A KL_MULTIPOINT_DATA for commands 26 and 35, freed together with its lists. For any other
  // command, the handler frees the block whole.
  void* pMsgData;
};

constexpr PRIORITY kPriority = 3;

KEELAR_DATA_MSG* pNewRequest(U32 u32Cmd) {
  // The allocation does not block; when it fails, callers drop the request. The memset leaves
  // pMsgData null and both indices 0.
  auto* m = static_cast<KEELAR_DATA_MSG*>(H_MEMORY_pvMallocNoWait(sizeof(KEELAR_DATA_MSG)));
  if (m == nullptr) return nullptr;
  memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_KEELAR;
  m->eKeelarCmd = u32Cmd;
  return m;
}

void vPost(KEELAR_DATA_MSG* m) {
  // Once the send succeeds, the task owns m and its block, and the poster must not touch them
  // again.
  if (L_MBOX_Send(M_KEELAR, m, kPriority, 0) == lsSUCCESS) return;
  log_me("KEELAR: request %u not posted", (unsigned)m->eKeelarCmd);
  // A failed post frees the lists, the block and the message here.
  if (m->pMsgData != nullptr) {
    auto* d = static_cast<KL_MULTIPOINT_DATA*>(m->pMsgData);
    free(d->paWayptList);
    free(d->paSternixList);
    H_MEMORY_vFree(d);
  }
  H_MEMORY_vFree(m);
}

// A request naming one item, with its flags.
void vPostItem(U32 u32Cmd, U32 u32Item, U32 u32Flags) {
  KEELAR_DATA_MSG* m = pNewRequest(u32Cmd);
  // When allocation fails, the request is dropped without any trace entry.
  if (m == nullptr) return;
  m->u32ItemIndex = u32Item;
  m->u32flags = u32Flags;
  vPost(m);
}

// Takes ownership of both lists in every case: they are freed here when either allocation fails,
// and otherwise by vPost or by the task.
void vPostLists(U32 u32Cmd, U16 nWaypoints, U16* pWaypoints, U16 nSternixs, U16* pSternixs) {
  KEELAR_DATA_MSG* m = pNewRequest(u32Cmd);
  auto* d = m != nullptr ? static_cast<KL_MULTIPOINT_DATA*>(H_MEMORY_pvMallocNoWait(sizeof(KL_MULTIPOINT_DATA)))
                         : nullptr;
  if (d == nullptr) {
    if (m != nullptr) H_MEMORY_vFree(m);
    free(pWaypoints);
    free(pSternixs);
    return;
  }
  // Nothing sent yet of either list.
  *d = KL_MULTIPOINT_DATA{nWaypoints, 0, pWaypoints, nSternixs, 0, pSternixs};
  m->pMsgData = d;
  vPost(m);
}

std::string sList(U16 n, const U16* p) {
  std::string s = "[";
  for (U16 i = 0; i < n && p != nullptr; ++i) {
    // Room for a comma, the five digits of a U16 and the terminator. Example: n 3 with {4, 17,
    // 200} gives "[4,17,200]"; a null list gives "[]".
    char one[8];
    snprintf(one, sizeof one, "%s%u", i > 0 ? "," : "", (unsigned)p[i]);
    s += one;
  }
  return s + "]";
}

void vHandle(void* message) {
  auto* g = static_cast<GENERIC_MESSAGE*>(message);
  // A shutdown is only traced, and the loop keeps reading.
  if (g->Cmd == CMD_ID_SHUTDOWN) log_me("shutdown received");
  if (g->Cmd != CMD_ID_KEELAR) {
    // Mail carrying any other command is disposed of unread.
    H_MEMORY_vDumpMail(message);
    return;
  }
  auto* m = static_cast<KEELAR_DATA_MSG*>(message);
  switch (m->eKeelarCmd) {
    case KL_CMD_GOTO_WAYPOINT:
      log_me("KEELAR: command 1, waypoint %u%s", (unsigned)m->u32ItemIndex,
             m->u32flags == 0x100 ? ", holding position there" : "");
      break;
    case KL_CMD_GOTO_STERNIX:
      log_me("KEELAR: command 2, recorded track %u toward its %s", (unsigned)m->u32ItemIndex,
             m->u32flags != 0 ? "start" : "end");
      break;
    case KL_CMD_GOTO_RETRAVO:
      log_me("KEELAR: command 10, retrace track %u", (unsigned)m->u32ItemIndex);
      break;
    case KL_CMD_PRESET_DATA:
    case KL_CMD_DELETE_DATA: {
      auto* d = static_cast<KL_MULTIPOINT_DATA*>(m->pMsgData);
      if (d != nullptr) {
        log_me("KEELAR: command %u, %u waypoints %s, %u recorded tracks %s", (unsigned)m->eKeelarCmd,
               (unsigned)d->nWayptCount, sList(d->nWayptCount, d->paWayptList).c_str(), (unsigned)d->nSternixCount,
               sList(d->nSternixCount, d->paSternixList).c_str());
        free(d->paWayptList);
        free(d->paSternixList);
        H_MEMORY_vFree(d);
        // Cleared after freeing, so the block cannot be reached through the message before
        // H_MEMORY_vDumpMail.
        m->pMsgData = nullptr;
      }
      break;
    }
    default:
      // A track copy (delete on the autopilot) is the only other block.
      log_me("KEELAR: command %u", (unsigned)m->eKeelarCmd);
      if (m->pMsgData != nullptr) H_MEMORY_vFree(m->pMsgData);
      m->pMsgData = nullptr;
      break;
  }
  // Each KEELAR request ends here, with its attached blocks already freed above.
  H_MEMORY_vDumpMail(message);
}

}  // namespace

void KEELAR_STANDIN_vTask(void) {
  // Binds the mailbox to its semaphore before the first wait.
  L_MBOX_DefineSema(M_KEELAR, SEMA_MBOX_KEELAR);
  const char* pcConnected = getenv("TESSIX_AUTOPILOT");
  // Only the exact value "1" sets the two flags. They are written once at start and not cleared
  // here.
  if (pcConnected != nullptr && strcmp(pcConnected, "1") == 0) {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("SIUF"), TRUE, P_NORMAL);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), TRUE, P_NORMAL);
    log_me("KEELAR: stand-in autopilot connected, navigation allowed");
  }
  for (;;) {
    L_SEMA_Wait(SEMA_MBOX_KEELAR);
    while (void* message = L_MBOX_Receive(M_KEELAR)) vHandle(message);
  }
}

void KEELAR_STANDIN_vGotoWaypoint(U32 u32Index, BOOLEAN bHold) {
  // bHold sets 0x100, the value vHandle traces as holding position.
  vPostItem(KL_CMD_GOTO_WAYPOINT, u32Index, bHold ? 0x100 : 0);
}

void KEELAR_STANDIN_vExportToKeelar(U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount,
                                    U16* pu16Sternixs) {
  vPostLists(KL_CMD_PRESET_DATA, u16WaypointCount, pu16Waypoints, u16SternixCount, pu16Sternixs);
}

void KEELAR_STANDIN_vDeleteWptsSternixs(U16 u16WaypointCount, U16* pu16Waypoints, U16 u16SternixCount,
                                        U16* pu16Sternixs) {
  vPostLists(KL_CMD_DELETE_DATA, u16WaypointCount, pu16Waypoints, u16SternixCount, pu16Sternixs);
}

BOOLEAN KEELAR_STANDIN_bNavigationEnabled(void) {
  BOOLEAN b = FALSE;
  // Returns FALSE both when IPNE cannot be fetched and when it holds FALSE.
  return H_DATABASE_bFetchBoolean(FCID("IPNE"), &b) && b ? TRUE : FALSE;
}

BOOLEAN KEELAR_STANDIN_bConnectedBefore(void) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SIUF"), &b) && b ? TRUE : FALSE;
}
