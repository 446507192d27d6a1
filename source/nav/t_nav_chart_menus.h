// The Chart-tab and quick-menu items whose content depends on the chart
// cards present: the base-layer and overlay selectors of the user-made
// depth-chart folders, and the chart detail level. Runs on the navigation
// task.
#pragma once

#include "source/common/db_types.h"
#include "source/base/types.h"

constexpr U32 NAV_DEPTHORA_LAYERS = 63;

// A list of choices for one card slot.
struct NAV_CHART_LIST {
  U32 u32Count;
  DB_TEXT_RECORD apText[NAV_DEPTHORA_LAYERS + 2];
  U32 au32Value[NAV_DEPTHORA_LAYERS + 2];
  BOOLEAN bSatellite; // a "Satellite-Only" folder is on the card
};

// The base-layer list of a slot (values layer + 1; "Satellite-Only"
// reorders it) and the overlay list ("Off" first, values the layer itself).
void T_NAV_vBuildBaseList(U32 u32FolderCount, U32 u32Slot,
                          NAV_CHART_LIST *pList);
void T_NAV_vBuildOverlayList(U32 u32FolderCount, U32 u32Slot,
                             NAV_CHART_LIST *pList);

void T_NAV_vRegisterBaseChartMenuItem(U32 TotalFoldersDevice0,
                                      U32 TotalFoldersDevice1,
                                      U32 Express_Menu);
void T_NAV_vRegisterOverlayChartMenuItem(U32 TotalFoldersDevice0,
                                         U32 TotalFoldersDevice1,
                                         U32 Express_Menu);
// The "Chart Detail Level" selector of the Chart tab (none while a lake
// chart is the open chart; "Custom" only when the chart layers need it).
void T_NAV_vRegisterChartDetailMenuItem(void);
// Forgets which overlay items are registered (their items were removed).
void T_NAV_vClearChartMenuFlags(void);
