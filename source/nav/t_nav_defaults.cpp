// The default navigation settings (see t_nav_defaults.h).
#include "source/nav/t_nav_defaults.h"

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/common/u_convert.h"
#include "source/common/view_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_track.h"
#include "source/nav/t_nav_update.h"
#include "source/nav/t_nav_mob.h"
#include "source/nav/t_nav_conf.h"
#include "source/startup/u_flashnand.h"
#include "source/ui/u_menu.h"

namespace {

// Builds a key from the first four characters of k; the caller must pass at least four readable
// characters, as each literal used with it here has.
FOURCHARID fcKey(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

// Fills every language slot with the same text: 22 copies, so NUMBER_OF_LANGUAGES must be at least
// 22, and any slots past the 22nd are zero-initialised to null.
#define DEF_TEXT_RECORD(name, text)                                                                      \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
DEF_TEXT_RECORD(s_txtChartView, "Chart View");
DEF_TEXT_RECORD(s_txtBirdsEyeView, "Bird's Eye View");
DEF_TEXT_RECORD(s_txtChartPilotBookView, "Chart/Pilot Book View");
DEF_TEXT_RECORD(s_txtChartBirdsEyeCombo, "Chart/Bird's Eye Combo View");
DEF_TEXT_RECORD(s_txtChartChartCombo, "Chart/Chart Combo View");
DEF_TEXT_RECORD(s_txtChartSonarCombo, "Chart/Sonar Combo View");
DEF_TEXT_RECORD(s_txt2DCombo, "Chart/2D Combo View");
DEF_TEXT_RECORD(s_txtChartDownCombo, "Chart/Down Combo View");
DEF_TEXT_RECORD(s_txtRemoveGrid, "Remove Grid");
DEF_TEXT_RECORD(s_txtRemoveTarget, "Remove Target");

// Every default below is written with no timeout, so the value does not lapse.
constexpr U32 NO_TIMEOUT = DB_NO_TIMEOUT;
constexpr F32 VESSEL_OFFSET_SPEED = 2.2352045f;  // 5 mph

// Carries the write priority and the unit system into each group of defaults, so one call to
// T_NAV_vSetDefaultSettings writes all groups alike.
struct DEFAULTS {
  U32 u32Priority;
  BOOLEAN bDomestic;
};

// The four writers set value, priority, data type and optional text record in one update and
// discard its result, so a write that fails passes unnoticed.
void vU32(FOURCHARID key, U32 value, U32 priority, DATA_TYPE type = D_UNKNOWN, DB_TEXT_RECORD text = nullptr) {
  (void)H_DATABASE_bUpdateEverythingU32(key, value, priority, type, text, NO_TIMEOUT);
}
void vS32(FOURCHARID key, S32 value, U32 priority, DATA_TYPE type = D_UNKNOWN, DB_TEXT_RECORD text = nullptr) {
  (void)H_DATABASE_bUpdateEverythingS32(key, value, priority, type, text, NO_TIMEOUT);
}
void vFloat(FOURCHARID key, F32 value, U32 priority, DATA_TYPE type = D_UNKNOWN) {
  (void)H_DATABASE_bUpdateEverythingFloat(key, value, priority, type, nullptr, NO_TIMEOUT);
}
void vBool(FOURCHARID key, BOOLEAN value, U32 priority, DB_TEXT_RECORD text = nullptr) {
  (void)H_DATABASE_bUpdateEverythingBoolean(key, value, priority, D_UNKNOWN, text, NO_TIMEOUT);
}
// A distance default: metres on international units, feet on domestic ones.
void vDistance(const DEFAULTS& d, FOURCHARID key, double dMetres, double dFeet, DATA_TYPE type = D_DISTANCE) {
  // For example, SNTD on a domestic model converts 16 feet; on any other model it converts 5
  // metres.
  const double dValue =
      d.bDomestic ? dConvertToInternal(dFeet, type, U_FEET) : dConvertToInternal(dMetres, type, U_METRES);
  vFloat(key, (F32)dValue, d.u32Priority, type);
}
// TRUE only when the fetch succeeds and the stored value is flagged valid; a missing key or an
// invalid value both give FALSE, so the group below fills it.
BOOLEAN bHoldsValid(FOURCHARID key) {
  BOOLEAN bValid = FALSE;
  DB_DATA_TYPE value;
  return H_DATABASE_bFetch(key, &value, &bValid) && bValid;
}

// The general settings group, all at the caller's priority; ITWP and IGWP start as no waypoint.
void vSettingsTable(const DEFAULTS& d) {
  // D is P_NORMAL on a factory reset and P_DEFAULT_SETTING at start, so at start a saved value
  // with a stronger priority is kept.
  const U32 D = d.u32Priority;
  vU32(FCID("SUHD"), U_DEG_TRUE, D, D_UNITS);
  vU32(FCID("SCOR"), 0, D);
  vS32(FCID("SNTI"), 1, D, D_TIME);
  vDistance(d, FCID("SNTN"), 20.0, 50.0, D_DEPTH);
  vDistance(d, FCID("SNTD"), 5.0, 16.0);
  vDistance(d, FCID("SNCR"), 0.0, 0.0);
  vBool(FCID("SNWP"), FALSE, D);
  vBool(FCID("SNWD"), TRUE, D);
  vU32(FCID("SSCW"), 266, D);
  vU32(FCID("SSDW"), 266, D);
  vDistance(d, FCID("SNAO"), 100.0, 300.0);
  vDistance(d, FCID("SNAA"), 50.0, 150.0);
  vFloat(FCID("CNDA"), 0.0f, D, D_DISTANCE);
  vU32(FCID("SDTM"), 0, D);
  vU32(FCID("SCCP"), 1, D);
  vBool(FCID("SPVO"), TRUE, D);
  vFloat(FCID("SNGA"), 0.0f, D, D_FLOAT);
  vU32(FCID("ITWP"), NAV_NONE_ID, D, D_WAYPOINT);
  vU32(FCID("IGWP"), NAV_NONE_ID, D, D_WAYPOINT);
  vBool(FCID("SNCM"), FALSE, D);
  vBool(FCID("SNUP"), FALSE, D);
}

// The chart-offset group: a factory reset overwrites it, the start fills
// only what holds no valid value.
void vChartOffsets(const DEFAULTS& d, BOOLEAN bForce) {
  // SNOS uses the caller's priority, while SVOS, SAZM and SARS are always written at P_NORMAL once
  // the condition holds.
  if (bForce || !bHoldsValid(FCID("SNOS"))) vFloat(FCID("SNOS"), VESSEL_OFFSET_SPEED, d.u32Priority, D_SPEED);
  if (bForce || !bHoldsValid(FCID("SVOS"))) vU32(FCID("SVOS"), 0, P_NORMAL);
  if (bForce || !bHoldsValid(FCID("SAZM"))) vBool(FCID("SAZM"), FALSE, P_NORMAL);
  if (bForce || !bHoldsValid(FCID("SARS"))) vBool(FCID("SARS"), FALSE, P_NORMAL);
}

// Time and chart settings at the caller's priority, except INCN, which is written at
// P_DEFAULT_SETTING even on a factory reset.
void vTimeAndCharts(const DEFAULTS& d) {
  const U32 D = d.u32Priority;
  vBool(FCID("SDST"), FALSE, D);
  vS32(FCID("SLTZ"), -300, D);
  vU32(FCID("SIDF"), 0, D);
  vU32(FCID("SITF"), 3, D);
  vU32(FCID("SIPF"), 6, D);
  vS32(FCID("SNBS"), 18, D);
  vS32(FCID("SNCS"), 17, D);
  vS32(FCID("SNCL"), 17, D);
  vS32(FCID("SNCW"), 17, D);
  vS32(FCID("INCN"), 16, P_DEFAULT_SETTING);
}

// The simulator's start position, at the position priority.
void vStartPosition(const DEFAULTS& d, U32 u32PositionPriority) {
  S32 s32Y = 6532084, s32X = -117220;  // about 50.68° N, 1.05° W
  // Only domestic models move the start away from the first pair; among them the flash state of
  // device 0 picks one of the two other pairs.
  if (d.bDomestic) {
    if (U_FLASHNAND_eGetFlashnandState(0) == FLASHNAND_STATE_ISOLINEX) {
      s32Y = 4030779;  // about 34.19° N, 83.99° W
      s32X = -9350309;
    } else {
      s32Y = 2944465;  // about 25.71° N, 80.22° W
      s32X = -8930670;
    }
  }
  // Y goes to the latitude key and X to the longitude key, both in the millimetre position types,
  // at the priority chosen by the caller.
  vS32(FCID("SNLT"), s32Y, u32PositionPriority, D_POSITION_LAT_MM);
  vS32(FCID("SNLN"), s32X, u32PositionPriority, D_POSITION_LON_MM);
}

void vTracksAndPhotos(const DEFAULTS& d) {
  const U32 D = d.u32Priority;
  vU32(FCID("SNTV"), 0xFFFFFFFFu, D);
  vU32(FCID("SNV2"), 0xFFFFFFFFu, D);
  // Writes the eight numbered pairs: for i = 3 the keys are "SNS3" and "SNC3". The buffers hold
  // four characters and a terminator.
  for (int i = 1; i <= 8; ++i) {
    const char s[5] = {'S', 'N', 'S', (char)('0' + i), '\0'};
    const char c[5] = {'S', 'N', 'C', (char)('0' + i), '\0'};
    vU32(FCID(s), 0, D);
    vU32(FCID(c), 0, D);
  }
  vU32(FCID("SNRC"), 0, D);
  vU32(FCID("SNDC"), 0, D);
  vU32(FCID("SNDS"), 0, D);
  vU32(FCID("SNDV"), 0xFFFFFFFFu, D);
  vU32(FCID("SNCC"), 7, D);
  vU32(FCID("SNCP"), 3, D);
  // IPEN and IPPB use P_DEFAULT_SETTING whatever the caller's priority.
  vBool(FCID("IPEN"), FALSE, P_DEFAULT_SETTING);
  vBool(FCID("IPPB"), FALSE, P_DEFAULT_SETTING);
  vU32(FCID("SPOT"), 60, D);
  vU32(FCID("SPVT"), 1, D);
  vU32(FCID("SPCO"), 0, D);
  vBool(FCID("SP3E"), TRUE, D);
  vBool(FCID("SP23"), FALSE, D);
  vBool(FCID("SP3O"), TRUE, D);
  vBool(FCID("SPNI"), FALSE, D);
  vBool(FCID("SPRG"), FALSE, D);
  vBool(FCID("SPRB"), FALSE, D);
}

// Each view's enable flag and its split size share one text record, so both carry that view's
// name.
void vViews(const DEFAULTS& d) {
  const U32 D = d.u32Priority;
  vBool(FCID("SVNA"), TRUE, D, s_txtChartView);
  vBool(FCID("SVHI"), TRUE, D, s_txtBirdsEyeView);
  vBool(FCID("SVCH"), FALSE, D, s_txtChartPilotBookView);
  vS32(FCID("SZCH"), 50, D, D_UNKNOWN, s_txtChartPilotBookView);
  vBool(FCID("SVCB"), TRUE, D, s_txtChartBirdsEyeCombo);
  vS32(FCID("SZCB"), 50, D, D_UNKNOWN, s_txtChartBirdsEyeCombo);
  vBool(FCID("SVCC"), TRUE, D, s_txtChartChartCombo);
  vS32(FCID("SZCC"), 50, D, D_UNKNOWN, s_txtChartChartCombo);
  vBool(FCID("SVCO"), TRUE, D, s_txtChartSonarCombo);
  vS32(FCID("SZCO"), 50, D, D_UNKNOWN, s_txt2DCombo);
  vBool(FCID("SVCQ"), TRUE, D, s_txtChartDownCombo);
  vS32(FCID("SZCD"), 50, D, D_UNKNOWN, s_txtChartDownCombo);
}

// The chart pane offsets, zooms and scales all go back to zero at P_NORMAL, with value-only
// updates, on start and on a factory reset alike.
void vChartPanes(void) {
  for (const char* key : {"OSXS", "OSYS", "OSXL", "OSYL"}) {
    (void)H_DATABASE_bUpdateValueFloat(fcKey(key), 0.0f, P_NORMAL);
  }
  (void)H_DATABASE_bUpdateValueS32(FCID("KZMC"), 0, P_NORMAL);
  (void)H_DATABASE_bUpdateValueS32(FCID("KZLC"), 0, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("KSMC"), 0.0f, P_NORMAL);
  (void)H_DATABASE_bUpdateValueFloat(FCID("KSLC"), 0.0f, P_NORMAL);
  (void)H_DATABASE_bUpdateValueS32(FCID("KTMC"), 0, P_NORMAL);
  (void)H_DATABASE_bUpdateValueS32(FCID("KTLC"), 0, P_NORMAL);
}

}  // namespace

void T_NAV_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
  DEFAULTS d;
  // At start a saved value with a stronger priority wins; on a factory reset P_NORMAL lets the
  // defaults replace the user's values.
  d.u32Priority = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  // Normalises the model test to exactly TRUE or FALSE for the domestic flag.
  d.bDomestic = MODEL_bDomesticModel() ? TRUE : FALSE;

  // A factory reset moves the start position too, except in the
  // point-of-sale state, where a saved one (priority 2) is kept.
  U32 u32PositionPriority = P_DEFAULT_SETTING;
  U32 u32State = 0;
  // If CCST cannot be read the start position stays at P_DEFAULT_SETTING, even on a factory reset.
  if (bForceFactoryDefaults && H_DATABASE_bFetchU32(FCID("CCST"), &u32State) && u32State != STATE_POINT_OF_SALE) {
    u32PositionPriority = P_NORMAL;
  }

  // SWDI and STOS are cleared only on a factory reset; at start they keep whatever value they
  // hold.
  if (bForceFactoryDefaults) {
    (void)H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0, P_NORMAL);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("STOS"), FALSE, P_NORMAL);
  }
  // The groups write independent keys; vChartOffsets alone takes the reset flag, to decide between
  // overwriting and filling gaps.
  vSettingsTable(d);
  vChartOffsets(d, bForceFactoryDefaults);
  vTimeAndCharts(d);
  vStartPosition(d, u32PositionPriority);
  vTracksAndPhotos(d);

  T_NAV_CONF_vReset(d.u32Priority);
  T_NAV_EDIT_vReset(d.u32Priority);
  T_NAV_GROUP_vReset(d.u32Priority);

  // Any navigation ends at once, without the completion of an ending that
  // was in progress.
  T_NAV_vStopNavigating(FALSE, nullptr);

  // When an auto-zoom timer exists it is restarted with 5000 and posts the auto-zoom restore
  // semaphore when it fires.
  TIMER_INFO* pAutoZoom = T_NAV_pAutoZoomTimer();
  if (pAutoZoom != nullptr) (void)L_TIMER_Start(pAutoZoom, 5000, 0, SEMA_NAVI_AUTOZOOM_RESTORE);

  // Clearing the MOB waypoint and the IGWP and ITWP targets is paired with removing the "Remove
  // Grid" and "Remove Target" quick actions from every navigation view, so no quick action refers
  // to a cleared target.
  T_NAV_vSetMOBWaypoint(NAV_NONE_ID);
  (void)H_DATABASE_bUpdateValueU32(FCID("IGWP"), NAV_NONE_ID, P_NORMAL);
  for (const VIEW_AND_SPLIT& v : s_aNavViews) {
    (void)U_MENU_bUnregisterHotMenuItem(s_txtRemoveGrid, v.eView, v.eSplit);
  }
  (void)H_DATABASE_bUpdateValueU32(FCID("ITWP"), NAV_NONE_ID, P_NORMAL);
  for (const VIEW_AND_SPLIT& v : s_aNavViews) {
    (void)U_MENU_bUnregisterHotMenuItem(s_txtRemoveTarget, v.eView, v.eSplit);
  }

  // The views group and the pane values are written after the targets are cleared, then the info
  // settings are reset at the caller's priority.
  vViews(d);
  vChartPanes();
  T_NAV_INFO_vReset(d.u32Priority);

  // When the track is already on, only CTRE is republished and no key click sounds; otherwise the
  // current-track menus are registered before the track is enabled, and the good click ends the
  // reset.
  if (T_NAV_bIsTrackEnabled()) {
    (void)H_DATABASE_bUpdateValueBoolean(FCID("CTRE"), TRUE, P_NORMAL);
    return;
  }
  T_NAV_vRegisterCurrentTrackMenus();
  T_NAV_vSetTrackEnabled(TRUE);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("CTRE"), TRUE, P_NORMAL);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
