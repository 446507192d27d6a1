/*
 * Connects the NMEA 2000 subsystem to the subsystems below it. A single call, NMEA2K_vInstall,
 * hands each lower subsystem the NMEA 2000 function to run for one of its upward calls. These
 * cover source set-up, the view task's start, run start, new data, tick and redraw, slot defaults
 * and view visibility, the source check, the gateway, unit, readout and view-select menus, and the
 * body of the broadcast task.
 */
#include "source/nmea2k/nmea2k_install.h"

#include "source/graphics/graphics_upcalls.h"
#include "source/lsvc/lsvc_upcalls.h"
#include "source/nmea2k/gui.h"
#include "source/nmea2k/guisourceselect.h"
#include "source/nmea2k/nmea2ksource.h"
#include "source/nmea2k/readout.h"
#include "source/nmea2k/t_ethbcast.h"
#include "source/nmea2k/viewselect.h"
#include "source/ui/ui_upcalls.h"

void NMEA2K_vInstall(void) {
  NMEA2kSource_bInit_Install(&NMEA2kSource_bSetUp);
  GUI_bStart_Install(&N2K_GUI_bStart);
  GUI_bRunStart_Install(&N2K_GUI_bRunStart);
  GUI_vHandleNewData_Install(&N2K_GUI_vHandleNewData);
  GUI_OnTick_Install(&N2K_GUI_OnTick);
  GUI_vSetRedrawStaticPart_Install(&N2K_GUI_vSetRedrawStaticPart);
  GUI_vRestoreSlotsDefault_Install(&N2K_GUI_vRestoreSlotsDefault);
  GUI_vSetViewRegisteration_Install(&N2K_GUI_vSetViewRegisteration);
  GUI_vSaveN2KViewsVisibility_Install(&N2K_GUI_vSaveN2KViewsVisibility);
  GUI_bIsSourceAvailable_Install(&N2K_GUI_bIsSourceAvailable);
  GUI_vRegisterGatewayMenus_Install(&N2K_GUI_vRegisterGatewayMenus);
  GUI_vUnRegisterGatewayMenus_Install(&N2K_GUI_vUnRegisterGatewayMenus);
  GUI_vRegisterNMEA2KUnits_Install(&N2K_GUI_vRegisterNMEA2KUnits);
  GUI_vUnRegisterNMEA2KUnits_Install(&N2K_GUI_vUnRegisterNMEA2KUnits);
  GUI_vResetReadoutSubMenuStatus_Install(&N2K_GUI_vResetReadoutSubMenuStatus);
  GUI_vGetReadoutSubMenuStatus_Install(&N2K_GUI_vGetReadoutSubMenuStatus);
  GUI_pGetCurrentItemName_Install(&N2K_GUI_pGetCurrentItemName);
  GUI_vRegisterReadoutSubMenuItems_Install(&N2K_GUI_vRegisterReadoutSubMenuItems);
  GUI_vUpdateReadoutMenuItems_Install(&N2K_GUI_vUpdateReadoutMenuItems);
  GUI_vUnRegisterSelectViewMenu_Install(&N2K_GUI_vUnRegisterSelectViewMenu);
  GUI_vRegisterSelectViewMenu_Install(&N2K_GUI_vRegisterSelectViewMenu);
  // The last install supplies the Ethernet broadcast task's main function rather than a view or
  // menu callback.
  T_ETHBCAST_vMain_Install(&T_ETHBCAST_vTask);
}
