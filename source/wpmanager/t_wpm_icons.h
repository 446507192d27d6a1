// The waypoint icon numbers (the index into the 72 large waypoint icons)
// and the icon categories that narrow the choice of an icon.
#pragma once

#include "source/common/db_types.h"
#include "source/base/types.h"

enum NAV_ICON_TYPE : U16 {
  WAYPOINT1_ICON = 0, CIRCLE_ICON = 1, CROSS1_ICON = 2, FINE_CROSS_ICON = 3, DIAMOND_ICON = 4, ANCHOR1_ICON = 5,
  AIRPORT1_ICON = 6, BOATRAMP1_ICON = 7, BRIDGE_ICON_ICON = 8, BUOY1_ICON = 9, HOME1_ICON = 10, MOOR1_ICON = 11,
  PIER1_ICON = 12, SLIP1_ICON = 13, CAMP1_ICON = 14, RESTAURANT1_ICON = 15, BEVERAGE1_ICON = 16, GAS1_ICON = 17,
  PHONE1_ICON = 18, DANGER1_ICON = 19, ROCKS1_ICON = 20, DUCK1_ICON = 21, FISH1_ICON = 22, FLAG_ICON = 23,
  TIMBER_ICON = 24, WEED1_ICON = 25, WRECK1_ICON = 26, NO_ANCHOR_ICON = 27, WAYPOINT_RECORDING_ICON = 28,
  WAYPOINT_SNAPSHOT_ICON = 29, MOB_ICON = 30, BAD_ICE_HOLE_ICON = 31, BASS_ICON = 32, PANFISH_ICON = 33,
  TROUT_ICON = 34, STRIPER_ICON = 35, REDFISH_ICON = 36, SAILFISH_ICON = 37, MACKERAL_ICON = 38, LOBSTER_ICON = 39,
  STUMP_ICON = 40, DROP_OFF_ICON = 41, REEF_ICON_ICON = 42, GOOD_CATCH_ICON = 43, SAND_BAR_ICON = 44,
  GRAVEL_ICON = 45, SAND_ICON = 46, TURKEY_ICON = 47, GROUSE_ICON = 48, MUD_ICON = 49, GRASS_ICON = 50,
  PLAYGROUND_ICON = 51, BEACH_ICON = 52, WATER_SKI_ICON = 53, SWIM_AREA_ICON = 54, PICNIC_ICON = 55,
  COAST_GUARD_ICON = 56, CAR_ICON = 57, DAM_ICON = 58, INFORMATION_ICON = 59, BEACON_ICON = 60, SHOWER_ICON = 61,
  WATER_ICON = 62, NO_HORN_ICON = 63, RESTRICTED_AREA_ICON = 64, PATTERN_ICON = 65, ICE_ICON = 66,
  CRACK_IN_ICE_ICON = 67, GOOD_ICE_HOLE_ICON = 68, THIN_ICE_ICON = 69, ROCK_PILE_ICON = 70,
  KEELAR_STAYVO_ICON_TYPE = 71,
};

// The categories: 0 All ... 7 Geometry.
constexpr U8 NG_ICON_CATEGORIES = 8;
struct NG_ICON_LIST {
  const U16* pu16Icons;
  U16 nCount;
};
// The list of a category (0 to 7); All for any other value.
NG_ICON_LIST NG_tIconCategory(U8 u8Category);
extern const U16 ICONCATEGORY_DEFAULT_ARRAY[72];
extern const U16 ICONCATEGORY_MOB_ARRAY[1];
extern const U16 ICONCATEGORY_ICE_ARRAY[5];
// The first category 1 to 7 that holds the icon, else 0 (All).
U8 NG_u8CategoryOfIcon(U16 u16Icon);
// The index of an icon in a list, 0 when absent.
U8 NG_u8IndexInList(const U16* pu16List, U16 nCount, U16 u16Icon);
// "All", "Environment", ... "Geometry".
extern const DB_TEXT_RECORD s_StringListIconCategory[NG_ICON_CATEGORIES];
