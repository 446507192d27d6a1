// Installs the chart view's functions into the upward calls of the
// subsystems below it.
#include "source/chart/chart_install.h"

#include "source/chart/t_chart_highway.h"
#include "source/chart/t_chart.h"
#include "source/chart/t_chart_draw.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_info.h"
#include "source/chart/t_chart_layer.h"
#include "source/chart/t_chart_orient.h"
#include "source/chart/t_chart_settings.h"
#include "source/chart/t_chart_setup.h"
#include "source/chart/u_chart_generic.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/core/core_upcalls.h"
#include "source/nav/nav_upcalls.h"
#include "source/startup/startup_upcalls.h"
#include "source/ui/ui_upcalls.h"
#include "source/lsvc/lsvc_upcalls.h"

namespace {

// A settings-profile switch: the layer keys follow the profile's mask.
void vSetupLayerKeys(void) { T_CHART_LAYER_vSetupDatabaseItems(FALSE); }

// The contour-following paths as the navigation asks for them: two paths
// of 8 characters, one after the other.
int nGetFTCPaths(char (*pacPaths)[8]) { return T_CHART_nGetFTCPaths(pacPaths != nullptr ? pacPaths[0] : nullptr); }

}  // namespace

// Each _Install call below points one upward call of a lower subsystem at the chart view's own
// function, replacing that call's default; after this runs, the lower code reaches the chart view
// only through these pointers.
void CHART_vInstall(void) {
  // Image memory is lent through T_CHART_pvLendImageMemory, which first waits up to 10 s for a
  // running background render to end.
  T_CHART_vpAlloc_Install(&T_CHART_pvLendImageMemory);
  T_CHART_vReRenderAll_Install(&CHART_IMAGE_vReRenderAll);
  U_CHART_GENERIC_bIsFolderOnCard_Install(&CHART_GENERIC_bIsFolderOnCard);
  U_CHART_GENERIC_bIsChartCardOpen_Install(&CHART_GENERIC_bIsChartCardOpen);
  U_CHART_GENERIC_nLakeListGetNumberOfRecords_Install(&CHART_GENERIC_nLakeListGetNumberOfRecords);
  LAKECHART_vInstall();
  T_CHART_LAYER_bIsCustomNeeded_Install(&CHART_LAYER_bIsCustomNeeded);
  T_CHART_LAYER_vSetupCustomChartLayerMenu_Install(&CHART_LAYER_vSetupCustomChartLayerMenu);
  T_CHART_vCallRegisterChartSelectMenuItem_Install(&CHART_vCallRegisterChartSelectMenuItem);
  T_CHART_vGetDepthoraMask_Install(&CHART_vGetDepthoraMask);
  // The wrapper passes FALSE, so a profile switch re-reads the layer keys through
  // T_CHART_LAYER_vSetupDatabaseItems the same way each time.
  T_CHART_LAYER_vSetupDatabaseItems_Install(&vSetupLayerKeys);
  U_CHART_GENERIC_vSetPOSMode_Install(&U_CHART_GENERIC_vSetPOSModeLimnora);
  T_CHART_INFO_vMain_Install(&T_CHART_INFO_vTask);
  T_CHART_INFO_vHandlePortInfoMenu_Install(&CHART_INFO_vHandlePortInfoMenu);
  T_CHART_INFO_vAddNearestTargetVessel_Install(&CHART_INFO_vAddNearestTargetVessel);
  T_CHART_vMain_Install(&CHART_vMain);
  T_CHART_vDrawChartView_Install(&CHART_vDrawChartView);
  T_CHART_vChartDeclutter_Install(&CHART_vChartDeclutter);
  // A lake chart counts as on the card when U_CHART_GENERIC_bIsChartCardValid accepts that device
  // with DEPTHORA_BASE.
  U_CHART_GENERIC_bIsLakeChartOnCard_Install(
      [](U32 u32Device) -> BOOLEAN { return U_CHART_GENERIC_bIsChartCardValid(u32Device, DEPTHORA_BASE); });
  T_CHART_vChartDeclutterHandleZoom_Install(&CHART_vChartDeclutterHandleZoom);
  T_CHART_vSetKeelarPath_Install(&CHART_vSetKeelarPath);
  // nGetFTCPaths hands on the first 8-character row of the caller's array, and a null array as
  // null.
  T_CHART_nGetFTCPaths_Install(&nGetFTCPaths);
}
