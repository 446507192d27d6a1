// The radar's menu items (see t_radar_menu.h). Registered from the radar
// task and the menu task's actions; the flags are atomics.
#include "source/radar/t_radar_menu.h"

#include <string.h>

#include <atomic>

#include "data/icons.h"
#include "source/common/menu_types.h"
#include "source/common/view_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/radar/radar_types.h"
#include "source/radar/t_radar.h"
#include "source/radar/t_radar_cursor.h"
#include "source/radar/t_radar_view.h"
#include "source/startup/t_startup.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

namespace {

RADAR_TEXT_RECORD(Start_Transmission, "Start Transmission");
RADAR_TEXT_RECORD(Start_Timed_Transmission, "Start Timed Transmission");
RADAR_TEXT_RECORD(Stop_Radar_Transmission, "Stop Radar Transmission");
RADAR_TEXT_RECORD(STC, "STC");
constexpr DB_TEXT_RECORD Gain = g_MENU_txtRadarGain;
RADAR_TEXT_RECORD(FTC, "FTC");
RADAR_TEXT_RECORD(Range, "Range");
RADAR_TEXT_RECORD(Create_EBL_VRM1, "Create EBL/VRM1");
RADAR_TEXT_RECORD(Create_EBL_VRM2, "Create EBL/VRM2");
RADAR_TEXT_RECORD(Edit_EBL_VRM, "Edit EBL/VRM");
RADAR_TEXT_RECORD(Delete_EBL_VRM, "Delete EBL/VRM");
RADAR_TEXT_RECORD(One, "1");
RADAR_TEXT_RECORD(Two, "2");
constexpr DB_TEXT_RECORD Radar = g_MENU_txtRadar;
RADAR_TEXT_RECORD(Transmission_Time, "Transmission Time");
RADAR_TEXT_RECORD(Standby_Time, "Standby Time");
constexpr DB_TEXT_RECORD Interference_Rejection = g_MENU_txtInterferenceRejection;
constexpr DB_TEXT_RECORD Radar_Colors = g_MENU_txtRadarColors;
RADAR_TEXT_RECORD(Ais_Overlay, "Ais Overlay");
constexpr DB_TEXT_RECORD Range_Rings = g_MENU_txtRangeRings;
RADAR_TEXT_RECORD(Bearing_Scale, "Bearing Scale");
RADAR_TEXT_RECORD(Auto_Tune, "Auto Tune");
RADAR_TEXT_RECORD(Fine, "Fine");
RADAR_TEXT_RECORD(Coarse, "Coarse");
RADAR_TEXT_RECORD(Main_Bang_Suppression, "Main Bang Suppression");
RADAR_TEXT_RECORD(Sector_Blanking, "Sector Blanking");
RADAR_TEXT_RECORD(Clear_Sector_Blanking, "Clear Blank Sector");
RADAR_TEXT_RECORD(Adjust_Heading_Line, "Adjust Heading Line");
RADAR_TEXT_RECORD(Park_Antenna, "Park Antenna");
RADAR_TEXT_RECORD(Off, "Off");
RADAR_TEXT_RECORD(On, "On");
RADAR_TEXT_RECORD(Low, "Low");
RADAR_TEXT_RECORD(Medium, "Medium");
RADAR_TEXT_RECORD(High, "High");
RADAR_TEXT_RECORD(Palette_1, "Palette 1");
RADAR_TEXT_RECORD(Palette_2, "Palette 2");
RADAR_TEXT_RECORD(Palette_3, "Palette 3");
RADAR_TEXT_RECORD(Eighth_nm, "0.125nm");
RADAR_TEXT_RECORD(Fourth_nm, "0.25nm");
RADAR_TEXT_RECORD(Half_nm, "0.5nm");
RADAR_TEXT_RECORD(Three_Fourth_nm, "0.75nm");
RADAR_TEXT_RECORD(One_nm, "1nm");
RADAR_TEXT_RECORD(One_And_Half_nm, "1.5nm");
RADAR_TEXT_RECORD(Two_nm, "2nm");
RADAR_TEXT_RECORD(Three_nm, "3nm");
RADAR_TEXT_RECORD(Four_nm, "4nm");
RADAR_TEXT_RECORD(Six_nm, "6nm");
RADAR_TEXT_RECORD(Eight_nm, "8nm");
RADAR_TEXT_RECORD(Twelve_nm, "12nm");
RADAR_TEXT_RECORD(Sixteen_nm, "16nm");
RADAR_TEXT_RECORD(Twenty_Four_nm, "24nm");
RADAR_TEXT_RECORD(Thirty_Two_nm, "32nm");
RADAR_TEXT_RECORD(Thirty_Six_nm, "36nm");
RADAR_TEXT_RECORD(Fourty_Eight_nm, "48nm");

// Range texts for the range selector. Text i goes with value i of s_au32RangeValues, and the
// selector is given only the first u32Ranges(model) of them.
const DB_TEXT_RECORD s_aRangeTexts[17] = {Eighth_nm, Fourth_nm, Half_nm,    Three_Fourth_nm, One_nm,
                                          One_And_Half_nm, Two_nm, Three_nm, Four_nm, Six_nm,
                                          Eight_nm,  Twelve_nm, Sixteen_nm, Twenty_Four_nm, Thirty_Two_nm,
                                          Thirty_Six_nm, Fourty_Eight_nm};
// The range selector's values: the float's bits, as the menu writes the
// selector's value into CRRG.
U32 s_au32RangeValues[17];

// These limits serve the STC and Gain sliders, both as hot items and under Trigger Delay.
const MENU_LIMITS aSTCLimits = {U_NONE, 0.0f, 255.0f, 1.0f};
const MENU_LIMITS aFTCLimits = {U_NONE, 0.0f, 8.0f, 1.0f};
// These limits serve Fine, Coarse, the main bang suppression sliders and the trigger delay slider.
const MENU_LIMITS aLimits = {U_NONE, 0.0f, 255.0f, 1.0f};
// Used only by Park Antenna, which only model 10 gets.
const MENU_LIMITS aParkAntennaLimits = {U_NONE, 0.0f, 360.0f, 1.0f};
// Used by Transmission Time and Standby Time.
const MENU_LIMITS aDelayOffsetLimits = {U_NONE, 0.0f, 60.0f, 1.0f};

// Each text array pairs with the value array of the same length beside it, entry for entry. For
// example, choosing Medium for Interference Rejection gives 2 for SRIR, and the palettes run 1 to
// 3 rather than from 0.
const DB_TEXT_RECORD s_aOffOn[2] = {Off, On};
const U32 s_au32OffOn[2] = {0, 1};
const DB_TEXT_RECORD s_aRejection[4] = {Off, Low, Medium, High};
const U32 s_au32Rejection[4] = {0, 1, 2, 3};
const DB_TEXT_RECORD s_aPalettes[3] = {Palette_1, Palette_2, Palette_3};
const U32 s_au32Palettes[3] = {1, 2, 3};
const DB_TEXT_RECORD s_aOneTwo[2] = {One, Two};
// One action per entry of s_aOneTwo: "1" edits the first EBL/VRM and "2" the second. The lambdas
// ignore the U32 the list passes.
const MENU_LIST_FUNC s_aEdit[2] = {[](U32) { T_RADAR_vHandleEditEblVrm1(); }, [](U32) { T_RADAR_vHandleEditEblVrm2(); }};
const MENU_LIST_FUNC s_aDelete[2] = {[](U32) { T_RADAR_vHandleDeleteEblVrm1(); },
                                     [](U32) { T_RADAR_vHandleDeleteEblVrm2(); }};
// One flag per list entry, shared by the Edit and Delete lists.
const BOOLEAN abConfirm[2] = {FALSE, FALSE};

// Single-entry lists, passed twice when a submenu is hung under its parent.
const DB_TEXT_RECORD s_aRadarList[1] = {Radar};
const DB_TEXT_RECORD s_aInstallationList[1] = {g_MENU_txtInstallation};
const DB_TEXT_RECORD s_aTuneList[1] = {g_MENU_txtTune};
const DB_TEXT_RECORD s_aManualTuneList[1] = {g_MENU_txtManualTune};
const DB_TEXT_RECORD s_aTriggerDelayList[1] = {g_MENU_txtTriggerDelay};
const DB_TEXT_RECORD s_aMainBangList[1] = {Main_Bang_Suppression};

// Every hot item is registered once for each entry here: the full-window radar view and the right
// half of the radar/chart view.
const VIEW_AND_SPLIT s_aRadarViews[2] = {{(LAYER_ID)RADAR_VIEW, SPLIT_FULL_WINDOW},
                                         {(LAYER_ID)RADAR_CHART_VIEW, SPLIT_RIGHT_WINDOW}};

// True from enabling to disabling the accessory menu. The tune, main bang, sector blanking and AIS
// helpers do nothing while it is false.
std::atomic<bool> s_bInstallationMenuSetup{false};
// Keeps the AIS overlay item to one registration per enable.
std::atomic<bool> s_bIsAisMenuSetup{false};

// The number of range selector entries by model: 10 gets all 17, 14 gets 16, and any other model
// 14.
U32 u32Ranges(U32 model) { return model == 10 ? 17 : model == 14 ? 16 : 14; }

// Adds or removes the start and timed start hot items on both views.
void vStartItems(bool add) {
  for (const VIEW_AND_SPLIT& v : s_aRadarViews) {
    if (add) {
      (void)U_MENU_bRegisterHotActionMenu(Start_Transmission, &RadarQuickvo_icon_Strans_32bit, MENU_RADAR_XMSTART_TRANS,
                                          &RADAR_vToggleStartTransmission, FALSE, M_BASIC, v.eView, v.eSplit);
      (void)U_MENU_bRegisterHotActionMenu(Start_Timed_Transmission, &RadarQuickvo_icon_Strans_32bit, MENU_RADAR_XMSTART_TIMED_TRANS,
                                          &RADAR_vToggleTimedTransmission, FALSE, M_BASIC, v.eView, v.eSplit);
    } else {
      (void)U_MENU_bUnregisterHotMenuItem(Start_Transmission, v.eView, v.eSplit);
      (void)U_MENU_bUnregisterHotMenuItem(Start_Timed_Transmission, v.eView, v.eSplit);
    }
  }
}
// The stop item also has a main menu entry under the accessories tab, added and removed together
// with the hot ones.
void vStopItems(bool add) {
  for (const VIEW_AND_SPLIT& v : s_aRadarViews) {
    if (add) {
      (void)U_MENU_bRegisterHotActionMenu(Stop_Radar_Transmission, &RadarQuickvo_icon_Xtrans_32bit, MENU_RADAR_XMSTOP_TRANS,
                                          &RADAR_vToggleStopTransmission, FALSE, M_BASIC, v.eView, v.eSplit);
    } else {
      (void)U_MENU_bUnregisterHotMenuItem(Stop_Radar_Transmission, v.eView, v.eSplit);
    }
  }
  if (add) {
    (void)U_MENU_bRegisterMainActionMenu(Stop_Radar_Transmission, g_STARTUP_txtAccessoriesTab, MENU_RADAR_STOP_TRANS,
                                         &RADAR_vToggleStopTransmission, FALSE, M_BASIC);
  } else {
    (void)U_MENU_bUnregisterMainMenuItem(Stop_Radar_Transmission, g_STARTUP_txtAccessoriesTab);
  }
}

}  // namespace

void RADAR_MENU_vTransmitting(BOOLEAN bTransmitting) {
  // Only one set is up at a time: transmitting shows the stop items, otherwise the start and timed
  // start items.
  vStartItems(!bTransmitting);
  vStopItems(bTransmitting != FALSE);
}

void RADAR_MENU_vUnitFound(BOOLEAN bTransmitting, U32 model) {
  // Stores each range's float bit pattern in a U32, so the selector's U32 value is the F32 that
  // CRRG holds; 0.5f, for example, becomes 0x3F000000.
  for (U32 i = 0; i < 17; ++i) {
    F32 f = s_RadarRangeInNMTable[i];
    memcpy(&s_au32RangeValues[i], &f, sizeof f);
  }
  for (const VIEW_AND_SPLIT& v : s_aRadarViews) {
    // All seven hot items are removed from both views first, so the registrations below start from
    // none of them.
    for (MENU_NAME n : {Start_Transmission, Start_Timed_Transmission, Stop_Radar_Transmission, STC, Gain, FTC, Range}) {
      (void)U_MENU_bUnregisterHotMenuItem(n, v.eView, v.eSplit);
    }
  }
  RADAR_MENU_vTransmitting(bTransmitting);
  for (const VIEW_AND_SPLIT& v : s_aRadarViews) {
    (void)U_MENU_bRegisterHotSliderMenu(STC, &RadarQuickvo_icon_STC, MENU_RADAR_XMSEA_CLUTTER, FCID("CRSC"), &aSTCLimits, nullptr,
                                        nullptr, nullptr, M_BASIC, v.eView, v.eSplit);
    (void)U_MENU_bRegisterHotSliderMenu(Gain, &RadarQuickvo_icon_Gain_2b, MENU_RADAR_XMGAIN, FCID("CRGN"), &aSTCLimits, nullptr, nullptr,
                                        nullptr, M_BASIC, v.eView, v.eSplit);
    (void)U_MENU_bRegisterHotSliderMenu(FTC, &RadarQuickvo_icon_FTC, MENU_RADAR_XMFTC, FCID("SRFC"), &aFTCLimits, nullptr, nullptr,
                                        nullptr, M_BASIC, v.eView, v.eSplit);
    (void)U_MENU_bRegisterHotSelectorMenu(Range, &RadarQuickvo_icon_Range_32bit, MENU_RADAR_XMRANGE, FCID("CRRG"), u32Ranges(model),
                                          s_aRangeTexts, s_au32RangeValues, M_BASIC, v.eView, v.eSplit);
  }
  // The EBL/VRM items depend on which marks exist, so they are rebuilt here as well.
  T_RADAR_vSetupEblVrmMenus();
}

// A slot counts as used when its EBL differs from RADAR_NO_MARK. Create offers slot 1 when it is
// free, otherwise slot 2 when free, otherwise nothing. Edit and Delete become lists of 1 and 2
// when both slots are used, single actions when one is, and are absent when neither is. For
// example, slot 1 free and slot 2 used gives Create EBL/VRM1 plus the single Edit and Delete.
void T_RADAR_vSetupEblVrmMenus(void) {
  const bool one = RADAR_CURSOR_fEbl(0) != RADAR_NO_MARK;
  const bool two = RADAR_CURSOR_fEbl(1) != RADAR_NO_MARK;
  for (const VIEW_AND_SPLIT& v : s_aRadarViews) {
    // All four items are removed first, so the set always matches the current marks whatever was
    // shown before.
    for (MENU_NAME n : {Create_EBL_VRM1, Create_EBL_VRM2, Edit_EBL_VRM, Delete_EBL_VRM}) {
      (void)U_MENU_bUnregisterHotMenuItem(n, v.eView, v.eSplit);
    }
    if (!one) {
      (void)U_MENU_bRegisterHotActionMenu(Create_EBL_VRM1, nullptr, MENU_RADAR_CREATEEBLVRM1, &T_RADAR_vHandleEblVrm1,
                                          FALSE, M_BASIC, v.eView, v.eSplit);
    } else if (!two) {
      (void)U_MENU_bRegisterHotActionMenu(Create_EBL_VRM2, nullptr, MENU_RADAR_CREATEEBLVRM2, &T_RADAR_vHandleEblVrm2,
                                          FALSE, M_BASIC, v.eView, v.eSplit);
    }
    if (one && two) {
      (void)U_MENU_bRegisterHotActionListMenu(Edit_EBL_VRM, nullptr, MENU_RADAR_EDITEBLVRM, s_aOneTwo, s_aEdit, 2,
                                              M_BASIC, v.eView, v.eSplit, 0, abConfirm);
      (void)U_MENU_bRegisterHotActionListMenu(Delete_EBL_VRM, nullptr, MENU_RADAR_DELETEEBLVRM, s_aOneTwo, s_aDelete,
                                              2, M_BASIC, v.eView, v.eSplit, 0, abConfirm);
    } else if (one || two) {
      (void)U_MENU_bRegisterHotActionMenu(Edit_EBL_VRM, nullptr, MENU_RADAR_EDITEBLVRM, &T_RADAR_vHandleEditEblVrm,
                                          FALSE, M_BASIC, v.eView, v.eSplit);
      (void)U_MENU_bRegisterHotActionMenu(Delete_EBL_VRM, nullptr, MENU_RADAR_DELETEEBLVRM,
                                          &T_RADAR_vHandleDeleteEblVrm, FALSE, M_BASIC, v.eView, v.eSplit);
    }
  }
}

// Removes the whole tune subtree first, so with the installation menu down the call only clears
// it.
void T_RADAR_vAddTuneMenu(U32 model) {
  (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtTune, Auto_Tune);
  (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtTune, g_MENU_txtManualTune);
  (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtManualTune, Fine);
  (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtManualTune, Coarse);
  (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtInstallation, g_MENU_txtTune);
  // Nothing is added unless the accessory menu is enabled.
  if (!s_bInstallationMenuSetup) return;
  (void)U_MENU_bRegisterSubMenu(g_MENU_txtTune, NO_PRIORITY, nullptr, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSubMenu(g_MENU_txtTune, g_MENU_txtInstallation, nullptr, MENU_PRIORITY_0, s_aTuneList,
                                       s_aTuneList, nullptr, 1, M_BASIC);
  (void)U_MENU_bRegisterSubMenuActionMenu(Auto_Tune, g_MENU_txtTune, nullptr, MENU_PRIORITY_0,
                                          &RADAR_vHandleAutoTune, FALSE, M_BASIC);
  // Auto Tune is offered for every model; Manual Tune, with Fine (SRFT) and Coarse (SRCT), only
  // for models 10 and 14.
  if (model == 10 || model == 14) {
    (void)U_MENU_bRegisterSubMenu(g_MENU_txtManualTune, NO_PRIORITY, nullptr, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSubMenu(g_MENU_txtManualTune, g_MENU_txtTune, nullptr, MENU_PRIORITY_1,
                                         s_aManualTuneList, s_aManualTuneList, nullptr, 1, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSliderMenu(Fine, g_MENU_txtManualTune, nullptr, MENU_PRIORITY_0, FCID("SRFT"), &aLimits,
                                            nullptr, nullptr, nullptr, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSliderMenu(Coarse, g_MENU_txtManualTune, nullptr, MENU_PRIORITY_1, FCID("SRCT"),
                                            &aLimits, nullptr, nullptr, nullptr, M_BASIC);
  }
}

// Removes the subtree first, then rebuilds it only for models 10 and 14 while the installation
// menu is up. Its STC and Gain sliders write the same CRSC and CRGN as the hot sliders, next to
// SRMB.
void T_RADAR_vAddMainBangSuppressionMenu(U32 model) {
  for (MENU_NAME n : {STC, Gain, Main_Bang_Suppression}) (void)U_MENU_bUnregisterSubMenuItem(Main_Bang_Suppression, n);
  (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtInstallation, Main_Bang_Suppression);
  if (!s_bInstallationMenuSetup || (model != 10 && model != 14)) return;
  (void)U_MENU_bRegisterSubMenu(Main_Bang_Suppression, NO_PRIORITY, nullptr, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSubMenu(Main_Bang_Suppression, g_MENU_txtInstallation, nullptr, MENU_PRIORITY_2,
                                       s_aMainBangList, s_aMainBangList, nullptr, 1, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSliderMenu(STC, Main_Bang_Suppression, nullptr, MENU_PRIORITY_0, FCID("CRSC"), &aLimits,
                                          nullptr, nullptr, nullptr, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSliderMenu(Gain, Main_Bang_Suppression, nullptr, MENU_PRIORITY_1, FCID("CRGN"), &aLimits,
                                          nullptr, nullptr, nullptr, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSliderMenu(Main_Bang_Suppression, Main_Bang_Suppression, nullptr, MENU_PRIORITY_2,
                                          FCID("SRMB"), &aLimits, nullptr, nullptr, nullptr, M_BASIC);
}

// Shows one of two items: with a sector set, Clear Blank Sector (priority 4) replaces Sector
// Blanking (priority 3), and the reverse when none is set. Nothing changes while the installation
// menu is down.
void T_RADAR_vToggleSectorBlankingMenu(BOOLEAN bSectorSet) {
  if (!s_bInstallationMenuSetup) return;
  if (bSectorSet) {
    (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtInstallation, Sector_Blanking);
    (void)U_MENU_bRegisterSubMenuActionMenu(Clear_Sector_Blanking, g_MENU_txtInstallation, nullptr, MENU_PRIORITY_4,
                                            &T_RADAR_vHandleClearSectorBlanking, FALSE, M_BASIC);
  } else {
    (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtInstallation, Clear_Sector_Blanking);
    (void)U_MENU_bRegisterSubMenuActionMenu(Sector_Blanking, g_MENU_txtInstallation, nullptr, MENU_PRIORITY_3,
                                            &T_RADAR_vHandleSectorBlanking, FALSE, M_BASIC);
  }
}

void RADAR_MENU_vAddAisMenu(void) {
  // exchange sets the flag and returns its old value, so only the first call after enabling
  // registers the item; disabling resets the flag.
  if (!s_bInstallationMenuSetup || s_bIsAisMenuSetup.exchange(true)) return;
  (void)U_MENU_bRegisterSubMenuSelectorMenu(Ais_Overlay, Radar, nullptr, MENU_PRIORITY_7, FCID("SRAO"), 2, s_aOffOn,
                                            s_au32OffOn, M_BASIC);
}

void T_RADAR_vSetupAccessoryMenu(BOOLEAN bEnable) {
  // The model from SRMC picks the model-dependent items below.
  U32 model = 0;
  (void)H_DATABASE_bFetchU32(FCID("SRMC"), &model);
  if (bEnable) {
    // Set before the helper calls below, which return early while it is false.
    s_bInstallationMenuSetup = true;
    (void)U_MENU_bRegisterSubMenu(Radar, NO_PRIORITY, nullptr, M_BASIC);
    (void)U_MENU_bRegisterMainSubMenu(Radar, g_STARTUP_txtAccessoriesTab, MENU_RADAR, s_aRadarList, s_aRadarList,
                                      nullptr, 1, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSliderMenu(Transmission_Time, Radar, nullptr, MENU_PRIORITY_0, FCID("SRTR"),
                                            &aDelayOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSliderMenu(Standby_Time, Radar, nullptr, MENU_PRIORITY_1, FCID("SRTP"),
                                            &aDelayOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
    (void)U_MENU_bRegisterSubMenu(g_MENU_txtInstallation, NO_PRIORITY, nullptr, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSubMenu(g_MENU_txtInstallation, Radar, nullptr, MENU_PRIORITY_2, s_aInstallationList,
                                         s_aInstallationList, nullptr, 1, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSelectorMenu(Interference_Rejection, Radar, nullptr, MENU_PRIORITY_3, FCID("SRIR"), 4,
                                              s_aRejection, s_au32Rejection, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSelectorMenu(Radar_Colors, Radar, nullptr, MENU_PRIORITY_4, FCID("SRRC"), 3,
                                              s_aPalettes, s_au32Palettes, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSelectorMenu(Range_Rings, Radar, nullptr, MENU_PRIORITY_8, FCID("SRRR"), 2, s_aOffOn,
                                              s_au32OffOn, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSelectorMenu(Bearing_Scale, Radar, nullptr, MENU_PRIORITY_9, FCID("SRBS"), 2,
                                              s_aOffOn, s_au32OffOn, M_BASIC);
    T_RADAR_vAddTuneMenu(model);
    (void)U_MENU_bRegisterSubMenu(g_MENU_txtTriggerDelay, NO_PRIORITY, nullptr, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSubMenu(g_MENU_txtTriggerDelay, g_MENU_txtInstallation, nullptr, MENU_PRIORITY_1,
                                         s_aTriggerDelayList, s_aTriggerDelayList, nullptr, 1, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSliderMenu(STC, g_MENU_txtTriggerDelay, nullptr, MENU_PRIORITY_0, FCID("CRSC"),
                                            &aSTCLimits, nullptr, nullptr, nullptr, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSliderMenu(Gain, g_MENU_txtTriggerDelay, nullptr, MENU_PRIORITY_1, FCID("CRGN"),
                                            &aSTCLimits, nullptr, nullptr, nullptr, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSliderMenu(FTC, g_MENU_txtTriggerDelay, nullptr, MENU_PRIORITY_2, FCID("SRFC"),
                                            &aFTCLimits, nullptr, nullptr, nullptr, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSliderMenu(g_MENU_txtTriggerDelay, g_MENU_txtTriggerDelay, nullptr, MENU_PRIORITY_3,
                                            FCID("SRTD"), &aLimits, nullptr, nullptr, nullptr, M_BASIC);
    T_RADAR_vAddMainBangSuppressionMenu(model);
    U32 start = 0, end = 0;
    (void)H_DATABASE_bFetchU32(FCID("SRSB"), &start);
    (void)H_DATABASE_bFetchU32(FCID("SRSE"), &end);
    // A sector counts as set when the stored start and end differ, the same test the data task
    // uses.
    T_RADAR_vToggleSectorBlankingMenu(start != end ? TRUE : FALSE);
    (void)U_MENU_bRegisterSubMenuActionMenu(Adjust_Heading_Line, g_MENU_txtInstallation, nullptr, MENU_PRIORITY_5,
                                            &T_RADAR_vHandleAdjustHeadingLine, FALSE, M_BASIC);
    (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtInstallation, Park_Antenna);
    if (model == 10) {
      (void)U_MENU_bRegisterSubMenuSliderMenu(Park_Antenna, g_MENU_txtInstallation, nullptr, MENU_PRIORITY_6,
                                              FCID("SRPP"), &aParkAntennaLimits, nullptr, nullptr, nullptr, M_BASIC);
    }
    return;
  }
  // Disabling removes leaves before the submenus that hold them, working up to Radar under the
  // accessories tab. Hot items and EBL/VRM items are not touched here.
  for (MENU_NAME n : {Fine, Coarse}) (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtManualTune, n);
  for (MENU_NAME n : {Auto_Tune, g_MENU_txtManualTune}) (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtTune, n);
  for (MENU_NAME n : {STC, Gain, FTC, g_MENU_txtTriggerDelay})
    (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtTriggerDelay, n);
  for (MENU_NAME n : {STC, Gain, Main_Bang_Suppression}) (void)U_MENU_bUnregisterSubMenuItem(Main_Bang_Suppression, n);
  for (MENU_NAME n : {g_MENU_txtTune, g_MENU_txtTriggerDelay, Main_Bang_Suppression, Sector_Blanking,
                      Clear_Sector_Blanking, Adjust_Heading_Line, Park_Antenna})
    (void)U_MENU_bUnregisterSubMenuItem(g_MENU_txtInstallation, n);
  for (MENU_NAME n : {Transmission_Time, Standby_Time, g_MENU_txtInstallation, Interference_Rejection, Radar_Colors,
                      Ais_Overlay, Range_Rings, Bearing_Scale})
    (void)U_MENU_bUnregisterSubMenuItem(Radar, n);
  (void)U_MENU_bUnregisterMainMenuItem(Radar, g_STARTUP_txtAccessoriesTab);
  // Clearing both flags lets a later enable rebuild everything, AIS overlay included.
  s_bInstallationMenuSetup = false;
  s_bIsAisMenuSetup = false;
}
