// Base-layer and overlay menus of the user-made depth charts.
#include "source/nav/t_nav_menu_items.h"
#include "source/nav/t_nav_chart_menus.h"

#include <string.h>

#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/nav/nav_upcalls.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

namespace {

// One text record per layer: the same text in every language.
struct LAYER_TEXT {
  const char *pcText;
};
const LAYER_TEXT s_aLayerText[NAV_DEPTHORA_LAYERS] = {
    {"Default"},
    {"Satellite-Only"},
    {"USC"},
    {"USC1"},
    {"USC2"},
    {"USC3"},
    {"SLI"},
    {"SLI1"},
    {"SLI2"},
    {"SLI3"},
    {"IMG"},
    {"IMG1"},
    {"IMG2"},
    {"IMG3"},
    {"BT"},
    {"BT1"},
    {"BT2"},
    {"BT3"},
    {"AUX"},
    {"AUX1"},
    {"AUX2"},
    {"AUX3"},
    {"Custom"},
    {"Custom1"},
    {"Custom2"},
    {"Custom3"},
    {"Topographic Map"},
    {"NOAA BSB Marine Chart"},
    {"Shaded Relief Map"},
    {"Historical Map"},
    {"Weather Data Pack"},
    {"Tide Information"},
    {"Pescavo"},
    {"Update"},
    {"Notice To Mariner Update"},
    {"Fishing Report"},
    {"Fishing Regulations"},
    {"Satellite-Land"},
    {"Satellite + Contour"},
    {"AER1991"},
    {"AER1992"},
    {"AER1999"},
    {"AER2000"},
    {"AER2001"},
    {"AER2002"},
    {"AER2003"},
    {"AER2004"},
    {"AER2005"},
    {"AER2006"},
    {"AER2007"},
    {"AER2008"},
    {"AER2009"},
    {"AER2010"},
    {"AER2011"},
    {"AER2012"},
    {"AER2013"},
    {"AER2014"},
    {"AER2015"},
    {"AER2016"},
    {"AER2017"},
    {"AER2018"},
    {"AER2019"},
    {"AER2020"},
};
const char *s_aapLayerRecord[NAV_DEPTHORA_LAYERS][NUMBER_OF_LANGUAGES];
BOOLEAN s_bRecordsMade = FALSE;

DB_TEXT_RECORD pLayer(U32 u32Layer) {
  if (!s_bRecordsMade) {
    for (U32 i = 0; i < NAV_DEPTHORA_LAYERS; ++i)
      for (U32 l = 0; l < NUMBER_OF_LANGUAGES; ++l)
        s_aapLayerRecord[i][l] = s_aLayerText[i].pcText;
    s_bRecordsMade = TRUE;
  }
  return s_aapLayerRecord[u32Layer];
}

#define NAV_SAME_TEXT_RECORD(name, t) const char *const name[NUMBER_OF_LANGUAGES] = NAV_SAME_TEXT(t)
#define NAV_SAME_TEXT(t)                                                       \
  { t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t }
constexpr DB_TEXT_RECORD Chart_Tab = g_MENU_txtChartTab;
constexpr DB_TEXT_RECORD Base_Layer = NAV_txtBaseLayer;
constexpr DB_TEXT_RECORD Overlay = NAV_txtOverlay;
constexpr DB_TEXT_RECORD Overlay_Transparency = NAV_txtOverlayTransparency;
const char *const Off_Text[NUMBER_OF_LANGUAGES] = NAV_SAME_TEXT("Off");

constexpr U32 LAYER_SATELLITE_ONLY = 1;
constexpr U32 LAYER_SATELLITE_LAND = 37;
constexpr U32 LAYER_SATELLITE_CONTOUR = 38;
const MENU_LIMITS s_Transparency = {U_NONE, 0.0f, 100.0f, 10.0f};

constexpr DB_TEXT_RECORD Chart_Detail_Level = g_MENU_txtChartDetailLevel;
NAV_SAME_TEXT_RECORD(Basic, "Basic");
NAV_SAME_TEXT_RECORD(Navigation, "Navigation");
NAV_SAME_TEXT_RECORD(Underwater, "Underwater");
NAV_SAME_TEXT_RECORD(All, "All");
NAV_SAME_TEXT_RECORD(Custom, "Custom");
const DB_TEXT_RECORD s_aDetailLevels[] = {Basic, Navigation, Underwater, All, Custom};
const U32 s_aDetailValues[] = {0, 1, 2, 3, 4};

BOOLEAN s_bRegisteredExpressMenu = FALSE;
BOOLEAN s_bRegisteredMainMenu = FALSE;

NAV_CHART_LIST s_aBase[2];
NAV_CHART_LIST s_aOverlay[2];

// The satellite-land and satellite-contour layers are never folders.
BOOLEAN bOnCard(U32 u32Count, U32 u32Slot, U32 u32Index) {
  if (u32Index == LAYER_SATELLITE_LAND || u32Index == LAYER_SATELLITE_CONTOUR)
    return FALSE;
  return U_CHART_GENERIC_bIsFolderOnCard(u32Count, u32Slot, u32Index);
}

void vAppend(NAV_CHART_LIST *p, DB_TEXT_RECORD t, U32 v) {
  if (p->u32Count >= NAV_DEPTHORA_LAYERS + 2)
    return;
  p->apText[p->u32Count] = t;
  p->au32Value[p->u32Count++] = v;
}

U32 u32Key(const char *k) {
  U32 v = 0;
  (void)H_DATABASE_bFetchU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), &v);
  return v;
}

} // namespace

void T_NAV_vBuildBaseList(U32 u32FolderCount, U32 u32Slot,
                          NAV_CHART_LIST *pList) {
  memset(pList, 0, sizeof *pList);
  U32 found[NAV_DEPTHORA_LAYERS];
  U32 n = 0;
  for (U32 i = 0; i < NAV_DEPTHORA_LAYERS; ++i) {
    if (bOnCard(u32FolderCount, u32Slot, i))
      found[n++] = i;
  }
  for (U32 i = 0; i < n; ++i)
    pList->bSatellite = pList->bSatellite || found[i] == LAYER_SATELLITE_ONLY;
  for (U32 i = 0; i < n; ++i) {
    vAppend(pList, pLayer(found[i]), found[i] + 1);
    if (i == 0 && pList->bSatellite) {
      vAppend(pList, pLayer(LAYER_SATELLITE_CONTOUR), LAYER_SATELLITE_CONTOUR);
      vAppend(pList, pLayer(LAYER_SATELLITE_LAND), LAYER_SATELLITE_LAND);
    }
  }
}

void T_NAV_vBuildOverlayList(U32 u32FolderCount, U32 u32Slot,
                             NAV_CHART_LIST *pList) {
  memset(pList, 0, sizeof *pList);
  vAppend(pList, Off_Text, 0);
  for (U32 i = 1; i < NAV_DEPTHORA_LAYERS; ++i) {
    if (!bOnCard(u32FolderCount, u32Slot, i))
      continue;
    vAppend(pList, pLayer(i), i);
    if (i == LAYER_SATELLITE_ONLY)
      pList->bSatellite = TRUE;
  }
}

void T_NAV_vRegisterBaseChartMenuItem(U32 TotalFoldersDevice0,
                                      U32 TotalFoldersDevice1,
                                      U32 Express_Menu) {
  const U32 scsl = u32Key("SCSL"), cacr = u32Key("CACR");
  const U32 counts[2] = {TotalFoldersDevice0, TotalFoldersDevice1};
  for (U32 slot = 0; slot < 2; ++slot) {
    if (counts[slot] == 0)
      continue;
    NAV_CHART_LIST *list = &s_aBase[slot];
    T_NAV_vBuildBaseList(counts[slot], slot, list);
    const BOOLEAN mine = slot == 0
                             ? (Express_Menu ? (cacr != 1 || counts[1] == 0)
                                             : (scsl != 4 || counts[1] == 0))
                             : (Express_Menu ? (counts[0] == 0 || cacr == 1)
                                             : (counts[0] == 0 || scsl == 4));
    if (Express_Menu) {
      if (list->u32Count < 2) {
        (void)U_MENU_bUnregisterHotMenuItem(
            Base_Layer, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
      } else if (mine) {
        (void)U_MENU_bRegisterHotSelectorMenu(
            Base_Layer, nullptr, MENU_BASE_EXPRESS_DEPTHORA, FCID("CARB"),
            list->u32Count, list->apText, list->au32Value, M_BASIC,
            CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
      }
    } else {
      if (list->u32Count < 2) {
        (void)U_MENU_bUnregisterMainMenuItem(Base_Layer, Chart_Tab);
      } else if (mine) {
        (void)U_MENU_bRegisterMainSelectorMenu(
            Base_Layer, Chart_Tab, MENU_DEPTHORA_BASE_LAYER_MENU, FCID("CCAB"),
            list->u32Count, list->apText, list->au32Value, M_BASIC);
      }
    }
  }
}

void T_NAV_vRegisterOverlayChartMenuItem(U32 TotalFoldersDevice0,
                                         U32 TotalFoldersDevice1,
                                         U32 Express_Menu) {
  const U32 scsl = u32Key("SCSL"), csd0 = u32Key("CSD0"), csd1 = u32Key("CSD1"),
            cacr = u32Key("CACR");
  const BOOLEAN mainSlot0 =
      scsl == 4 ? FALSE : (csd0 != 0 ? TRUE : (csd1 == 0 ? TRUE : FALSE));
  const BOOLEAN quickSlot0 =
      cacr != 1 && csd0 != 0 ? TRUE : (csd1 == 0 ? TRUE : FALSE);
  auto removeQuick = [] {
    (void)U_MENU_bUnregisterHotMenuItem(Overlay_Transparency,
                                        CHART_PLUS_CHART_VIEW_PRIORITY,
                                        SPLIT_RIGHT_WINDOW);
    (void)U_MENU_bUnregisterHotMenuItem(Overlay, CHART_PLUS_CHART_VIEW_PRIORITY,
                                        SPLIT_RIGHT_WINDOW);
    s_bRegisteredExpressMenu = FALSE;
  };
  auto addQuick = [](NAV_CHART_LIST *l) {
    (void)U_MENU_bRegisterHotSelectorMenu(
        Overlay, nullptr, MENU_OVERLAY_EXPRESS_DEPTHORA, FCID("CARO"),
        l->u32Count, l->apText, l->au32Value, M_BASIC,
        CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    (void)U_MENU_bRegisterHotSliderMenu(
        Overlay_Transparency, nullptr, MENU_TRANSPARENCY_EXPRESS_DEPTHORA,
        FCID("CART"), &s_Transparency, nullptr, nullptr, nullptr, M_BASIC,
        CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    s_bRegisteredExpressMenu = TRUE;
  };
  auto removeMain = [] {
    (void)U_MENU_bUnregisterMainMenuItem(Overlay_Transparency, Chart_Tab);
    (void)U_MENU_bUnregisterMainMenuItem(Overlay, Chart_Tab);
    s_bRegisteredMainMenu = FALSE;
  };
  auto addMain = [](NAV_CHART_LIST *l) {
    (void)U_MENU_bRegisterMainSelectorMenu(
        Overlay, Chart_Tab, MENU_DEPTHORA_OVERLAY_LAYER_MENU, FCID("CCAO"),
        l->u32Count, l->apText, l->au32Value, M_BASIC);
    (void)U_MENU_bRegisterMainSliderMenu(
        Overlay_Transparency, Chart_Tab, MENU_DEPTHORA_MAIN_TRANSPARENCY,
        FCID("CALT"), &s_Transparency, nullptr, nullptr, nullptr, M_BASIC);
    s_bRegisteredMainMenu = TRUE;
  };
  if (TotalFoldersDevice0 != 0) {
    NAV_CHART_LIST *l = &s_aOverlay[0];
    T_NAV_vBuildOverlayList(TotalFoldersDevice0, 0, l);
    const BOOLEAN none =
        l->u32Count < 2 || (TotalFoldersDevice0 == 2 && l->bSatellite);
    if (Express_Menu) {
      if (none || !quickSlot0)
        removeQuick();
      else
        addQuick(l);
    } else {
      if (none || !mainSlot0)
        removeMain();
      else
        addMain(l);
    }
  }
  if (TotalFoldersDevice1 != 0) {
    NAV_CHART_LIST *l = &s_aOverlay[1];
    T_NAV_vBuildOverlayList(TotalFoldersDevice1, 1, l);
    const BOOLEAN none =
        l->u32Count < 2 || (TotalFoldersDevice1 == 2 && l->bSatellite);
    if (Express_Menu && !s_bRegisteredExpressMenu) {
      if (none || quickSlot0)
        removeQuick();
      else
        addQuick(l);
    } else if (!s_bRegisteredMainMenu) {
      if (!none && !mainSlot0)
        addMain(l);
      else
        removeMain();
    }
  }
}

void T_NAV_vClearChartMenuFlags(void) {
  s_bRegisteredExpressMenu = FALSE;
  s_bRegisteredMainMenu = FALSE;
}

void T_NAV_vRegisterChartDetailMenuItem(void) {
  (void)U_MENU_bUnregisterMainMenuItem(Chart_Detail_Level, Chart_Tab);
  U32 ipcs = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("IPCS"), &ipcs, &bValid) && bValid && ipcs == 1) {
    T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
    return;
  }
  if (T_CHART_LAYER_bIsCustomNeeded()) {
    (void)U_MENU_bRegisterMainSelectorMenu(Chart_Detail_Level, Chart_Tab, MENU_CHART_DETAIL_LEVEL, FCID("SCDL"), 5,
                                           s_aDetailLevels, s_aDetailValues, M_BASIC);
    U32 scdl = 0;
    bValid = FALSE;
    const bool bCustom = H_DATABASE_bFetchU32(FCID("SCDL"), &scdl, &bValid) && bValid && scdl == 4;
    T_CHART_LAYER_vSetupCustomChartLayerMenu(bCustom ? TRUE : FALSE);
  } else {
    (void)U_MENU_bRegisterMainSelectorMenu(Chart_Detail_Level, Chart_Tab, MENU_CHART_DETAIL_LEVEL, FCID("SCDL"), 4,
                                           s_aDetailLevels, s_aDetailValues, M_BASIC);
    T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
  }
}
