// Menu items that follow what exists: the quick-menu item that moves the
// cursor to a saved point (only while there is one), the "Lake List" item
// of the Chart tab and the cursor move to a chosen lake, the removal of the
// old "Waypoints" and "Routes" items of the Nav tab, and the AIS sub-menu
// added once an AIS receiver is heard. The text records shared by the
// navigation's tabs and chart-card items are here too: a menu item is
// found by the identity of its text record, so every registration and
// removal of one item uses the same record.
// Threads: the navigation task; T_NAV_vSetupAISMenuItems runs on the NMEA
// task.
#pragma once

#include "source/common/language.h"
#include "source/base/types.h"

extern const char* const NAV_txtLakeList[NUMBER_OF_LANGUAGES];
extern const char* const NAV_txtBaseLayer[NUMBER_OF_LANGUAGES];
extern const char* const NAV_txtOverlay[NUMBER_OF_LANGUAGES];
extern const char* const NAV_txtOverlayTransparency[NUMBER_OF_LANGUAGES];
extern const char* const NAV_txtWaypointsItem[NUMBER_OF_LANGUAGES];
extern const char* const NAV_txtRoutesItem[NUMBER_OF_LANGUAGES];
extern const char* const NAV_txtSetMapOffset[NUMBER_OF_LANGUAGES];
extern const char* const NAV_txtClearMapOffset[NUMBER_OF_LANGUAGES];

void T_NAV_vUpdateCursorToWaypointMenuRegistration(void);
BOOLEAN T_NAV_bCursorToWaypointMenuCreated(void);
void T_NAV_vRegisterLakeList(void);
void T_NAV_vSelectLakeListToCursorTo(void);
void T_NAV_vCursorToLakeList(U32 nIndex);
void T_NAV_vRegisterWaypointAndRouteMenuItems(void);
// Installed as T_NAV_vSetupAISMenuItems (the NMEA task's call).
void NAV_vSetupAISMenuItems(void);
void T_NAV_vAisCPALimit(void);
void T_NAV_vAisTargetList(void);
// TRUE once the AIS sub-menu is registered (the chart info menu then offers
// the nearest target).
BOOLEAN T_NAV_bAISMenusRegistered(void);
