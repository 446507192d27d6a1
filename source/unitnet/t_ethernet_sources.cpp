/*
 * Keeps a sorted doubly linked list of network sources for each of the nine source tabs (sonar
 * kinds, four temperature tabs, GPS including NMEA 2000 receivers), and the database keys that
 * remember each tab's chosen entry. New and repeated reports enter through ETHERNET_vAddNetSource,
 * which merges them by comparing ids and column values, while the delete and connected calls only
 * grey or un-grey entries. Choosing goes through T_ETHERNET_bSelectNetSource or the toggle, which
 * mark entries, switch the sonar feed and persist the choice through T_ETHERNET_vSaveNetSource. At
 * startup saved choices come back as grey entries that turn live once their unit is reported
 * again, and a first-start timer picks a default when SSFB asks for one. Every list change holds
 * the one recursive lock, because these functions call one another while holding it.
 */
#include "source/unitnet/t_ethernet_sources.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <mutex>

#include "source/accessory/t_temp.h"
#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"
#include "source/sonar/s_transducer.h"
#include "source/sonar/t_ping_share.h"
#include "source/startup/t_startup.h"
#include "source/netif/netif.h"
#include "source/nmea2k/nmea2ksource.h"
#include "source/nmea2k/t_ethbcast.h"
#include "source/nmea2k/u_nmea_adaptor.h"
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_ethernet_menu.h"

namespace {

// ALL_ONES marks "no choice" in the database keys and an unknown SMAC. ID_MASK keeps the low 24
// bits by which entries of one unit are matched, so bits above it do not stop a match: bit 24 of
// the auxiliary temperature sensor, or the tab tag of temperature entries.
constexpr U32 ALL_ONES = 0xFFFFFFFFu;
constexpr U32 ID_MASK = 0x00FFFFFFu;
// Model value marking an NMEA 2000 GPS entry; such entries also carry it in column 3 and are given
// ids of 0xFF00 plus a counter.
constexpr U32 NMEA2K_MODEL = 255;
// Index of the GPS tab and list; the first-start tables keep the GPS in slot 4 instead.
constexpr U32 GPS_TAB = 8;

// Per-tab control. fcid and info are the database keys holding the chosen entry's id and its
// packed description (see vWriteInfo). namePrefix selects the saved name keys, and typeData is the
// kind the tab lists; tab 1 switches between down- and side-looking. pSavedItem points at the
// entry last saved, and bActive says whether the tab is shown.
struct ETH_TAB_MENU_CTRL {
  FOURCHARID fcid;
  FOURCHARID info;
  ETH_SAVED_NAME_PREFIX namePrefix;
  NET_SOURCE_TYPE typeData;
  U32 u32SelectedValue;
  NETSOURCE_ITEM* pSavedItem;
  BOOLEAN bActive;
};

// One tab's list, kept sorted by vInsert; numMenuItems grows only on insertions, as duplicates and
// replacements leave it alone.
struct NETSOURCE_MENU {
  U32 numMenuItems;
  NETSOURCE_ITEM* pHeadItem;
  NETSOURCE_ITEM* pTailItem;
};

// Starting state of the ten tabs, also used by T_ETHERNET_vRemoveAllNetSources to reset them. The
// last tab has no keys, starts shown, and is never walked by the nine-tab list loops here.
const ETH_TAB_MENU_CTRL kInitialTabs[ETH_SOURCE_TABS] = {
    {FCID("SN2D"), FCID("S0NS"), SONAR_SOURCE_NAME_2D, SONAR_SOURCE_2D, ALL_ONES, nullptr, FALSE},
    {FCID("SNDI"), FCID("S1NS"), SONAR_SOURCE_NAME_DI, SONAR_SOURCE_DI, ALL_ONES, nullptr, FALSE},
    {FCID("SNSI"), FCID("S2NS"), SONAR_SOURCE_NAME_SI, SONAR_SOURCE_SI, ALL_ONES, nullptr, FALSE},
    {FCID("S360"), FCID("S3NS"), SONAR_SOURCE_NAME_360, SONAR_SOURCE_360, ALL_ONES, nullptr, FALSE},
    {FCID("SNT1"), FCID("ST1D"), TEMP1_SOURCE_NAME, TEMP_SOURCE, ALL_ONES, nullptr, FALSE},
    {FCID("SNT2"), FCID("ST2D"), TEMP2_SOURCE_NAME, TEMP_SOURCE, ALL_ONES, nullptr, FALSE},
    {FCID("SNT3"), FCID("ST3D"), TEMP3_SOURCE_NAME, TEMP_SOURCE, ALL_ONES, nullptr, FALSE},
    {FCID("SNT4"), FCID("ST4D"), TEMP4_SOURCE_NAME, TEMP_SOURCE, ALL_ONES, nullptr, FALSE},
    {FCID("SNGP"), FCID("SDNG"), GPS_SOURCE_NAME, GPS_SOURCE, ALL_ONES, nullptr, FALSE},
    {0, 0, THIS_UNIT_NAME, STATUS_SOURCE, ALL_ONES, nullptr, TRUE},
};

// The chosen NMEA 2000 GPS's information text, four characters a key.
const FOURCHARID kNmea2kTextKeys[16] = {FCID("SNN0"), FCID("SNN1"), FCID("SNN2"), FCID("SNN3"),
                                        FCID("SNN4"), FCID("SNN5"), FCID("SNN6"), FCID("SNN7"),
                                        FCID("SNN8"), FCID("SNN9"), FCID("SNNA"), FCID("SNNB"),
                                        FCID("SNNC"), FCID("SNND"), FCID("SNNF"), FCID("SNNG")};
// The transducer keys of the 2D, down- and side-looking kinds.
const FOURCHARID kTransducerKeys[3] = {FCID("YST1"), FCID("YST2"), FCID("YST3")};

ETH_TAB_MENU_CTRL tabCtrl[ETH_SOURCE_TABS] = {
    kInitialTabs[0], kInitialTabs[1], kInitialTabs[2], kInitialTabs[3], kInitialTabs[4],
    kInitialTabs[5], kInitialTabs[6], kInitialTabs[7], kInitialTabs[8], kInitialTabs[9]};
// The lists of tabs 0 to 8; index 9 is never used as a list.
NETSOURCE_MENU s_aMenus[ETH_SOURCE_TABS];
// Number of temperature tabs shown so far (0-4); only vUpdateTempTabs raises it, and it is reset
// only with all sources. The NMEA 2000 counter below is a U8 and wraps after 256 entries.
U32 s_u32TempTabs = 0;
U8 s_u8Nmea2kCounter = 0;
// The NMEA 2000 GPS connection state last reported (0xFF: none yet).
U8 s_u8Nmea2kConnected = 0xFF;

// First start: the SSFB bit of each sonar kind (2D, down-, side-looking,
// 360) and of the GPS; the deadline by which a kind takes the head of its
// list (0 or 1: none pending), kinds 0-3 and the GPS (4); the timer that
// checks them once a second.
const U32 s_u32FirstBootSonarSourceMask[4] = {1, 2, 4, 8};
constexpr U32 FIRST_BOOT_GPS_MASK = 0x10;
constexpr U32 FIRST_BOOT_WAIT_MS = 2000;
U32 s_au32FirstBootDeadline[5] = {1, 1, 1, 1, 1};
TIMER_INFO* s_pFirstBootTimer = nullptr;
bool s_bFirstBootTimerActive = false;

// This unit's id (SMAC), all ones until known; whether a temperature tab
// took this unit's transducer or auxiliary sensor by default.
U32 s_u32LocalUniqueID = ALL_ONES;
// Set by T_ETHERNET_vSetDefaultTemp to spread the local sensors over the temperature tabs; cleared
// whenever the local temperature sources are set up again.
bool s_bAssignedTransTemp = false, s_bAssignedAuxTemp = false;

// The sonar kinds are the enum's values up to SONAR_SOURCE_360. They also index the four-element
// first-start mask table and, up to SONAR_SOURCE_SI, the three transducer keys.
bool bSonarKind(U32 t) { return t <= SONAR_SOURCE_360; }
// Side-looking sources live in the down-looking tabs.
NET_SOURCE_TYPE eTabKind(NET_SOURCE_TYPE t) { return t == SONAR_SOURCE_SI ? SONAR_SOURCE_DI : t; }

// TRUE only when the key was read and the database reports it valid; on FALSE callers must not use
// *pValue.
bool bFetch(FOURCHARID key, U32* pValue) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(key, pValue, &valid) && valid;
}

// Language index from SLNG, 0 when unreadable or not below NUMBER_OF_LANGUAGES, so it can index a
// DB_TEXT_RECORD directly.
U32 u32Language(void) {
  U32 language = 0;
  if (!bFetch(FCID("SLNG"), &language) || language >= (U32)NUMBER_OF_LANGUAGES) language = 0;
  return language;
}

// Truncating copy that always ends in a NUL and turns a null source into an empty string.
void vCopy(char* to, size_t size, const char* from) { snprintf(to, size, "%s", from != nullptr ? from : ""); }

// The column texts of an entry by its kind.
void vColumnTexts(NETSOURCE_ITEM* e) {
  // Sonar: column 3 names the transducer given by eCol3Val, and column 4 is its frequency text for
  // the kind, or "None" when eCol4Val is 0. Temperature: eCol3Val 0 is the transducer sensor, 1
  // the auxiliary one, any other value is left blank. All other kinds are treated as GPS: eCol3Val
  // 1 shows "Int.", anything else "Ext.", and column 4 shows the fix type from eCol4Val.
  const U32 lang = u32Language();
  if (bSonarKind(e->eType)) {
    DB_TEXT_RECORD name = S_TRANSDUCER_pasGetTransducerName((U8)e->eCol3Val);
    vCopy(e->col3Str, sizeof e->col3Str, name != nullptr ? name[lang] : "");
    vCopy(e->col4Str, sizeof e->col4Str,
          e->eCol4Val != 0 ? S_TRANSDUCER_pbyteGetFrequencyString((U8)e->eCol3Val, (U8)e->eType) : "None");
  } else if (e->eType == TEMP_SOURCE) {
    vCopy(e->col3Str, sizeof e->col3Str,
          e->eCol3Val == 0 ? "Transducer" : e->eCol3Val == 1 ? "Aux. Temperature" : "");
    e->col4Str[0] = '\0';
  } else {
    vCopy(e->col3Str, sizeof e->col3Str, e->eCol3Val == 1 ? "Int." : "Ext.");
    DB_TEXT_RECORD fix = T_NMEA_pFixTypeFromEnum((GPSFixType)e->eCol4Val);
    vCopy(e->col4Str, sizeof e->col4Str, fix != nullptr ? fix[lang] : "");
  }
}

// How report n relates to listed entry s. Different low 24 id bits mean different sources. For two
// sonar entries of one kind, a changed column 3 (transducer) is a replacement. For temperature,
// GPS or mixed kinds, a changed column 3 is another source, as with the two temperature sensors of
// one unit. With column 3 equal it is a duplicate when name, column 4 text and, for GPS, the fix
// value agree; otherwise it is a replacement. Example: same unit and transducer but a new name
// gives ETH_REPLACEMENT.
ETH_ITEM_MATCH eCompare(const NETSOURCE_ITEM* s, const NETSOURCE_ITEM* n) {
  if ((s->id & ID_MASK) != (n->id & ID_MASK)) return ETH_DIFFERENT;
  bool same;
  if (s->eType == n->eType && s->eType != TEMP_SOURCE && s->eType != GPS_SOURCE) {
    same = s->eCol3Val == n->eCol3Val;
    if (!same) return ETH_REPLACEMENT;
  } else {
    same = s->eCol3Val == n->eCol3Val;
    if (!same) return ETH_DIFFERENT;
  }
  const bool dup = strncmp(s->sourceName, n->sourceName, 13) == 0 && strncmp(s->col4Str, n->col4Str, 20) == 0 &&
                   (n->eType != GPS_SOURCE || s->eCol4Val == n->eCol4Val);
  return dup ? ETH_DUPLICATE : ETH_REPLACEMENT;
}

// Links n after p, moving the tail when p was last.
void vInsertAfter(NETSOURCE_MENU& m, NETSOURCE_ITEM* p, NETSOURCE_ITEM* n) {
  n->pPrevItem = p;
  n->pNextItem = p->pNextItem;
  if (p->pNextItem != nullptr) p->pNextItem->pPrevItem = n;
  else m.pTailItem = n;
  p->pNextItem = n;
}

// Links n before p, moving the head when p was first.
void vInsertBefore(NETSOURCE_MENU& m, NETSOURCE_ITEM* p, NETSOURCE_ITEM* n) {
  n->pNextItem = p;
  n->pPrevItem = p->pPrevItem;
  if (p->pPrevItem != nullptr) p->pPrevItem->pNextItem = n;
  else m.pHeadItem = n;
  p->pPrevItem = n;
}

// Sorted by name; of equal names the higher column-3 value first.
void vInsert(NETSOURCE_MENU& m, NETSOURCE_ITEM* n) {
  // NMEA 2000 entries are renumbered on every insertion, whatever id they came with; after 256
  // insertions the ids repeat.
  if (n->eModel == NMEA2K_MODEL) n->id = 0xFF00u + s_u8Nmea2kCounter++;
  NETSOURCE_ITEM* h = m.pHeadItem;
  if (h == nullptr) {
    m.pHeadItem = m.pTailItem = n;
    n->pNextItem = n->pPrevItem = nullptr;
    return;
  }
  // A lower name, or the same name with a higher column 3, becomes the new head.
  const int toHead = strncmp(n->sourceName, h->sourceName, 13);
  if (toHead < 0 || (toHead == 0 && n->eCol3Val > h->eCol3Val)) {
    vInsertBefore(m, h, n);
    return;
  }
  // After the last entry that sorts before it: a lower name, or the same
  // name with a column-3 value not below its own.
  NETSOURCE_ITEM* p = h;
  // Example: list "A"(1), "B"(3), "B"(1) and new "B"(2). It does not go before the head. The walk
  // passes "B"(3) because 3 is not below 2, then stops at "B"(1), so the new entry lands between
  // the two "B" entries.
  while (p->pNextItem != nullptr) {
    const NETSOURCE_ITEM* q = p->pNextItem;
    const int c = strncmp(q->sourceName, n->sourceName, 13);
    if (c > 0 || (c == 0 && q->eCol3Val < n->eCol3Val)) break;
    p = p->pNextItem;
  }
  vInsertAfter(m, p, n);
}

void vClearDialogState(U32 tab) { ETHERNET_vClearDialog(tab); }

// A source of a tab's kind came: a dialog that said there was none asks
// again.
void vReprompt(U32 tab, NET_SOURCE_TYPE kind) {
  // Temperature kinds have no no-source dialog to ask again.
  if (kind == GPS_SOURCE) ETHERNET_vNoSourceReprompt(GPS_TAB);
  else if (bSonarKind(kind)) ETHERNET_vNoSourceReprompt(tab);
}

void vWriteInfo(const ETH_TAB_MENU_CTRL& t, const NETSOURCE_ITEM* e) {
  // Model, column 3, column 4 and type take one byte each from the top; e.g. model 5, col3 2, col4
  // 1, type 1 give 0x05020101. NMEA 2000 entries store 0xFF in the top byte, their column 4 in the
  // next-to-lowest byte and 8 in the low byte. ETHERNET_vRestoreSavedChoices reads it back.
  const U32 info = e->eModel == NMEA2K_MODEL
                       ? 0xFF000000u | (e->eCol4Val & 0xFF) << 8 | 8u
                       : (e->eModel & 0xFF) << 24 | (e->eCol3Val & 0xFF) << 16 | (e->eCol4Val & 0xFF) << 8 |
                             (e->eType & 0xFF);
  H_DATABASE_bUpdateValueU32(t.info, info, P_NORMAL);
}

U32 u32CountList(U32 tab, U32 limit) {
  U32 n = 0;
  // Stops at limit, so long lists are not walked to the end.
  for (NETSOURCE_ITEM* e = s_aMenus[tab].pHeadItem; e != nullptr && n < limit; e = e->pNextItem) ++n;
  return n;
}

void vUpdateTempTabs(void) {
  // The count to show is the larger of the listed sources (tab 4's list, at most 4) and the
  // highest tab with a saved choice. Example: two sources listed and a choice saved in tab 6 (k =
  // 2) give 3. The count never shrinks here and is written to ITMC.
  const U32 n = u32CountList(4, 4);
  U32 m = 0;
  bool saved[4] = {};
  for (U32 k = 0; k < 4; ++k) {
    U32 key = 0, info = 0;
    // A choice counts as saved only when both the id key and the info key hold something other
    // than all ones.
    saved[k] = bFetch(tabCtrl[4 + k].fcid, &key) && key != ALL_ONES && bFetch(tabCtrl[4 + k].info, &info) &&
               info != ALL_ONES;
    if (saved[k]) m = k + 1;
  }
  const U32 want = std::min<U32>(4, std::max(n, m));
  if (want > s_u32TempTabs) s_u32TempTabs = want;
  // A tab newly shown without a saved choice takes this unit's sensor.
  for (U32 k = 0; k < s_u32TempTabs; ++k) {
    if (tabCtrl[4 + k].bActive || saved[k]) continue;
    T_ETHERNET_vSetDefaultTemp((U8)(4 + k));
    tabCtrl[4 + k].bActive = TRUE;
  }
  H_DATABASE_bUpdateValueU32(FCID("ITMC"), s_u32TempTabs, P_NORMAL);
}

}  // namespace

// Parses NMEA 2000 GPS text of the form "<first line>\n<model>\n<serial>" ending in a NUL within
// its first 64 bytes. The model may have up to 12 characters and the serial up to 20; anything
// else gives FALSE. Example: "x\nM1\n12345AB" gives model "M1", serial "12345AB" and number 12345;
// a serial starting with a letter gives 0.
BOOLEAN T_ETHERNET_bParseNmea2kGpsText(const char* pcText, NMEA2K_GPS_TEXT* pOut) {
  if (pcText == nullptr || pOut == nullptr) return FALSE;
  const char* end = static_cast<const char*>(memchr(pcText, '\0', 64));
  const char* lf1 = static_cast<const char*>(memchr(pcText, '\n', 64));
  if (end == nullptr || lf1 == nullptr || lf1 > end) return FALSE;
  // The second line break is looked for only between the first one and the NUL.
  const char* lf2 = static_cast<const char*>(memchr(lf1 + 1, '\n', (size_t)(end - lf1 - 1)));
  if (lf2 == nullptr) return FALSE;
  const size_t modelLength = (size_t)(lf2 - lf1 - 1), serialLength = (size_t)(end - lf2 - 1);
  if (modelLength > 12 || serialLength > 20) return FALSE;
  memcpy(pOut->model, lf1 + 1, modelLength);
  pOut->model[modelLength] = '\0';
  memcpy(pOut->serial, lf2 + 1, serialLength);
  pOut->serial[serialLength] = '\0';
  // The leading digits, held at all ones once they pass it.
  U64 serial = 0;
  for (size_t i = 0; i < serialLength && i < 22 && pOut->serial[i] >= '0' && pOut->serial[i] <= '9'; ++i)
    serial = std::min<U64>(serial * 10 + (U64)(pOut->serial[i] - '0'), ALL_ONES);
  pOut->u32SerialNumber = (U32)serial;
  return TRUE;
}

// Returns the first entry of the tab whose low 24 id bits match. Sonar entries match whatever
// their column 3; other kinds also need column 3 equal, which tells apart the two temperature
// sensors of one unit. Tabs 9 and up give null.
NETSOURCE_ITEM* T_ETHERNET_psFindItem(U8 tab, U32 id, U32 col3) {
  if (tab >= 9) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  for (NETSOURCE_ITEM* e = s_aMenus[tab].pHeadItem; e != nullptr; e = e->pNextItem)
    if ((e->id & ID_MASK) == (id & ID_MASK) && (bSonarKind(e->eType) || e->eCol3Val == col3)) return e;
  return nullptr;
}

void T_ETHERNET_vUpdateNetworkSourceTabs(NET_SOURCE_TYPE eType) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  // A kind's list is indexed by the kind's value, GPS by GPS_TAB. For temperature, the first n of
  // tabs 4-7 are shown and the rest hidden, n being the list's length up to 4. Other kinds show
  // their tab while its list has any entry. Greying never hides a tab, because greyed entries stay
  // listed.
  const U32 list = eType == GPS_SOURCE ? GPS_TAB : (U32)eType;
  if (list >= 9 || eType == SONAR_SOURCE_SI || eType == SONAR_SOURCE_360) return;
  const U32 n = u32CountList(list, 4);
  if (eType == TEMP_SOURCE) {
    for (U32 k = 0; k < 4; ++k) tabCtrl[4 + k].bActive = k < n ? TRUE : FALSE;
  } else {
    tabCtrl[eType == GPS_SOURCE ? GPS_TAB : (U32)eType].bActive = n > 0 ? TRUE : FALSE;
  }
}

namespace {

// The first-start choice of a newly listed source: this unit's own at
// once, another unit's when no other choice came within two seconds.
void vFirstBootChoice(NETSOURCE_ITEM* e, U32 kind, bool bOwn) {
  // Greyed entries never take part. This unit's own entry is chosen at once. For another unit, a
  // once-a-second timer is started if not running, and the kind's deadline is set two seconds
  // ahead; each later entry of the kind pushes the deadline back.
  if (e->bGrayed) return;
  const U32 tab = kind == GPS_SOURCE ? GPS_TAB : kind;
  if (bOwn) {
    (void)T_ETHERNET_bSelectNetSource((S32)tab, e, FALSE);
    return;
  }
  if (s_pFirstBootTimer == nullptr) s_pFirstBootTimer = L_TIMER_Allocate();
  if (!s_bFirstBootTimerActive && s_pFirstBootTimer != nullptr) {
    (void)L_TIMER_Start(s_pFirstBootTimer, 1000, 1000, SEMA_XDUCER_DETECT_FIRSTBOOT);
    s_bFirstBootTimerActive = true;
  }
  U32 deadline = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() + FIRST_BOOT_WAIT_MS;
  // Example: a counter at 0xFFFFF830 plus 2000 wraps to 0, which would read as "none pending", so
  // it becomes 2.
  if (deadline <= 1) deadline = 2;  // 0 and 1 mean none pending
  s_au32FirstBootDeadline[kind == GPS_SOURCE ? 4 : kind] = deadline;
}

// After an insertion: the first-start rule of SSFB, the entry of a unit
// without a transducer greyed, and the no-source dialog asked again.
void vFirstBootRule(NET_SOURCE_TYPE kind, NETSOURCE_ITEM* n, bool smacValid, U32 smac) {
  // Only the first entry of a kind after its SSFB bit was set triggers a first-start choice,
  // because the bit is cleared at once; temperature kinds have no bit. Side-looking entries test
  // their own bit but are passed the down-looking kind, so their deadline slot and tab are those
  // of tab 1.
  const bool own = smacValid && (n->id & ID_MASK) == (smac & ID_MASK);
  U32 ssfb = 0;
  if (bFetch(FCID("SSFB"), &ssfb)) {
    const U32 bit = bSonarKind(n->eType) ? s_u32FirstBootSonarSourceMask[n->eType]
                    : kind == GPS_SOURCE ? FIRST_BOOT_GPS_MASK
                                         : 0;
    if (bit != 0 && (ssfb & bit) != 0) {
      vFirstBootChoice(n, bSonarKind(n->eType) ? kind : (U32)GPS_SOURCE, own);
      H_DATABASE_bUpdateValueU32(FCID("SSFB"), ssfb & ~bit, P_NORMAL);
    }
  }
  // This unit's sonar entry is greyed when startup found no transducer; this comes after the
  // first-start choice above.
  if (bSonarKind(kind) && own && !T_STARTUP_bIsSonarTransducerDetected()) n->bGrayed = TRUE;
  if (bSonarKind(kind)) ETHERNET_vNoSourceReprompt(kind);
  else if (kind == GPS_SOURCE) ETHERNET_vNoSourceReprompt(GPS_TAB);
}

}  // namespace

// Called once a second with the millisecond counter. A slot whose deadline has passed chooses its
// list's head and is set to 0. The signed difference keeps the test right across a counter wrap:
// deadline 0x00000500 with now at 0xFFFFFF00 gives 0x600 > 0, so the slot is still pending.
// Returns TRUE while any slot still waits.
BOOLEAN ETHERNET_bFirstBootTick(U32 u32NowMs) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  bool pending = false;
  for (U32 k = 0; k < 5; ++k) {
    U32& deadline = s_au32FirstBootDeadline[k];
    if (deadline <= 1) continue;
    if ((S32)(deadline - u32NowMs) > 0) {
      pending = true;
      continue;
    }
    const U32 tab = k == 4 ? GPS_TAB : k;
    NETSOURCE_ITEM* head = s_aMenus[tab].pHeadItem;
    // An empty list is tried again on later ticks but holds no timer.
    if (head == nullptr) continue;
    (void)T_ETHERNET_bSelectNetSource((S32)tab, head, FALSE);
    deadline = 0;
  }
  return pending ? TRUE : FALSE;
}

// Stops the timer once no deadline is pending; vFirstBootChoice starts it again for a later entry.
void T_ETHERNET_vFirstBootTimerTick(void) {
  if (ETHERNET_bFirstBootTick(H_TICK_u32ReadFreeRunningTimerInMilliSeconds())) return;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  if (s_bFirstBootTimerActive && s_pFirstBootTimer != nullptr) (void)L_TIMER_Stop(s_pFirstBootTimer);
  s_bFirstBootTimerActive = false;
}

// Merges one report into every tab listing its kind. Each of the four temperature tabs gets its
// own copy, and the down-looking tab takes side-looking reports. A new source is inserted in
// order. A duplicate only un-greys the listed entry and is dropped. A replacement takes its old
// entry's place, choice and saved pointer. bSaved lists the entry grey until a live report comes.
// Afterwards the first-start rule runs, the temperature tab count is updated and tab visibility is
// rechecked.
void ETHERNET_vAddNetSource(const char* name, U32 modelName, U32 col3Val, U32 col4Val, U32 u32UniqueID,
                              NET_SOURCE_TYPE eType, BOOLEAN bSaved) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  const NET_SOURCE_TYPE kind = eTabKind(eType);
  U32 smac = ALL_ONES;
  const bool smacValid = bFetch(FCID("SMAC"), &smac);
  bool inserted = false, nmea2kChosen = false;
  NETSOURCE_ITEM* chosenNmea2k = nullptr;
  NETSOURCE_ITEM* lastInserted = nullptr;
  NMEA2K_GPS_TEXT text{};
  // NMEA 2000 reports with column 3 of 0, an invalid type, or text that does not parse are
  // ignored.
  if (modelName == NMEA2K_MODEL) {
    if (col3Val == 0 || eType == INVALID_SOURCE) return;
    if (!T_ETHERNET_bParseNmea2kGpsText(name, &text)) {
      log_me("Wrong source: %d,%d,%d", (int)modelName, (int)col3Val, (int)col4Val);
      return;
    }
  }
  for (U32 tab = 0; tab < 9; ++tab) {
    // Tab 2 is never shown: side-looking sources are listed in tab 1.
    if (eTabKind(tabCtrl[tab].typeData) != kind || tab == 2) continue;
    auto* n = new NETSOURCE_ITEM{};
    // NMEA 2000 entries skip the duplicate check and are always inserted. One is marked chosen
    // when SGPD is set and its 64 bytes equal those T_ETHERNET_vSaveNetSource stored in the
    // sixteen SNN keys.
    if (modelName == NMEA2K_MODEL) {
      vCopy(n->sourceName, sizeof n->sourceName, text.serial);
      vCopy(n->modelStr, sizeof n->modelStr, text.model);
      memcpy(n->nmea2kSourceInfo, name, 64);
      n->eModel = NMEA2K_MODEL;
      n->eCol3Val = NMEA2K_MODEL;
      n->eCol4Val = col4Val;
      n->eType = eType;
      vCopy(n->col3Str, sizeof n->col3Str, "NMEA2K");
      vCopy(n->col4Str, sizeof n->col4Str, "Fix");
      T_ETHBCAST_vAddGPSinfo(n->nmea2kSourceInfo, text.u32SerialNumber, (U8)col4Val);
      U32 sgpd = 0;
      if (bFetch(FCID("SGPD"), &sgpd) && sgpd != 0) {
        char saved[64] = {};
        for (U32 k = 0; k < 16; ++k) {
          U32 v = 0;
          (void)bFetch(kNmea2kTextKeys[k], &v);
          memcpy(saved + 4 * k, &v, 4);
        }
        if (memcmp(saved, n->nmea2kSourceInfo, 64) == 0) {
          n->bSelected = TRUE;
          nmea2kChosen = true;
          chosenNmea2k = n;
        }
      }
      vInsert(s_aMenus[tab], n);
      ++s_aMenus[tab].numMenuItems;
      inserted = true;
      lastInserted = n;
      continue;
    }
    // This unit's own entries show its saved unit name rather than the reported one.
    if (smacValid && (u32UniqueID & ID_MASK) == (smac & ID_MASK)) {
      char own[13];
      T_ETHERNET_vGetUnitName(own, THIS_UNIT_NAME);
      vCopy(n->sourceName, sizeof n->sourceName, own);
    } else {
      vCopy(n->sourceName, sizeof n->sourceName, name);
    }
    // Model values above 71 are held at 71 before the model text is looked up.
    n->eModel = std::min<U32>(modelName, 71);
    vCopy(n->modelStr, sizeof n->modelStr, T_ETHERNET_vGetModelFromEnum(n->eModel));
    n->eCol3Val = col3Val;
    n->eCol4Val = col4Val;
    n->eType = eType;
    n->id = u32UniqueID;
    // Temperature entries carry their tab in the top two bits, tab 4 as 0 up to tab 7 as 3;
    // ID_MASK drops these bits in every match.
    if (kind == TEMP_SOURCE) n->id = (n->id & 0x3FFFFFFFu) | (tab & 3u) << 30;
    n->bGrayed = bSaved;
    vColumnTexts(n);
    // The first listed entry that is not ETH_DIFFERENT decides the case.
    NETSOURCE_ITEM* s = s_aMenus[tab].pHeadItem;
    ETH_ITEM_MATCH match = ETH_DIFFERENT;
    for (; s != nullptr; s = s->pNextItem) {
      match = eCompare(s, n);
      if (match != ETH_DIFFERENT) break;
    }
    if (s == nullptr) {
      log_me("ETHERNET: tab %u source %06X listed \"%s\" \"%s\"", tab, n->id & ID_MASK, n->col3Str, n->col4Str);
      vInsert(s_aMenus[tab], n);
      ++s_aMenus[tab].numMenuItems;
      inserted = true;
      lastInserted = n;
    } else if (match == ETH_DUPLICATE) {
      // A live duplicate un-greys a grey entry; a grey report, such as a restored choice, never
      // greys a live one.
      if (!n->bGrayed && s->bGrayed) {
        s->bGrayed = FALSE;
        log_me("ETHERNET: tab %u source %06X seen", tab, s->id & ID_MASK);
      }
      vReprompt(tab, kind);
      if (s->bSelected && !s->bGrayed) vClearDialogState(tab);
      delete n;
    } else {
      // Replaced in place: the transducer or the name changed.
      NETSOURCE_MENU& m = s_aMenus[tab];
      // The new entry keeps the old one's place and is not re-sorted, even if its name changed.
      n->pPrevItem = s->pPrevItem;
      n->pNextItem = s->pNextItem;
      if (s->pPrevItem != nullptr) s->pPrevItem->pNextItem = n;
      else m.pHeadItem = n;
      if (s->pNextItem != nullptr) s->pNextItem->pPrevItem = n;
      else m.pTailItem = n;
      n->bSelected = s->bSelected;
      if (tabCtrl[tab].pSavedItem == s) tabCtrl[tab].pSavedItem = n;
      // The source table may have it highlighted.
      ETHERNET_vMenuItemReplaced(s, n);
      if (strncmp(s->sourceName, n->sourceName, 13) != 0)
        log_me("ETHERNET: tab %u source %06X named \"%s\"", tab, n->id & ID_MASK, n->sourceName);
      if (strcmp(s->col3Str, n->col3Str) != 0 || strcmp(s->col4Str, n->col4Str) != 0)
        log_me("ETHERNET: tab %u source %06X now \"%s\" \"%s\"", tab, n->id & ID_MASK, n->col3Str, n->col4Str);
      const bool wasChosen = s->bSelected, wasGrey = s->bGrayed;
      delete s;
      // A chosen live entry is saved again, so the keys take its new name and description.
      if (!n->bGrayed && wasChosen) T_ETHERNET_vSaveNetSource((U8)tab);
      // A chosen 2D or down-looking entry of another unit that was grey is only logged; every
      // other replacement asks the no-source dialog again.
      if (kind <= SONAR_SOURCE_SI && wasGrey && wasChosen && !(smacValid && (n->id & ID_MASK) == (smac & ID_MASK)))
        log_me("ETHERNET: tab %u source %06X back with transducer %u", tab, n->id & ID_MASK, n->eCol3Val);
      else
        vReprompt(tab, kind);
      if (!n->bGrayed && wasChosen) vClearDialogState(tab);
    }
  }
  // The matched NMEA 2000 choice is switched on once after the loop: SGPD is set, SGPP becomes 10
  // and the NMEA 0183 GPS view is unregistered.
  if (nmea2kChosen && chosenNmea2k != nullptr) {
    NMEA2kSource_vSelectNMEA2kGPS(chosenNmea2k->nmea2kSourceInfo, TRUE);
    T_ETHBCAST_vSwtichGPS();
    U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_GPS_DEVICE);
    H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), 10, P_NORMAL);
  }
  // Only the last entry inserted goes through the first-start rule. For a temperature report that
  // is tab 7's copy, and temperature kinds have no SSFB bit anyway.
  if (inserted && lastInserted != nullptr) vFirstBootRule(kind, lastInserted, smacValid, smac);
  if (inserted && kind == TEMP_SOURCE) vUpdateTempTabs();
  T_ETHERNET_vUpdateNetworkSourceTabs(kind);
}

// Sources that go away are greyed, not unlinked, so pointers held in pSavedItem and by the source
// table stay valid and a later report can un-grey them. Only the first entry per tab matching the
// id, column 3 and kind is greyed.
void T_ETHERNET_vDeleteNetSource(U32 uniqueId, U32 intExt, NET_SOURCE_TYPE eType) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  const NET_SOURCE_TYPE kind = eTabKind(eType);
  for (U32 tab = 0; tab < 9; ++tab) {
    // Tab 2 is never shown: side-looking sources are listed in tab 1.
    if (eTabKind(tabCtrl[tab].typeData) != kind || tab == 2) continue;
    for (NETSOURCE_ITEM* e = s_aMenus[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
      if ((e->id & ID_MASK) == (uniqueId & ID_MASK) && e->eCol3Val == intExt && eTabKind((NET_SOURCE_TYPE)e->eType) == kind) {
        e->bGrayed = TRUE;
        break;
      }
    }
  }
  T_ETHERNET_vUpdateNetworkSourceTabs(kind);
}

void ETHERNET_vNetsourceConnected(U32 u32fcid, U32 u32Mac) {
  // Called from the connection and sonar tasks while others walk and
  // relink the lists: held like every other list change.
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  // The tab is the last of tabs 0-8 whose id key equals u32fcid. A u32Mac of all ones stands for
  // this unit, taken from SMAC. Every entry of that unit in the tab is un-greyed, whatever its
  // column 3.
  U32 tab = 9;
  for (U32 t = 0; t < 9; ++t)
    if (tabCtrl[t].fcid == u32fcid) tab = t;
  if (tab >= 9) return;
  U32 id = u32Mac;
  if (id == ALL_ONES && !bFetch(FCID("SMAC"), &id)) return;
  for (NETSOURCE_ITEM* e = s_aMenus[tab].pHeadItem; e != nullptr; e = e->pNextItem)
    if ((e->id & ID_MASK) == (id & ID_MASK)) e->bGrayed = FALSE;
  // The key's four bytes are printed as text.
  log_me("ETHERNET: %.4s source %06X connected", (const char*)&u32fcid, id & ID_MASK);
}

// For each tab with both keys saved, the choice is listed again as a grey entry named from the
// saved name keys and then chosen. A saved info whose low byte is not the tab's kind is skipped.
// Without a saved choice, the GPS tab takes this unit's own GPS when GPSE is on.
void ETHERNET_vRestoreSavedChoices(void) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  for (U32 tab = 0; tab < 9; ++tab) {
    const ETH_TAB_MENU_CTRL& t = tabCtrl[tab];
    U32 key = ALL_ONES, info = ALL_ONES;
    if (bFetch(t.fcid, &key) && key != ALL_ONES && bFetch(t.info, &info) && info != ALL_ONES) {
      if ((info & 0xFF) != (U32)t.typeData) {
        log_me("Wrong source at tab - %d Source Type - %d\n", (int)tab, (int)(info & 0xFF));
        continue;
      }
      char name[13];
      T_ETHERNET_vGetUnitName(name, t.namePrefix);
      const U32 col3 = info >> 16 & 0xFF;
      // Listed grey until its unit is seen again.
      ETHERNET_vAddNetSource(name, info >> 24, col3, info >> 8 & 0xFF, key, t.typeData, TRUE);
      NETSOURCE_ITEM* e = T_ETHERNET_psFindItem((U8)tab, key, col3);
      // Choosing an entry that is already chosen returns FALSE and changes nothing.
      if (e != nullptr) (void)T_ETHERNET_bSelectNetSource((S32)tab, e, FALSE);
      if (e != nullptr)
        log_me("ETHERNET: tab %u restores %06X%s", tab, key & ID_MASK, e->bGrayed ? ", grey until seen" : "");
      continue;
    }
    U32 smac = ALL_ONES, gpse = 0;
    if (tab == GPS_TAB && bFetch(FCID("SMAC"), &smac) && bFetch(FCID("GPSE"), &gpse) && gpse != 0) {
      NETSOURCE_ITEM* e = T_ETHERNET_psFindItem((U8)tab, smac, 0);
      if (e != nullptr) (void)T_ETHERNET_bSelectNetSource((S32)tab, e, FALSE);
    }
  }
}

// Decides at startup whether the 2D (tab 0) and down-looking (tab 1) feeds come from this unit.
// They do for a saved choice of this unit, or with no saved choice while a transducer was
// detected. A saved choice of the wrong type or of another unit stays on the network. When the
// local switch succeeds, the output is ELPM with the tab in bit 1, and tab 1 overwrites tab 0;
// e.g. ELPM 1 and tab 1 give 3. Otherwise 0 is written.
void ETHERNET_vRestoreSavedSonarSource(U32* pu32ELPM) {
  if (pu32ELPM == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  U32 smac = ALL_ONES;
  const bool smacValid = bFetch(FCID("SMAC"), &smac);
  U32 result = 0;
  for (U32 tab = 0; tab < 2; ++tab) {
    const ETH_TAB_MENU_CTRL& t = tabCtrl[tab];
    U32 key = ALL_ONES, info = ALL_ONES;
    const bool saved = bFetch(t.fcid, &key) && key != ALL_ONES && bFetch(t.info, &info) && info != ALL_ONES;
    bool local = false;
    if (saved && (info & 0xFF) == (U32)t.typeData) {
      const NETSOURCE_ITEM* e = T_ETHERNET_psFindItem((U8)tab, key, info >> 16 & 0xFF);
      if (e == nullptr) log_me("[%d]Failed to find sonar source - %d\n", (int)tab, (int)key);
      else local = smacValid && (e->id & ID_MASK) == (smac & ID_MASK);
    } else if (!saved) {
      local = T_STARTUP_bIsSonarTransducerDetected() != FALSE;
    }
    if (local && T_N_PING_vSwitchToLocalSonar(tab)) {
      U32 elpm = 0;
      (void)bFetch(FCID("ELPM"), &elpm);
      result = elpm | tab << 1;
    }
  }
  log_me("[%d]%s: DI model, skip SI tab", 2, "T_ETHERNET_vRestoreSavedSonarSource");
  *pu32ELPM = result;
}

// One state is kept for all NMEA 2000 receivers, so a report repeating the last state is ignored
// whatever u8Col4 is; the starting 0xFF lets the first report through. Matching NMEA 2000 entries
// are greyed or un-greyed, with u8Col4 255 matching all. A chosen one also unregisters the NMEA
// 0183 GPS view when connected and registers it again when lost.
void ETHERNET_vHandleNMEA2kNetSourceStatus(BOOLEAN bConnected, U8 u8Col4) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  if (bConnected == s_u8Nmea2kConnected) return;
  s_u8Nmea2kConnected = bConnected;
  U32 tab = 9;
  for (U32 t = 0; t < 9; ++t)
    if (tabCtrl[t].typeData == GPS_SOURCE) tab = t;
  if (tab >= 9) return;
  for (NETSOURCE_ITEM* e = s_aMenus[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
    if (e->eModel != NMEA2K_MODEL || (u8Col4 != 255 && e->eCol4Val != u8Col4)) continue;
    e->bGrayed = bConnected ? FALSE : TRUE;
    if (!e->bSelected) continue;
    if (bConnected) U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_GPS_DEVICE);
    else U_NMEA_Adaptor_vRegisterToNMEA2kView(NMEA0183_GPS_DEVICE, EXTERNAL_NMEA0183_DEVICE);
  }
}

// Persists the tab's first chosen entry; with none chosen, both keys become all ones and the saved
// pointer is cleared. NMEA 2000 entries store their 64-byte text in the sixteen SNN keys, leave
// the id key as it was and switch the GPS to NMEA 2000. Other GPS entries store their id and
// register the NMEA 0183 view. Every chosen entry then writes its name keys and packed info.
void T_ETHERNET_vSaveNetSource(U8 tab) {
  if (tab >= 9) return;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  ETH_TAB_MENU_CTRL& t = tabCtrl[tab];
  NETSOURCE_ITEM* e = s_aMenus[tab].pHeadItem;
  while (e != nullptr && !e->bSelected) e = e->pNextItem;
  if (e == nullptr) {
    H_DATABASE_bUpdateValueU32(t.fcid, ALL_ONES, P_NORMAL);
    H_DATABASE_bUpdateValueU32(t.info, ALL_ONES, P_NORMAL);
    t.u32SelectedValue = ALL_ONES;
    t.pSavedItem = nullptr;
    return;
  }
  U32 smac = ALL_ONES;
  const bool smacValid = bFetch(FCID("SMAC"), &smac);
  if (e->eModel == NMEA2K_MODEL) {
    for (U32 k = 0; k < 16; ++k) {
      U32 v = 0;
      memcpy(&v, e->nmea2kSourceInfo + 4 * k, 4);
      H_DATABASE_bUpdateValueU32(kNmea2kTextKeys[k], v, P_NORMAL);
    }
    NMEA2kSource_vSelectNMEA2kGPS(e->nmea2kSourceInfo, TRUE);
    U_NMEA_Adaptor_vUnregisterToNMEA2kView(NMEA0183_GPS_DEVICE);
    T_ETHBCAST_vSwtichGPS();
    H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), 10, P_NORMAL);
  } else if (e->eType == GPS_SOURCE) {
    H_DATABASE_bUpdateValueU32(t.fcid, e->id, P_NORMAL);
    U_NMEA_Adaptor_vRegisterToNMEA2kView(NMEA0183_GPS_DEVICE, EXTERNAL_NMEA0183_DEVICE);
    H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), FALSE, P_NORMAL);
    // SGPP is 13 when SMAC is unknown, 6 for this unit's id, 7 for this unit's id plus bit 24, and
    // 4 otherwise. Example: SMAC 0x00123456 with id 0x01123456 gives 7.
    const U32 sgpp = !smacValid                                  ? 13
                     : e->id == (smac & ID_MASK)                 ? 6
                     : e->id == (smac & ID_MASK) + 0x1000000u    ? 7
                                                                 : 4;
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), sgpp, P_NORMAL);
    T_ETHBCAST_vSwtichGPS();
  } else {
    log_me("[%d]%s: Updating %c%c%c%c <- 0x%x ", (int)tab, "T_ETHERNET_vSaveNetSource", (char)(t.fcid & 0xFF),
           (char)(t.fcid >> 8 & 0xFF), (char)(t.fcid >> 16 & 0xFF), (char)(t.fcid >> 24), e->id);
    H_DATABASE_bUpdateValueU32(t.fcid, e->id, P_NORMAL);
  }
  T_ETHERNET_vWriteNameKeys(t.namePrefix, e->sourceName, P_NORMAL);
  vWriteInfo(t, e);
  t.pSavedItem = e;
  t.u32SelectedValue = e->id;
  // A GPS entry whose name differs from this unit's name gets SGPP 4, even when its id matched.
  if (tab == GPS_TAB && e->eModel != NMEA2K_MODEL) {
    char own[13];
    T_ETHERNET_vGetUnitName(own, THIS_UNIT_NAME);
    if (strncmp(own, e->sourceName, 13) != 0) H_DATABASE_bUpdateValueU32(FCID("SGPP"), 4, P_NORMAL);
  }
}

// Chooses every entry of the tab with pItem's model, type and full id, and unchooses all others;
// pItem itself need not be in the list. With bUserPressed, pressing the chosen entry again
// unchooses it and clears its keys, element bit and transducer key. Returns FALSE on a bad tab, a
// null item, an empty list, or when nothing changed, e.g. an entry already chosen and not pressed
// by the user.
BOOLEAN T_ETHERNET_bSelectNetSource(S32 s32Tab, NETSOURCE_ITEM* pItem, BOOLEAN bUserPressed) {
  if (s32Tab < 0 || s32Tab >= 9 || pItem == nullptr) return FALSE;
  U32 smac = ALL_ONES;
  const bool smacValid = bFetch(FCID("SMAC"), &smac);
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  ETH_TAB_MENU_CTRL& t = tabCtrl[s32Tab];
  if (s_aMenus[s32Tab].pHeadItem == nullptr) {
    log_me("[%d]: T_ETHERNET_bSelectNetSource - pItem NULL!!! -- tab = %d, source = %d\n", 0, (int)s32Tab,
           (int)pItem->eType);
    return FALSE;
  }
  // Tab 1 lists both down- and side-looking entries. Choosing one sets the tab's kind to that
  // entry's, and it stays so until another is chosen.
  if (pItem->eType == SONAR_SOURCE_DI || pItem->eType == SONAR_SOURCE_SI) t.typeData = (NET_SOURCE_TYPE)pItem->eType;
  const U32 kind = t.typeData;
  bool found = false, localSwitch = false, networkSwitch = false;
  NETSOURCE_ITEM* pressedAgain = nullptr;
  NETSOURCE_ITEM* chosen = nullptr;
  for (NETSOURCE_ITEM* e = s_aMenus[s32Tab].pHeadItem; e != nullptr; e = e->pNextItem) {
    if (e->eModel != pItem->eModel || e->eType != pItem->eType || e->id != pItem->id) {
      e->bSelected = FALSE;
      continue;
    }
    if (e->bSelected) {
      if (bUserPressed) pressedAgain = e;
      continue;
    }
    e->bSelected = TRUE;
    chosen = e;
    found = true;
    // Only sonar kinds switch feeds: this unit's entry switches to local, another unit's live
    // entry to network, and greyed entries switch nothing.
    if (kind > SONAR_SOURCE_360) continue;
    if (smacValid && (e->id & ID_MASK) == (smac & ID_MASK)) localSwitch = true;
    else if (!e->bGrayed) networkSwitch = true;
  }
  if (!found && pressedAgain == nullptr) return FALSE;
  if (!found) {
    // The chosen entry pressed again: un-chosen.
    vClearDialogState((U32)s32Tab);
    if (s32Tab == (S32)GPS_TAB) H_DATABASE_bUpdateValueU32(FCID("SGPP"), 13, P_NORMAL);
    pressedAgain->bSelected = FALSE;
    if (bSonarKind(kind)) {
      // The element bit lives in ELPM for this unit's entry and in ENPM for another's.
      const FOURCHARID mask = smacValid && (pressedAgain->id & ID_MASK) == (smac & ID_MASK) ? FCID("ELPM") : FCID("ENPM");
      U32 v = 0;
      if (bFetch(mask, &v) && S_TRANSDUCER_u32GetElementBit(v, (NET_SOURCE_TYPE)kind) != 0) {
        S_TRANSDUCER_vUnsetElementBit(&v, (NET_SOURCE_TYPE)kind);
        H_DATABASE_bUpdateValueU32(mask, v, P_NORMAL);
      }
      if (kind <= SONAR_SOURCE_SI) H_DATABASE_bUpdateValueU32(kTransducerKeys[kind], 0, P_NORMAL);
    }
    H_DATABASE_bUpdateValueU32(t.fcid, ALL_ONES, P_NORMAL);
    H_DATABASE_bUpdateValueU32(t.info, ALL_ONES, P_NORMAL);
    t.u32SelectedValue = ALL_ONES;
    t.pSavedItem = nullptr;
    return TRUE;
  }
  // A network sonar entry with column 3 equal to 16 stays marked chosen but is neither saved nor
  // switched to.
  if (networkSwitch && chosen->eCol3Val == 16) return TRUE;
  vClearDialogState((U32)s32Tab);
  T_ETHERNET_vSaveNetSource((U8)s32Tab);
  if (localSwitch && T_STARTUP_bIsSonarTransducerDetected()) T_N_PING_vSwitchToLocalSonar((U16)kind);
  if (networkSwitch) T_N_PING_vSwitchToNetworkSonar((U16)kind, chosen->eCol3Val, chosen->id);
  // The transducer key takes the saved entry's column 3, or 0 when that entry is grey.
  if (kind <= SONAR_SOURCE_SI) {
    const NETSOURCE_ITEM* saved = t.pSavedItem;
    H_DATABASE_bUpdateValueU32(kTransducerKeys[kind], saved == nullptr || saved->bGrayed ? 0 : saved->eCol3Val, P_NORMAL);
  }
  return TRUE;
}

// Flips pItem, which must be a member of the tab's list, and unchooses the rest. For sonar kinds
// the kind's element bit follows it, in ELPM for this unit and ENPM for another. Choosing also
// clears the bit from the other key, and keys that cannot be read are left alone. The tab is then
// saved, which clears its keys when nothing stays chosen.
BOOLEAN T_ETHERNET_bToggleNetSource(S32 s32Tab, NETSOURCE_ITEM* pItem) {
  if (s32Tab < 0 || s32Tab >= 9 || pItem == nullptr) return FALSE;
  U32 smac = ALL_ONES;
  const bool smacValid = bFetch(FCID("SMAC"), &smac);
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  ETH_TAB_MENU_CTRL& t = tabCtrl[s32Tab];
  const U32 kind = t.typeData;
  // An entry of another list changes nothing here.
  bool inList = false, chosen = false;
  for (NETSOURCE_ITEM* e = s_aMenus[s32Tab].pHeadItem; e != nullptr && !inList; e = e->pNextItem) inList = e == pItem;
  if (!inList) return FALSE;
  for (NETSOURCE_ITEM* e = s_aMenus[s32Tab].pHeadItem; e != nullptr; e = e->pNextItem) {
    if (e != pItem) {
      e->bSelected = FALSE;
      continue;
    }
    e->bSelected = e->bSelected ? FALSE : TRUE;
    chosen = e->bSelected != FALSE;
    if (!bSonarKind(kind)) continue;
    // The element bits follow the entry: this unit's in ELPM, another's in ENPM.
    const bool own = smacValid && (e->id & ID_MASK) == (smac & ID_MASK);
    const FOURCHARID mine = own ? FCID("ELPM") : FCID("ENPM"), other = own ? FCID("ENPM") : FCID("ELPM");
    U32 v = 0;
    if (bFetch(mine, &v)) {
      const U32 before = v;
      if (chosen) S_TRANSDUCER_vSetElementBit(&v, (NET_SOURCE_TYPE)kind);
      else S_TRANSDUCER_vUnsetElementBit(&v, (NET_SOURCE_TYPE)kind);
      if (v != before) H_DATABASE_bUpdateValueU32(mine, v, P_NORMAL);
    }
    if (chosen && bFetch(other, &v) && S_TRANSDUCER_u32GetElementBit(v, (NET_SOURCE_TYPE)kind) != 0) {
      S_TRANSDUCER_vUnsetElementBit(&v, (NET_SOURCE_TYPE)kind);
      H_DATABASE_bUpdateValueU32(other, v, P_NORMAL);
    }
  }
  if (chosen) vClearDialogState((U32)s32Tab);
  T_ETHERNET_vSaveNetSource((U8)s32Tab);
  return TRUE;
}

void T_ETHERNET_vTakeSavedKeys(void) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  for (U32 tab = 0; tab < 9; ++tab) {
    // No choice is kept as all ones, which is never a source.
    U32 v = ALL_ONES;
    // Tabs without a saved id keep their current u32SelectedValue.
    if (bFetch(tabCtrl[tab].fcid, &v) && v != ALL_ONES) tabCtrl[tab].u32SelectedValue = v;
  }
}

const NETSOURCE_ITEM* T_ETHERNET_psSavedItem(U8 tab) { return tab < 9 ? tabCtrl[tab].pSavedItem : nullptr; }

// Tab by kind: each sonar kind its own tab, except side-looking in tab 1; temperature index 0-3 to
// tabs 4-7; GPS to tab 8. The entry is found by id and column 3 and chosen as if not pressed by
// the user.
BOOLEAN T_ETHERNET_bSetNetSource(NET_SOURCE_TYPE eType, U32 u32Index, U32 u32UniqueID, U32 u32Col3) {
  U32 tab;
  if (bSonarKind(eType)) tab = eTabKind(eType);
  else if (eType == TEMP_SOURCE && u32Index <= 3) tab = 4 + u32Index;
  else if (eType == GPS_SOURCE) tab = GPS_TAB;
  else return FALSE;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  NETSOURCE_ITEM* e = T_ETHERNET_psFindItem((U8)tab, u32UniqueID, u32Col3);
  return e != nullptr ? T_ETHERNET_bSelectNetSource((S32)tab, e, FALSE) : FALSE;
}

// Frees every entry and returns the lists, tab controls, temperature tab count, NMEA 2000 state
// and first-start deadlines to their start values. Entry pointers taken from T_ETHERNET_psListHead
// or T_ETHERNET_psSavedItem must not be used afterwards.
void T_ETHERNET_vRemoveAllNetSources(void) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  for (U32 tab = 0; tab < 9; ++tab) {
    for (NETSOURCE_ITEM* e = s_aMenus[tab].pHeadItem; e != nullptr;) {
      NETSOURCE_ITEM* next = e->pNextItem;
      delete e;
      e = next;
    }
    s_aMenus[tab] = NETSOURCE_MENU{};
    tabCtrl[tab] = kInitialTabs[tab];
  }
  s_u32TempTabs = 0;
  s_u8Nmea2kConnected = 0xFF;
  for (U32& d : s_au32FirstBootDeadline) d = 1;
}

NETSOURCE_ITEM* T_ETHERNET_psListHead(U8 tab) { return tab < 9 ? s_aMenus[tab].pHeadItem : nullptr; }
BOOLEAN T_ETHERNET_bTabShown(U8 tab) { return tab < ETH_SOURCE_TABS ? tabCtrl[tab].bActive : FALSE; }
U32 T_ETHERNET_u32TempTabs(void) { return s_u32TempTabs; }

// Nesting is needed because functions here call each other while holding it: add calls update
// tabs, select calls save, setup calls add. The function-local static is built once on first use,
// and C++11 makes that initialisation thread-safe.
std::recursive_mutex& ETHERNET_NetDialogLock(void) {
  // Stands for RES_NET_DIALOG: nestable.
  static std::recursive_mutex s_netDialog;
  return s_netDialog;
}

// The local 2D and down-looking entries are listed when SSEN is on, ITXD is 1 and both SSTS and
// SMAC read. SSTS serves as both column 3 and column 4; otherwise both entries are greyed. The
// database is read before the lock, and an SSTS of 256 or more is looked up as 0.
void T_ETHERNET_vSetupLocalSonarSources(void) {
  U32 ssen = 0, itxd = 0, ssts = 0, smac = ALL_ONES;
  if (!bFetch(FCID("SSEN"), &ssen)) ssen = 0;
  if (!bFetch(FCID("ITXD"), &itxd) || itxd == ALL_ONES) itxd = 0;
  const bool sstsValid = bFetch(FCID("SSTS"), &ssts), smacValid = bFetch(FCID("SMAC"), &smac);
  char name[13];
  T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
  const U32 model = T_SLP_CLIENT_u32GetDeviceModelNameEnum();
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  if (ssen != 0 && itxd == 1 && sstsValid && smacValid) {
    // Bit 0 of the transducer's sources lists a 2D entry, bit 1 a down-looking one.
    const U32 sources = S_TRANSDUCER_u32GetSonarSources((U8)(ssts < 256 ? ssts : 0));
    if (sources & 1u) ETHERNET_vAddNetSource(name, model, ssts, ssts, smac, SONAR_SOURCE_2D, FALSE);
    if (sources & 2u) ETHERNET_vAddNetSource(name, model, ssts, ssts, smac, SONAR_SOURCE_DI, FALSE);
  } else {
    T_ETHERNET_vDeleteNetSource(smac, ssts, SONAR_SOURCE_2D);
    T_ETHERNET_vDeleteNetSource(smac, ssts, SONAR_SOURCE_DI);
  }
  if (smacValid) s_u32LocalUniqueID = smac & ID_MASK;
}

// The transducer sensor is listed with column 3 of 0 under SMAC, and the auxiliary one with column
// 3 of 1 under SMAC plus bit 24, which masked matches still count as this unit. A missing sensor's
// entries are greyed.
void T_ETHERNET_vSetupLocalTempSources(void) {
  U32 smac = ALL_ONES;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  s_bAssignedTransTemp = s_bAssignedAuxTemp = false;
  if (!bFetch(FCID("SMAC"), &smac)) return;
  char name[13];
  T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
  const U32 model = T_SLP_CLIENT_u32GetDeviceModelNameEnum();
  if (T_TEMP_bIsSensorPresent(0)) ETHERNET_vAddNetSource(name, model, 0, 0, smac, TEMP_SOURCE, FALSE);
  else T_ETHERNET_vDeleteNetSource(smac, 0, TEMP_SOURCE);
  if (T_TEMP_bIsSensorPresent(1)) {
    ETHERNET_vAddNetSource(name, model, 1, 0, smac + 0x1000000u, TEMP_SOURCE, FALSE);
  } else {
    T_ETHERNET_vDeleteNetSource(smac, 1, TEMP_SOURCE);
    // Tabs are rechecked here because this path adds nothing; the add path rechecks them itself.
    T_ETHERNET_vUpdateNetworkSourceTabs(TEMP_SOURCE);
  }
}

void T_ETHERNET_vSetupLocalGPSSources(void) {
  U32 smac = ALL_ONES, gpse = 0;
  if (!bFetch(FCID("SMAC"), &smac)) return;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  if (bFetch(FCID("GPSE"), &gpse) && gpse != 0) {
    char name[13];
    T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
    ETHERNET_vAddNetSource(name, T_SLP_CLIENT_u32GetDeviceModelNameEnum(), 0, T_NMEA_u32GetExternalIPFI(), smac,
                           GPS_SOURCE, FALSE);
  } else {
    T_ETHERNET_vDeleteNetSource(smac, 0, GPS_SOURCE);
  }
}

// Picks this unit's sensor for temperature tab 4-7. The transducer sensor is taken while the two
// flags are equal or there is no auxiliary sensor, otherwise the auxiliary one. With both sensors
// present, tabs 4 to 7 in order get transducer, auxiliary, transducer, transducer. If the
// transducer entry is not found, the auxiliary one is tried.
void T_ETHERNET_vSetDefaultTemp(U8 tab) {
  U32 smac = ALL_ONES;
  if (tab < 4 || tab > 7 || !bFetch(FCID("SMAC"), &smac)) return;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  const bool sensor0 = T_TEMP_bIsSensorPresent(0) != FALSE, sensor1 = T_TEMP_bIsSensorPresent(1) != FALSE;
  NETSOURCE_ITEM* e = T_ETHERNET_psFindItem(tab, smac, 0);
  if (sensor0 && (s_bAssignedTransTemp == s_bAssignedAuxTemp || !sensor1) && e != nullptr) {
    (void)T_ETHERNET_bSelectNetSource((S32)tab, e, FALSE);
    s_bAssignedTransTemp = true;
    return;
  }
  e = T_ETHERNET_psFindItem(tab, smac + 0x1000000u, 1);
  if (sensor1 && e != nullptr) {
    (void)T_ETHERNET_bSelectNetSource((S32)tab, e, FALSE);
    s_bAssignedAuxTemp = true;
  }
}

// Chooses this unit's transducer temperature entry (column 3 of 0) for index 0-3, or this unit's
// GPS; other kinds give FALSE.
BOOLEAN T_ETHERNET_bSetDefaultLocalSource(NET_SOURCE_TYPE eType, U32 u32Index) {
  U32 smac = ALL_ONES;
  if (!bFetch(FCID("SMAC"), &smac)) return FALSE;
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  if (eType == TEMP_SOURCE && u32Index <= 3) {
    NETSOURCE_ITEM* e = T_ETHERNET_psFindItem((U8)(4 + u32Index), smac, 0);
    return e != nullptr ? T_ETHERNET_bSelectNetSource((S32)(4 + u32Index), e, FALSE) : FALSE;
  }
  if (eType == GPS_SOURCE) {
    NETSOURCE_ITEM* e = T_ETHERNET_psFindItem((U8)GPS_TAB, smac, 0);
    return e != nullptr ? T_ETHERNET_bSelectNetSource((S32)GPS_TAB, e, FALSE) : FALSE;
  }
  return FALSE;
}

// Local sources are listed before saved choices come back, so a restored choice of this unit meets
// a live entry and stays live instead of grey. The menus are registered last.
void T_ETHERNET_vSetupNetworkMenus(void) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  T_ETHERNET_vSetupLocalSonarSources();
  T_ETHERNET_vSetupLocalTempSources();
  T_ETHERNET_vSetupLocalGPSSources();
  ETHERNET_vRestoreSavedChoices();
  T_ETHERNET_vRegisterNetworkMenus(TRUE);
}

// Own entries keep their places after the rename, since the lists are not re-sorted. Tabs whose
// own entry is chosen save it again, so the name keys follow.
void ETHERNET_vRenameOwnSources(void) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  U32 smac = ALL_ONES;
  if (!bFetch(FCID("SMAC"), &smac)) return;
  char name[13];
  T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
  for (U32 tab = 0; tab < 9; ++tab) {
    bool chosen = false;
    for (NETSOURCE_ITEM* e = s_aMenus[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
      if ((e->id & ID_MASK) != (smac & ID_MASK)) continue;
      vCopy(e->sourceName, sizeof e->sourceName, name);
      if (e->bSelected) chosen = true;
    }
    if (chosen) T_ETHERNET_vSaveNetSource((U8)tab);
  }
}

// Rebuilds each entry's column texts in the language now in SLNG.
void T_ETHERNET_vRebuildColumnTexts(void) {
  std::lock_guard<std::recursive_mutex> hold(ETHERNET_NetDialogLock());
  for (U32 tab = 0; tab < 9; ++tab) {
    for (NETSOURCE_ITEM* e = s_aMenus[tab].pHeadItem; e != nullptr; e = e->pNextItem) {
      // A temperature entry of neither sensor keeps its texts.
      if (e->eType == TEMP_SOURCE && e->eCol3Val > 1) continue;
      vColumnTexts(e);
    }
  }
}
