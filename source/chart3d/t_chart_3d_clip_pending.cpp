#include "source/chart3d/t_chart_3d_view.h"

// The ground area's clip factors come with the overlays' projection into
// the 3D view; until then a view keeps the factors it has.
void T_CHART_3D_vCalculateClipFactors(NAV_VIEW_INFO* pNVI) { (void)pNVI; }
