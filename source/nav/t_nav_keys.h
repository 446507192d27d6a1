// The keys of the chart panes on the navigation task: zoom in and out, the
// cursor pad (the chart cursor snaps to waypoints; the bird's-eye cursor
// steps and turns), INFO, and the MARK, GO TO and EXIT keys that other
// navigation operations register. Runs on the navigation task.
#pragma once

#include "source/common/key_types.h"
#include "source/base/types.h"
#include "source/common/view_types.h"

void T_NAV_vHandleKeys(MSG_KEY_CHANGE* pMsg);
// Registers the zoom, INFO and cursor keys while a chart pane has the focus
// (UNKNOWN_VIEW / UNKNOWN_SPLIT: the current ones) and releases them when
// another view gets it.
void T_NAV_vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// The INFO key and the "Chart Info" menu action.
void T_NAV_vHandleInfo(void);

// Cursor snapping state: the repeats taken by snaps and the last snap point.
extern S32 s_nSnapCount;
extern POINT s_ptLastSnap;
extern BOOLEAN s_bKeysRegistered;
