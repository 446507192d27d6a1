// Export of the navigation store to an SD card's TESSIX folder: DATA.QWR
// (waypoint slots and routes), one NNN.ZT per saved track and DATA.QIT (the
// recorded autopilot tracks). Runs on the SD-card task and holds
// RES_NAV_DATA while it writes.
#pragma once

#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/common/view_types.h"

// Installed as T_NAV_DATA_vExportAllTracksWaypointsRoutes.
void NAV_DATA_vExportAll(void);
// Empties the folder and writes the whole store into it; FALSE when a file
// could not be written whole.
BOOLEAN NAV_DATA_bExportToFolder(const char* pcFolder);
// Removes every entry of the folder whose name does not begin with ".".
void T_NAV_DATA_vExportCleanup(const char* pcFolder);
void T_NAV_DATA_vDrawSavingMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);

// Installed as T_NAV_DATA_vExportSelectedTracksWaypointsRoutes: the items
// selected in the waypoint manager, copied into the selection data space
// (t_nav_data_space.h) with a group tree of their own.
void NAV_DATA_vExportSelected(void);
// Empties the folder and writes the data space into it: DATA.QWR of its
// waypoint slots and routes, the saved tracks it names (read from flash at
// the same index) and the recorded tracks it names. FALSE when a file could
// not be written whole.
BOOLEAN NAV_DATA_bExportSpaceToFolder(NAV_DATA_SPACE* pSpace, const char* pcFolder);
// The selection copy: the root "Home" of the data space, its shared and
// locked bodies, and every selected item with what it contains.
void T_NAV_DATA_vCopySelectedBufferSegment(NAV_DATA_SPACE* pSpace);
// Copies a store group with all its contents into the data-space group.
BOOLEAN T_NAV_DATA_vCopySelectedGroupBufferSegment(NAV_DATA_SPACE* pSpace, U16 u16StoreGroup, U16 u16TargetGroup);
// The copy from a given list (a U16 count then the ids), as the selection
// list holds it.
void NAV_DATA_vCopyListToSpace(NAV_DATA_SPACE* pSpace, const U8* pu8List);
