// Chart settings, defaults and chart switching.
#include "source/chart/t_chart_settings.h"

#include <stdio.h>
#include <string.h>

#include "source/common/db_types.h"
#include "source/common/u_convert.h"
#include "source/common/view_types.h"
#include "source/lsvc/l_tables.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_layer.h"
#include "source/chart/t_chart_setup.h"
#include "source/chart/u_chart_generic.h"
#include "source/core/h_database.h"
#include "source/core/model.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/u_view.h"

namespace {

// Builds the key from the first four characters of k, so k must hold at least four.
FOURCHARID fcKey(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

const COLOR acNavPaletteBlueBackground[16] = {0x2815, 0x4C95, 0xFFFF, 0xDED5, 0x2815, 0xFFFF, 0xDED5, 0xFFFF,
                                              0xFFFF, 0x9495, 0x26C0, 0, 0, 0, 0, 0};
const COLOR acNavPaletteBlackBackground[16] = {0x0000, 0x4C95, 0xFFFF, 0xDED5, 0x0000, 0xFFFF, 0xDED5, 0xFFFF,
                                               0xFFFF, 0x9495, 0x26C0, 0, 0, 0, 0, 0};
const COLOR acNavPaletteWhiteBackground[16] = {0xFFFF, 0x4C95, 0x0000, 0x4A4A, 0xFFFF, 0x0000, 0x4A4A, 0x0000,
                                               0x0000, 0x4A4A, 0x26C0, 0, 0, 0, 0, 0};
const COLOR acCartographyPaletteBlueBackground[48] = {
    0xDED5, 0x6800, 0x2240, 0x9360, 0x212A, 0x900A, 0x2495, 0x4A4A, 0x6DB5, 0xB000, 0x05A0,
    0xDEC0, 0x0015, 0x492A, 0x024A, 0x2815, 0x2375, 0x2375, 0x2375, 0xB5A0, 0x9120, 0xB5A0,
    0xFFFF, 0x9495, 0xFFFF, 0x2135, 0x9360, 0xDED5, 0x0000, 0xDEC0, 0xFA40, 0x0000, 0xE400};
const COLOR acCartographyPaletteBlackBackground[48] = {
    0xDED5, 0x6800, 0x2240, 0x9360, 0x212A, 0x900A, 0x2495, 0x4A4A, 0x6DB5, 0xB000, 0x05A0,
    0xDEC0, 0x0015, 0x492A, 0x024A, 0x0000, 0x224A, 0x224A, 0x224A, 0xB480, 0x9120, 0xB5A0,
    0x4C95, 0x9495, 0xFFFF, 0x0000, 0x9360, 0xDED5, 0x0000, 0xDEC0, 0xFA40, 0x0000, 0xE400};
const COLOR acCartographyPaletteWhiteBackground[48] = {
    0x0000, 0x9000, 0xB7F5, 0xFFF5, 0x000A, 0x900A, 0x6FFF, 0x9495, 0x4A4A, 0xF800, 0x07E0,
    0xFFE0, 0x001F, 0xB255, 0xB7FF, 0xFFFF, 0x4C95, 0x4C95, 0x4C95, 0xDC80, 0x9120, 0xB5A0,
    0x9000, 0x9495, 0x0000, 0xFFFF, 0xFFF5, 0x0000, 0x0000, 0x001F, 0xFA40, 0x0000, 0xE400};

// Lake-chart state of the left and right chart, handed out by T_CHART_Depthora.
CHART_DEPTHORA_SIDE s_Left, s_Right;

// Write helpers. p is the database priority: P_NORMAL or P_DEFAULT_SETTING, as chosen in
// T_CHART_vSetDefaultSettings.
void vU32(const char* k, U32 v, U32 p) {
  (void)H_DATABASE_bUpdateEverythingU32(fcKey(k), v, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void vBool(const char* k, BOOLEAN v, U32 p) {
  (void)H_DATABASE_bUpdateEverythingBoolean(fcKey(k), v, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
void vDepth(const char* k, double v, U32 p) {
  (void)H_DATABASE_bUpdateEverythingFloat(fcKey(k), (F32)v, p, D_DEPTH, nullptr, DB_NO_TIMEOUT);
}
// A missing key reads as 0, the same as a stored 0.
U32 u32Key(const char* k) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(fcKey(k), &v) ? v : 0;
}

bool bHasFolders(U32 slot) { return CHART_vGetDepthoraMask(slot) != 0; }

// The slot a side's switch works on; -1 when no slot has depth folders.
S32 nSideSlot(BOOLEAN bRight, bool bBaseSwitch) {
  S32 s;
  if (bRight) {
    // On the right side, slot 1 is used when CACR is 1 and, for a base switch, CSD1 is non-zero.
    // Otherwise slot 0 is used when it has depth folders, else slot 1. Example: with CACR 0 and no
    // folders on slot 0, slot 1 is picked, which then gives -1 if slot 1 has none either.
    const bool bSlot1 = u32Key("CACR") == 1 && (!bBaseSwitch || u32Key("CSD1") != 0);
    s = bSlot1 ? 1 : bHasFolders(0) ? 0 : 1;
  } else {
    // The left side takes slot 1 only when SCSL selects the top chart.
    s = u32Key("SCSL") == CHART_SELECT_TOPCHART ? 1 : bHasFolders(0) ? 0 : 1;
  }
  if (s == 1 && !bHasFolders(1)) return -1;
  if (s == 0 && !bHasFolders(0)) return -1;
  return s;
}

void vOpen(U32 slot, U32 folder) {
  U_CHART_GENERIC_vChartCardOpen_LimnoraDualMMCPath(slot, folder, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
}

void vAfterSwitch(const char* pcBase) {
  log_me("[%d]%s: BaseChartPath = %s\n", __LINE__, __func__, pcBase);
  // All three bitmaps are flagged and the view is signalled, even when nothing was opened.
  for (CHART_TYPE e : {CHART_TYPE_MAIN, CHART_TYPE_LEFT, CHART_TYPE_WEATHER})
    T_CHART_pBitmapState(e)->bBitmapUpdateAvailable = TRUE;
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The lake chart's own base, on the slot given or, when the other slot
// holds a valid base, there.
void vOpenOwnBase(U32 s, char* pcBasePath) {
  const U32 other = 1 - s;
  // The other slot's base wins when valid. The path written is only the slot digit; e.g. slot 0
  // with a valid base on slot 1 opens slot 1, folder 0, and writes "1".
  const U32 slot = U_CHART_GENERIC_bIsChartCardValid(other, DEPTHORA_BASE) ? other : s;
  vOpen(slot, 0);
  snprintf(pcBasePath, 8, "%u", (unsigned)slot);
}

// A path's folder is a depth-map folder (2 to 5).
bool bIsDepthFolder(const char* pcPath) {
  // A path shorter than two characters holds only a slot and no folder.
  if (pcPath == nullptr || pcPath[0] == '\0' || pcPath[1] == '\0') return false;
  U32 d = 0, f = 0;
  U_CHART_GENERIC_vGetDeviceAndFolderPath(pcPath, &d, &f);
  return f >= 2 && f <= 5;
}
// Empty, or a slot digit alone, as written by vOpenOwnBase.
bool bIsBareSlot(const char* p) { return p == nullptr || p[0] == '\0' || p[1] == '\0'; }

bool bRightSideActive(void) {
  U32 side = 0;
  // The right side counts only in the chart-plus-chart view with CVAS on the right window.
  return U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY && H_DATABASE_bFetchU32(FCID("CVAS"), &side) &&
         side == (U32)SPLIT_RIGHT_WINDOW;
}

// Makes the path the lake chart's source and the current path.
void vUsePath(const char* pcPath, char* pcCurrent) {
  CHART_vSetKeelarPath(pcPath);
  // Copies 8 bytes, so both buffers must be at least 8 bytes long.
  memcpy(pcCurrent, pcPath, 8);
}

}  // namespace

void T_CHART_vSetDefaultSettings(BOOLEAN bForce) {
  // Without bForce, the values are written at the default-setting priority.
  const U32 p = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  const bool bDomestic = MODEL_bDomesticModel() != FALSE;
  const UNIT_TYPE eUnit = bDomestic ? U_FEET : U_METRES;
  vU32("SCMB", 1, p);
  vBool("SCLG", FALSE, p);
  vBool("SCSS", TRUE, p);
  vU32("SCDL", 3, p);
  // 15 ft for domestic models and 5 m otherwise, converted to the internal distance unit.
  vDepth("SCSD", dConvertToInternal(bDomestic ? 15.0 : 5.0, D_DISTANCE, eUnit), p);
  vU32("SCOT", 0, p);
  vU32("SCON", 0, p);
  vU32("SCSN", 1, p);
  vDepth("SCHD", 0.0, p);
  vDepth("SCHR", dConvertToInternal(bDomestic ? 5.0 : 2.0, D_DISTANCE, eUnit), p);
  vDepth("SCHZ", 0.0, p);
  vDepth("SCLO", 0.0, p);
  vU32("SCCL", 1, p);
  vU32("SCDC", 4, p);
  vU32("IPCG", 0, p);
  vU32("CCAB", 1, p);
  vU32("CCAO", 0, p);
  vU32("CALT", 50, p);
  vU32("CACR", 1, p);
  vU32("CARB", 1, p);
  vU32("CARO", 0, p);
  vU32("CART", 50, p);
  // The layer keys are written with the same force flag.
  T_CHART_LAYER_vSetupDatabaseItems(bForce);
  vU32("SCSL", 0, p);
}

void T_CHART_vHandlePaletteChange(U32 u32Palette) {
  const COLOR* nav = acNavPaletteWhiteBackground;
  const COLOR* carto = acCartographyPaletteWhiteBackground;
  // 2 selects the blue palettes and 3 the black ones. Any other value, including 0 and 1, keeps
  // the white palettes.
  if (u32Palette == 2) nav = acNavPaletteBlueBackground, carto = acCartographyPaletteBlueBackground;
  else if (u32Palette == 3) nav = acNavPaletteBlackBackground, carto = acCartographyPaletteBlackBackground;
  // 16 navigation entries go from index 96 and 48 cartography entries from index 148. Cartography
  // entries past those listed are zero.
  COLOR_vSetColorTableSection(96, 16, nav);
  COLOR_vSetColorTableSection(148, 48, carto);
}

CHART_DEPTHORA_SIDE& T_CHART_Depthora(BOOLEAN bRight) { return bRight ? s_Right : s_Left; }

void T_CHART_vResetDepthora(void) {
  for (CHART_DEPTHORA_SIDE* s : {&s_Left, &s_Right}) {
    *s = CHART_DEPTHORA_SIDE{};
    s->u32BaseLayeridx = 1;
    s->u8UserDataAlpha = 50;
  }
}

void T_CHART_vBaseLayerSwitch(U32 u32BaseIndex, char* pcBasePath, BOOLEAN bRight) {
  const S32 s = nSideSlot(bRight, true);
  if (s >= 0) {
    // The base index is one-based: index k opens folder k-1, and 0 opens the lake chart's own
    // base.
    if (u32BaseIndex != 0) {
      vOpen((U32)s, u32BaseIndex - 1);
      char id[4] = "";
      U_CHART_GENERIC_vGetFolderPathID(u32BaseIndex - 1, id);
      // The terminator at id[3] limits the ID to three characters; e.g. slot 0 with ID "ABC" gives
      // "0ABC".
      id[3] = '\0';
      snprintf(pcBasePath, 8, "%d%s", (int)s, id);
    } else {
      vOpenOwnBase((U32)s, pcBasePath);
    }
  }
  // Also runs when no slot has folders; pcBasePath is then unchanged.
  vAfterSwitch(pcBasePath);
}

void T_CHART_vOverlaySwitch(U32 u32BaseIndex, U32 u32OverlayIndex, char* pcBasePath, char* pcOverlayPath,
                            BOOLEAN bRight) {
  const S32 s = nSideSlot(bRight, false);
  if (s >= 0) {
    if (u32OverlayIndex != 0) {
      // Unlike the base index, the overlay index is used as the folder directly.
      vOpen((U32)s, u32OverlayIndex);
      char id[4] = "";
      U_CHART_GENERIC_vGetFolderPathID(u32OverlayIndex, id);
      id[3] = '\0';
      snprintf(pcOverlayPath, 8, "%d%s", (int)s, id);
    } else {
      // Overlay 0 reopens the base and empties the overlay path.
      if (u32BaseIndex != 0) {
        vOpen((U32)s, u32BaseIndex - 1);
      } else {
        vOpenOwnBase((U32)s, pcBasePath);
      }
      memset(pcOverlayPath, 0, 8);
    }
  }
  vAfterSwitch(pcBasePath);
}

void T_CHART_vHandleBaseLayerMail(U32 u32Value, BOOLEAN bRight) {
  CHART_DEPTHORA_SIDE& d = T_CHART_Depthora(bRight);
  // A satellite choice opens base index 2 (folder 1) with full opacity and overlay 1. The stored
  // base index stays as it was.
  if (u32Value == DEPTHORA_SAT_LAND || u32Value == DEPTHORA_SAT_CONTOUR) {
    T_CHART_vDropImages();
    T_CHART_vBaseLayerSwitch(2, d.acBasePath, bRight);
    d.u32SatelliteMapOption = u32Value == DEPTHORA_SAT_LAND ? 1 : 2;
    d.u32OverlayLayeridx = 1;
    d.u8UserDataAlpha = 255;
    return;
  }
  const U32 u32Overlay = u32Key(bRight ? "CARO" : "CCAO");
  if (bRight) log_me("[%d]%s: CARB is %d\n", __LINE__, __func__, (int)u32Value);
  d.u32BaseLayeridx = u32Value;
  // E.g. CALT 50 gives 50 * 255 / 100 = 127. Base 1 is always fully opaque.
  d.u8UserDataAlpha = u32Value == 1 ? 255 : (U8)(u32Key(bRight ? "CART" : "CALT") * 255 / 100);
  T_CHART_vBaseLayerSwitch(u32Value, d.acBasePath, bRight);
  d.u32SatelliteMapOption = 0;
  // The overlay index is taken from the key but not opened here.
  d.u32OverlayLayeridx = u32Overlay;
}

void T_CHART_vHandleOverlayLayerMail(U32 u32Value, BOOLEAN bRight) {
  CHART_DEPTHORA_SIDE& d = T_CHART_Depthora(bRight);
  T_CHART_vDropImages();
  const U32 u32Base = u32Key(bRight ? "CARB" : "CCAB");
  // With a satellite base, only the option changes. Nothing is reopened and the overlay index is
  // left as it was.
  if (u32Base == DEPTHORA_SAT_LAND) {
    d.u32SatelliteMapOption = 1;
    return;
  }
  if (u32Base == DEPTHORA_SAT_CONTOUR) {
    d.u32SatelliteMapOption = 2;
    return;
  }
  d.u32SatelliteMapOption = 0;
  d.u32OverlayLayeridx = u32Value;
  // The base is reopened first, then the overlay switch opens the overlay or reopens the base
  // again.
  T_CHART_vBaseLayerSwitch(d.u32BaseLayeridx, d.acBasePath, bRight);
  T_CHART_vOverlaySwitch(d.u32BaseLayeridx, u32Value, d.acBasePath, d.acOverlayPath, bRight);
}

void T_CHART_vHandleOpacityMail(U32 u32Percent, BOOLEAN bRight) {
  // E.g. 100 gives 255 and 40 gives 102.
  T_CHART_Depthora(bRight).u8UserDataAlpha = (U8)(u32Percent * 255 / 100);
}

void CHART_vSetKeelarPath(const char* pcPath) {
  if (pcPath == nullptr) return;
  char acCurrent[8] = "";
  U_CHART_GENERIC_vGetCurrentPathName(acCurrent);
  // When the first 8 characters match the current path, nothing is reopened.
  if (strncmp(acCurrent, pcPath, sizeof(acCurrent)) == 0) return;
  U32 d = 0, f = 0;
  U_CHART_GENERIC_vGetDeviceAndFolderPath(pcPath, &d, &f);
  vOpen(d, f);
}

// Returns how many of the two outputs hold usable paths, usable ones first. A base depth folder
// returns 1 with the base first. With base "1" and a depth-folder overlay, the overlay goes first,
// the base second, and 2 is returned. A non-depth base folder with no usable overlay and no
// satellite option returns 0.
int T_CHART_vPrioritizeFTCPaths(const char* pcBase, const char* pcOverlay, char* pcFirst, char* pcSecond,
                                BOOLEAN bRight) {
  memcpy(pcFirst, pcBase, 8);
  memcpy(pcSecond, pcOverlay, 8);
  if (bIsDepthFolder(pcBase)) return 1;
  bool bOverlayCounts = false;
  const U32 sat = T_CHART_Depthora(bRight).u32SatelliteMapOption;
  if (sat == 1 || sat == 2 || bIsDepthFolder(pcOverlay)) {
    memcpy(pcFirst, pcOverlay, 8);
    memcpy(pcSecond, pcBase, 8);
    bOverlayCounts = true;
  }
  if (bIsBareSlot(pcBase)) return 1 + (bOverlayCounts ? 1 : 0);
  return bOverlayCounts ? 1 : 0;
}

int T_CHART_nGetFTCPaths(char* pcPaths) {
  if (pcPaths == nullptr) return 0;
  // Two 8-byte paths, so pcPaths must hold 16 bytes.
  memset(pcPaths, 0, 16);
  if (bHasFolders(0) || bHasFolders(1)) {
    const BOOLEAN bRight = bRightSideActive() ? TRUE : FALSE;
    const CHART_DEPTHORA_SIDE& d = T_CHART_Depthora(bRight);
    return T_CHART_vPrioritizeFTCPaths(d.acBasePath, d.acOverlayPath, pcPaths, pcPaths + 8, bRight);
  }
  // Without depth folders on either slot, only the current lake-chart path is returned.
  U_CHART_GENERIC_vGetCurrentPathName(pcPaths);
  return 1;
}

BOOLEAN T_CHART_bUpdateFTCPossibilities(const char* pcBase, const char* pcOverlay, char* pcCurrentPath) {
  // Tried in order: base depth folder, overlay depth folder, bare base slot. The first match
  // becomes the lake chart's source and the current path.
  if (bIsDepthFolder(pcBase)) vUsePath(pcBase, pcCurrentPath);
  else if (bIsDepthFolder(pcOverlay)) vUsePath(pcOverlay, pcCurrentPath);
  else if (bIsBareSlot(pcBase)) vUsePath(pcBase, pcCurrentPath);
  else return FALSE;
  // Contour following needs an open lake chart.
  return CHART_GENERIC_bIsChartCardOpen();
}

BOOLEAN T_CHART_bIsFTCPossible(char* pcCurrentPath) {
  char acCurrent[8] = "";
  U_CHART_GENERIC_vGetCurrentPathName(acCurrent);
  BOOLEAN b;
  if (bHasFolders(0) || bHasFolders(1)) {
    const CHART_DEPTHORA_SIDE& d = T_CHART_Depthora(bRightSideActive() ? TRUE : FALSE);
    b = T_CHART_bUpdateFTCPossibilities(d.acBasePath, d.acOverlayPath, acCurrent);
  } else {
    b = CHART_GENERIC_bIsChartCardOpen();
  }
  // acCurrent may have been replaced by the chosen path before it is copied out.
  if (pcCurrentPath != nullptr) memcpy(pcCurrentPath, acCurrent, 8);
  return b;
}
