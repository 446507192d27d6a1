// Export of the navigation store to an SD card's TESSIX folder: DATA.QWR
// (waypoint slots and routes), one NNN.ZT per saved track and DATA.QIT (the
// recorded autopilot tracks). Runs on the SD-card task and holds
// RES_NAV_DATA while it writes.
#pragma once

#include "common/types.h"
#include "common/view_types.h"

// Installed as T_NAV_DATA_vExportAllTracksWaypointsRoutes.
void NAV_DATA_vExportAll(void);
// Empties the folder and writes the whole store into it; FALSE when a file
// could not be written whole.
BOOLEAN NAV_DATA_bExportToFolder(const char* pcFolder);
// Removes every entry of the folder whose name does not begin with ".".
void T_NAV_DATA_vExportCleanup(const char* pcFolder);
void T_NAV_DATA_vDrawSavingMessage(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);
