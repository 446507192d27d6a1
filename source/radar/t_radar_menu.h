// The radar's menu items: the quick menus of the two radar views, the
// EBL/VRM items, the main menu's stop item and the "Radar" accessory menu
// with its "Installation" sub-menus.
#pragma once

#include "source/base/types.h"

// The quick items of both radar views (radar found): transmission, STC,
// gain, FTC and the range choices of the antenna's model.
void RADAR_MENU_vUnitFound(BOOLEAN bTransmitting, U32 u32ModelCode);
// The EBL/VRM items the two slots call for.
void T_RADAR_vSetupEblVrmMenus(void);
void T_RADAR_vSetupAccessoryMenu(BOOLEAN bEnable);
void T_RADAR_vAddTuneMenu(U32 u32ModelCode);
void T_RADAR_vAddMainBangSuppressionMenu(U32 u32ModelCode);
// "Sector Blanking" or "Clear Blank Sector", as a sector is set or not.
void T_RADAR_vToggleSectorBlankingMenu(BOOLEAN bSectorSet);
// "Ais Overlay" once an AIS receiver and a position are there.
void RADAR_MENU_vAddAisMenu(void);
// The transmission items swapped.
void RADAR_MENU_vTransmitting(BOOLEAN bTransmitting);
