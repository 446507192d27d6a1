// The view-select menu (VIEW held): which groups and entries it registers
// with the menu task for the settings and layer registrations of the
// moment, and what choosing an entry does. The menu requests are read off
// the menu task's mailbox (no menu task runs here) into the menu as the
// menu task would hold it.
#include <map>
#include <set>

#include "source/common/menu_types.h"
#include "source/graphics/t_view.h"
#include "source/graphics/t_view_int.h"
#include "source/nmea2k/viewselect.h"
#include "tests/nmea2k/n2k_fixture.h"

namespace {

std::string Text(DB_TEXT_RECORD record) { return record != nullptr && record[0] != nullptr ? record[0] : ""; }

void vNoDraw(BITMAP*, const WINDOW_SPECIFICATION*) {}

class N2kViewSelect : public N2kTest {
 protected:
  static void SetUpTestSuite() {
    N2kTest::SetUpTestSuite();
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    // The radar view's layer as the view task holds it once registered.
    MSG_REGISTER_LAYER layer;
    memset(&layer, 0, sizeof layer);
    layer.layer = RADAR_VIEW_PRIORITY;
    layer.where_used = USED_BY_NONE;
    layer.pDrawFunction = &vNoDraw;
    layer.bDisplay = TRUE;
    T_VIEW_vHandleRegisterLayer(&layer);
  }
  void SetUp() override {
    N2kTest::SetUp();
    menu = CViewSelectMenu::pGetInstance();
    Read();
  }
  static void SetBool(const char* key, int value) {
    const FOURCHARID fc = MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
    if (value < 0) H_DATABASE_vDeleteEntry(fc);
    else (void)H_DATABASE_bUpdateEverythingBoolean(fc, value != 0 ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                                   DB_NO_TIMEOUT);
  }
  // Applies the menu requests sent since the last call; the other mail
  // (clearing the menus) is counted.
  void Read() {
    while (void* p = L_MBOX_Receive(M_MENU)) {
      const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
        const auto* m = static_cast<const MSG_ADD_MENU_ITEM*>(p);
        const std::string name = Text(m->descriptor.pMenuName);
        if (m->pSubMenuName != nullptr) entries[Text(m->pSubMenuName)][name] = (int)m->descriptor.menuPriority;
        else if (m->view == VIRTUAL_DISPLAY_VIEW_LAYER) groups[name] = (int)m->descriptor.menuPriority;
      } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
        const auto* m = static_cast<const MSG_REMOVE_MENU*>(p);
        if (m->pSubMenuName != nullptr) entries[Text(m->pSubMenuName)].erase(Text(m->pMenuName));
        else if (m->view == VIRTUAL_DISPLAY_VIEW_LAYER) groups.erase(Text(m->pMenuName));
      } else if (g->Cmd == CMD_ID_CLEAR_MENU) {
        ++cleared;
      }
      H_MEMORY_vFree(p);
    }
  }
  // "Group: entry@priority, ..." for the registered groups, in name order.
  std::string Listed() {
    std::string s;
    for (const auto& [group, priority] : groups) {
      s += (s.empty() ? "" : "; ") + group + ":";
      for (const auto& [entry, at] : entries[group]) s += " " + entry + "@" + std::to_string(at);
    }
    return s;
  }
  CViewSelectMenu* menu = nullptr;
  std::map<std::string, int> groups;
  std::map<std::string, std::map<std::string, int>> entries;
  int cleared = 0;
};

// The menu for the keys and registrations of each row, built as the
// keyboard builds it before it opens the menu.
TEST_F(N2kViewSelect, ListsTheVisibleRegisteredViewsByGroup) {
  const char* const kSonar[] = {"SV2D", "SVSB", "SVSV", "SVSO", "SVSZ", "SVSS", "SVS2", "SVDO"};
  struct CASE {
    const char* what;
    std::vector<std::pair<const char*, int>> keys;  // -1: the key removed
    std::vector<LAYER_ID> registered;
    const char* listed;
  };
  const std::vector<CASE> cases = {
      {"the sonar view alone", {{"SVSO", 1}}, {SONAR_VIEW_PRIORITY}, "Sonar: Sonar View@49"},
      {"visible but its layer not registered", {{"SVSO", 1}}, {}, ""},
      {"registered but hidden", {{"SVSO", 0}}, {SONAR_VIEW_PRIORITY}, ""},
      {"its key missing", {{"SVSO", -1}}, {SONAR_VIEW_PRIORITY}, ""},
      {"two groups",
       {{"SVSO", 1}, {"SVNA", 1}, {"SVCR", 1}},
       {SONAR_VIEW_PRIORITY, CHART_VIEW_PRIORITY, CAPTURE_REVIEW_VIEW_PRIORITY},
       "Chart: Chart View@28; Sonar: Sonar View@49; System: Snapshot and Recording View@71"},
      {"the radar view",
       {{"SVRD", 1}},
       {RADAR_VIEW_PRIORITY},
       "Radar: Radar View@65"},
      {"gateway heard, one engine view only",
       {{"SNID", 1}, {"IVN1", 1}, {"IVNE", 0}, {"IVND", -1}, {"IVNG", -1}},
       {},
       "Data: NMEA2K One Engine View@8"},
      {"gateway heard, every view off",
       {{"SNID", 1}, {"IVN1", 0}, {"IVNE", 0}, {"IVND", 0}, {"IVNG", 0}},
       {},
       "Data:"},
      {"gateway heard, every view on",
       {{"SNID", 1}, {"IVN1", 1}, {"IVNE", 1}, {"IVND", 1}, {"IVNG", 1}},
       {},
       "Data: NMEA2K Data Box@5 NMEA2K Gauge View@6 NMEA2K One Engine View@8 NMEA2K Two Engine View@7"},
      {"gateway heard, no activation key", {{"SNID", 1}}, {}, ""},
      {"no gateway",
       {{"SNID", 0}, {"IVN1", 1}, {"IVNE", 1}, {"IVND", 1}, {"IVNG", 1}},
       {},
       ""},
  };
  const LAYER_ID kLayers[] = {SONAR_VIEW_PRIORITY, CHART_VIEW_PRIORITY, CAPTURE_REVIEW_VIEW_PRIORITY,
                              RADAR_VIEW_PRIORITY};
  for (const CASE& c : cases) {
    for (const char* k : kSonar) SetBool(k, 0);
    for (const char* k : {"SVNA", "SVCR", "SVRD", "IVN1", "IVNE", "IVND", "IVNG"}) SetBool(k, -1);
    H_DATABASE_vDeleteEntry(FCID("SNID"));
    for (LAYER_ID layer : kLayers) menu->vSetViewRegisteration((U32)layer, FALSE);
    for (const auto& [key, value] : c.keys) {
      if (std::string(key) == "SNID") (void)H_DATABASE_bUpdateValueU32(FCID("SNID"), (U32)value, P_NORMAL);
      else SetBool(key, value);
    }
    for (LAYER_ID layer : c.registered) menu->vSetViewRegisteration((U32)layer, TRUE);
    // As the keyboard does before it opens the menu.
    menu->vUnRegisterMenuItem();
    menu->vRegisterMenuItem();
    Read();
    EXPECT_EQ(Listed(), c.listed) << c.what;
  }
}

// Registrations follow the view task: a layer with an entry counts once
// registered and no longer once removed; a layer without an entry (the
// NMEA 2000 views', listed by their activation keys) changes nothing. A
// built menu is brought up to date as they come.
TEST_F(N2kViewSelect, RegistrationsFollowTheViewTask) {
  H_DATABASE_vDeleteEntry(FCID("SNID"));
  SetBool("SVNA", 1);
  menu->vSetViewRegisteration(CHART_VIEW_PRIORITY, FALSE);
  menu->vRegisterMenuItem();
  Read();
  EXPECT_EQ(Listed(), "");
  menu->vSetViewRegisteration(CHART_VIEW_PRIORITY, TRUE);
  Read();
  EXPECT_TRUE(menu->bIsRegistered(CHART_VIEW_PRIORITY));
  EXPECT_EQ(Listed(), "Chart: Chart View@28");
  for (LAYER_ID layer : {NMEA2K_DATA_VIEW, NMEA2K_GAGUE_VIEW, NMEA2K_ENGINE_VIEW, NMEA2K_ONEENGINE_VIEW}) {
    menu->vSetViewRegisteration((U32)layer, TRUE);
    EXPECT_FALSE(menu->bIsRegistered((U32)layer)) << layer;
  }
  Read();
  EXPECT_EQ(Listed(), "Chart: Chart View@28");
  menu->vSetViewRegisteration(CHART_VIEW_PRIORITY, FALSE);
  Read();
  EXPECT_EQ(Listed(), "");
}

// Choosing an entry: with its layer registered, its key is written TRUE,
// the view task is told to show the layer and the menus close; with the
// layer gone, the bad key click and nothing else.
TEST_F(N2kViewSelect, ChoosingAViewSwitchesToItsLayer) {
  struct CASE {
    LAYER_ID layer;
    const char* key;
    bool shown;
  };
  for (const CASE& c : {CASE{RADAR_VIEW_PRIORITY, "SVRD", true}, CASE{SONAR_ZOOM_VIEW_PRIORITY, "SVSZ", false}}) {
    SetBool(c.key, 0);
    while (void* p = L_MBOX_Receive(M_VIEW)) H_MEMORY_vFree(p);
    while (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == lsSUCCESS) {
    }
    while (L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == lsSUCCESS) {
    }
    cleared = 0;
    N2K_VIEWSELECT_vSetView(c.layer, MAKE_FOURCHARID(c.key[0], c.key[1], c.key[2], c.key[3]));
    Read();
    BOOLEAN value = FALSE;
    (void)H_DATABASE_bFetchBoolean(MAKE_FOURCHARID(c.key[0], c.key[1], c.key[2], c.key[3]), &value);
    EXPECT_EQ(value != FALSE, c.shown) << c.key;
    EXPECT_EQ(cleared, c.shown ? 1 : 0) << c.key;
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == lsSUCCESS, c.shown) << c.key;
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == lsSUCCESS, !c.shown) << c.key;
    int sent = -1;
    while (void* p = L_MBOX_Receive(M_VIEW)) {
      const auto* m = static_cast<const MSG_SET_VIEW*>(p);
      if (m->header.Cmd == CMD_ID_SET_VIEW) sent = (int)m->layer;
      H_MEMORY_vFree(p);
    }
    EXPECT_EQ(sent, c.shown ? (int)c.layer : -1) << c.key;
  }
}

}  // namespace
