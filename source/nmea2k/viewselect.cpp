/*
 * Builds and maintains the view-select quick menu of the virtual display view from two fixed
 * tables: 24 rows of ordinary views in the Sonar, Chart, Radar and System groups, and four NMEA
 * 2000 views in the Data group. Each build reduces the present state to a bit mask. That state is
 * the per-row layer flags set by the view task, the visibility keys in the database, and the SNID
 * key for the Data group. The menu is rebuilt, under one mutex, only when this mask differs from
 * the one built last. Choosing an entry runs a per-row function that calls
 * N2K_VIEWSELECT_vSetView, which mails the view task and closes the menus.
 */
#include "source/nmea2k/viewselect.h"

#include <atomic>
#include <mutex>

#include "source/core/h_database.h"
#include "source/graphics/t_view.h"
#include "source/lsvc/lsvc.h"
#include "source/nmea2k/n2k_texts.h"
#include "source/ui/u_menu.h"

namespace {

// Group names, used both as the parent text of the entries and as the text of each group's page.
N2K_TEXT(View_Sonar, "Sonar");
N2K_TEXT(View_Chart, "Chart");
N2K_TEXT(View_Radar, "Radar");
N2K_TEXT(View_Data, "Data");
N2K_TEXT(View_System, "System");

N2K_TEXT(Nadscan_Plus_Sonar_View, "Down/Sonar Combo View");
N2K_TEXT(Side_Beam_View, "Side Beam View");
N2K_TEXT(Latscan_View, "Latscan View");
N2K_TEXT(Sonar_View, "Sonar View");
N2K_TEXT(Sonar_Zoom_View, "Sonar Zoom View");
N2K_TEXT(Split_Sonar_View, "Split Sonar View");
N2K_TEXT(Sideview_Sonar_Combo, "Side/Sonar Combo View");
N2K_TEXT(Nadscan_View, "Nadscan View");
N2K_TEXT(Chart_View, "Chart View");
N2K_TEXT(Birds_Eye_View, "Bird's Eye View");
N2K_TEXT(Nadscan_Plus_Chart_View, "Chart/Down Combo View");
N2K_TEXT(Chart_Chart_Combo_View, "Chart/Chart Combo View");
N2K_TEXT(Chart_Plus_Downrigger_View, "Chart/Downrigger View");
N2K_TEXT(Chart_SatWx_View, "Chart/SWX Weather View");
N2K_TEXT(Chart_Birds_Eye_Combo_View, "Chart/Bird's Eye Combo View");
N2K_TEXT(Chart_Sonar_Combo_View, "Chart/Sonar Combo View");
N2K_TEXT(Radar_View, "Radar View");
N2K_TEXT(Radar_Chart_Combo_View, "Radar/Chart Combo View");
N2K_TEXT(Self_Test_LC, "Self Test");
N2K_TEXT(Accessory_Test, "Accessory Test");
N2K_TEXT(GPS_Diagnostic_View, "GPS Diagnostic View");
N2K_TEXT(Snapshot_and_Recording_View, "Snapshot and Recording View");
N2K_TEXT(Downrigger_View, "Downrigger View");
N2K_TEXT(SatWx_View, "SWX Weather View");
N2K_TEXT(One_Engine_View, "NMEA2K One Engine View");
N2K_TEXT(Engine_View, "NMEA2K Two Engine View");
N2K_TEXT(Data_Box, "NMEA2K Data Box");
N2K_TEXT(Gauge_View, "NMEA2K Gauge View");

// Packs the first four characters of a key string into a FOURCHARID, so the string must hold at
// least four.
constexpr FOURCHARID Key(const char* k) { return MAKE_FOURCHARID(k[0], k[1], k[2], k[3]); }

// Each entry's action: the switch to its own layer.
template <LAYER_ID eLayer, char a, char b, char c, char d>
void vSetView() {
  // Layer and key are template arguments, so each row gets its own parameterless action with both
  // built in.
  N2K_VIEWSELECT_vSetView(eLayer, MAKE_FOURCHARID(a, b, c, d));
}

// One menu row. The layer in pri also serves as the entry's menu priority when it is registered.
struct VIEW {
  DB_TEXT_RECORD pSubMenuItem;
  DB_TEXT_RECORD pParentMenuItem;
  LAYER_ID pri;
  MENU_ACTION_FUNC fun;
  FOURCHARID fcid;
};

// The key string feeds both the action's template arguments and the row's visibility key, so the
// two always name the same key.
#define VIEW_ROW(text, group, layer, k) \
  VIEW { text, group, layer, &vSetView<layer, k[0], k[1], k[2], k[3]>, Key(k) }

// kRows also positions the NMEA 2000 bits of the listing mask, which start right after the row
// bits.
constexpr U32 kRows = 24;
const VIEW viewInfo[kRows] = {
    VIEW_ROW(Nadscan_Plus_Sonar_View, View_Sonar, NADSCAN_PLUS_2D_VIEW_PRIORITY, "SV2D"),
    VIEW_ROW(Side_Beam_View, View_Sonar, SONAR_SIDEVIEW_AND_DOWN, "SVSB"),
    VIEW_ROW(Latscan_View, View_Sonar, SONAR_SIDEVIEW, "SVSV"),
    VIEW_ROW(Sonar_View, View_Sonar, SONAR_VIEW_PRIORITY, "SVSO"),
    VIEW_ROW(Sonar_Zoom_View, View_Sonar, SONAR_ZOOM_VIEW_PRIORITY, "SVSZ"),
    VIEW_ROW(Split_Sonar_View, View_Sonar, SONAR_DUAL_BEAM_VIEW_PRIORITY, "SVSS"),
    VIEW_ROW(Sideview_Sonar_Combo, View_Sonar, SONAR_SIDESCAN_PLUS_2D_PRIORITY, "SVS2"),
    VIEW_ROW(Nadscan_View, View_Sonar, NADSCAN_VIEW_PRIORITY, "SVDO"),
    VIEW_ROW(Chart_View, View_Chart, CHART_VIEW_PRIORITY, "SVNA"),
    VIEW_ROW(Birds_Eye_View, View_Chart, BIRDS_EYE_VIEW_PRIORITY, "SVHI"),
    VIEW_ROW(Nadscan_Plus_Chart_View, View_Chart, CHART_PLUS_NADSCAN_VIEW_PRIORITY, "SVCQ"),
    VIEW_ROW(Chart_Chart_Combo_View, View_Chart, CHART_PLUS_CHART_VIEW_PRIORITY, "SVCC"),
    VIEW_ROW(Chart_Plus_Downrigger_View, View_Chart, CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, "SVDC"),
    VIEW_ROW(Chart_SatWx_View, View_Chart, CHART_PLUS_SATWX_VIEW_PRIORITY, "SVCW"),
    VIEW_ROW(Chart_Birds_Eye_Combo_View, View_Chart, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, "SVCB"),
    VIEW_ROW(Chart_Sonar_Combo_View, View_Chart, CHART_PLUS_2D_VIEW_PRIORITY, "SVCO"),
    VIEW_ROW(Radar_View, View_Radar, RADAR_VIEW_PRIORITY, "SVRD"),
    VIEW_ROW(Radar_Chart_Combo_View, View_Radar, RADAR_PLUS_CHART_VIEW_PRIORITY, "SVRC"),
    VIEW_ROW(Self_Test_LC, View_System, DIAGNOSTIC_SELF_TEST, "SVST"),
    VIEW_ROW(Accessory_Test, View_System, DIAGNOSTIC_ACCESSORY_CATALOG, "SVAC"),
    VIEW_ROW(GPS_Diagnostic_View, View_System, DIAGNOSTIC_GPS_CARTOGRAPHY, "SVGD"),
    VIEW_ROW(Snapshot_and_Recording_View, View_System, CAPTURE_REVIEW_VIEW_PRIORITY, "SVCR"),
    VIEW_ROW(Downrigger_View, View_System, DOWNRIGGER_VIEW_PRIORITY, "SVDR"),
    VIEW_ROW(SatWx_View, View_System, SATWX_VIEW_PRIORITY, "SVWL"),
};

// The four NMEA 2000 views, in the order they are listed.
const VIEW kNmea2kViews[4] = {
    VIEW_ROW(One_Engine_View, View_Data, NMEA2K_ONEENGINE_VIEW, "IVN1"),
    VIEW_ROW(Engine_View, View_Data, NMEA2K_ENGINE_VIEW, "IVNE"),
    VIEW_ROW(Data_Box, View_Data, NMEA2K_DATA_VIEW, "IVND"),
    VIEW_ROW(Gauge_View, View_Data, NMEA2K_GAGUE_VIEW, "IVNG"),
};
// The menu priority of NMEA 2000 entry i, by index: one-engine 3, two-engine 2, data box 0, gauge
// 1.
const MENU_PRIORITY kNmea2kPriorities[4] = {MENU_PRIORITY_3, MENU_PRIORITY_2, MENU_PRIORITY_0, MENU_PRIORITY_1};

// Groups registered from viewInfo rows. Data is left out because it is registered only when an
// NMEA 2000 key is valid.
const struct {
  DB_TEXT_RECORD text;
  MENU_PRIORITY priority;
} kGroups[] = {{View_Sonar, MENU_PRIORITY_0}, {View_Chart, MENU_PRIORITY_1}, {View_Radar, MENU_PRIORITY_2},
               {View_System, MENU_PRIORITY_4}};

// Written by the view task, read by the keyboard and view tasks.
std::atomic<bool> s_abRegistered[kRows];

// A row is visible only when the fetch succeeds and the value is both valid and TRUE; a missing
// key hides the row.
bool bVisible(FOURCHARID key) {
  BOOLEAN value = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(key, &value, &valid) && valid && value;
}

// Each group's one page, named as the group (kept: the menu task keeps the
// list).
const DB_TEXT_RECORD kGroupPages[5][1] = {{View_Sonar}, {View_Chart}, {View_Radar}, {View_Data}, {View_System}};

// Registers the page whose text matches; a text absent from kGroupPages registers nothing.
void vRegisterGroup(DB_TEXT_RECORD text, MENU_PRIORITY priority) {
  for (const auto& page : kGroupPages) {
    if (page[0] != text) continue;
    // The group's page, which its entries join (registered once).
    (void)U_MENU_bRegisterSubMenu(text, priority, nullptr, M_BASIC);
    (void)U_MENU_bRegisterHotSubMenuWithNoArrow(text, nullptr, priority, nullptr, page, nullptr, 1, M_BASIC,
                                                VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
  }
}


// What the menu lists now: bit r for row r of viewInfo, bit 24 + i for the
// NMEA 2000 entry i, bit 28 for the Data group.
U64 u64Listed() {
  // Worked example: rows 0 and 3 registered and visible, SNID 1, and only IVND valid and TRUE give
  // bits 0, 3, 26 and 28.
  U64 listed = 0;
  for (U32 r = 0; r < kRows; ++r)
    if (s_abRegistered[r].load() && bVisible(viewInfo[r].fcid)) listed |= (U64)1 << r;
  U32 snid = 0;
  // Unless SNID reads back as 1, the four NMEA 2000 entries and the Data group are left out.
  if (!H_DATABASE_bFetchU32(FCID("SNID"), &snid) || snid != 1) return listed;
  bool present = false;
  for (U32 i = 0; i < 4; ++i) {
    BOOLEAN value = FALSE, valid = FALSE;
    const bool there = H_DATABASE_bFetchBoolean(kNmea2kViews[i].fcid, &value, &valid) != FALSE;
    present = present || (there && valid);
    // NMEA 2000 entries need no layer registration, only a key fetched as TRUE.
    if (there && value) listed |= (U64)1 << (kRows + i);
  }
  // If none of the four keys is valid, bits 24 to 27 are cleared and the Data group bit stays off,
  // so a TRUE value with an invalid flag lists nothing.
  return present ? listed | (U64)1 << (kRows + 4) : listed & (((U64)1 << kRows) - 1);
}

void vRemove() {
  // Every row, NMEA 2000 entry and group is unregistered whether or not the last build listed it,
  // and the results are ignored.
  for (const VIEW& v : viewInfo) (void)U_MENU_bUnregisterSubMenuItem(v.pParentMenuItem, v.pSubMenuItem);
  for (U32 i : {1u, 0u, 2u, 3u}) (void)U_MENU_bUnregisterSubMenuItem(View_Data, kNmea2kViews[i].pSubMenuItem);
  for (DB_TEXT_RECORD g : {View_Sonar, View_Chart, View_Radar, View_Data, View_System})
    (void)U_MENU_bUnregisterHotMenuItem(g, VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
}

void vBuild(U64 listed) {
  (void)U_MENU_bRegisterExpressMenu(VIRTUAL_DISPLAY_VIEW_LAYER, SPLIT_FULL_WINDOW);
  // A group is registered only when at least one of its rows is listed, and before the rows that
  // join it.
  for (const auto& g : kGroups) {
    bool any = false;
    for (U32 r = 0; r < kRows && !any; ++r) any = viewInfo[r].pParentMenuItem == g.text && (listed >> r & 1) != 0;
    if (any) vRegisterGroup(g.text, g.priority);
  }
  for (U32 r = 0; r < kRows; ++r) {
    const VIEW& v = viewInfo[r];
    if ((listed >> r & 1) != 0)
      (void)U_MENU_bRegisterHotSubMenuActionMenu(v.pSubMenuItem, v.pParentMenuItem, nullptr, (MENU_PRIORITY)v.pri,
                                                 v.fun, FALSE, M_BASIC);
  }
  // The Data group and its entries follow only when bit 28 is set, and each entry also needs its
  // own bit.
  if ((listed >> (kRows + 4) & 1) == 0) return;
  vRegisterGroup(View_Data, MENU_PRIORITY_3);
  for (U32 i = 0; i < 4; ++i)
    if ((listed >> (kRows + i) & 1) != 0)
      (void)U_MENU_bRegisterHotSubMenuActionMenu(kNmea2kViews[i].pSubMenuItem, View_Data, nullptr, kNmea2kPriorities[i],
                                                 kNmea2kViews[i].fun, FALSE, M_BASIC);
}

std::mutex s_lock;        // the keyboard and view tasks build the menu
bool s_bBuilt = false;    // under s_lock
U64 s_u64Built = 0;       // what the built menu lists, under s_lock

}  // namespace

CViewSelectMenu* CViewSelectMenu::pGetInstance() {
  // Created on the first call, since a function-local static is initialised once even with
  // concurrent callers, and never deleted.
  static CViewSelectMenu* s_p = new CViewSelectMenu();
  return s_p;
}

// The menu task takes the entries as messages, while the keyboard opens the
// menu at once after asking for them: so the menu is rebuilt only when what
// it lists changed, and kept up to date as the view task registers layers,
// so that the menu a held VIEW opens is the one already in place.
void CViewSelectMenu::vRegisterMenuItem() {
  std::lock_guard<std::mutex> hold(s_lock);
  const U64 listed = u64Listed();
  // An unchanged mask leaves the built menu as it is. When the mask changed, the old menu is
  // removed before the new one is built.
  if (s_bBuilt && listed == s_u64Built) return;
  if (s_bBuilt) vRemove();
  vBuild(listed);
  s_bBuilt = true;
  s_u64Built = listed;
}

void CViewSelectMenu::vUnRegisterMenuItem() {
  // Kept until the next build finds what it lists changed.
}

void CViewSelectMenu::vSetViewRegisteration(U32 u32Layer, BOOLEAN bRegistered) {
  bool changed = false;
  for (U32 r = 0; r < kRows; ++r)
    if ((U32)viewInfo[r].pri == u32Layer) changed = s_abRegistered[r].exchange(bRegistered != FALSE) != (bRegistered != FALSE) || changed;
  bool built = false;
  {
    // The lock is released before rebuilding because vRegisterMenuItem takes the same
    // non-recursive mutex. Before the first build, flags are only recorded.
    std::lock_guard<std::mutex> hold(s_lock);
    built = s_bBuilt;
  }
  if (changed && built) vRegisterMenuItem();
}

BOOLEAN CViewSelectMenu::bIsRegistered(U32 u32Layer) const {
  // The first row with this layer decides; a layer with no row gives FALSE.
  for (U32 r = 0; r < kRows; ++r)
    if ((U32)viewInfo[r].pri == u32Layer) return s_abRegistered[r].load() ? TRUE : FALSE;
  return FALSE;
}

void N2K_VIEWSELECT_vSetView(LAYER_ID eLayer, FOURCHARID fcidKey) {
  // An inactive layer gets the bad key click and nothing else: no key write, no mail, and the
  // menus stay open.
  if (!T_VIEW_bIsLayerActive(eLayer)) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // Allocated before the key write. The key is written and the good click given even if allocation
  // failed, in which case no mail goes out; a mail that fails to send is freed here.
  auto* msg = static_cast<MSG_SET_VIEW*>(H_MEMORY_pvMalloc(sizeof(MSG_SET_VIEW)));
  (void)H_DATABASE_bUpdateValueBoolean(fcidKey, TRUE, P_NORMAL);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  if (msg != nullptr) {
    msg->header.Cmd = CMD_ID_SET_VIEW;
    msg->layer = eLayer;
    if (L_MBOX_Send(M_VIEW, msg, 3, 0) != lsSUCCESS) H_MEMORY_vFree(msg);
  }
  log_me("VIEWSELECT: view %d chosen", (int)eLayer);
  // The menus are closed after every accepted choice.
  U_MENU_vClearMenus();
}

// Both wrappers go through the single instance, and the unregister one does nothing because
// vUnRegisterMenuItem is empty.
void N2K_GUI_vRegisterSelectViewMenu(void) { CViewSelectMenu::pGetInstance()->vRegisterMenuItem(); }
void N2K_GUI_vUnRegisterSelectViewMenu(void) { CViewSelectMenu::pGetInstance()->vUnRegisterMenuItem(); }
