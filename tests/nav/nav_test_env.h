// Shared by the navigation tests: a fresh store and settings database, the
// navigation's functions installed, a mailbox in TALR that stands for the
// alarm task, scripted fixes and the one-second tick.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/common/menu_types.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_install.h"
#include "source/nav/t_nav_alarm.h"
#include "source/nav/t_nav_arrival.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_update.h"
#include "source/navcalc/nv_calc.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "source/platform/platform.h"
#include "source/startup/t_alarm.h"
#include "tests/support/db_test_env.h"

namespace navtest {

// The alarm task's stand-in: a mailbox nobody serves.
constexpr MBOX ALARM_STANDIN = M_ALARM;

inline dbtest::TempInstall& s_install = dbtest::Install();

inline FOURCHARID K(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

inline U32 U32Key(const char* key, U32 dflt = 0xDEADBEEF) {
  U32 v = dflt;
  return H_DATABASE_bFetchU32(K(key), &v) ? v : dflt;
}
inline S32 S32Key(const char* key, S32 dflt = -12345) {
  S32 v = dflt;
  return H_DATABASE_bFetchS32(K(key), &v) ? v : dflt;
}
inline F32 FloatKey(const char* key, F32 dflt = -99999.0f) {
  F32 v = dflt;
  return H_DATABASE_bFetchFloat(K(key), &v) ? v : dflt;
}
inline bool Has(const char* key) {
  DB_DATA_TYPE v;
  return H_DATABASE_bFetch(K(key), &v) == TRUE;
}
inline bool BoolKey(const char* key) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(K(key), &b) && b;
}
inline void SetFloat(const char* key, F32 v) {
  H_DATABASE_bUpdateEverythingFloat(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
inline void SetU32(const char* key, U32 v) {
  H_DATABASE_bUpdateEverythingU32(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
inline void SetBool(const char* key, BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(K(key), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

inline POINT Mercator(double lat, double lon) {
  POSITION p{lat, lon};
  POINT m{0, 0};
  nv_DegrToMeter(&p, &m);
  return m;
}
inline POSITION Degrees(POINT m) {
  POSITION p{0, 0};
  nv_MeterToDegr(&m, &p);
  return p;
}

// A fix as the NMEA task writes it: position with a 4 s time-out at the
// GPS's priority, speed and course over ground.
inline void Fix(POINT m, F32 sog, F32 hdg) {
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), m.y, P_EXTERNAL_GPS, D_POSITION_LAT_MM, nullptr, 4);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), m.x, P_EXTERNAL_GPS, D_POSITION_LON_MM, nullptr, 4);
  H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), sog, P_EXTERNAL_GPS, D_SPEED, nullptr, 4);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), hdg, P_EXTERNAL_GPS, D_HEADING, nullptr, 4);
}

inline void Tick() {
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), U32Key("IDTM", 0) + 1, P_NORMAL);
  T_NAV_vHandleUpdateTimer();
}

// What reached the alarm task since the last call: "+22 Arrival Alarm" for
// a set, "-22" for a clear; the notes and errors of the navigation slot (25)
// only when asked.
inline std::vector<std::string> Alarms(bool bNotes = false) {
  std::vector<std::string> out;
  while (void* p = L_MBOX_Receive(ALARM_STANDIN)) {
    const auto* g = (const GENERIC_MESSAGE*)p;
    const S32 kind = g->Cmd == CMD_ID_SET_ALARM ? ((const ALARM_SET_MESSAGE*)p)->Priority
                                                : ((const ALARM_CLEAR_MESSAGE*)p)->Priority;
    if (kind == NAV_UI_ALARM && !bNotes) {
      H_MEMORY_vFree(p);
      continue;
    }
    if (g->Cmd == CMD_ID_SET_ALARM) {
      const auto* m = (const ALARM_SET_MESSAGE*)p;
      out.push_back("+" + std::to_string(m->Priority) + " " + (m->pMessageString ? m->pMessageString : ""));
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
      out.push_back("-" + std::to_string(((const ALARM_CLEAR_MESSAGE*)p)->Priority));
    }
    H_MEMORY_vFree(p);
  }
  return out;
}

inline bool Clicked(SEMA s) { return L_SEMA_WaitTicks(s, 0) == lsSUCCESS; }
inline void DrainClicks() {
  while (Clicked(SEMA_KEYCLICK_GOOD)) {
  }
  while (Clicked(SEMA_KEYCLICK_BAD)) {
  }
}

// Menu requests reach TMNU when a test points it at a mailbox of its own.
// The menu requests since the last call, one line per item and operation:
// "+Waypoint n=6 x14" (registered in 14 places with 6 choices), "-Cursor To
// x10", "+tab Premium". Only the items the navigation's settings touch.
inline std::set<std::string> MenuChanges(MBOX menu = M_MENU) {
  std::map<std::string, int> count;
  while (void *p = L_MBOX_Receive(menu)) {
    const auto *g = (const GENERIC_MESSAGE *)p;
    std::string line;
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto *m = (const MSG_ADD_MENU_ITEM *)p;
      const MENU_DESCRIPTOR &d = m->descriptor;
      line = std::string("+") + d.pMenuName[0];
      if (d.control == M_ACTION_LIST)
        line += " n=" + std::to_string(d.parameters.actionList.numberChoices);
      if (d.control == M_SELECTION_BOX)
        line += " n=" + std::to_string(d.parameters.selector.numberSelections);
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      line = std::string("-") + ((const MSG_REMOVE_MENU *)p)->pMenuName[0];
    } else if (g->Cmd == CMD_ID_REGISTER_MENU_TAB) {
      line = std::string("+tab ") + ((const MSG_ADD_MENU_TAB *)p)->pTabName[0];
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_TAB) {
      line = "-tab";
    }
    H_MEMORY_vFree(p);
    if (!line.empty())
      ++count[line];
  }
  std::set<std::string> out;
  for (const auto &[line, n] : count)
    out.insert(n > 1 ? line + " x" + std::to_string(n) : line);
  return out;
}

inline U16 AddWaypoint(const char* name, POINT at, U8 status = WP_STATUS_PERMANENT) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.vSetStatus(status);
  w.pt = at;
  strncpy(w.sName, name, sizeof w.sName);
  return T_NAV_TWR_nAddWaypoint(&w, FALSE);
}

inline U8 Status(U16 id) {
  const WAYPOINT* w = T_NAV_TWR_pGetWaypoint(id);
  return w != nullptr ? w->u8Status() : 0xFF;
}

// A fresh unit: empty store, nothing navigated, default limits, no alarm
// pending from an earlier test.
class NavFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NAVSTORE_vInstall();
    NAV_vInstall();
    std::filesystem::create_directories(PLATFORM_sResolvePath("/usr/tessix"));
  }
  void SetUp() override {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    NAV_NVRAM_vErase();
    NAV_NVRAM_vInit();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vInitTracksWaypointsRoutes();
    T_NAV_vResetCurrentRoute();
    L_MUTEX_Unlock(RES_NAV_DATA);
    s_pEndNavigationComplete = nullptr;
    s_s16RouteStartWPIndex = -1;
    s_u32NavStartTime = 0;
    s_fDistTraveled = -1.0f;
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), ALARM_STANDIN, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), 1000000, P_NORMAL, D_DATETIME, nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("INIP"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    SetFloat("SNAO", 100.0f);
    SetFloat("SNAA", 50.0f);
    SetBool("SNCM", FALSE);
    SetBool("CCNC", FALSE);
    SetBool("IPNO", FALSE);
    // Leftover alarm state: conditions off until any pending arrival step
    // has run, and the note slot idle.
    for (int i = 0; i < 8; ++i) T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    T_NAV_vArrivalAlarmCancelledComplete();
    T_NAV_vPastWaypointAlarmCancelledComplete();
    T_NAV_vClearNavUIError();
    Alarms();
    DrainClicks();
  }
};

}  // namespace navtest
