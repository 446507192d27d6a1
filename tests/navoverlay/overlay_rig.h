// A rig for the navigation overlay's tests: a fresh settings database and an
// empty store on flash, the chart palette, a plain background, and helpers
// that add waypoints and routes and describe a chart pane over a canvas.
// The waypoint manager is absent: every waypoint counts as lying in a
// visible group unless a test says otherwise.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "source/chartengine/gr_context.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_track.h"
#include "source/navcalc/u_nav_track.h"
#include "source/navoverlay/navoverlay_install.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_overlay.h"
#include "source/navstore/navstore_install.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_twr.h"
#include "tests/support/db_test_env.h"
#include "source/platform/platform.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"

// The sea of the pictures.
constexpr COLOR kSea = 0xB7FF;
// The pane centre of every scene, Mercator metres.
constexpr POINT kCentre{1000000, 2000000};

inline std::vector<U16> g_hiddenByGroup;
inline BOOLEAN bVisibleGroupFake(U16 id) {
  for (U16 h : g_hiddenByGroup)
    if (h == id) return FALSE;
  return TRUE;
}

// A private installation and host root for each test program: the store's
// flash files of two overlay test programs run at once must not meet.
inline dbtest::TempInstall& g_overlayInstall = dbtest::Install();

class OverlayRig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NAVSTORE_vInstall();
    NAVOVERLAY_vInstall();
    std::filesystem::create_directories(PLATFORM_sResolvePath("/usr/tessix"));
  }
  void SetUp() override {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    U_CONVERT_vInitialiseConversionUtility();
    NAV_NVRAM_vErase();
    NAV_NVRAM_vInit();
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_vInitTracksWaypointsRoutes();
    L_MUTEX_Unlock(RES_NAV_DATA);
    gr_SetColorPalette(gCOLOR_pcolColorTable + GR_PALETTE_FIRST);
    g_hiddenByGroup.clear();
    T_NAV_GROUP_bCheckWaypointIsInVisibleGroup_Install(&bVisibleGroupFake);
    std::memset(&s_CurrentRoute, 0, sizeof s_CurrentRoute);
    s_pCurrentRoute = nullptr;
    s_nRoutePointUsed = 0;
    s_nRoutePointTarget = 0;
    s_bStartedRouteInMiddle = FALSE;
    U_NAV_vClearTrack(&NAV_TRACK_pCurrentTrack()->sHeader);
    std::memset(T_NAV_TWR_pGetDeclutterWaypointTable(FALSE), 0, sizeof(S32) * NAV_WAYPOINT_IDS);
    Set("SNWD", TRUE);
    Set("SCTV", TRUE);
    SetBoat(kCentre, 0.0f, 0.0f);
  }
  void TearDown() override { T_NAV_GROUP_bCheckWaypointIsInVisibleGroup_Install(nullptr); }

 public:
  static void Set(const char (&k)[5], BOOLEAN b) { H_DATABASE_bUpdateValueBoolean(FCID(k), b, P_NORMAL); }
  static void SetU(const char (&k)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(k), v, P_NORMAL); }
  static void SetS(const char (&k)[5], S32 v) { H_DATABASE_bUpdateValueS32(FCID(k), v, P_NORMAL); }
  static void SetF(const char (&k)[5], F32 v) { H_DATABASE_bUpdateValueFloat(FCID(k), v, P_NORMAL); }
  // Boat position, course (degrees) and speed over ground (metres a second).
  static void SetBoat(POINT mm, F32 cog, F32 sog) {
    SetS("ILAT", mm.y);
    SetS("ILON", mm.x);
    SetF("IHDG", cog);
    SetF("ISOG", sog);
  }

  static U16 AddWaypoint(const char* name, POINT mm, U8 icon = 0, U8 status = 1) {
    WAYPOINT w{};
    w.vSetStatus(status);
    w.u8Icon = icon;
    w.u32DateTime = 1000;
    w.pt = mm;
    std::strncpy(w.sName, name, sizeof w.sName);
    return T_NAV_TWR_nAddWaypoint(&w, FALSE);
  }
  static U16 AddRoute(const char* name, std::initializer_list<U16> ids) {
    ROUTE r{};
    r.vSetCount((U32)ids.size());
    r.u32DateTime = 1000;
    std::strncpy(r.sName, name, sizeof r.sName);
    U32 i = 0;
    for (U16 id : ids) r.anWaypoint[i++] = id;
    return T_NAV_nAddRoute(&r);
  }
  // A point dx, dy Mercator metres from the scene's centre.
  static POINT At(S32 dx, S32 dy) { return POINT{kCentre.x + dx, kCentre.y + dy}; }

  // A chart pane over the whole canvas at a scale step (2^(32 - scale)
  // pixels per 2^20 Mercator metres: scale 12 is one pixel a metre).
  static NAV_VIEW_INFO Pane(Canvas& c, S32 scale = 12, POINT centre = kCentre, POINT offset = {-1, -1},
                            S32 rotation = 0, BOOLEAN cursor = FALSE) {
    NAVOVERLAY_PANE pane{};
    pane.ptCenterMM = centre;
    pane.CenterOffset = offset.x < 0 ? POINT{c.width / 2, c.height / 2} : offset;
    pane.nChartScale = scale;
    pane.nPixelsPerMMM = (S32)(1u << (32 - scale));
    pane.nChartRotation = rotation;
    pane.bCursorActive = cursor;
    pane.bRenderCursorWaypoint = TRUE;
    NAV_VIEW_INFO nvi;
    NAVOVERLAY_vFillViewInfo(&nvi, c.bmp(), &pane);
    return nvi;
  }
  static void Golden(const Canvas& c, const std::string& name) {
    ExpectMatchesGolden(c.pixels.data(), c.width, c.height, c.pitch, ("navoverlay/" + name).c_str());
  }
};

// The overlay's lines as drawn, through the pen seam
// (NAV_OVERLAY_vSetPenSink(&kPen)): each move and line end in g_pen.
struct Pen {
  char kind;
  S32 x, y;
};
inline std::vector<Pen> g_pen;
inline void vPenMoveRec(GR_CONTEXT*, S32 x, S32 y) { g_pen.push_back({'m', x, y}); }
inline void vPenLineRec(GR_CONTEXT*, S32 x, S32 y) { g_pen.push_back({'l', x, y}); }
inline const NAV_PEN_SINK kPen{&vPenMoveRec, &vPenLineRec};
