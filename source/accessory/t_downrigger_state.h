// The downrigger module's state, shared by the task (t_downrigger.cpp) and
// its command sequences (t_downrigger_seq.cpp). The records, probe slots and
// tabs change under RES_DOWNLINK wherever another task or a draw callback
// may read them; the rest belongs to the downrigger task, except the pending
// bits, which the menu and alarm tasks also change under the lock.
#pragma once

#include <atomic>

#include "source/accessory/t_downrigger.h"

namespace downrigger {

extern DOWNRIGGER_CONTROL s_aDownrigger[DR_MAX_DOWNRIGGERS];
extern SNT_CONTROL s_aSnTModules[DR_MAX_SNTS];
extern DL_MENU_TAB s_aMenuTabs[DR_MENU_TABS];
extern DL_LINK_CTRL s_eLinks[DR_LINKS];
extern DL_TAB_SETTINGS s_aTabSettings[DR_TAB_SETTINGS];
extern DL_MENU_CTRL s_DLMenuCtrl;
extern std::atomic<U8> s_u8NumDownRiggers;
extern std::atomic<U8> s_u8ActiveSnts;
extern U8 s_u8LastNumDwnrggrs, s_u8LastNumSNTs;
extern U8 s_aSavedLinks[4];
extern std::atomic<bool> s_bUnitFound, s_bAccessoryUnit, s_bGatewayUnit, s_bGwReady, s_bPOS_mode,
    s_bSimulationStarted, s_bRunSystemFlag;
extern std::atomic<U32> s_eAccesoryStatus;
extern U16 s_u16SoftwareVersion;
extern std::atomic<U32> s_tWhichSNT;
extern std::atomic<U32> s_nPendingSequence;
extern U32 s_nActiveSequence;
extern U32 s_nResponseRetryCount;
extern U8 s_u8CurrentDownrigger;
extern U8 s_u8ActiveDownrigger;
extern U16 s_u16DrAvgDepth;
extern std::atomic<bool> s_bAlarmCleared;
// Set by the message layer when a reprogrammed controller's success has
// been shown: the task's next wake-up starts the poll.
extern std::atomic<bool> s_bStartPoll;
extern MBOX s_mboxAccTsk;

class DR_LOCK {
 public:
  DR_LOCK() { (void)L_MUTEX_LockWait(RES_DOWNLINK); }
  ~DR_LOCK() { (void)L_MUTEX_Unlock(RES_DOWNLINK); }
  DR_LOCK(const DR_LOCK&) = delete;
  DR_LOCK& operator=(const DR_LOCK&) = delete;
};

inline void vAddPending(U32 u32Bits) { s_nPendingSequence.fetch_or(u32Bits); }
inline void vClearPending(U32 u32Bits) { s_nPendingSequence.fetch_and(~u32Bits); }
inline bool bLocalBus(void) { return s_bAccessoryUnit && !s_bGatewayUnit; }
inline bool bNoBusTraffic(void) { return s_bSimulationStarted || s_bGatewayUnit; }

// Bit of downrigger k in a link mask.
inline U8 u8LinkBit(U32 k) { return (U8)(1u << (5 - k)); }
// Sets the flag chosen by pFlag in downrigger n and in the members of its
// link below the count. Caller holds the lock.
void vFlagWithLink(U32 n, U8 DOWNRIGGER_CONTROL::*pFlag);
// The activation target of a record, and whether it is below reel and
// maximum depth.
U32 u32TargetDepth(const DOWNRIGGER_CONTROL& d);
bool bTargetReachable(const DOWNRIGGER_CONTROL& d);
// A refused activation: the status and its message layer.
void vDepthTooShallow(void);
// Sends a body to the unit-link driver (mailbox 42).
void vSendGateway(S32 s32Type, const U8* pu8Body, U32 u32Bytes);
void vSendRemoteCommand(U32 u32Command);
// Registers the message layer over every view (once).
void vShowMessage(void);
// Leaving the views ends the "No Downrigger Found" message: its layer goes
// and the status returns to ready (or not found without a controller).
void vNoDownriggersSeen(void);
// A probe found: its type, the keys IST1 and BST1 and the readout's notice.
void vOfferProbe(SNT_TYPES eType);
// The thirteen saved settings of one record copied into another.
void vCopySettings(DOWNRIGGER_CONTROL& to, const DOWNRIGGER_CONTROL& from);
// The thirteen settings keys of downrigger n from its record.
void vSaveKeys(U32 n, U32 priority);
// The link table from the link masks, and the mask of the unlinked
// downriggers. Caller holds the lock.
void vRebuildLinkTable(void);

// Keys (t_downrigger_keys.cpp): the setup dialog closed (its keys given
// back and the view's cursor key taken again when it was open), the view
// and split-side notices, and the start state of the settings rows.
void vCloseSetup(void);
void vViewChanged(S32 s32View);
void vSplitSideChanged(S32 s32Side);
void vResetKeys(void);

// The zone-alarm slider on the Alarms tab (t_downrigger_menus.cpp).
void vRegisterZoneSlider(void);
// The views and their information layers (t_downrigger_view.cpp), once.
void vRegisterViews(void);
// The mode box of the information layer is wanted (SDME).
bool bModeBoxShown(void);

}  // namespace downrigger
