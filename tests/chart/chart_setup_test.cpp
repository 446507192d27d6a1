// Chart set-up over cards in both slots and the internal flash: the chart
// list, the card names, the Chart Select choices, the fall-back of the
// selection to Auto when its card is gone, and the port-services tables of
// a chart (inside its file and in its separate file) in the UI language.
#include <algorithm>
#include <string>
#include <vector>

#include "source/common/menu_types.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart_readb.h"
#include "source/chart/t_chart_setup.h"
#include "source/chart/t_chart_text.h"
#include "source/chart/t_chart_image.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/chartsvc/bp_site.h"
#include "source/chartsvc/bp_table.h"
#include "source/ui/ui_upcalls.h"
#include "tests/chart/chart_test_env.h"
#include "tools/chartcard/demo_card.h"

using namespace charttest;
using chartcard::MapHeaderFields;

namespace {

// The text pointer of each UI note the chart raises, collected by RecordNote, which SetUp
// installs.
std::vector<DB_TEXT_RECORD> s_notes;
void RecordNote(DB_TEXT_RECORD pText, const char*, BOOLEAN) { s_notes.push_back(pText); }

MapHeaderFields Map() {
  MapHeaderFields m;
  m.left = -1000000, m.bottom = -1000000, m.right = 1000000, m.top = 1000000;
  m.resX = 4096, m.resY = 4096;
  return m;
}

// TMNU is set to M_MENU, the mailbox that Choices reads. Draining it first means only menu mail
// from the test itself is read.
struct Setup : ::testing::Test {
  void SetUp() override {
    ClearCards();
    s_notes.clear();
    T_NAV_vSetNavUINote_Install(&RecordNote);
    SetU32("TMNU", M_MENU);
    Drain();
  }
  // Closing every chart file keeps the files of one test from staying open into the next.
  void TearDown() override {
    T_NAV_vSetNavUINote_Install(nullptr);
    H_DATABASE_vDeleteEntry(K("TMNU"));
    Drain();
    U_CHART_CACHE_vCloseAllChartFiles();
  }
  static void Drain() {
    while (void* m = L_MBOX_Receive(M_MENU)) H_MEMORY_vFree(m);
  }
  // The choices of the last Chart Select registration.
  static std::vector<std::string> Choices() {
    // All pending mail is read and freed. Each Chart Select registration replaces the choices
    // collected so far, so the last one wins. Each choice is its first-language label and value,
    // for example "Auto=0".
    std::vector<std::string> out;
    while (void* m = L_MBOX_Receive(M_MENU)) {
      auto* msg = static_cast<MSG_ADD_MENU_ITEM*>(m);
      if (msg->Header.Cmd == CMD_ID_REGISTER_MENU_ITEM && msg->descriptor.pMenuName == Chart_Select) {
        out.clear();
        const M_SELECTION_BOX_PARAMETERS& p = msg->descriptor.parameters.selector;
        EXPECT_EQ(K("SCSL"), p.FourCharId);
        for (U32 i = 0; i < p.numberSelections; i++)
          out.push_back(std::string(p.pSelectionList[i][0]) + "=" + std::to_string(p.pSelectionValueArray[i]));
      }
      H_MEMORY_vFree(m);
    }
    return out;
  }
  // Each entry is written "name:selectType", with "+" added when a best-scale table exists, for
  // example "LAKES.ZV2:2+". An entry with a negative id keeps the name "-".
  static std::vector<std::string> ChartList() {
    std::vector<std::string> out;
    const CHART_TABLES& t = T_CHART_Tables();
    for (S32 i = 0; i < t.nNumCharts; i++) {
      char name[256] = "-";
      if (t.aChartList[i].iChartId >= 0) U_CHART_CACHE_bGetChartFilename(t.aChartList[i].iChartId, name);
      out.push_back(std::string(name) + ":" + std::to_string(t.aChartList[i].ucChartSelectFileType) +
                    (t.pnBestChartScale[i] != nullptr ? "+" : ""));
    }
    return out;
  }
  // A missing key gives "(unset)" and a null pointer gives "(none)", so a cleared card name and an
  // unset one read differently.
  static std::string Name(const char* key) {
    void* p = nullptr;
    if (!H_DATABASE_bFetchVoidPointer(K(key), &p)) return "(unset)";
    return p == nullptr ? "(none)" : static_cast<const char*>(p);
  }
};

TEST_F(Setup, CardsInAndOut) {
  const std::string c0 = SlotFolder(0) + "/ZAVIDODA/CHARTS/";
  WriteFile(c0 + "LAKES.ZV2", ChartFile({Map(), Map()}));
  WriteEmpty(SlotFolder(0) + "/LEFTCARD");
  const std::string c1 = SlotFolder(1) + "/ZAVIDODA/CHARTS/";
  WriteFile(c1 + "ANGLE.ZV3", ChartFile({Map()}));
  WriteFile(c1 + "ANGLE.ZP2", ChartFile({}));
  WriteFile(c1 + "RIGHT.ZV2", ChartFile({Map()}));
  WriteFile(FlashCharts() + "/world.zv2", ChartFile({Map()}));

  struct Step {
    const char* what;
    bool slot0, slot1;
    U32 scsl;
    std::vector<std::string> list;
    std::string ccha, cch1;
    std::vector<std::string> choices;
    U32 scslAfter;
    size_t notes;
  };
  // The selection (5, the right AnglerPack card) falls back to Auto (0) and raises one
  // Chart_Card_Not_Found note when slot 1 is taken out. The same happens again when no card is
  // left. CCHA and CCH1 keep the last names they were given.
  const Step steps[] = {
      {"both cards, right card selected", true, true, 5,
       {"LAKES.ZV2:2+", "ANGLE.ZP2:0", "ANGLE.ZV3:5+", "RIGHT.ZV2:4+", "world.zv2:1+"}, "LEFTCARD", "ANGLE",
       {"Auto=0", "Ortavel=1", "Left Chart Card=2", "Right Chart Card=4", "Right AnglerPack Card=5"}, 5, 0},
      {"slot 1 taken out: back to Auto with the note", true, false, 5, {"LAKES.ZV2:2+", "world.zv2:1+"},
       "LEFTCARD", "ANGLE", {"Auto=0", "Ortavel=1", "Left Chart Card=2"}, 0, 1},
      {"no card: Auto only", false, false, 2, {"world.zv2:1+"}, "LEFTCARD", "ANGLE", {"Auto=0"}, 0, 1},
  };
  // s_notes is not cleared between steps, so the expected count adds up from step to step.
  size_t notes = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    SetBool("CSD0", s.slot0 ? TRUE : FALSE);
    SetBool("CSD1", s.slot1 ? TRUE : FALSE);
    SetU32("SCSL", s.scsl);
    T_CHART_vReloadCharts(0, FALSE);
    EXPECT_TRUE(T_CHART_bChartsAreLoaded());
    EXPECT_EQ(s.list, ChartList());
    EXPECT_EQ(s.ccha, Name("CCHA"));
    EXPECT_EQ(s.cch1, Name("CCH1"));
    EXPECT_EQ(s.choices, Choices());
    EXPECT_EQ(s.scslAfter, U32Key("SCSL"));
    notes += s.notes;
    ASSERT_EQ(notes, s_notes.size());
    if (s.notes > 0) EXPECT_EQ(Chart_Card_Not_Found, s_notes.back());
  }
}

TEST_F(Setup, ChartIdsAreNeverIndexedAtMinusOne) {
  // A card file whose directory cannot be read leaves an entry with chart
  // id -1 in the list: it gets no resources and writes no table by id.
  chartcard::CardImage bad;
  bad.Record(4, chartcard::Bytes().u32(0x00FFFFFF));
  WriteFile(SlotFolder(0) + "/ZAVIDODA/CHARTS/BAD.ZV2", bad);
  WriteFile(SlotFolder(0) + "/ZAVIDODA/CHARTS/GOOD.ZV2", ChartFile({Map()}));
  SetBool("CSD0", TRUE);
  SetU32("SCSL", 0);
  T_CHART_vReloadCharts(0, FALSE);
  const CHART_TABLES& t = T_CHART_Tables();
  ASSERT_EQ(2, t.nNumCharts);
  EXPECT_EQ(-1, t.aChartList[0].iChartId);
  EXPECT_EQ(nullptr, t.pResourceContext[0]);
  EXPECT_EQ(nullptr, t.pnBestChartScale[0]);
  ASSERT_NE(nullptr, t.pResourceContext[1]);
  EXPECT_EQ(t.aChartList[1].iChartId, t.pResourceContext[1]->iChartDeviceId);
  RESOURCECONTEXT2* rc = nullptr;
  // The id -1 is refused and rc stays null.
  EXPECT_FALSE(T_CHART_bGetResourceContext(&rc, -1));
  EXPECT_EQ(nullptr, rc);
  EXPECT_TRUE(T_CHART_bGetResourceContext(&rc, t.aChartList[1].iChartId));
}

// The text of the fuel group (group 2) in the table's language, and its
// format; "-" without a table.
std::string FuelText(BPTABLE* table) {
  if (table == nullptr) return "-";
  char text[40] = "";
  U32 format = 0;
  // The table reads run inside the chart cache's recovery point, which has to report success. The
  // format is 2 for a table inside the chart file and 3 for one from the separate file in these
  // cases.
  EXPECT_TRUE(U_CHART_CACHE_bRecoveryPoint([&] {
    EXPECT_EQ(BP_SUCCESS, bp_GetToken(table, BP_KIND_GROUP, 2, text, sizeof text));
    format = bp_GetChartFormat(table);
  }));
  return std::string(text) + "/" + std::to_string(format);
}

TEST_F(Setup, PortServicesTablesInTheUiLanguage) {
  // PORTS.ZV2 carries the database and PORTS.ZP2 beside it the same one as
  // a separate file; PLAIN.ZV2 has none. The second database lacks German.
  chartcard::PortDb db = chartcard::PortCard::Db(chartcard::DemoCard::kStartX, chartcard::DemoCard::kStartY);
  chartcard::PortDb noGerman = db;
  noGerman.languages.erase(noGerman.languages.begin() + 3);
  // The language is the UI language number: 0 English, 8 Italian, 5 German and 12 Spanish.
  struct Case {
    const char* what;
    const chartcard::PortDb* db;
    U32 language;  // UI language
    std::string inChart, separate;
  } cases[] = {
      {"English by default", &db, 0, "Fuel/2", "Fuel/3"},
      {"Italian", &db, 8, "Carburante/2", "Carburante/3"},
      {"German", &db, 5, "Kraftstoff/2", "Kraftstoff/3"},
      {"Spanish", &db, 12, "Combustible/2", "Combustible/3"},
      {"a language the card lacks falls back to English", &noGerman, 5, "Fuel/2", "Fuel/3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cards are cleared for each case, so only this case's three files are scanned.
    ClearCards();
    const std::string folder = SlotFolder(0) + "/ZAVIDODA/CHARTS/";
    WriteFile(folder + "PORTS.ZV2", chartcard::DemoCard::Chart(c.db));
    WriteFile(folder + "PORTS.ZP2", c.db->Separate(true));
    WriteFile(folder + "PLAIN.ZV2", ChartFile({Map()}));
    SetBool("CSD0", TRUE);
    SetU32("SCSL", 0);
    T_CHART_vReloadCharts(c.language, FALSE);
    std::vector<std::string> tables;
    const CHART_TABLES& t = T_CHART_Tables();
    for (S32 i = 0; i < t.nNumCharts; i++) {
      const S32 id = t.aChartList[i].iChartId;
      char name[256] = "";
      // Entries with no id or no file name have no tables to show.
      if (id < 0 || !U_CHART_CACHE_bGetChartFilename(id, name)) continue;
      // The tables are indexed by chart id. The separate PORTS.ZP2 file takes no tables of its
      // own; its database shows up as PORTS.ZV2's second table.
      tables.push_back(std::string(name).substr(std::string(name).rfind('/') + 1) + " " +
                       FuelText(g_pPortPagesTable[id]) + " " + FuelText(g_pPortPagesTable2[id]));
    }
    // Sorting keeps the check independent of the order of the scan.
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ((std::vector<std::string>{"PLAIN.ZV2 - -", "PORTS.ZP2 - -",
                                        "PORTS.ZV2 " + c.inChart + " " + c.separate}),
              tables);
  }
}

// UI language 15 gives EN, the same as 0.
TEST(LanguageCodes, ByUiLanguage) {
  EXPECT_STREQ("DA", T_CHART_pcChartLanguageCode(1));
  EXPECT_STREQ("ES", T_CHART_pcChartLanguageCode(12));
  EXPECT_STREQ("CS", T_CHART_pcChartLanguageCode(14));
  EXPECT_STREQ("EN", T_CHART_pcChartLanguageCode(0));
  EXPECT_STREQ("EN", T_CHART_pcChartLanguageCode(15));
}

}  // namespace
