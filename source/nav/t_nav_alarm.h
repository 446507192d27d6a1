// Navigation alarms and notes: the off-course, drift, past-waypoint,
// arrival, autopilot and AIS collision alarms that the one-second update
// decides, and the one navigation slot (NAV_UI_ALARM) of the alarm task in
// which every navigation module shows a short note or an error.
//
// Threads: the update functions run on the navigation task; notes and
// errors on any caller's task; the cancel callbacks on the alarm task (the
// user's dismissal, or a newer alarm of the same kind). The state shared by
// these tasks is atomic. The arrival function may therefore run on the
// alarm task; it takes RES_NAV_DATA itself. Nothing here holds a lock while
// it sends to the alarm task.
#pragma once

#include "source/common/db_types.h"
#include "source/base/types.h"
#include "source/startup/startup_upcalls.h"
#include "source/startup/t_alarm.h"
#include "source/ui/ui_upcalls.h"

#include "source/graphics/g_bitmap.h"
struct ais_DeviceInfo;

// The completion callback an arrival function calls when its route step is
// done, and the arrival function itself (T_NAV_vOnArrival).
typedef void NAV_COMPLETION_FUNCTION(void);
typedef void NAV_ARRIVAL_FUNCTION(NAV_COMPLETION_FUNCTION* pfnComplete);

// Registers the five alarm sounds. Once, at the navigation task's start.
void T_NAV_ALARM_vInit(void);

// Sends one alarm kind of the navigation (the text is used only for
// AIS_CPA_ALARM); any other kind sends nothing. Without TALR nothing is sent.
void T_NAV_vSetAlarm(ALARM_PRIORITY ePriority, const char* pcText);
void T_NAV_vClearAlarm(ALARM_PRIORITY ePriority);

// Once per one-second tick with a valid position: raises and clears the
// off-course, drift, past-waypoint and arrival alarms, times the last two
// out after 5 ticks (then calls pfnArrival once), counts the tick and runs
// the note countdown.
void T_NAV_vUpdateAlarms(BOOLEAN bOffCourse, BOOLEAN bDrift, BOOLEAN bPastWaypoint, BOOLEAN bArrival,
                         NAV_ARRIVAL_FUNCTION* pfnArrival);
// The note countdown alone: a shown note's time-out counts down one tick
// and the note is cleared when it runs out. The one-second update calls it
// also when there is no position to navigate by (and in the diagnostic
// state, where only the notes are timed).
void T_NAV_ALARM_vNoteTick(void);
// The autopilot's end-of-track and off-course alarms (each shown about 5 s).
void T_NAV_vUpdateKeelarAlarms(BOOLEAN bArrival, BOOLEAN bOffCourse);
// One AIS target's collision alarm; the caller holds RES_AIS_DATA.
void T_NAV_vUpdateAisAlarm(BOOLEAN bAisAlarm, ais_DeviceInfo* pTarget);
// A target dropped for silence while its CPA alarm showed: the alarm ends
// with it (the target's record is gone, so no later pass would end it).
void T_NAV_vAisAlarmTargetGone(long lMMSI);

// Cancel callbacks handed to the alarm task (alarm task's thread).
void T_NAV_vOffCourseAlarmCancelled(void);
void T_NAV_vDriftAlarmCancelled(void);
void T_NAV_vKlOffCourseAlarmCancelled(void);
void T_NAV_vKlArrivalAlarmCancelled(void);
void T_NAV_vPastWaypointAlarmCancelled(void);
void T_NAV_vArrivalAlarmCancelled(void);
void T_NAV_vAisAlarmCancelled(void);
void T_NAV_vUIErrorCancelled(void);
void T_NAV_vUINoteCancelled(void);
// Completion callbacks handed to the arrival function.
void T_NAV_vPastWaypointAlarmCancelledComplete(void);
void T_NAV_vArrivalAlarmCancelledComplete(void);

// Notes: the text record in the current language with its first "{...}"
// replaced by pcParameter (removed when null or empty), cut to 254
// characters, shown in the navigation slot for 5 ticks or nCountdown ticks.
// bParameterIsWaypointName tells callers' intent only. Callers use the
// upward calls T_NAV_vSetNavUINote, T_NAV_vSetNavUINoteWithTimeout
// (source/ui/ui_upcalls.h) and T_NAV_ALARM_vSetNavUIRawNote
// (source/startup/startup_upcalls.h), which these serve.
void NAV_ALARM_vSetNavUINote(DB_TEXT_RECORD pText, const char* pcParameter, BOOLEAN bParameterIsWaypointName);
void NAV_ALARM_vSetNavUINoteWithTimeout(DB_TEXT_RECORD pText, const char* pcParameter, U32 u32Countdown,
                                        BOOLEAN bParameterIsWaypointName);
void NAV_ALARM_vSetNavUIRawNote(const char* pcText);
// Shows the note held while the alarm task was not yet running (installed
// as T_ALARM_vTaskReady, source/startup/startup_upcalls.h).
void NAV_ALARM_vAlarmTaskReady(void);
void T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(const char* pcText, S32 nCountdown);
// Errors: shown until dismissed or replaced.
void T_NAV_vSetNavUIError(DB_TEXT_RECORD pText);
void T_NAV_vClearNavUIError(void);

// The off-course and arrival limit sliders of the Alarms tab: added
// (bRemove FALSE) or removed.
void T_NAV_vRegisterArrivalAlarms(BOOLEAN bRemove);
// Draw callback of the track-memory warning layer.
void T_NAV_vTrackMemoryWarning(BITMAP* pBitmap);

// State for tests: the alarm tick count, the note count and countdown, and
// whether a past-waypoint or arrival step is pending.
U32 T_NAV_ALARM_u32Tick(void);
S32 T_NAV_ALARM_nNoteCount(void);
S32 T_NAV_ALARM_nNoteCountdown(void);
BOOLEAN T_NAV_ALARM_bArrivalPending(void);
// The text of the last note shown.
const char* T_NAV_ALARM_pcLastNote(void);
