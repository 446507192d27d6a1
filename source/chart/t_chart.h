// The chart task: keeps a chart image ready for every chart pane on
// screen. Once a second it renders, for each visible pane, a new image into
// the pool when no stored one is good enough; it handles the chart
// settings' mail, auto zoom, declutter and the recovery from failed card
// reads.
#pragma once

#include "source/base/types.h"
#include "source/chart/chart_types.h"

// The task entry (installed as T_CHART_vMain); never returns.
void CHART_vMain(void);
// Receives and handles every message waiting in mailbox 13; inside a
// render only what does not touch the charts the render holds.
void T_CHART_vHandleMail(BOOLEAN bDetailedRenderInProgress);
// Renders the pane's image when needed; FALSE when the pane is not shown,
// charts are not loaded, the scale is below 8 or a key is missing.
BOOLEAN T_CHART_bBackgroundRender(U32 u32ChartScale, CHART_TYPE ePane, BOOLEAN bChartView);
// The one-second render tick.
void T_CHART_vRenderTick(void);
// Drops every image at the task's next wake (and stops a running render).
void T_CHART_vDropImages(void);
// Drops every image now.
void T_CHART_vDropImagesNow(void);
// Called at every layer boundary of a detailed render on the chart task:
// handles the mail that arrived, holds the render while the view task
// renders itself (giving it up after 5 s) and stops it when the task is
// being ended.
void T_CHART_vRenderCheckpoint(void);
// Work left by mail handled inside a render (a reload of the charts);
// done once the render has returned.
void T_CHART_vAfterRender(void);
// The image memory lent whole to the internal-flash update, which has
// stopped the chart task: a render still running when the stop came ends
// at its next checkpoint before the memory is handed out (installed as
// T_CHART_vpAlloc).
void* T_CHART_pvLendImageMemory(void);
// The image and view context of the render in progress (null between
// renders), for the layer callbacks.
CHART_IMAGE* T_CHART_pRenderImage(void);
NAV_VIEW_INFO* T_CHART_pRenderView(void);
// Images completed by the background render, and reloads of the charts
// that mail handled inside a render left for after it, since the start.
U32 T_CHART_u32ImagesCompleted(void);
U32 T_CHART_u32ReloadsAfterRender(void);
// Renders that failed on the chart itself (not stopped), and the render
// passes over the panes, since the start.
U32 T_CHART_u32RendersFailed(void);
U32 T_CHART_u32RenderTicks(void);
