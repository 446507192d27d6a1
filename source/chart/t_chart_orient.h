// How a chart pane is turned and scaled without the user touching it: the
// chart orientation (north up, heading up, course up), auto zoom by the
// boat's speed with its confirmation over three seconds, and the ten-second
// declutter.
#pragma once

#include "source/base/types.h"
#include "source/lsvc/lsvc.h"

// Speed range of a speed in miles per hour: 0 below 6, 1 from 6 up to 20,
// 2 above 20 up to 49, 3 above 49.
S32 T_CHART_s32GetSpeedRange(F32 fMph);
// The boat's speed over ground (ISOG, m/s; 0 when missing) in miles per hour.
F32 T_CHART_fSpeedMph(void);
// With auto zoom on: classifies the current speed into the history and
// tells whether a change of range is confirmed (then the new scale is to be
// applied). FALSE with auto zoom off.
BOOLEAN T_CHART_bCrossSpeedRange(void);
// The chart scale for the current speed: 0, 13, 14 or 15.
S32 T_CHART_s32GetAutoZoomScale(void);
// The auto-zoom check of the one-second render tick.
void T_CHART_vCheckAutoZoom(void);
// The auto-zoom timer's tick: counts the seconds since a zoom by hand in
// each pane and hands the pane back to auto zoom after 20.
void T_CHART_vAutoZoomTimerTick(void);
// SAZM mail: (re)starts or stops the auto-zoom timer and resets the
// panes' zoom-by-hand keys.
void T_CHART_vHandleAutoZoomChange(BOOLEAN bOn);
// The auto-zoom timer (allocated by the chart task at its start).
void T_CHART_vSetAutoZoomTimer(TIMER_INFO* pTimer);
// Set when the auto-zoom scale must be applied again; the chart view
// applies it once and takes the flag.
BOOLEAN T_CHART_bTakeUpdateAutoZoomScale(void);
BOOLEAN T_CHART_bUpdateAutoZoomScalePending(void);
void T_CHART_vRequestAutoZoomScale(void);

// The chart rotation in whole degrees for the current orientation setting.
S32 T_CHART_s32GetChartOrientationAngle(BOOLEAN bCursorActive);
// SCOR mail: course up grabs the current heading, another value forgets it.
void T_CHART_vHandleOrientationChange(U32 u32Orientation);

// Declutter: the menu action, the timer's expiry on the chart task and the
// end by a zoom.
void CHART_vChartDeclutter(void);
void T_CHART_vChartDeclutterOnTimer(void);
void CHART_vChartDeclutterHandleZoom(void);
BOOLEAN T_CHART_bChartDeclutterEnabled(void);

// Back to the state of the process start (tests).
void T_CHART_ORIENT_vReset(void);
