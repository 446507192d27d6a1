// Chart layers and layer menus.
#include "source/chart/t_chart_layer.h"

#include <string.h>

#include "source/chart/t_chart_readb.h"
#include "source/chart/t_chart_text.h"
#include "source/chart/chart_types.h"
#include "source/core/h_database.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

namespace {

// Group strings: the group number, the layer codes, 0.
const U8 nv_g_ISOLATED_DANGERS[] = {1, 144, 145, 146, 96, 97, 98, 136, 137, 138, 124, 93, 92, 94, 45, 46, 0};
// Layer codes repeat across groups (148 to 150 appear in five of them) and are not de-duplicated
// when appended. A string holding only its number, such as regulated areas, adds a group and no
// layers. No string here uses the group numbers 8 and 12.
const U8 nv_g_NAVIGABLE_CANALS[] = {2, 173, 174, 0};
const U8 nv_g_BOUNDARIES[] = {3, 181, 182, 148, 149, 150, 0};
const U8 nv_g_DRYING_LINES[] = {4, 37, 38, 0};
const U8 nv_g_COASTLINE[] = {5, 60, 61, 62, 16, 58, 0};
const U8 nv_g_BRIDGES_OVH[] = {6, 25, 26, 100, 101, 102, 32, 33, 34, 65, 66, 0};
const U8 nv_g_NAVAIDS[] = {7, 88, 89, 90, 28, 68, 69, 70, 176, 42, 41, 178, 0};
const U8 nv_g_ROUTING_SYSTEMS[] = {9, 148, 149, 150, 192, 0};
const U8 nv_g_RECOM_ROUTES[] = {10, 148, 149, 150, 0};
const U8 nv_g_CONSP_FEAT[] = {11, 20, 22, 132, 0};
const U8 nv_g_ANCHORAGE_AREAS[] = {13, 12, 13, 14, 0};
const U8 nv_g_ANCHPROHIB_AREA[] = {14, 12, 13, 14, 0};
const U8 nv_g_RESTRICTED_AREA[] = {15, 116, 117, 118, 168, 169, 170, 157, 158, 0};
const U8 nv_g_REGULATED_AREA[] = {16, 0};
const U8 nv_g_MILITARY_PRACTICE[] = {17, 80, 82, 0};
const U8 nv_g_INTERN_BOUNDARIES[] = {18, 9, 10, 0};
const U8 nv_g_NATURE_OF_SEABED[] = {19, 84, 85, 86, 0};
const U8 nv_g_OTHER_ELEMENTS[] = {20, 188, 190, 25, 26, 104, 105, 106, 128, 130, 0};
const U8 nv_g_ELEVATION_PEAK[] = {21, 112, 0};
const U8 nv_g_SKI_TRAILS[] = {22, 148, 149, 150, 121, 196, 0};
const U8 nv_g_OTHER_TRAILS[] = {23, 148, 149, 150, 121, 0};
const U8 nv_g_SKI_LIFTS[] = {24, 25, 26, 0};
const U8 nv_g_SKI_POI[] = {25, 0};
const U8 nv_g_OTHER_POI[] = {26, 48, 64, 152, 160, 184, 185, 186, 0};
const U8 nv_g_ROADS[] = {27, 120, 121, 109, 0};
const U8 nv_g_LAND_COVERAGE[] = {28, 181, 182, 80, 82, 84, 85, 86, 164, 165, 166, 124, 117, 0};
const U8 nv_g_HYDROGRAPHY[] = {29, 173, 174, 172, 56, 58, 49, 50, 0};
const U8 nv_g_HIKING_TRAILS[] = {30, 0};
const U8 nv_g_LIFTS[] = {31, 0};
const U8 nv_g_OUTDOOR_POI[] = {32, 0};

// The fixed sets used by the non-custom tokens. Each is terminated by nullptr.
const U8* const s_pChartWeatherGroups[] = {nv_g_COASTLINE, nv_g_CONSP_FEAT, nv_g_ROADS, nullptr};
const U8* const s_pChartUnderwaterGroups[] = {
    nv_g_HYDROGRAPHY,       nv_g_OTHER_POI,       nv_g_LAND_COVERAGE,     nv_g_DRYING_LINES, nv_g_NAVIGABLE_CANALS,
    nv_g_ANCHORAGE_AREAS,   nv_g_ANCHPROHIB_AREA, nv_g_MILITARY_PRACTICE, nv_g_NAVAIDS,      nv_g_BRIDGES_OVH,
    nv_g_BOUNDARIES,        nv_g_RECOM_ROUTES,    nv_g_ROUTING_SYSTEMS,   nv_g_COASTLINE,    nv_g_ISOLATED_DANGERS,
    nv_g_RESTRICTED_AREA,   nv_g_OTHER_ELEMENTS,  nullptr};
const U8* const s_pChartNavigationGroups[] = {
    nv_g_ANCHORAGE_AREAS, nv_g_ANCHPROHIB_AREA, nv_g_MILITARY_PRACTICE, nv_g_NAVAIDS,          nv_g_BRIDGES_OVH,
    nv_g_BOUNDARIES,      nv_g_RECOM_ROUTES,    nv_g_ROUTING_SYSTEMS,   nv_g_COASTLINE,        nv_g_ISOLATED_DANGERS,
    nv_g_RESTRICTED_AREA, nv_g_OTHER_ELEMENTS,  nullptr};
const U8* const s_pChartBasicGroups[] = {nv_g_COASTLINE, nv_g_ISOLATED_DANGERS, nv_g_RESTRICTED_AREA,
                                         nv_g_OTHER_ELEMENTS, nullptr};
const U8* const s_pChartDeclutterGroups[] = {nv_g_COASTLINE, nullptr};

// One row of the custom layer menu. Its group strings fill pu8VqzGroups from the front, and any
// unused slots are nullptr, which vAppend skips.
struct VQZ_GROUP_INFO {
  U8 u8VqzGroupNumber;
  const U8* pu8VqzGroups[5];
  FOURCHARID fcidFeatureControl;
  U32 u32FeatureMask;
  DB_TEXT_RECORD pTitle;
};

// Row n controls bit n of SLAY. For example, row 20 is bit 0x100000 and appends four group
// strings. Rows 16 and 17 have no strings; their bits only set the creek-bed and seabed flags.
#define ROW(n, key, title, ...) {n, {__VA_ARGS__}, FCID(key), 1u << n, title}
const VQZ_GROUP_INFO s_sVqzLayerGroups[CHART_LAYER_ROWS] = {
    ROW(0, "JL00", Layer_Isolated_Dangers, nv_g_ISOLATED_DANGERS),
    ROW(1, "JL01", Layer_Navigable_Canals, nv_g_NAVIGABLE_CANALS),
    ROW(2, "JL02", Layer_Boundaries, nv_g_BOUNDARIES),
    ROW(3, "JL03", Layer_Drying_Lines, nv_g_DRYING_LINES),
    ROW(4, "JL04", Layer_Coastline, nv_g_COASTLINE),
    ROW(5, "JL05", Layer_Bridges, nv_g_BRIDGES_OVH),
    ROW(6, "JL06", Layer_Navaids, nv_g_NAVAIDS),
    ROW(7, "JL07", Layer_Routing_Systems, nv_g_ROUTING_SYSTEMS),
    ROW(8, "JL08", Layer_Recom_Routes, nv_g_RECOM_ROUTES),
    ROW(9, "JL09", Layer_Conspicuous_Features, nv_g_CONSP_FEAT),
    ROW(10, "JL10", Layer_Anchorage_Areas, nv_g_ANCHORAGE_AREAS),
    ROW(11, "JL11", Layer_Anchorage_Prohibited, nv_g_ANCHPROHIB_AREA),
    ROW(12, "JL12", Layer_Restricted_Areas, nv_g_RESTRICTED_AREA),
    ROW(13, "JL13", Layer_Regulated_Areas, nv_g_REGULATED_AREA),
    ROW(14, "JL14", Layer_Military_Practice, nv_g_MILITARY_PRACTICE),
    ROW(15, "JL15", Layer_Int_Boundaries, nv_g_INTERN_BOUNDARIES),
    ROW(16, "JL16", Layer_Creek_Beds, nullptr),
    ROW(17, "JL17", Layer_Nature_Of_Seabed, nullptr),
    ROW(18, "JL18", Layer_Other_Elements, nv_g_OTHER_ELEMENTS),
    ROW(19, "JL19", Layer_Elevation_Peak, nv_g_ELEVATION_PEAK),
    ROW(20, "JL20", Layer_Ski, nv_g_SKI_TRAILS, nv_g_SKI_LIFTS, nv_g_SKI_POI, nv_g_LIFTS),
    ROW(21, "JL21", Layer_Trails, nv_g_OTHER_TRAILS, nv_g_HIKING_TRAILS),
    ROW(22, "JL22", Layer_Other_POI, nv_g_OTHER_POI),
    ROW(23, "JL23", Layer_Roads, nv_g_ROADS),
    ROW(24, "JL24", Layer_Land_Coverage, nv_g_LAND_COVERAGE),
    ROW(25, "JL25", Layer_Hydrography, nv_g_HYDROGRAPHY),
    ROW(26, "JL26", Layer_Outdoor_POI, nv_g_OUTDOOR_POI),
    ROW(27, "JL27", Layer_Outdoor_POI, nv_g_NATURE_OF_SEABED),
};
#undef ROW

// vClear fills the group list with 0xFF and the layer list with 0. vAppend always leaves the last
// byte unused, so each list keeps that fill value as its end marker. Each list-of-lists holds one
// list followed by nullptr.
U8 s_u8ZavidodasGroups[32];
U8 s_u8ZavidodasLayers[200];
const U8* s_pu8GroupListList[2] = {s_u8ZavidodasGroups, nullptr};
const U8* s_pu8LayerListList[2] = {s_u8ZavidodasLayers, nullptr};
// The last built token and the update flag together decide whether T_CHART_LAYERS_vSetupLayers may
// skip its rebuild.
LAYER_TOKENS s_eLastToken = GRP_NOT_INITIALIZED;
bool s_bListUpdateRequired = true;
bool s_bMenuRegistered = false;
bool s_bCreekBeds = false, s_bNatureOfSeabed = false;
U32 s_u32Groups = 0, s_u32Layers = 0, s_u32Builds = 0;

void vClear(void) {
  memset(s_u8ZavidodasGroups, 0xFF, sizeof(s_u8ZavidodasGroups));
  memset(s_u8ZavidodasLayers, 0, sizeof(s_u8ZavidodasLayers));
  s_u32Groups = s_u32Layers = 0;
}

// Appends one group string; what would not fit the lists is left out
// (the lists keep their end markers).
void vAppend(const U8* g) {
  if (g == nullptr) return;
  // This allows at most 31 group numbers and 199 layer codes. Anything beyond that is dropped, but
  // the rest of the string is still walked.
  if (s_u32Groups + 1 < sizeof(s_u8ZavidodasGroups)) s_u8ZavidodasGroups[s_u32Groups++] = g[0];
  for (const U8* p = g + 1; *p != 0; p++)
    if (s_u32Layers + 1 < sizeof(s_u8ZavidodasLayers)) s_u8ZavidodasLayers[s_u32Layers++] = *p;
}
void vAppendSet(const U8* const* set) {
  for (; *set != nullptr; set++) vAppend(*set);
}

// Returns the default when SLAY cannot be read or is not valid.
U32 u32Mask(U32 u32Default) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SLAY"), &v, &bValid) || !bValid) return u32Default;
  return v;
}
void vWriteMask(U32 v) { H_DATABASE_bUpdateValueU32(FCID("SLAY"), v, 2); }

// Bits 16 and 17 belong to the creek-bed and nature-of-seabed rows, which draw through these flags
// rather than through group strings.
void vSeabedFlags(U32 mask) {
  s_bCreekBeds = (mask >> 16) & 1u;
  s_bNatureOfSeabed = (mask >> 17) & 1u;
}

const U32 s_au32OffOn[2] = {0, 1};
DB_TEXT_RECORD const s_apOffOn[2] = {Layer_Off, Layer_On};

}  // namespace

// Rebuilds only when the token changes or a layer change has flagged an update. At first the token
// is GRP_NOT_INITIALIZED, but the update flag starts true, so the first call always builds.
void T_CHART_LAYERS_vSetupLayers(LAYER_TOKENS eToken) {
  if (eToken == s_eLastToken && !s_bListUpdateRequired) return;
  vClear();
  s_eLastToken = eToken;
  s_bListUpdateRequired = false;
  s_u32Builds++;
  switch (eToken) {
    case GRP_CUSTOM: {
      // With no valid SLAY, every row is on. For example, a mask of 0x11 appends groups 1 and 5,
      // with the isolated-danger codes followed by 60, 61, 62, 16 and 58.
      const U32 mask = u32Mask(0xFFFFFFFFu);
      vSeabedFlags(mask);
      for (const VQZ_GROUP_INFO& row : s_sVqzLayerGroups)
        if (mask & row.u32FeatureMask)
          for (const U8* g : row.pu8VqzGroups) vAppend(g);
      break;
    }
    case GRP_WEATHER: vAppendSet(s_pChartWeatherGroups); break;
    case GRP_UNDERWATER: vAppendSet(s_pChartUnderwaterGroups); break;
    case GRP_NAVIGATION: vAppendSet(s_pChartNavigationGroups); break;
    // Any token not named above, including GRP_NOT_INITIALIZED, gets the basic set.
    default: vAppendSet(s_pChartBasicGroups); break;
  }
}

// Builds the coastline-only lists without touching the last token or the update flag.
void T_CHART_LAYERS_vSetupChartDeclutterLayer(void) {
  vClear();
  vAppendSet(s_pChartDeclutterGroups);
}

// Each accessor returns the same static list, so its contents change with every build.
const U8* const* T_CHART_LAYERS_pu8GetGroupListPointer(void) { return s_pu8GroupListList; }
const U8* const* T_CHART_LAYERS_pu8GetLayerListPointer(void) { return s_pu8LayerListList; }
U32 T_CHART_LAYERS_u32Builds(void) { return s_u32Builds; }

// Both lake flags are false, so every case returns TRUE. The cards are still queried, and an
// unreadable SCSL is treated as automatic selection.
BOOLEAN CHART_LAYER_bIsCustomNeeded(void) {
  // No lake-chart base is open through this build's wrapper: a lake chart
  // is never valid on either slot.
  const bool bLake0 = false, bLake1 = false;
  U32 sel = 0;
  if (!H_DATABASE_bFetchU32(FCID("SCSL"), &sel)) sel = CHART_SELECT_AUTO;
  const bool c0 = T_CHART_READB_bIsChartCard(0) != FALSE, c1 = T_CHART_READB_bIsChartCard(1) != FALSE;
  switch (sel) {
    case CHART_SELECT_AUTO:
      if (c0 && bLake0) return FALSE;
      if (c1) return bLake0 ? FALSE : TRUE;
      return TRUE;
    case CHART_SELECT_BOTTOMCHART:
    case CHART_SELECT_BOTTOMANGLERPACK: return c0 && bLake0 ? FALSE : TRUE;
    case CHART_SELECT_TOPCHART:
    case CHART_SELECT_TOPANGLERPACK: return c1 && bLake1 ? FALSE : TRUE;
    default: return TRUE;
  }
}

// Guarded by s_bMenuRegistered, so repeated adds or removes do nothing. Every row but the last is
// registered at priority 5 + r, with Off/On writing 0 or 1 to the row's key.
void CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bAdd) {
  if (bAdd) {
    if (s_bMenuRegistered) return;
    s_bMenuRegistered = true;
    static DB_TEXT_RECORD const s_apSub[1] = {Custom_Chart_Layers};
    (void)U_MENU_bRegisterMainSubMenu(Custom_Chart_Layers, g_MENU_txtChartTab, MENU_CUSTOM_DETAIL_SETUP, s_apSub,
                                      s_apSub, nullptr, 1, M_BASIC);
    const U32 mask = u32Mask(0xFFFFFFFFu);
    for (U32 r = 0; r + 1 < CHART_LAYER_ROWS; r++) {
      // Refreshes the creek-bed and seabed flags from SLAY when their rows are registered.
      if (r == 16 || r == 17) vSeabedFlags(mask);
      const VQZ_GROUP_INFO& row = s_sVqzLayerGroups[r];
      (void)U_MENU_bRegisterSubMenuSelectorMenu(row.pTitle, Custom_Chart_Layers, nullptr,
                                                (MENU_PRIORITY)(5 + r), row.fcidFeatureControl, 2, s_apOffOn,
                                                s_au32OffOn, (MENU_USER_LEVEL)1);
    }
  } else {
    if (!s_bMenuRegistered) return;
    s_bMenuRegistered = false;
    for (const VQZ_GROUP_INFO& row : s_sVqzLayerGroups)
      (void)U_MENU_bUnregisterSubMenuItem(Custom_Chart_Layers, row.pTitle);
    (void)U_MENU_bUnregisterMainMenuItem(Custom_Chart_Layers, g_MENU_txtChartTab);
  }
}

// Changes only the bit of the row whose key matches. For example, JL04 switched off turns a mask
// of 0xFF into 0xEF. It then flags a rebuild and writes SLAY. An unknown key changes nothing. The
// fallback here is CHART_LAYER_DEFAULT_MASK, not all ones.
void T_CHART_LAYER_vProcessLayerChange(FOURCHARID key, BOOLEAN bNewState) {
  U32 mask = u32Mask(CHART_LAYER_DEFAULT_MASK);
  for (const VQZ_GROUP_INFO& row : s_sVqzLayerGroups) {
    if (row.fcidFeatureControl != key) continue;
    if (bNewState) mask |= row.u32FeatureMask; else mask &= ~row.u32FeatureMask;
    if (row.u8VqzGroupNumber == 16) s_bCreekBeds = bNewState != FALSE;
    if (row.u8VqzGroupNumber == 17) s_bNatureOfSeabed = bNewState != FALSE;
    s_bListUpdateRequired = true;
    vWriteMask(mask);
    return;
  }
}

// A forced call, or an invalid SLAY, writes the default mask and flags a rebuild. Every row's key
// is then set to match its bit, so the keys and the mask agree.
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  if (bForce || !H_DATABASE_bFetchU32(FCID("SLAY"), &v, &bValid) || !bValid) {
    v = CHART_LAYER_DEFAULT_MASK;
    vWriteMask(v);
    s_bListUpdateRequired = true;
  }
  for (const VQZ_GROUP_INFO& row : s_sVqzLayerGroups)
    H_DATABASE_bUpdateValueBoolean(row.fcidFeatureControl, (v & row.u32FeatureMask) ? TRUE : FALSE, 2);
  vSeabedFlags(v);
}

// Registers the mailbox for the key of every row, including the last.
void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX mbox) {
  for (const VQZ_GROUP_INFO& row : s_sVqzLayerGroups)
    H_DATABASE_bRegisterForDataWithConditions(row.fcidFeatureControl, mbox, TRUE, FALSE, FALSE);
}

// The flags are set by vSeabedFlags and T_CHART_LAYER_vProcessLayerChange, and read without a
// rebuild.
BOOLEAN T_CHART_LAYER_bCreekBedsOn(void) { return s_bCreekBeds ? TRUE : FALSE; }
BOOLEAN T_CHART_LAYER_bNatureOfSeabedOn(void) { return s_bNatureOfSeabed ? TRUE : FALSE; }
