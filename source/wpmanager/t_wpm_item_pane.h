// The pane beside the item list that shows the highlighted item's
// properties.
#pragma once

#include "source/common/g_types.h"
#include "source/common/nav_types.h"
#include "source/base/types.h"
#include "source/graphics/g_bitmap.h"

// Draws the pane with its lower-left corner at the anchor.
void T_NAV_GROUP_vDrawItemInfo(BITMAP* pBitmap, POINT anchor, U32 u32Width, U32 u32Height);
void T_NAV_GROUP_vDrawItemInfoWaypoint(BITMAP* pBitmap, POINT anchor, U32 u32Width, U32 u32Height,
                                       const WAYPOINT* pWaypoint, U16 u16Index);
// Nested outlines, each one pixel inside the one before; nothing filled.
void T_NAV_GROUP_vDrawRoundedBoldBox(BITMAP* pBitmap, COLOR colour, POINT anchor, U32 u32Width, U32 u32Height,
                                     U32 u32Radius, U32 u32LineWidth);
