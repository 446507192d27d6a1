// The sharing task's screens on layer GATEWAY_MENU_LAYER: the status of the
// link and both heads, the running synchronisation and its summary, the
// setup and synchronisation menus and the yes/no confirmations. The view
// task draws them under RES_CONJUNX; the task only changes their state.
#pragma once

#include <string>
#include <vector>

#include "source/base/types.h"
#include "source/common/view_types.h"
#include "source/unitlink/t_gateway_nav_menus.h"
#include "source/unitlink/u_gateway_nav_records.h"

namespace gwnav {
// Under RES_CONJUNX: which side changed since the last agreement (the
// synchronisation menu's marks).
extern BOOLEAN s_bUnitChanged, s_bNetworkChanged;
}  // namespace gwnav

// Brings the layer up in state eState: laid over every view, or (bUsurp)
// in the current view's place, remembering that view. The keys come to the
// sharing task while it is up.
void T_GATEWAY_NAV_vStartSyncView(BOOLEAN bUsurp, GWNAVDATA_VIEW_STATE eState);
// The state of the layer while it is up (nothing without it); NO_VIEW
// closes it.
void T_GATEWAY_NAV_vSetViewState(GWNAVDATA_VIEW_STATE eState);
GWNAVDATA_VIEW_STATE T_GATEWAY_NAV_eViewState(void);
// A question or a choice menu of the sharing screens is up: a run that
// starts meanwhile goes on behind it.
BOOLEAN T_GATEWAY_NAV_bAskingUser(void);
// The view the layer took the place of while it is the current view;
// NO_VIEW_PRIORITY while it lies over the views or is down.
LAYER_ID T_GATEWAY_NAV_eUsurpedViewNow(void);
// The menu action "Conjunx Status": the status screen over every view.
void T_GATEWAY_NAV_vConjunxStatus(void);
// "Yes" to stopping and erasing the link: the driver clears it, the screen
// and the menus close, and this head stops taking part (mode NONE, no run).
// Refused by the keys while a run of this head's is under way.
void T_GATEWAY_NAV_vEraseConfirmed(void);
// While the other head is on line, asks it to close its synchronisation
// view (synchronisation command 5).
void T_GATEWAY_NAV_vSendCancelSyncView(void);
// On the sharing task: the figures the screens show (the link's and both
// heads' counts, which unit this head is, the runs under way, the last
// run's results) copied under RES_CONJUNX; a screen up is redrawn when they
// changed.
void T_GATEWAY_NAV_vPublishScreenFigures(void);
// The layer's draw callback (view task), from the copied figures.
void T_GATEWAY_NAV_vDrawSyncView(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindow);
// The summary lines of a finished run, in their order ("%4d %s %s").
std::vector<std::string> T_GATEWAY_NAV_vSummaryLines(const CONJUNX_SYNC_RESULTS* pResults, BOOLEAN bInitiatedLocal);
