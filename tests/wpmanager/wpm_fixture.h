// The waypoint manager's tests: a fresh settings database and store with a
// small group tree built through the store's own operations, the manager's
// state back at program start, and key messages.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "source/wpmanager/t_nav_group_priv.h"
#include "source/wpmanager/wpmanager_install.h"
#include "tests/navstore/nav_store_fixture.h"
#include "tests/support/db_test_env.h"

namespace wpm {

inline dbtest::TempInstall& s_install = dbtest::Install();

inline bool Clicked(SEMA s) { return L_SEMA_WaitTicks(s, 0) == lsSUCCESS; }
inline void DrainClicks() {
  while (Clicked(SEMA_KEYCLICK_GOOD)) {
  }
  while (Clicked(SEMA_KEYCLICK_BAD)) {
  }
}

inline U16 Waypoint(const char* name, S32 x, S32 y, U16 group, U8 bits = WP_STATUS_PERMANENT) {
  WAYPOINT w;
  memset(&w, 0, sizeof w);
  w.u8Bits = bits;
  w.u8Icon = 3;
  w.u32DateTime = 0x5A000000u + (U32)x;
  w.pt.x = x;
  w.pt.y = y;
  strncpy(w.sName, name, sizeof w.sName);
  const U16 id = T_NAV_TWR_nAddWaypoint(&w, TRUE);
  EXPECT_NE(id, NAV_NONE_ID) << name;
  if (group != NAV_NONE_ID) EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id)) << name;
  return id;
}

inline U16 Group(const char* name, U16 parent, bool hidden = false) {
  GROUP_HEADER h;
  memset(&h, 0, sizeof h);
  h.vSetStatus(WP_STATUS_GROUP_HEADER);
  h.vSetHide(hidden ? TRUE : FALSE);
  h.u8Icon = 2;
  h.u32DateTime = 0x5C000000u + (U32)strlen(name);
  h.u16ParentIndex = parent;
  h.u16FirstBodyIndex = NAV_NONE_ID;
  strncpy(h.sName, name, sizeof h.sName);
  const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
  EXPECT_NE(id, NAV_NONE_ID) << name;
  if (parent != NAV_NONE_ID) EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, id)) << name;
  return id;
}

inline U16 Route(const char* name, const std::vector<U16>& points, U16 group, bool hidden = false) {
  ROUTE r;
  memset(&r, 0, sizeof r);
  r.vSetCount((U32)points.size());
  r.vSetHide(hidden ? TRUE : FALSE);
  r.u32DateTime = 0x5B000000u + (U32)points.size();
  strncpy(r.sName, name, sizeof r.sName);
  for (size_t i = 0; i < points.size(); ++i) r.anWaypoint[i] = points[i];
  const U16 index = T_NAV_u16RouteAdd(&r);
  EXPECT_LT(index, NAV_ROUTES) << name;
  const U16 id = NAV_u16MakeRouteId(index);
  if (group != NAV_NONE_ID) EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id)) << name;
  return id;
}

// A saved track record of this unit (header only), linked into the group.
inline U16 Track(U16 index, const char* name, POINT lo, POINT hi, U16 group) {
  TRACK_HEADER* t = T_NAV_pGetTrackHeader(index);
  memset(t, 0, sizeof *t);
  t->u16Count = 10;
  t->u32DateTime = 0x5D000000u;
  t->ptFirst = lo;
  t->ptLowerLeft = lo;
  t->ptUpperRight = hi;
  strncpy(t->sName, name, sizeof t->sName);
  const U16 id = NAV_u16MakeTrackId(index, T_NAV_GROUP_DATA_u16Getu7UnitID());
  if (group != NAV_NONE_ID) EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id)) << name;
  return id;
}

inline MSG_KEY_CHANGE Key(U32 mask, CURSOR_POSITION dir = CURSOR_UP) {
  MSG_KEY_CHANGE m;
  memset(&m, 0, sizeof m);
  m.Header.Cmd = CMD_ID_KEY_CHANGE;
  m.key = mask;
  m.state = KEY_DOWN;
  m.cursor = dir;
  return m;
}

inline bool Press(U32 mask, CURSOR_POSITION dir = CURSOR_UP) {
  MSG_KEY_CHANGE m = Key(mask, dir);
  return NAV_GROUP_bHandleKeys(&m) != FALSE;
}

inline S32 Incn() {
  S32 v = -1;
  return H_DATABASE_bFetchS32(FCID("INCN"), &v) ? v : -1;
}

inline std::vector<U16> Listed() {
  return std::vector<U16>(g_NG.s_u16ListIDs, g_NG.s_u16ListIDs + g_NG.s_u16ListCount);
}

class Manager : public EmptyStore {
 protected:
  void SetUp() override {
    EmptyStore::SetUp();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vInitTracksWaypointsRoutes();
    L_MUTEX_Unlock(RES_NAV_DATA);
    WPMANAGER_vInstall();
    NG_vResetForTest();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    DrainClicks();
  }
  void TearDown() override { NAV_GROUP_vShutdown(); }
  U16 root = NAV_NONE_ID;
};

}  // namespace wpm
