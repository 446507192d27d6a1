// The chart panes the navigation works in: the fixed view tables in which
// its quick-menu items are registered, and the pane predicate of the
// navigation keys.
#pragma once

#include "source/base/types.h"
#include "source/common/view_types.h"

// The 14 chart panes of the navigation quick-menu items: s_aNavViews of
// t_nav_route.h.
// The 10 chart panes of the cursor-to item.
constexpr int NAV_CHART_VIEWS = 10;
extern const VIEW_AND_SPLIT s_aChartViews[NAV_CHART_VIEWS];

// UNKNOWN_VIEW / UNKNOWN_SPLIT stand for the current view and split.
void T_NAV_vResolveView(LAYER_ID* peView, SPLIT_WINDOW_TYPE* peSplit);
// The panes in which the zoom, INFO and cursor keys belong.
BOOLEAN T_NAV_bIsChartKeyPane(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
