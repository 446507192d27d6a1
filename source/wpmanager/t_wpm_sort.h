// Sorting the manager's item list in one of six orders, and the boat
// distances that the distance order and the distance search share.
#pragma once

#include <array>

#include "source/base/types.h"

enum SORTBY_ORDER : S32 {
  SORTBY_ATOZ = 0,
  SORTBY_ZTOA = 1,
  SORTBY_NEWEST = 2,
  SORTBY_OLDEST = 3,
  SORTBY_DISTANCE = 4,
  SORTBY_ICON = 5,
};

// The distance of a route without waypoints: it goes last.
constexpr float NG_EMPTY_ROUTE_DISTANCE = 40075004.0f;
// The icon classes of the items that are no waypoints.
constexpr U8 NG_CLASS_GROUP = 200, NG_CLASS_ROUTE = 201, NG_CLASS_TRACK = 202, NG_CLASS_STERNIX = 203;

// One sort entry: every key the orders use (names copied terminated, at
// most 20 characters), and the item's id.
struct CMP_DATA {
  std::array<char, 24> acName;
  U8 u8IconClass;
  U32 u32DateTime;
  float fDistance;
  U16 u16ListIDs;
};

// Sorts the first s_u16ListCount ids of the list, drops the root group and
// counts again.
void T_NAV_GROUP_vSortByOrder(S32 order);
// Sorts by the manager's order and shows the list from its top, nothing
// highlighted.
void T_NAV_GROUP_vShowItemListSortByOrder(void);
// The boat's distance to a Mercator position in the distance unit (SUDS);
// from latitude 0, longitude 0 when the boat has no valid position.
void T_NAV_GROUP_vCalDistance(S32 x, S32 y, double* pdDistance);
// The largest boat distance of any waypoint below a group (0 without any).
void T_NAV_GROUP_vCalGroupDistance(U16 u16GroupId, double* pdDistance);
// The sort entry of one item for the keys of every order.
CMP_DATA NG_tSortEntry(U16 u16Id, bool bWithDistance);
// The strict orders behind the six orders: TRUE when a goes before b.
bool NG_bSortsBefore(S32 order, const CMP_DATA& a, const CMP_DATA& b);
