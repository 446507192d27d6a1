// The navigation task's commands on the whole of the navigation data and on
// the chart cursor: the cursor switched on and off, delete everything,
// export everything or a selection to the SD card, format the navigation
// folders of the internal flash, and set or clear the map offset.
//
// Delete, export and format ask first through the confirmation queue; their
// "Yes" actions run on the navigation task. The map offset actions run where
// the menu system runs its actions; the settings database serialises their
// writes.
#pragma once

#include "source/base/types.h"

// ICAC := TRUE and the EXIT key to the navigation task (nothing when the
// cursor is already active). Callers publish ICLT, ICLN and ICHD right after.
void T_NAV_vMakeCursorActive(void);
// ICAC := FALSE, EXIT released, no cursor waypoint.
void T_NAV_vMakeCursorInactive(void);

void T_NAV_vDeleteAllNavData(void);
void T_NAV_vDoDeleteAllNavData(void);
void T_NAV_vExportAllNavData(void);
void T_NAV_vDoExportAllNavData(void);
void T_NAV_vExportSelectNavData(void);
void T_NAV_vWipeNav(void);
// Formats the navigation flash files and ends the program (status 5).
[[noreturn]] void T_NAV_bWipeFlash(void);
// As T_NAV_bWipeFlash, for the confirmation queue's action type.
void T_NAV_vWipeFlashAction(void);

// SCOT/SCON := cursor - boat (the short way across the date line).
void T_NAV_vSetMapOffset(void);
void T_NAV_vClearMapOffset(void);
// Offers "Clear Map Offset" in the Chart tab while an offset is set, else
// "Set Map Offset".
void T_NAV_vSwapMapOffsetMenuItem(void);

// The statement of the export confirmation in the current language (the
// address by which its questions are removed).
const char* T_NAV_pcExportStatement(void);
