// The store wipe: every waypoint, route, saved track, recorded track and
// group of the unit deleted with their flash files, the linked head and the
// autopilot told to follow; and the storing of one record of the
// navigation-data stream straight into its slot.
//
// Threads: the wipe holds RES_NAV_DATA for its table work and releases it
// before the navigation task forgets the deleted cursor, target and grid
// waypoints.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"

// Installed as T_NAV_vDeleteAllTracksWaypointsRoutes. Without the override
// no flash file is removed in the point-of-sale state; the tables are
// emptied all the same.
void NAV_STORE_vDeleteAllTracksWaypointsRoutes(BOOLEAN bOverridePointOfSale);
// Deletes the saved tracks, the routes and every waypoint file; the
// waypoint table itself stays.
void T_NAV_vDeleteAllTracksWaypointsRoutesForKeepDataOnNetwork(BOOLEAN bOverridePointOfSale);
// A header and its record, big-endian, stored at the header's slot: a
// waypoint slot 0-2999, a route 0-49, a track 0-49 (older versions
// upgraded); anything else is ignored.
void T_NAV_vConvertAndSaveItem(U8* pu8HeaderAndRecord);

// Internal to the store (t_nav_twr.cpp).
#include <vector>
void NAV_TWR_vWipeRoutesAndWaypoints(BOOLEAN bOverridePointOfSale, const U16 au16Noted[4], BOOLEAN abHit[4],
                                     std::vector<U16>* pRoutesDeleted);
// Removes every waypoint file of "wpts" (group slots and stale files too).
void NAV_TWR_vDeleteWaypointFiles(BOOLEAN bOverridePointOfSale);
void NAV_TWR_vStoreStreamedItem(U8 u8Type, U16 u16Index, const void* pvHostRecord);
