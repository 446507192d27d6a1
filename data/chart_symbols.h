// The chart presentation's icon tables (4-bit, 7 transparent), their pivot
// tables ({x, y} anchor offsets, bottom-left origin) and the pattern tables,
// made by tools/icongen/chartsymgen; do not edit.
#pragma once

#include "source/base/types.h"

constexpr int Icon_Table_Navaids_Count = 179;  // 32 x 28, 448 bytes each
extern const U8 Icon_Table_Navaids[80192];
extern const U8 Pivot_Table_Navaids[358];
constexpr int Icon_Table_Point_Count = 54;  // 29 x 33, 528 bytes each
extern const U8 Icon_Table_Point[28512];
extern const U8 Pivot_Table_Point[108];
constexpr int Icon_Table_SmallWRO_Count = 12;  // 14 x 12, 96 bytes each
extern const U8 Icon_Table_SmallWRO[1152];
extern const U8 Pivot_Table_SmallWRO[24];
constexpr int Icon_Table_Lights_Count = 14;  // 18 x 18, 216 bytes each
extern const U8 Icon_Table_Lights[3024];
extern const U8 Pivot_Table_Lights[28];
constexpr int Icon_Table_WRO_Count = 13;  // 28 x 21, 336 bytes each
extern const U8 Icon_Table_WRO[4368];
extern const U8 Pivot_Table_WRO[26];
constexpr int Icon_Table_TrackRoute_Count = 26;  // 30 x 29, 464 bytes each
extern const U8 Icon_Table_TrackRoute[12064];
extern const U8 Pivot_Table_TrackRoute[52];
constexpr int Icon_Table_SMNavaids_Count = 156;  // 24 x 15, 180 bytes each
extern const U8 Icon_Table_SMNavaids[28080];
extern const U8 Pivot_Table_SMNavaids[312];
constexpr int Icon_Table_Small_Lights_Count = 25;  // 21 x 33, 396 bytes each
extern const U8 Icon_Table_Small_Lights[9900];
extern const U8 Pivot_Table_Small_Lights[50];
constexpr int Icon_Table_Panoromic_Count = 16;  // 23 x 23, 276 bytes each
extern const U8 Icon_Table_Panoromic[4416];
extern const U8 Pivot_Table_Panoromic[32];
constexpr int Icon_Table_PSGII_Count = 29;  // 20 x 20, 240 bytes each
extern const U8 Icon_Table_PSGII[6960];
extern const U8 Pivot_Table_PSGII[58];
constexpr int Icon_Table_Port_Count = 1;  // 26 x 26, 338 bytes each
extern const U8 Icon_Table_Port[338];
extern const U8 Pivot_Table_Port[2];
constexpr int Icon_Table_Tide_Count = 1;  // 20 x 20, 200 bytes each
extern const U8 Icon_Table_Tide[200];
extern const U8 Pivot_Table_Tide[2];
constexpr int Icon_Table_Current_Count = 1;  // 20 x 20, 200 bytes each
extern const U8 Icon_Table_Current[200];
extern const U8 Pivot_Table_Current[2];
extern const U8 PL_Pattern_Table8x8[128];  // 16 of 8 x 8
extern const U8 PL_Pattern_Table16x16[384];  // 12 of 16 x 16
extern const U8 PL_Pattern_Table64x64[1536];  // 3 of 64 x 64
extern const U8 PL_Pattern_Table104x104[4056];  // 3 of 104 x 104
extern const U8 PL_Pattern_Table105x105[49980];  // 34 of 105 x 105
