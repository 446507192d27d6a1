// The navigation layer over the radar picture (see t_nav_radar_overlay.h).
#include "source/navoverlay/t_nav_radar_overlay.h"

#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_route.h"
#include "source/nav/t_nav_track.h"
#include "source/navoverlay/t_nav_overlay_priv.h"
#include "source/navstore/t_nav_declutter.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_twr.h"

using namespace navov;

namespace {

constexpr U32 NO_WAYPOINT = 0xFFFF;

S32 s32Declutter(const S32* pTable, U32 u32Id) {
  return pTable != nullptr && u32Id < NAV_WAYPOINT_IDS ? pTable[u32Id] : 0;
}

// Whether the waypoint renderer looks for a drawn twin: not for a duplicate
// whose twin exists, is not temporary and lies in no visible group.
BOOLEAN bCheckDuplicate(U16 u16Id) {
  if (!T_NAV_TWR_bIsDuplicateWaypoint(u16Id)) return TRUE;
  const U32 twin = T_NAV_TWR_nGetDuplicateWaypointIndex(u16Id);
  const WAYPOINT* d = twin != NO_WAYPOINT ? T_NAV_TWR_pGetWaypoint((U16)twin) : nullptr;
  if (d != nullptr && d->u8Status() != 2 && !T_NAV_GROUP_DATA_bIsInAnyVisibleGroup((U16)twin)) return FALSE;
  return TRUE;
}

}  // namespace

void T_NAV_vDrawRadarOverlay(NAV_VIEW_INFO* p, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane) {
  // Without the radar's scale nothing can be placed.
  if (p == nullptr || p->pBitmap == nullptr || !(p->fPixelsPerMM > 0.0f)) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  vLabelsReset(p->pBitmap);

  T_NAV_vRenderWaypointTarget(p, TRUE);
  T_NAV_vRenderWaypointGrid(p, TRUE);
  T_NAV_vRenderAlarmLimits(p, TRUE);
  T_NAV_vRenderRoute(&s_CurrentRoute, p, TRUE);

  T_NAV_vRenderTrack(NAV_TRACK_pCurrentTrack(), p, TRUE, u32Fetch(FCID("SNCP"), 3), u32Fetch(FCID("SNCC"), 7), TRUE);

  // Every used waypoint, hidden or not, whatever its groups; the
  // position-hold waypoint comes with the autopilot's items.
  const S32* pDeclutter = T_NAV_TWR_pGetDeclutterWaypointTable(bLeftPane);
  const U32 ipsl = u32Fetch(FCID("IPSL"), NO_WAYPOINT);
  U16 id = NO_WAYPOINT;
  WAYPOINT* w = nullptr;
  while (T_NAV_bScanWaypoints(&id, &w, FALSE)) {
    if (w == nullptr || id == ipsl) continue;
    const U8 status = w->u8Status();
    if (status < 1 || status > 3) continue;
    T_NAV_vRenderWaypoint(id, w, p, s32Declutter(pDeclutter, id), TRUE, bCheckDuplicate(id));
  }

  // The autopilot's recorded tracks and the position-hold waypoint, only
  // once an autopilot has been connected.
  if (bFetchBool(FCID("SIUF"))) {
    vRenderSternixLayer(p, TRUE);
    if (ipsl != NO_WAYPOINT) {
      const WAYPOINT* hold = T_NAV_TWR_pGetWaypoint((U16)ipsl);
      if (hold != nullptr) T_NAV_vRenderWaypoint((S32)ipsl, hold, p, s32Declutter(pDeclutter, ipsl), TRUE, FALSE);
    }
  }

  if (bRenderCursorWaypoint) {
    T_NAV_vRenderCurosrSternix(p, TRUE);
    T_NAV_vRenderCursorWaypoint(p, TRUE);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}
