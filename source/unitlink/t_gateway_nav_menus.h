// The two choice menus of joining the link: the setup menu (how this head
// takes part) and the synchronisation menu (which data to keep), their
// contents from the storage figures and the hash comparison, and their
// keys. The keys come to the sharing task's mailbox, so every choice runs
// on the sharing task.
#pragma once

#include "source/base/types.h"
#include "source/common/key_types.h"

enum GWNAVDATA_VIEW_STATE : U32 {
  GWNAVDATA_NO_VIEW = 1,
  GWNAVDATA_STATUS_VIEW = 2,
  GWNAVDATA_OVERWRITE_NETWORK = 3,
  GWNAVDATA_OVERWRITE_UNIT = 4,
  GWNAVDATA_CONFIRM_1 = 5,
  GWNAVDATA_CONFIRM_2 = 6,
  GWNAVDATA_CONFIRM_3 = 7,
  GWNAVDATA_SYNC_COMPLETE = 8,
  GWNAVDATA_SETUP_MENU = 9,
  GWNAVDATA_SYNC_MENU = 10,
  GWNAVDATA_SYNC_VIEW = 11,
};

enum GATEWAY_MENU_MODE : U32 {
  GATEWAY_UNIT_KEEP = 1,
  GATEWAY_CONJUNX_KEEP = 2,
  GATEWAY_UNIT_KEEP_MERGE = 3,
  GATEWAY_CONJUNX_KEEP_MERGE = 4,
  GATEWAY_SEND_ONCE = 5,
  GATEWAY_RECV_ONCE = 6,
  GATEWAY_FULLY_PARTICIPATE = 7,
};

struct GATEWAY_MENU_ITEM {
  const char* pString;
  void (*pFunction)(void);
  GWNAVDATA_VIEW_STATE eConfirmState;  // 0: none
};
struct GATEWAY_MENU_CTRL {
  const GATEWAY_MENU_ITEM* pMenuItem[4];
  S8 nCurPos;
  S8 numItems;
};

namespace gwnav {
// Under mutex RES_CONJUNX.
extern GWNAVDATA_VIEW_STATE s_eNavDataViewState;
extern GATEWAY_MENU_CTRL s_CurMenuCtrl;
extern GATEWAY_MENU_MODE s_eMenuMode;
}  // namespace gwnav

// The setup menu's form from the head's shared counts, its free places and
// the link's figures: send once, receive once or all four choices.
GATEWAY_MENU_MODE T_GATEWAY_NAV_eCalcSetupMenuMode(void);
// The setup menu in the form of s_eMenuMode, first line highlighted.
void T_GATEWAY_NAV_vStartSetupMenu(void);
// After the hash comparison: the setup menu in the form the figures give.
void T_GATEWAY_NAV_vStartupSetupMenu(void);
// The synchronisation menu's form from the hash comparison's counts and
// the free places on both sides: keep this unit's data, keep the link's,
// or all four choices.
GATEWAY_MENU_MODE T_GATEWAY_NAV_eCalcSyncMenuMode(void);
// The synchronisation menu in that form.
void T_GATEWAY_NAV_vSetupSyncMenu(void);
// The sharing screens' keys (CMD_ID_KEY_CHANGE on the sharing task's
// mailbox).
void T_GATEWAY_NAV_vHandleKeys(const MSG_KEY_CHANGE* pKey);
// The sharing screen ends: keys, snapshots and the replaced view given
// back, no view.
void T_GATEWAY_NAV_vRemoveNavDataView(void);

// The menus' actions.
void T_GATEWAY_NAV_vSelFullParticipation(void);
void T_GATEWAY_NAV_vSelSendParticipation(void);
void T_GATEWAY_NAV_vSelReceiveParticipation(void);
void T_GATEWAY_NAV_vSelIgnoreParticipation(void);
void T_GATEWAY_NAV_vReturnToSetupMenu(void);
