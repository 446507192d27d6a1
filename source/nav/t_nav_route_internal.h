// Helpers shared by the current-route, arrival and update modules.
#pragma once

#include "source/common/db_types.h"
#include "source/common/menu_types.h"
#include "source/common/nav_types.h"
#include "source/base/types.h"

// The key of four characters given at run time.
inline FOURCHARID NAV_Key(const char* key) { return MAKE_FOURCHARID(key[0], key[1], key[2], key[3]); }

// A U32 key by its four characters; FALSE when it holds no value.
BOOLEAN NAV_bFetchU32(const char* key, U32* pValue);
// The boat's position (ILON, ILAT with their valid flags); FALSE without.
BOOLEAN NAV_bFetchBoat(POINT* pBoat);
// INIP, 0 when it cannot be read.
U32 NAV_u32Inip(void);
// Publishes ITRK (value only) for the leg between two waypoints; nothing
// when either cannot be found.
void NAV_vPublishTrack(U16 u16From, U16 u16To);
// Registers (with the confirmation flag) or removes a quick-menu action in
// the 14 navigation panes, in their order.
void NAV_vRegisterInViews(DB_TEXT_RECORD pName, MENU_PRIORITY ePriority, MENU_ACTION_FUNC pfn, BOOLEAN bConfirm);
void NAV_vUnregisterInViews(DB_TEXT_RECORD pName);
// A waypoint of another unit's table as a waypoint of this unit's table:
// an equal record already there, or a temporary copy; ids of this unit's
// table unchanged; 0xFFFF when it cannot be had. Caller holds RES_NAV_DATA.
U16 NAV_u16MakeLocal(U16 u16Id);
