// Chart source selection and card set-up: the scan of the card slots and
// the internal flash, the per-chart text resources and best zoom levels,
// the Chart Select menu and the reload after a card change.
#pragma once

#include "source/base/types.h"
#include "source/common/view_types.h"

// UI language to the chart text code ("EN" for any language not listed).
const char* T_CHART_pcChartLanguageCode(U32 u32Language);
void T_CHART_vSetupCharts(U32 u32Language, BOOLEAN bExpress);
void T_CHART_vReloadCharts(U32 u32Language, BOOLEAN bExpress);
void T_CHART_vRegisterChartSelectMenuItem(void);
void CHART_vCallRegisterChartSelectMenuItem(void);
void T_CHART_vHandleChartCardRemoved(void);
U32 CHART_vGetDepthoraMask(U32 u32Slot);
void T_CHART_vResetDepthoraDB(U32 u32Slot, BOOLEAN bExpress);
void T_CHART_vLoadLeftOrRightCard(U32 u32Slot, U32 u32Folder, BOOLEAN bExpress);
// The slot of the open lake chart, -1 when none.
S32 T_CHART_nActiveLimnoraDevice(void);
// Opens the lake chart the given side of the chart-plus-chart view shows:
// the full or right window the card of the right pane (CACR), the left
// window slot 0 for the automatic or left chart selection (SCSL 0 or 2),
// slot 1 for the right one (4), none otherwise; then the lake list follows.
void T_CHART_vSwitchDualMMC(SPLIT_WINDOW_TYPE eSide);
