/*
 * Builds the NMEA 2000 menus: the gateway source lists, the pressure and volume unit selectors,
 * and the data offset sliders. GUI_vSetupDataSourceMenus is the gateway menu's action. It rebuilds
 * one checklist item per source for each role with more than one source, filling parallel arrays
 * indexed by item number under RES_DATA_SOURCE. An item's context is that number, and the check
 * callbacks use it to find the role and source position. The offset menus come in two forms chosen
 * by bConnected, and unregistering must pass the same flag that registering did.
 */
#include "source/nmea2k/guisourceselect.h"

#include <string.h>

#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/lsvc/lsvc.h"
#include "source/nmea2k/datamgr.h"
#include "source/nmea2k/n2k_texts.h"
#include "source/nmea2k/nmea2k_upcalls.h"
#include "source/nmea2k/nmea2ksource.h"
#include "source/startup/t_startup.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

// Slider limits per unit for the offset menus; each table ends with a U_NONE row.
const MENU_LIMITS g_N2K_DepthOffsetLimits[4] = {
    {U_FEET, -10.0f, 10.0f, 0.1f}, {U_METRES, -3.0f, 3.0f, 0.1f}, {U_FATHOMS, -4.0f, 4.0f, 0.1f},
    {U_NONE, -10.0f, 10.0f, 0.1f}};
const MENU_LIMITS g_N2K_HeadingOffsetLimits[3] = {
    {U_DEG_TRUE, -179.0f, 180.0f, 1.0f}, {U_DEG_MAGNETIC, -179.0f, 180.0f, 1.0f}, {U_NONE, -179.0f, 180.0f, 1.0f}};
const MENU_LIMITS g_N2K_TempWaterOffsetLimits[3] = {
    {U_FAHRENHEIT, -10.0f, 10.0f, 1.0f}, {U_CELSIUS, -24.0f, 12.0f, 0.5f}, {U_NONE, -10.0f, 10.0f, 1.0f}};
const MENU_LIMITS g_N2K_SpeedCalibration[4] = {
    {U_MPH, -10.0f, 10.0f, 0.5f}, {U_KPH, -16.0f, 16.0f, 0.5f}, {U_KNOTS, -9.0f, 9.0f, 0.5f},
    {U_NONE, -10.0f, 10.0f, 0.5f}};

namespace {

N2K_TEXT(NMEA_GATEWAY, "NMEA2K Gateway");
N2K_TEXT(NMEA_SOURCES, "NMEA2K Sources");
N2K_TEXT(PressureUnitsN2k, "Units - NMEA2K Pressure");
N2K_TEXT(Pressure_kPa, "hPa/kPa");
N2K_TEXT(Pressure_PSI, "inHg/PSI");
N2K_TEXT(Units_Volume, "Units-Volume");
N2K_TEXT(Volume_Liters, "Liters");
N2K_TEXT(Volume_Gallons, "U.S. Gallons");
N2K_TEXT(NMEA2K_DATA_OFFSET, "NMEA2K Data Offset");
N2K_TEXT(TEMP_ADJUSTMENT, "Temp(Water) Adjustment");
N2K_TEXT(DEPTH_ADJUSTMENT, "Depth Adjustment");
N2K_TEXT(Heading_Adjustment, "Heading Adjustment");
N2K_TEXT(STW_ADJUSTMENT, "STW Adjustment");
N2K_TEXT(Temp__Water__Adjustment, "Temp (Water) Adjustment");
N2K_TEXT(Aux_Temp_Offset, "Aux Temp Offset");
N2K_TEXT(Degrees, "\xba");  // the code page's degree sign


// What a source checklist item stands for: the role's source type and instance, plus the source's
// position in the list NMEA2kSource returns for them.
struct CONTEXT {
  E_SOURCE_TYPE type;
  U8 instance;
  U32 position;
};

// Guarded by RES_DATA_SOURCE while rebuilt; the callbacks read them.
CONTEXT s_aMenuItemContext[N2K_MENU_ITEMS];
char s_strSourceName[N2K_MENU_ITEMS][N2K_MENU_TEXT];
// Every language of item i points at the same buffer, s_strSourceName[i], so rewriting the buffer
// renames the item in all languages.
const char* s_MenuItemName[N2K_MENU_ITEMS][NUMBER_OF_LANGUAGES];
// The parent menu text each item was registered under, kept so it can be unregistered.
DB_TEXT_RECORD s_MenuName[N2K_MENU_ITEMS];
// Number of items registered now; only these are removed on the next rebuild.
U32 s_u32CntMenuItems = 0;
bool s_bNamesPrepared = false;

// Checklist callbacks; the context is the item number given at registration.
U32 u32GetCheck(U32 u32Context) { return GUI_bIsDataSourceSelected(u32Context) ? 1u : 0u; }
void vSetCheck(U32 u32Context) { (void)GUI_bUserSelectDataSource(u32Context); }

}  // namespace

// Makes a menu line from a source text. The part up to the first newline is dropped, the next
// newline becomes ", SN", and later newlines are copied, so "A\nB\nC" gives "B, SNC". Without any
// newline the whole text is copied, and a null text gives an empty string.
void GUI_vFormSourceMenuText(const char* pcSource, char acOut[N2K_MENU_TEXT]) {
  memset(acOut, 0, N2K_MENU_TEXT);
  if (pcSource == nullptr) return;
  // At most N2K_SOURCE_TEXT bytes are read, so a source text without a terminator is still
  // bounded.
  const size_t length = strnlen(pcSource, N2K_SOURCE_TEXT);
  const char* first = static_cast<const char*>(memchr(pcSource, '\n', length));
  const char* from = first != nullptr ? first + 1 : pcSource;
  const char* end = pcSource + length;
  size_t out = 0;
  bool second = false;
  // Copying stops while at least six bytes remain, enough for ", SN" and the terminator. This
  // leaves the memset's last zero byte in place in every case.
  for (const char* p = from; p < end && out + 5 < N2K_MENU_TEXT; ++p) {
    if (*p == '\n' && !second) {
      second = true;
      memcpy(acOut + out, ", SN", 4);
      out += 4;
    } else {
      acOut[out++] = *p;
    }
  }
}

// Registers the gateway entry on the accessories tab with GUI_vSetupDataSourceMenus as its action.
// Under its sources menu it adds one submenu per role, which the rebuild fills.
void N2K_GUI_vRegisterGatewayMenus(void) {
  static const DB_TEXT_RECORD sources[1] = {NMEA_SOURCES};
  (void)U_MENU_bRegisterMainSubMenuWithAction(NMEA_GATEWAY, g_STARTUP_txtAccessoriesTab, MENU_GATEWAY, sources, sources,
                                              nullptr, 1, M_BASIC, &GUI_vSetupDataSourceMenus);
  for (const N2K_ROLE& r : g_N2K_aRoles)
    (void)U_MENU_bRegisterSubMenuSubMenu(r.text, NMEA_SOURCES, nullptr, r.menu, &r.text, &r.text, nullptr, 1,
                                         M_BASIC);
}

void N2K_GUI_vUnRegisterGatewayMenus(void) {
  (void)U_MENU_bUnregisterMainMenuItem(NMEA_GATEWAY, g_STARTUP_txtAccessoriesTab);
  T_ETHERNET_vHandleNMEA2kNetSourceStatus(FALSE, 255);
}

void GUI_vSetupDataSourceMenus(void) {
  L_MUTEX_LockWait(RES_DATA_SOURCE);
  // The name pointers are set once; later rebuilds only rewrite the buffers they point at.
  if (!s_bNamesPrepared) {
    for (U32 i = 0; i < N2K_MENU_ITEMS; ++i)
      for (U32 l = 0; l < NUMBER_OF_LANGUAGES; ++l) s_MenuItemName[i][l] = s_strSourceName[i];
    s_bNamesPrepared = true;
  }
  // The last build's items are removed first, so running the rebuild again leaves no duplicates.
  for (U32 i = 0; i < s_u32CntMenuItems; ++i) (void)U_MENU_bUnregisterSubMenuItem(s_MenuName[i], s_MenuItemName[i]);
  s_u32CntMenuItems = 0;
  bool full = false;
  for (const N2K_ROLE& r : g_N2K_aRoles) {
    const U32 count = NMEA2kSource_u32GetSourceCount(r.type);
    // Roles with one source or none get no list.
    if (count <= 1) continue;
    char texts[N2K_MAX_SOURCES_PER_TYPE][N2K_SOURCE_TEXT];
    (void)NMEA2kSource_u32GetSourceInfo(r.type, r.instance, texts, N2K_MAX_SOURCES_PER_TYPE);
    for (U32 i = 0; i < count && i < N2K_MAX_SOURCES_PER_TYPE; ++i) {
      // Stops once N2K_MENU_ITEMS items exist; the log after unlocking reports it.
      if (s_u32CntMenuItems >= N2K_MENU_ITEMS) {
        full = true;
        break;
      }
      const U32 n = s_u32CntMenuItems;
      GUI_vFormSourceMenuText(texts[i], s_strSourceName[n]);
      s_aMenuItemContext[n] = CONTEXT{r.type, r.instance, i};
      s_MenuName[n] = r.text;
      // Priority start + n keeps the items in build order, and n is also the context the callbacks
      // get. A failed registration leaves the item uncounted, and the rest of that role's sources
      // are skipped, so the next role's first item reuses n.
      if (!U_MENU_bRegisterSubMenuCheckListMenu(s_MenuItemName[n], r.text, nullptr,
                                                (MENU_PRIORITY)(MENU_DATA_SOURCES_LIST_START + n), n, &u32GetCheck,
                                                &vSetCheck, M_BASIC))
        break;
      ++s_u32CntMenuItems;
    }
  }
  L_MUTEX_Unlock(RES_DATA_SOURCE);
  if (full) log_me("NMEA2K: source menus full (%u items); the other sources are not listed", (unsigned)N2K_MENU_ITEMS);
}

BOOLEAN GUI_bIsDataSourceSelected(U32 u32Context) {
  // A context past the array gives FALSE. Otherwise the item is checked when the role's current
  // source index equals its position.
  if (u32Context >= N2K_MENU_ITEMS) return FALSE;
  const CONTEXT c = s_aMenuItemContext[u32Context];
  return NMEA2kSource_u32GetSourceIndex(c.type, c.instance) == c.position ? TRUE : FALSE;
}

// Selects the item's source and plays the good or bad key click by the result.
BOOLEAN GUI_bUserSelectDataSource(U32 u32Context) {
  if (u32Context >= N2K_MENU_ITEMS) return FALSE;
  const CONTEXT c = s_aMenuItemContext[u32Context];
  const BOOLEAN ok = NMEA2kSource_bSetSelectedSource(c.type, c.instance, c.position);
  (void)L_SEMA_Signal(ok ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
  return ok;
}

U32 GUI_u32SourceMenuItems(void) { return s_u32CntMenuItems; }

// Writes the pressure and volume defaults for this model only where a key is missing or invalid.
// Only non-domestic models then get the two unit selectors; domestic models get none.
void N2K_GUI_vRegisterNMEA2KUnits(void) {
  const bool domestic = MODEL_bDomesticModel() != FALSE;
  const struct {
    FOURCHARID key;
    U32 dflt;
  } units[] = {{FCID("SUPN"), (U32)(domestic ? U_PSI : U_KPA)}, {FCID("SUFR"), (U32)(domestic ? U_USGALLONS : U_LITRES)}};
  for (const auto& u : units) {
    U32 value = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(u.key, &value, &valid) || !valid) (void)H_DATABASE_bUpdateValueU32(u.key, u.dflt, P_NORMAL);
  }
  if (domestic) return;
  static const DB_TEXT_RECORD pressure[2] = {Pressure_kPa, Pressure_PSI};
  static const U32 pressureValues[2] = {U_KPA, U_PSI};
  static const DB_TEXT_RECORD volume[2] = {Volume_Liters, Volume_Gallons};
  static const U32 volumeValues[2] = {U_LITRES, U_USGALLONS};
  (void)U_MENU_bRegisterMainSelectorMenu(PressureUnitsN2k, g_MENU_txtSetupTab, MENU_UNITS_PRESSURE, FCID("SUPN"), 2,
                                         pressure, pressureValues, M_BASIC);
  (void)U_MENU_bRegisterMainSelectorMenu(Units_Volume, g_MENU_txtSetupTab, MENU_UNITS_VOLUME, FCID("SUFR"), 2, volume,
                                         volumeValues, M_BASIC);
}

void N2K_GUI_vUnRegisterNMEA2KUnits(void) {
  // Domestic models registered no selectors, so there is nothing to remove.
  if (MODEL_bDomesticModel()) return;
  (void)U_MENU_bUnregisterMainMenuItem(PressureUnitsN2k, g_MENU_txtSetupTab);
  (void)U_MENU_bUnregisterMainMenuItem(Units_Volume, g_MENU_txtSetupTab);
}

// Builds the offset submenu on the setup tab. When connected, one water-temperature slider sets
// SOT0; otherwise two sliders set SOTP and SOAX. Depth, heading (with the degree sign as its unit
// text) and STW sliders follow in both cases.
void GUI_vRegisterDataOffsetMenus(BOOLEAN bConnected) {
  static const DB_TEXT_RECORD offsets[1] = {NMEA2K_DATA_OFFSET};
  (void)U_MENU_bRegisterMainSubMenu(NMEA2K_DATA_OFFSET, g_MENU_txtSetupTab, MENU_SA_DATA_OFFSETS, offsets, offsets,
                                    nullptr, 1, M_BASIC);
  if (bConnected) {
    (void)U_MENU_bRegisterSubMenuSliderMenu(TEMP_ADJUSTMENT, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_TEMP1,
                                            FCID("SOT0"), g_N2K_TempWaterOffsetLimits, nullptr, nullptr, nullptr,
                                            M_BASIC);
  } else {
    (void)U_MENU_bRegisterSubMenuSliderMenu(Temp__Water__Adjustment, NMEA2K_DATA_OFFSET, nullptr,
                                            MENU_DATA_OFFSETS_TEMPWATER, FCID("SOTP"), g_N2K_TempWaterOffsetLimits,
                                            nullptr, nullptr, nullptr, M_BASIC);
    (void)U_MENU_bRegisterSubMenuSliderMenu(Aux_Temp_Offset, NMEA2K_DATA_OFFSET, nullptr,
                                            MENU_DATA_OFFSETS_AUXTEMPWATER, FCID("SOAX"), g_N2K_TempWaterOffsetLimits,
                                            nullptr, nullptr, nullptr, M_BASIC);
  }
  (void)U_MENU_bRegisterSubMenuSliderMenu(DEPTH_ADJUSTMENT, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_DEPTH,
                                          FCID("SOD1"), g_N2K_DepthOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  (void)U_MENU_bRegisterSubMenuSliderMenu(Heading_Adjustment, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_HEADING,
                                          FCID("SOHD"), g_N2K_HeadingOffsetLimits, nullptr, nullptr, Degrees,
                                          M_BASIC);
  (void)U_MENU_bRegisterSubMenuSliderMenu(STW_ADJUSTMENT, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_STW,
                                          FCID("SOSW"), g_N2K_SpeedCalibration, nullptr, nullptr, nullptr, M_BASIC);
}

// Must get the same bConnected as the matching register call, or it removes temperature items
// other than the ones registered. The submenu itself is removed last, after its items.
void GUI_vUnRegisterDataOffsetMenus(BOOLEAN bConnected) {
  for (DB_TEXT_RECORD item : {DEPTH_ADJUSTMENT, Heading_Adjustment, STW_ADJUSTMENT})
    (void)U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, item);
  if (bConnected) {
    (void)U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, TEMP_ADJUSTMENT);
  } else {
    (void)U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, Temp__Water__Adjustment);
    (void)U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, Aux_Temp_Offset);
  }
  (void)U_MENU_bUnregisterMainMenuItem(NMEA2K_DATA_OFFSET, g_MENU_txtSetupTab);
}
