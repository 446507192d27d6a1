// What a stored navigation record may hold (see t_nav_record_check.h).
#include "source/navstore/t_nav_record_check.h"

#include <string.h>

#include "source/navcalc/u_nav_track.h"
#include "source/navstore/t_nav_data.h"

namespace {

// True when a NUL lies within the first n bytes, so the field can be read as a C string.
bool bTerminated(const char* s, size_t n) { return memchr(s, '\0', n) != nullptr; }

}  // namespace

// Both bounds are inclusive on each axis.
BOOLEAN NAV_bPointOnChart(POINT pt) {
  return pt.x >= -NAV_MAX_X && pt.x <= NAV_MAX_X && pt.y >= -NAV_MAX_Y && pt.y <= NAV_MAX_Y ? TRUE : FALSE;
}

// Group slots pass without further checks. Permanent and MOB waypoints go on to the position and
// icon checks, and a temporary one does so only with bTemporaryAllowed.
const char* NAV_pcWaypointSlotFault(const WAYPOINT* p, BOOLEAN bTemporaryAllowed) {
  switch (p->u8Status()) {
    case WP_STATUS_GROUP_HEADER:
    case WP_STATUS_GROUP_BODY: return nullptr;
    case WP_STATUS_PERMANENT:
    case WP_STATUS_MOB: break;
    case WP_STATUS_TEMPORARY:
      if (bTemporaryAllowed) break;
      return "temporary waypoint";
    case WP_STATUS_FREE: return "free slot";
    default: return "unknown status";
  }
  if (!NAV_bPointOnChart(p->pt)) return "position off the chart";
  if (p->u8Icon >= NAV_ICONS_LARGE) return "icon beyond the icon table";
  return nullptr;
}

const char* NAV_pcRouteFault(const ROUTE* p) {
  if (p->nCount() > NAV_ROUTE_POINTS) return "more points than a route holds";
  for (U32 i = 0; i < p->nCount(); ++i) {
    const U16 id = p->anWaypoint[i];
    // NAV_NONE_ID marks an empty point. Any other id needs its top two bits clear and its low 12
    // bits below NAV_WAYPOINTS.
    if (id != NAV_NONE_ID && ((id & 0xC000) != 0 || (id & 0x0FFF) >= NAV_WAYPOINTS)) return "point names no waypoint";
  }
  return nullptr;
}

const char* NAV_pcTrackHeaderFault(const TRACK_HEADER* p) {
  if (p->u16Count > NAV_TRACK_MAX_COUNT || p->u16FirstDelta >= NAV_TRACK_DELTAS) return "count beyond the ring";
  if (!bTerminated(p->sName, sizeof p->sName)) return "name not terminated";
  // An empty track skips the corner-point checks.
  if (p->u16Count == 0) return nullptr;
  if (!NAV_bPointOnChart(p->ptFirst) || !NAV_bPointOnChart(p->ptLast)) return "position off the chart";
  return nullptr;
}

const char* NAV_pcTrackFault(const TRACK* p) {
  if (const char* why = NAV_pcTrackHeaderFault(&p->sHeader)) return why;
  if (p->sHeader.u16Count == 0) return nullptr;
  U16 it = 0, depth = 0;
  POINT pt{};
  // Steps from the first point until the scan reports TRACKPOINT_INVALID, so pt ends as the last
  // point reached.
  while (U_NAV_eScanTrack(p, &it, &pt, &depth) != TRACKPOINT_INVALID) {
  }
  if (pt.x != p->sHeader.ptLast.x || pt.y != p->sHeader.ptLast.y) return "steps do not lead to the last point";
  return nullptr;
}

const char* NAV_pcSternixFault(const STERNIX* p) {
  const STERNIX_HEADER& h = p->tHeader;
  if (h.nCount > NAV_STERNIX_POINTS) return "more points than a recorded track holds";
  for (U32 i = 0; i < h.nCount; ++i)
    if (!NAV_bPointOnChart(p->aTrackPoints[i])) return "position off the chart";
  return nullptr;
}

const char* NAV_pcCardRecordFault(U8 u8Type, const void* p) {
  switch (u8Type) {
    case NAV_DATA_WAYPOINT: {
      const WAYPOINT* w = (const WAYPOINT*)p;
      // A free waypoint slot passes, and an unknown kind also answers null.
      return w->u8Status() == WP_STATUS_FREE ? nullptr : NAV_pcWaypointSlotFault(w, FALSE);
    }
    case NAV_DATA_ROUTE: return NAV_pcRouteFault((const ROUTE*)p);
    case NAV_DATA_TRACK: return NAV_pcTrackFault((const TRACK*)p);
    case NAV_DATA_STERNIX: return NAV_pcSternixFault((const STERNIX*)p);
    default: return nullptr;
  }
}
