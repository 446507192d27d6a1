// Chart source selection and card set-up.
#include "source/chart/t_chart_setup.h"

#include <stdio.h>
#include <string.h>

#include <new>

#include "source/chartengine/ch2_record.h"
#include "source/chartengine/ch2_text.h"
#include "source/chartsvc/bp_table.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_readb.h"
#include "source/chart/t_chart_settings.h"
#include "source/chart/t_chart_text.h"
#include "source/chart/t_chart_view.h"
#include "source/chart/u_chart_generic.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/core/h_database.h"
#include "source/nav/t_nav_menu_items.h"
#include "source/startup/u_flashnand.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"
#include "source/ui/ui_upcalls.h"

namespace {

// A UI language number paired with the two-letter code that the chart engine's text tables are
// asked for.
struct LanguageCode {
  U32 u32Language;
  const char* pcCode;
};
// Searched linearly by T_CHART_pcChartLanguageCode; numbers 1 to 14 are listed, and any other
// number, 0 included, falls through to "EN".
constexpr LanguageCode kCodes[] = {{1, "DA"},  {2, "NL"},  {3, "FI"},  {4, "FR"}, {5, "DE"},
                                   {6, "EL"},  {7, "HU"},  {8, "IT"},  {9, "NO"}, {10, "PL"},
                                   {11, "PT"}, {12, "ES"}, {13, "SV"}, {14, "CS"}};

// Result of U_CHART_GENERIC_vScanDepthoraFolders for slot 0 and slot 1, refreshed at each set-up.
// vChooseLakeChart reads non-zero as "this slot has depth folders", and CHART_vGetDepthoraMask
// hands out the raw value.
U32 s_au32DepthoraFolders[2] = {0, 0};

// Text resources of entry i (chart id c); FALSE when the image memory has
// no room left for them.
bool bLoadResources(S32 i, S32 c, const char* pcUiCode) {
  // The context is allocated in the image memory, so vCloseEverything's reset of that memory ends
  // it. Zeroing it first leaves no fields from an earlier set-up.
  auto* rc = static_cast<RESOURCECONTEXT2*>(T_CHART_pvMalloc(sizeof(RESOURCECONTEXT2)));
  if (rc == nullptr) return false;
  memset(rc, 0, sizeof(*rc));
  rc->iChartDeviceId = c;
  rc->usCurrentlySelectedLanguage = 0;
  UINT32 n = 0;
  // The engine calls here count as succeeded only when they return 0x80000000u. When the language
  // directory cannot be loaded, the context is still stored, with no language or text table, and
  // TRUE is returned.
  if (ch2_LoadLanguageDirectory(c, rc, &n) == 0x80000000u) {
    // "LL" is tried first. Only when that call does not return 0x80000000u is the UI code tried,
    // and only when that also fails is English set.
    if (ch2_SetLanguage("LL", rc) != 0x80000000u && ch2_SetLanguage(pcUiCode, rc) != 0x80000000u)
      ch2_SetLanguage("EN", rc);
    ch2_LoadTextResourceTable(rc);
  }
  T_CHART_Tables().pResourceContext[i] = rc;
  return true;
}

// Best zoom level of every map of entry i; FALSE when there is no room.
bool bLoadBestScales(S32 i) {
  CHART_TABLES& t = T_CHART_Tables();
  const MAPDIRECTORY2* dir = t.pMapDirectory[i];
  // An entry without a directory keeps a null best-scale pointer, and T_CHART_eChooseView skips
  // such entries.
  if (dir == nullptr) return true;
  const S32 n = dir->iMaxMaps > 0 ? dir->iMaxMaps : 0;
  // At least one element is allocated, so an entry with zero maps still gets a non-null array and
  // is not taken for one that ran out of room. For example, iMaxMaps -3 gives n 0 and a
  // one-element block.
  auto* best = static_cast<S32*>(T_CHART_pvMalloc((U32)(sizeof(S32) * (size_t)(n > 0 ? n : 1))));
  if (best == nullptr) return false;
  for (S32 j = 0; j < n; j++) best[j] = T_CHART_nBestLevel(&dir->sMapHeader[j]);
  t.pnBestChartScale[i] = best;
  return true;
}

// A port-services table in the image memory: reset, given its format and
// address, read from file id and set to the language (English when the
// card lacks it). FALSE when there is no room; a database that cannot be
// read leaves no table (a trace line says so).
bool bPortTable(BPTABLE** ppTable, S32 c, S32 id, U8 ucFormat, U32 u32Address, U32 u32Language) {
  void* room = T_CHART_pvMalloc(sizeof(BPTABLE));
  if (room == nullptr) return false;
  // The table is built in place in the image memory and no delete follows. It is ended by an
  // explicit destructor call, either here on a read failure or in vDropPortTables.
  auto* table = new (room) BPTABLE;
  (void)bp_ResetBPTable(table);
  (void)bp_SetPortPagesStatus(table, ucFormat, u32Address);
  const U32 st = bp_ReadBPTableAddr(table, id);
  if (!BP_bSucceeded(st)) {
    log_me("Chart set-up: chart %d: port services of format %u unreadable (%08X)", (int)c, (unsigned)ucFormat,
           (unsigned)st);
    table->~BPTABLE();
    // Still TRUE: an unreadable database leaves *ppTable as it was (null from the set-up loop),
    // and the chart is kept.
    return true;
  }
  // Language 1 is the fallback when the requested language fails, and the table is kept even when
  // both fail.
  if (!BP_bSucceeded(bp_SetLanguage(table, u32Language)) && !BP_bSucceeded(bp_SetLanguage(table, 1)))
    log_me("Chart set-up: chart %d: port services without English texts", (int)c);
  *ppTable = table;
  return true;
}

// Both port-services tables of chart c (vector charts only): the one of
// its companion file (format 3) and the one of the chart file itself
// (format 2, at the address its directory gives). FALSE when there is no
// room.
bool bLoadPortTables(S32 c, U32 u32Language) {
  if (U_CHART_CACHE_eGetChartFileType(c) != CHART_FILETYPE_ZV2) return true;
  const S32 companion = U_CHART_CACHE_s32GetZP2ChartId(c);
  // A negative companion id means there is none. Only the chart file's own table is then tried.
  if (companion >= 0 && !bPortTable(&g_pPortPagesTable2[c], c, companion, 3, 0, u32Language)) return false;
  PORTPAGESCONTEXT2 pp{};
  UINT32 address = 0;
  // A chart whose port-pages directory or address cannot be read keeps no format-2 table but is
  // not given up.
  if (ch2_LoadPortPagesDirectory(c, &pp) != 0x80000000u || ch2_GetPortPagesAddress(&pp, &address, 1) != 0x80000000u)
    return true;
  return bPortTable(&g_pPortPagesTable[c], c, c, 2, address, u32Language);
}

// The port-services language of a UI language: English, Italian, French,
// German or Spanish, English for the others.
U32 u32PortLanguage(U32 u32Language) {
  switch (u32Language) {
    case 8: return 2;
    case 4: return 3;
    case 5: return 4;
    case 12: return 5;
    default: return 1;
  }
}

// The tables' storage goes with the image memory: their locks end first.
void vDropPortTables(void) {
  for (S32 c = 0; c < CHART_MAX_CHARTS; c++) {
    for (BPTABLE** table : {&g_pPortPagesTable[c], &g_pPortPagesTable2[c]}) {
      if (*table != nullptr) (*table)->~BPTABLE();
      *table = nullptr;
    }
  }
}

// Teardown order: the port tables first, then the open chart files and the card, then the tables,
// and the image memory last, because the port tables, resource contexts and best-scale arrays all
// sit in it.
void vCloseEverything(void) {
  vDropPortTables();
  U_CHART_CACHE_vCloseAllChartFiles();
  U_CHART_GENERIC_vChartCardClose();
  T_CHART_vClearTables();
  T_CHART_vResetImageMemory();
}

}  // namespace

// Linear search of kCodes. For example, 5 gives "DE" and 15 gives "EN".
const char* T_CHART_pcChartLanguageCode(U32 u32Language) {
  for (const LanguageCode& l : kCodes)
    if (l.u32Language == u32Language) return l.pcCode;
  return "EN";
}

namespace {

// The slot last recorded by T_CHART_vResetDepthoraDB. T_CHART_vSetupCharts sets it back to -1
// before choosing again.
S32 s_nActiveLimnoraDevice = -1;

// The base paths of the left side and the right pane, kept with the rest of
// each side's lake-chart state (the start-up writes the left one too).
char* pcBasePath(BOOLEAN bRight) { return T_CHART_Depthora(bRight).acBasePath; }
// Eight bytes, so snprintf cuts the slot number written by T_CHART_vResetDepthoraDB to at most
// seven characters.
constexpr size_t kBasePathSize = sizeof(CHART_DEPTHORA_SIDE::acBasePath);

// The key is a four-letter literal plus its terminator. The value is written at priority 2 with no
// timeout.
void vWriteKey(const char (&key)[5], U32 value) {
  H_DATABASE_bUpdateEverythingU32(FCID(key), value, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void vOpen(U32 slot) { U_CHART_GENERIC_vChartCardOpen(slot, DEPTHORA_BASE, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT); }

// The slot is the device part parsed from the left side's base path, as T_CHART_vResetDepthoraDB
// wrote it.
void vOpenBaseSlot(void) {
  U32 device = 0, folder = 0;
  U_CHART_GENERIC_vGetDeviceAndFolderPath(pcBasePath(FALSE), &device, &folder);
  vOpen(device);
}

// The automatic choice of the lake chart: the first rule that applies.
void vChooseLakeChart(void) {
  // v means the slot's card holds a valid base map, and f means the scan found depth folders
  // there. in0 and in1 are the CSD0 and CSD1 flags and stay FALSE when a key cannot be fetched.
  const bool v0 = U_CHART_GENERIC_bIsChartCardValid(0, DEPTHORA_BASE) != FALSE;
  const bool v1 = U_CHART_GENERIC_bIsChartCardValid(1, DEPTHORA_BASE) != FALSE;
  const bool f0 = s_au32DepthoraFolders[0] != 0, f1 = s_au32DepthoraFolders[1] != 0;
  BOOLEAN in0 = FALSE, in1 = FALSE;
  H_DATABASE_bFetchBoolean(FCID("CSD0"), &in0);
  H_DATABASE_bFetchBoolean(FCID("CSD1"), &in1);
  // With a base map in slot 0 and folders in slot 1, the slot recorded in the left base path is
  // reopened, and no key is written.
  if (v0 && f1) {
    vOpenBaseSlot();
  } else if (v1 && (v0 || f0)) {
    if (f0) {
      vOpenBaseSlot();
    } else {
      vOpen(0);
      T_CHART_vResetDepthoraDB(0, FALSE);
    }
  } else if (in0 && (f1 || v1)) {
    vOpen(1);
  } else if (in1 && (f0 || v0)) {
    vOpen(0);
  } else if (f0 || f1 || v0 || v1) {
    // The first source in the order f0, f1, v0, v1 is taken. If only f1 is set, slot 1 is chosen
    // and recorded for the left side, and, because it has folders, for the right pane too.
    const U32 slot = f0 ? 0 : f1 ? 1 : v0 ? 0 : 1;
    vOpen(slot);
    T_CHART_vResetDepthoraDB(slot, FALSE);
    if (f0 || f1) T_CHART_vResetDepthoraDB(slot, TRUE);
  } else {
    // With no source at all, the card is closed and both overlay keys are cleared.
    U_CHART_GENERIC_vChartCardClose();
    vWriteKey("CCAO", 0);
    vWriteKey("CARO", 0);
  }
}

}  // namespace

// The right pane (bExpress TRUE) records the slot in CACR and CARB and in its own base path; the
// left side records it in CCAB and its own path. Slot 1 writes the path "1". Either way the slot
// becomes the active device.
void T_CHART_vResetDepthoraDB(U32 u32Slot, BOOLEAN bExpress) {
  if (bExpress) {
    vWriteKey("CACR", u32Slot);
    vWriteKey("CARB", u32Slot);
    snprintf(pcBasePath(TRUE), kBasePathSize, "%u", (unsigned)u32Slot);
  } else {
    vWriteKey("CCAB", u32Slot);
    snprintf(pcBasePath(FALSE), kBasePathSize, "%u", (unsigned)u32Slot);
  }
  s_nActiveLimnoraDevice = (S32)u32Slot;
}

// The slot's base map is preferred, with folder u32Folder as the fallback. When neither is valid,
// nothing is opened or recorded, yet CCAO is still cleared.
void T_CHART_vLoadLeftOrRightCard(U32 u32Slot, U32 u32Folder, BOOLEAN bExpress) {
  const bool bBase = U_CHART_GENERIC_bIsChartCardValid(u32Slot, DEPTHORA_BASE) != FALSE;
  if (bBase || U_CHART_GENERIC_bIsChartCardValid(u32Slot, u32Folder)) {
    U_CHART_GENERIC_vChartCardOpen(u32Slot, bBase ? DEPTHORA_BASE : u32Folder, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    T_CHART_vResetDepthoraDB(u32Slot, bExpress);
  }
  vWriteKey("CCAO", 0);
}

S32 T_CHART_nActiveLimnoraDevice(void) { return s_nActiveLimnoraDevice; }

// Order of work: the lake chart is chosen and opened from the saved selection. Then the chart list
// is read and each entry's resources, port tables and best scales are loaded. Finally the 3D
// set-up semaphore is signalled, whether or not loading succeeded.
void T_CHART_vSetupCharts(U32 u32Language, BOOLEAN bExpress) {
  const char* pcUiCode = T_CHART_pcChartLanguageCode(u32Language);
  s_nActiveLimnoraDevice = -1;
  s_au32DepthoraFolders[0] = U_CHART_GENERIC_vScanDepthoraFolders(0);
  s_au32DepthoraFolders[1] = U_CHART_GENERIC_vScanDepthoraFolders(1);
  U32 u32Select = 0;
  if (bExpress) {
    // The default is above 1, so a missing CACR closes the card just like any stored value other
    // than 0 or 1.
    U32 right = 99;
    H_DATABASE_bFetchU32(FCID("CACR"), &right);
    if (right <= 1) T_CHART_vLoadLeftOrRightCard(right, DEPTHORA_BASE, TRUE);
    else U_CHART_GENERIC_vChartCardClose();
  } else {
    // A missing SCSL counts as the automatic choice. A selection other than left card, right card
    // or automatic closes the card.
    if (!H_DATABASE_bFetchU32(FCID("SCSL"), &u32Select)) u32Select = CHART_SELECT_AUTO;
    if (u32Select == CHART_SELECT_BOTTOMCHART) T_CHART_vLoadLeftOrRightCard(0, DEPTHORA_BASE, FALSE);
    else if (u32Select == CHART_SELECT_TOPCHART) T_CHART_vLoadLeftOrRightCard(1, DEPTHORA_BASE, FALSE);
    else if (u32Select == CHART_SELECT_AUTO) vChooseLakeChart();
    else U_CHART_GENERIC_vChartCardClose();
  }
  CHART_TABLES& t = T_CHART_Tables();
  // A failed card read while the charts are loaded starts the set-up again
  // from the scan; the scan gives up the file that failed, so this settles.
  for (int attempt = 0; attempt < 4; attempt++) {
    t.nNumCharts = T_CHART_READB_nInitCharts(t.aChartList, t.pMapDirectory);
    T_CHART_vRegisterChartSelectMenuItem();
    H_DATABASE_bUpdateValueBoolean(FCID("IPEN"), U_CHART_CACHE_bSetupPremiumCharts(), 2);
    if (t.nNumCharts == 0) break;
    // bRecoveryPoint returns FALSE when a chart read inside the lambda fails. vCloseEverything
    // then discards everything loaded and the loop reads again. After a fourth failure the set-up
    // ends with everything closed.
    const BOOLEAN bRead = U_CHART_CACHE_bRecoveryPoint([&] {
      for (S32 i = 0; i < t.nNumCharts; i++) {
        const S32 c = t.aChartList[i].iChartId;
        // The pointers are cleared before any load, so a skipped or failed entry never keeps a
        // pointer from an earlier set-up.
        t.pResourceContext[i] = nullptr;
        t.pnBestChartScale[i] = nullptr;
        // An entry without a file has no resources and no chart id to
        // index the tables by.
        if (c < 0 || c >= CHART_MAX_CHARTS) continue;
        g_pPortPagesTable[c] = g_pPortPagesTable2[c] = nullptr;
        // The loads stop at the first one that finds no room. The chart is then given up by
        // clearing its directory and every pointer, which makes T_CHART_eChooseView skip it.
        if (!bLoadResources(i, c, pcUiCode) || !bLoadPortTables(c, u32PortLanguage(u32Language)) ||
            !bLoadBestScales(i)) {
          log_me("Chart set-up: no image memory left for chart %d; it is given up", (int)c);
          t.pMapDirectory[i] = nullptr;
          t.pResourceContext[i] = nullptr;
          t.pnBestChartScale[i] = nullptr;
          g_pPortPagesTable[c] = g_pPortPagesTable2[c] = nullptr;
          continue;
        }
        // These flags are indexed by chart id, not by list entry, and T_CHART_eChooseView reads
        // them the same way.
        t.bChartDeviceIsRemovable[c] = t.aChartList[i].bDeviceIsRemovable;
        t.eChartSelectFileType[c] = (CHART_SELECT_FILE_TYPE)t.aChartList[i].ucChartSelectFileType;
      }
    });
    if (bRead) break;
    log_me("Chart set-up: a chart read failed; the charts are loaded again");
    vCloseEverything();
  }
  L_SEMA_Signal(SEMA_CHART3D_SETUP);
}

// IPEN and the loaded flag go down before anything is closed. The loaded flag comes back up only
// after the set-up has finished.
void T_CHART_vReloadCharts(U32 u32Language, BOOLEAN bExpress) {
  H_DATABASE_bUpdateValueBoolean(FCID("IPEN"), FALSE, 2);
  T_CHART_vSetChartsAreLoaded(FALSE);
  vCloseEverything();
  T_CHART_vSetupCharts(u32Language, bExpress);
  T_CHART_vSetChartsAreLoaded(TRUE);
}

// Returns unchanged when SCSL cannot be fetched. With no card at all, any value above 1 resets.
// With a card only in slot 0, values 4 and 5 reset; with one only in slot 1, values 2 and 3 do. A
// reset writes the automatic choice and shows the card-not-found note.
void T_CHART_vHandleChartCardRemoved(void) {
  const bool c0 = T_CHART_READB_bIsChartCard(0) != FALSE, c1 = T_CHART_READB_bIsChartCard(1) != FALSE;
  U32 u32Select = 0;
  if (!H_DATABASE_bFetchU32(FCID("SCSL"), &u32Select)) return;
  const bool bReset = (!c0 && !c1 && u32Select > 1) || (c0 && !c1 && (u32Select == 4 || u32Select == 5)) ||
                      (!c0 && c1 && (u32Select == 2 || u32Select == 3));
  if (!bReset) return;
  H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), CHART_SELECT_AUTO, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_NAV_vSetNavUINote(Chart_Card_Not_Found, nullptr, FALSE);
}

// The removal check runs first, so SCSL no longer names a missing card when the menu is
// registered. Entries are added in this order: Auto, then the internal chart when either slot
// holds a card, then each present card followed by its angler pack.
void T_CHART_vRegisterChartSelectMenuItem(void) {
  T_CHART_vHandleChartCardRemoved();
  const bool c0 = T_CHART_READB_bIsChartCard(0) != FALSE, c1 = T_CHART_READB_bIsChartCard(1) != FALSE;
  // Static, so the arrays outlast the call. Each registration refills them from index 0.
  static DB_TEXT_RECORD s_aTexts[MAX_CHART_SELECTIONS];
  static U32 s_au32Values[MAX_CHART_SELECTIONS];
  U32 n = 0;
  auto add = [&](DB_TEXT_RECORD text, U32 value) {
    s_aTexts[n] = text;
    s_au32Values[n] = value;
    n++;
  };
  add(Chart_Auto, CHART_SELECT_AUTO);
  if (c0 || c1)
    add(U_FLASHNAND_eGetFlashnandState(0) == FLASHNAND_STATE_ISOLINEX ? Chart_Isolinex : Chart_Ortavel,
        CHART_SELECT_INTERNAL);
  if (c0) {
    add(Chart_Left_Card, CHART_SELECT_BOTTOMCHART);
    if (T_CHART_READB_bIsAnglerPackCard(0)) add(Chart_Left_AnglerPack, CHART_SELECT_BOTTOMANGLERPACK);
  }
  if (c1) {
    add(Chart_Right_Card, CHART_SELECT_TOPCHART);
    if (T_CHART_READB_bIsAnglerPackCard(1)) add(Chart_Right_AnglerPack, CHART_SELECT_TOPANGLERPACK);
  }
  (void)U_MENU_bRegisterMainSelectorMenu(Chart_Select, g_MENU_txtChartTab, MENU_CHART_SELECT, FCID("SCSL"), n,
                                         s_aTexts, s_au32Values, M_BASIC);
}

// A missing CACR means slot 1. A CACR above 1, or any other side, opens nothing, but the lake list
// is registered in every case.
void T_CHART_vSwitchDualMMC(SPLIT_WINDOW_TYPE eSide) {
  S32 slot = -1;
  if (eSide == SPLIT_FULL_WINDOW || eSide == SPLIT_RIGHT_WINDOW) {
    U32 right = 1;
    if (!H_DATABASE_bFetchU32(FCID("CACR"), &right)) right = 1;
    if (right <= 1) slot = (S32)right;
  } else if (eSide == SPLIT_LEFT_WINDOW) {
    U32 select = CHART_SELECT_AUTO;
    if (!H_DATABASE_bFetchU32(FCID("SCSL"), &select)) select = CHART_SELECT_AUTO;
    if (select == CHART_SELECT_AUTO || select == CHART_SELECT_BOTTOMCHART) slot = 0;
    else if (select == CHART_SELECT_TOPCHART) slot = 1;
  }
  if (slot >= 0)
    U_CHART_GENERIC_vChartCardOpen_LimnoraDualMMCPath((U32)slot, DEPTHORA_BASE, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  T_NAV_vRegisterLakeList();
}

void CHART_vCallRegisterChartSelectMenuItem(void) { T_CHART_vRegisterChartSelectMenuItem(); }

// Slots above 1 give 0.
U32 CHART_vGetDepthoraMask(U32 u32Slot) { return u32Slot < 2 ? s_au32DepthoraFolders[u32Slot] : 0; }
