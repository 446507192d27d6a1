// The NMEA 2000 menus: the gateway menu with the device chosen for each of
// 13 roles, the NMEA 2000 pressure and fuel unit selectors, and the data
// offset sliders. They come and go with the NMEA 2000 network state.
#pragma once

#include "source/base/types.h"
#include "source/common/menu_types.h"

constexpr U32 N2K_MENU_ITEMS = 128;
// A source text as a menu item: the text after its first line, the second
// line feed made ", SN" ("VQZ,SPD2000,Instance 0, SN1011020060").
constexpr U32 N2K_MENU_TEXT = 72;
void GUI_vFormSourceMenuText(const char* pcSource, char acOut[N2K_MENU_TEXT]);

void N2K_GUI_vRegisterGatewayMenus(void);
void N2K_GUI_vUnRegisterGatewayMenus(void);
void GUI_vSetupDataSourceMenus(void);
BOOLEAN GUI_bIsDataSourceSelected(U32 u32Context);
BOOLEAN GUI_bUserSelectDataSource(U32 u32Context);
void N2K_GUI_vRegisterNMEA2KUnits(void);
void N2K_GUI_vUnRegisterNMEA2KUnits(void);
void GUI_vRegisterDataOffsetMenus(BOOLEAN bConnected);
void GUI_vUnRegisterDataOffsetMenus(BOOLEAN bConnected);
// The number of source items registered by the last rebuild.
U32 GUI_u32SourceMenuItems(void);

extern const MENU_LIMITS g_N2K_DepthOffsetLimits[4];
extern const MENU_LIMITS g_N2K_HeadingOffsetLimits[3];
extern const MENU_LIMITS g_N2K_TempWaterOffsetLimits[3];
extern const MENU_LIMITS g_N2K_SpeedCalibration[4];
