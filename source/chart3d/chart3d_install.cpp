#include "source/chart3d/chart3d_install.h"

#include "source/chart/chart_upcalls.h"
#include "source/chart3d/t_chart_3d.h"
#include "source/chart3d/t_chart_3d_datasets.h"
#include "source/chart3d/t_chart_3d_view.h"
#include "source/chart3d/t_chart_3d_overlay.h"
#include "source/core/core_upcalls.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/nav/nav_upcalls.h"

void CHART3D_vInstall(void) {
  T_CHART_3D_vMain_Install(&T_CHART_3D_vTask);
  T_CHART_3D_vInitImageToolkit_Install(&T_CHART_3D_vInitImageToolkitRoutine);
  T_CHART_3D_vToggleDisplayUpdateFreeze_Install(&T_CHART_3D_vToggleDisplayUpdateFreezeRequest);
  T_CHART_3D_vDrawPremium_Install(&T_CHART_3D_vDrawPremiumPane);
  T_CHART_3D_vGetTilesInCurrentDataset_Install(&T_CHART_3D_vCopyTilesInCurrentDataset);
  T_CHART_3D_bClipLineTo3DView_Install(&T_CHART_3D_bClipLineTo3DViewRoutine);
  T_CHART_3D_bIn3DView_Install(&T_CHART_3D_bIn3DViewRoutine);
  T_CHART_3D_vProjectPoint_Install(&T_CHART_3D_vProjectPointRoutine);
}
