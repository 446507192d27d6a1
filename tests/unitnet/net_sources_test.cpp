// The network source lists: merging advertisements (duplicate, replacement,
// order), side-looking sources in the down-looking tab, choosing and
// un-choosing with the saved keys, temperature tabs, and the NMEA 2000 GPS
// information text.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "../support/db_test_env.h"
#include "source/accessory/t_temp.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/nmea2k/u_nmea_adaptor.h"
#include "source/startup/t_gateway.h"
#include "source/startup/t_startup.h"
#include "source/unitnet/t_ethernet.h"
#include "source/unitnet/t_ethernet_sources.h"

namespace {

dbtest::TempInstall& s_install = dbtest::Install();

// SELF is stored as SMAC before each test, so an entry with this id is this unit's own; NONE, all
// ones, is what a choice key holds when nothing is chosen.
constexpr U32 SELF = 0x000003, NONE = 0xFFFFFFFFu;

// Returns 0xDEAD for a missing or invalid key, a value no case expects.
U32 Key(FOURCHARID k) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(k, &v, &valid) && valid ? v : 0xDEADu;
}

// A tab's list as "name/col3/grey/chosen" items.
std::vector<std::string> List(U8 tab) {
  // Walks the tab's list from its head through pNextItem, so the order is the list's own; "/grey"
  // and "/chosen" appear only when set, in that order.
  std::vector<std::string> out;
  for (NETSOURCE_ITEM* e = T_ETHERNET_psListHead(tab); e != nullptr; e = e->pNextItem)
    out.push_back(std::string(e->sourceName) + "/" + std::to_string(e->eCol3Val) + (e->bGrayed ? "/grey" : "") +
                  (e->bSelected ? "/chosen" : ""));
  return out;
}

class NetSources : public ::testing::Test {
 protected:
  // The lists are emptied and every choice key is set to NONE, so no entry or choice carries over
  // between tests.
  void SetUp() override {
    T_ETHERNET_vRemoveAllNetSources();
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), SELF, P_NORMAL);
    for (FOURCHARID k : {FCID("SN2D"), FCID("SNDI"), FCID("S0NS"), FCID("S1NS"), FCID("SNT1"), FCID("SNT2"),
                         FCID("ST1D"), FCID("ST2D"), FCID("ITMC")})
      H_DATABASE_bUpdateValueU32(k, NONE, P_NORMAL);
  }
};

// The list is ordered by name, and among equal names by column 3 from high to low: B/5 goes before
// B/3, and B/4 goes between them. The same id with the same column 3 is the same entry; one added
// as saved is grey until seen again. The same id with another column 3 replaces the entry in
// place, so B/9 sits where B/3 was rather than first among the Bs.
TEST_F(NetSources, AdvertisementsMergeAsDuplicatesReplacementsOrNewEntriesInNameOrder) {
  struct CASE {
    const char* what;
    const char* name;
    U32 col3, id;
    BOOLEAN saved;
    std::vector<std::string> list;  // tab 0 afterwards
  } cases[] = {
      {"first, restored grey", "B", 3, 0x000010, TRUE, {"B/3/grey"}},
      {"seen again: one entry, not grey", "B", 3, 0x000010, FALSE, {"B/3"}},
      {"another unit B, col3 5 goes first", "B", 5, 0x000011, FALSE, {"B/5", "B/3"}},
      {"another unit B, col3 2 goes after", "B", 2, 0x000012, FALSE, {"B/5", "B/3", "B/2"}},
      {"a name below goes to the head", "A", 1, 0x000013, FALSE, {"A/1", "B/5", "B/3", "B/2"}},
      {"a name above goes to the end", "C", 1, 0x000014, FALSE, {"A/1", "B/5", "B/3", "B/2", "C/1"}},
      {"among equal names by column 3 with later names", "B", 4, 0x000015, FALSE,
       {"A/1", "B/5", "B/4", "B/3", "B/2", "C/1"}},
      {"unit 10 with another transducer: replaced in place", "B", 9, 0x000010, FALSE,
       {"A/1", "B/5", "B/4", "B/9", "B/2", "C/1"}},
  };
  for (const CASE& c : cases) {
    ETHERNET_vAddNetSource(c.name, 23, c.col3, 1, c.id, SONAR_SOURCE_2D, c.saved);
    EXPECT_EQ(List(0), c.list) << c.what;
  }
  // Tab 0 is shown once it has an entry.
  EXPECT_TRUE(T_ETHERNET_bTabShown(0));
  // Greyed by its unit's loss, un-greyed when it connects again.
  T_ETHERNET_vDeleteNetSource(0x000013, 1, SONAR_SOURCE_2D);
  EXPECT_EQ(List(0)[0], "A/1/grey");
  ETHERNET_vNetsourceConnected(FCID("SN2D"), 0x000013);
  EXPECT_EQ(List(0)[0], "A/1");
}

TEST_F(NetSources, AChosenEntryReplacedIsSavedAgainAndPressedAgainIsUnchosen) {
  ETHERNET_vAddNetSource("B", 23, 15, 1, 0x000010, SONAR_SOURCE_2D, FALSE);
  // Choosing saves the unit in SN2D and column 3 in YST1. S0NS gets 23, column 3, 1 and the type,
  // top byte first: 23<<24 | 15<<16 | 1<<8 | 0.
  ASSERT_TRUE(T_ETHERNET_bSetNetSource(SONAR_SOURCE_2D, 0, 0x000010, 15));
  EXPECT_EQ(Key(FCID("SN2D")), 0x000010u);
  EXPECT_EQ(Key(FCID("S0NS")), 23u << 24 | 15u << 16 | 1u << 8 | 0u);
  EXPECT_EQ(Key(FCID("YST1")), 15u);
  // The unit's transducer changes: the chosen entry is replaced and saved.
  ETHERNET_vAddNetSource("B", 23, 9, 1, 0x000010, SONAR_SOURCE_2D, FALSE);
  EXPECT_EQ(List(0), std::vector<std::string>{"B/9/chosen"});
  // Only column 3 changes in S0NS: 15<<16 becomes 9<<16.
  EXPECT_EQ(Key(FCID("S0NS")), 23u << 24 | 9u << 16 | 1u << 8 | 0u);
  // Pressed again by the user: nothing chosen, keys all ones, transducer 0.
  EXPECT_TRUE(T_ETHERNET_bSelectNetSource(0, T_ETHERNET_psListHead(0), TRUE));
  EXPECT_EQ(List(0), std::vector<std::string>{"B/9"});
  EXPECT_EQ(Key(FCID("SN2D")), NONE);
  EXPECT_EQ(Key(FCID("S0NS")), NONE);
  EXPECT_EQ(Key(FCID("YST1")), 0u);
  // Not pressed by the user, the chosen entry stays chosen.
  EXPECT_TRUE(T_ETHERNET_bSelectNetSource(0, T_ETHERNET_psListHead(0), FALSE));
  // The first call chooses and returns TRUE; the second finds the entry already chosen and returns
  // FALSE, changing nothing.
  EXPECT_FALSE(T_ETHERNET_bSelectNetSource(0, T_ETHERNET_psListHead(0), FALSE));
  EXPECT_EQ(List(0), std::vector<std::string>{"B/9/chosen"});
  // An empty list chooses nothing.
  NETSOURCE_ITEM other{};
  // An item that is not in tab 1's empty list returns FALSE.
  EXPECT_FALSE(T_ETHERNET_bSelectNetSource(1, &other, TRUE));
}

TEST_F(NetSources, SideLookingSourcesAreListedInTheDownLookingTab) {
  // A side-looking source is listed in tab 1 while tab 2 stays hidden, and choosing it keeps the
  // side-looking type in S1NS's low byte.
  ETHERNET_vAddNetSource("B", 23, 15, 1, 0x000010, SONAR_SOURCE_SI, FALSE);
  EXPECT_EQ(List(1), std::vector<std::string>{"B/15"});
  EXPECT_TRUE(T_ETHERNET_bTabShown(1));
  EXPECT_FALSE(T_ETHERNET_bTabShown(2));
  ASSERT_TRUE(T_ETHERNET_bSetNetSource(SONAR_SOURCE_SI, 0, 0x000010, 15));
  EXPECT_EQ(Key(FCID("S1NS")) & 0xFF, (U32)SONAR_SOURCE_SI);
  // Down-looking sources still come to the tab.
  ETHERNET_vAddNetSource("C", 23, 15, 1, 0x000011, SONAR_SOURCE_DI, FALSE);
  // The tab then holds both, the side-looking and the down-looking source.
  EXPECT_EQ(List(1).size(), 2u);
}

TEST_F(NetSources, ASecondTemperatureSensorShowsTwoTemperatureTabs) {
  // Each temperature source counts in ITMC. One sensor gives 1 and shows tab 4. A second gives 2
  // and shows tab 5 as well, while tab 6 stays hidden.
  ETHERNET_vAddNetSource("B", 23, 0, 0, 0x000010, TEMP_SOURCE, FALSE);
  EXPECT_EQ(Key(FCID("ITMC")), 1u);
  ETHERNET_vAddNetSource("B", 23, 1, 0, 0x1000010, TEMP_SOURCE, FALSE);
  EXPECT_EQ(Key(FCID("ITMC")), 2u);
  EXPECT_TRUE(T_ETHERNET_bTabShown(4));
  EXPECT_TRUE(T_ETHERNET_bTabShown(5));
  EXPECT_FALSE(T_ETHERNET_bTabShown(6));
  // In a temperature list the id carries the tab number in bits 30-31.
  EXPECT_EQ(T_ETHERNET_psListHead(5)->id >> 30, 1u);
}

// The temperature menus toggle: an entry pressed is chosen and saved, the
// one chosen before loses its choice, pressed again it is un-chosen and
// the saved key cleared; an entry of another list changes nothing (not
// even the choice already made).
TEST_F(NetSources, ATemperatureEntryTogglesAndIsTheTabsOnlyChoice) {
  EXPECT_FALSE(T_ETHERNET_bToggleNetSource(4, T_ETHERNET_psListHead(0)));  // empty list
  ETHERNET_vAddNetSource("B", 23, 0, 0, 0x000010, TEMP_SOURCE, FALSE);
  ETHERNET_vAddNetSource("C", 23, 0, 0, 0x000011, TEMP_SOURCE, FALSE);
  // D is a 2D sonar source, so the head of tab 0 below is an entry of another list; pressing it in
  // tab 4 returns FALSE and keeps B chosen.
  ETHERNET_vAddNetSource("D", 23, 0, 1, 0x000012, SONAR_SOURCE_2D, FALSE);
  NETSOURCE_ITEM* b = T_ETHERNET_psListHead(4);
  ASSERT_NE(b, nullptr);
  NETSOURCE_ITEM* c = b->pNextItem;
  ASSERT_NE(c, nullptr);
  // The ids are read from the listed entries, since SNT1 is expected to hold the listed id of the
  // chosen one.
  const U32 idB = b->id, idC = c->id;
  struct STEP {
    NETSOURCE_ITEM* pressed;
    BOOLEAN result;
    std::vector<std::string> list;
    U32 saved;
  } steps[] = {
      {b, TRUE, {"B/0/chosen", "C/0"}, idB},
      {T_ETHERNET_psListHead(0), FALSE, {"B/0/chosen", "C/0"}, idB},
      {c, TRUE, {"B/0", "C/0/chosen"}, idC},
      {c, TRUE, {"B/0", "C/0"}, NONE},
  };
  for (const STEP& s : steps) {
    // Each step presses one entry, then checks the return, the list and SNT1, which holds the
    // chosen entry's id, or NONE once a press has un-chosen it.
    EXPECT_EQ(T_ETHERNET_bToggleNetSource(4, s.pressed), s.result);
    EXPECT_EQ(List(4), s.list);
    EXPECT_EQ(Key(FCID("SNT1")), s.saved);
  }
}

TEST_F(NetSources, Nmea2kGpsEntriesGreyAndComeBackWithTheRegistrysState) {
  // The text goes into a zeroed 64-byte buffer, since the parser reads at most 64 characters and
  // needs a terminator within them. The entry is listed under its third line with 255 in column 3,
  // and its column 4 is what later status messages name.
  auto add = [](const char* text, U32 col4) {
    char info[64] = {};
    strncpy(info, text, sizeof info - 1);
    ETHERNET_vAddNetSource(info, 255, 1, col4, 0, GPS_SOURCE, FALSE);
  };
  add("GPS\nGP 33\n1001", 4);
  add("GPS\nGP 34\n1002", 5);
  ASSERT_EQ(List(8).size(), 2u);
  // The head is 1001, first by name, chosen without a user press; the NMEA adaptor then reports an
  // NMEA 2000 GPS selected.
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(8, T_ETHERNET_psListHead(8), FALSE));  // 1001 chosen
  ASSERT_TRUE(U_NMEA_Adaptor_bNMEA2kGPSSelected());
  struct CASE {
    const char* what;
    BOOLEAN connected;
    U8 col4;
    std::vector<std::string> list;
    BOOLEAN nmea2kPosition;
  } cases[] = {
      {"the other one lost", FALSE, 5, {"1001/255/chosen", "1002/255/grey"}, TRUE},
      {"lost again: no change of state, nothing", FALSE, 4, {"1001/255/chosen", "1002/255/grey"}, TRUE},
      {"all heard again", TRUE, 255, {"1001/255/chosen", "1002/255"}, TRUE},
      {"the chosen one lost: no longer the position source", FALSE, 4, {"1001/255/grey/chosen", "1002/255"}, FALSE},
      {"all heard again: the position source once more", TRUE, 255, {"1001/255/chosen", "1002/255"}, TRUE},
  };
  for (const CASE& c : cases) {
    // A status names an entry by column 4, and 255 stands for all. A loss greys the named entry. A
    // repeated loss changes nothing. When the lost entry is the chosen one, it stays chosen but is
    // no longer the position source until all are heard again.
    ETHERNET_vHandleNMEA2kNetSourceStatus(c.connected, c.col4);
    EXPECT_EQ(List(8), c.list) << c.what;
    EXPECT_EQ(U_NMEA_Adaptor_bNMEA2kGPSSelected(), c.nmea2kPosition) << c.what;
  }
}

TEST_F(NetSources, SonarStartSwitchesSavedLocalSourcesBackToTheTransducer) {
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 15, P_NORMAL);  // 2D and down-looking
  ETHERNET_vAddNetSource("OWN", 23, 15, 1, SELF, SONAR_SOURCE_2D, FALSE);
  ETHERNET_vAddNetSource("B", 23, 15, 1, 0x000010, SONAR_SOURCE_2D, FALSE);
  // What S0NS holds for a 2D choice: 23, column 3 of 15, 1 and the 2D type, top byte first.
  const U32 info2D = 23u << 24 | 15u << 16 | 1u << 8 | SONAR_SOURCE_2D;
  struct CASE {
    const char* what;
    U32 sn2d, s0ns;
    BOOLEAN transducer;
    U32 result;  // local ping mask: 2D bit 1, down-looking bit 2
  } cases[] = {
      {"nothing saved, transducer attached: both local", NONE, NONE, TRUE, 3},
      {"nothing saved, no transducer: none", NONE, NONE, FALSE, 0},
      {"2D saved as this unit", SELF, info2D, FALSE, 1},
      {"2D saved as another unit", 0x000010, info2D, FALSE, 0},
      {"2D saved as a unit no longer listed", 0x000020, info2D, FALSE, 0},
      {"saved type not the tab's", SELF, (info2D & ~0xFFu) | SONAR_SOURCE_360, FALSE, 0},
  };
  for (const CASE& c : cases) {
    // ELPM is reset and the mask preset to 0xDEAD in each case, so the result is only what the
    // restore writes. A saved 2D choice of this unit gives 1 even without a transducer. Nothing
    // saved gives 3 with a transducer and 0 without. Another unit, an unlisted unit or a saved
    // type that is not 2D gives 0.
    H_DATABASE_bUpdateValueU32(FCID("ELPM"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SN2D"), c.sn2d, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("S0NS"), c.s0ns, P_NORMAL);
    T_STARTUP_vSetSonarTransducerDetected(c.transducer);
    U32 mask = 0xDEAD;
    ETHERNET_vRestoreSavedSonarSource(&mask);
    EXPECT_EQ(mask, c.result) << c.what;
  }
  T_STARTUP_vSetSonarTransducerDetected(FALSE);
}

// SSFB 19 has bit 0 set, and listing a 2D source leaves 18; with SSFB 18 no first-start choice is
// made. Another unit is chosen only by a tick at least two seconds after the listing, so 2100 ms
// chooses and 1000 ms does not. This unit's entry is chosen at once, grey when no transducer is
// detected.
TEST_F(NetSources, FirstStartChoosesOwnSourcesAtOnceAndAnotherUnitsTwoSecondsLater) {
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 15, P_NORMAL);
  // Ticks are given relative to this reading, so the cases do not depend on when the test runs.
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  struct CASE {
    const char* what;
    U32 ssfb, id;
    BOOLEAN transducer;
    U32 tickAfterMs;             // one check that long after the listing
    const char* chosenAtOnce;    // tab 0's list right after the listing
    const char* chosenAfterTick;
    U32 ssfbAfter;
  } cases[] = {
      {"another unit: chosen after two seconds", 19, 0x000010, FALSE, 2100, "B/15", "B/15/chosen", 18},
      {"another unit: not yet after one second", 19, 0x000010, FALSE, 1000, "B/15", "B/15", 18},
      {"this unit with a transducer: at once", 19, SELF, TRUE, 0, "OWN/15/chosen", "OWN/15/chosen", 18},
      {"this unit without a transducer: chosen, grey", 19, SELF, FALSE, 2100, "OWN/15/grey/chosen", "OWN/15/grey/chosen", 18},
      {"2D bit clear: no first-start choice", 18, 0x000010, FALSE, 2100, "B/15", "B/15", 18},
  };
  for (const CASE& c : cases) {
    T_ETHERNET_vRemoveAllNetSources();
    H_DATABASE_bUpdateValueU32(FCID("SSFB"), c.ssfb, P_NORMAL);
    T_STARTUP_vSetSonarTransducerDetected(c.transducer);
    H_DATABASE_bUpdateEverythingU32(FCID("SUN0"), 0x4F574E00u, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);  // "OWN"
    ETHERNET_vAddNetSource(c.id == SELF ? "OWN" : "B", 23, 15, 1, c.id, SONAR_SOURCE_2D, FALSE);
    EXPECT_EQ(List(0), std::vector<std::string>{c.chosenAtOnce}) << c.what;
    EXPECT_EQ(Key(FCID("SSFB")), c.ssfbAfter) << c.what;
    (void)ETHERNET_bFirstBootTick(now + c.tickAfterMs);
    EXPECT_EQ(List(0), std::vector<std::string>{c.chosenAfterTick}) << c.what;
  }
  T_STARTUP_vSetSonarTransducerDetected(FALSE);
}

TEST_F(NetSources, FirstStartWithAnEmptyListKeepsWaitingWithoutHoldingTheTimer) {
  H_DATABASE_bUpdateValueU32(FCID("SSFB"), 19, P_NORMAL);
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  ETHERNET_vAddNetSource("B", 23, 15, 1, 0x000010, SONAR_SOURCE_2D, FALSE);
  // The tick returns TRUE while the choice still waits and FALSE once it is made: 1000 ms after
  // the listing waits, 2100 ms chooses B and saves it in SN2D.
  EXPECT_TRUE(ETHERNET_bFirstBootTick(now + 1000));   // still waiting
  EXPECT_FALSE(ETHERNET_bFirstBootTick(now + 2100));  // chosen: nothing waits
  EXPECT_EQ(List(0), std::vector<std::string>{"B/15/chosen"});
  EXPECT_EQ(Key(FCID("SN2D")), 0x000010u);
}

// Restoring lists a saved choice as a grey, chosen entry under the name saved with
// SONAR_SOURCE_NAME_2D, and leaves SN2D as it was. The unit's listing then clears the grey and
// keeps the choice. Nothing saved, or a saved type that is not 2D, restores no entry.
TEST_F(NetSources, SavedChoicesComeBackGreyUntilTheirUnitIsSeen) {
  const U32 info2D = 23u << 24 | 15u << 16 | 1u << 8 | SONAR_SOURCE_2D;
  struct CASE {
    const char* what;
    U32 sn2d, s0ns;
    std::vector<std::string> restored, seen;  // tab 0 after the restore, after the unit's listing
  } cases[] = {
      {"a saved 2D unit", 0x000010, info2D, {"UNIT B/15/grey/chosen"}, {"UNIT B/15/chosen"}},
      {"nothing saved", NONE, NONE, {}, {"UNIT B/15"}},
      {"a saved type that is not the tab's", 0x000010, (info2D & ~0xFFu) | GPS_SOURCE, {}, {"UNIT B/15"}},
  };
  for (const CASE& c : cases) {
    T_ETHERNET_vRemoveAllNetSources();
    H_DATABASE_bUpdateValueU32(FCID("SN2D"), c.sn2d, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("S0NS"), c.s0ns, P_NORMAL);
    // The name goes under the 2D source prefix, which the restored entry is listed with.
    T_ETHERNET_vWriteNameKeys(SONAR_SOURCE_NAME_2D, "UNIT B", P_NORMAL);
    ETHERNET_vRestoreSavedChoices();
    EXPECT_EQ(List(0), c.restored) << c.what;
    EXPECT_EQ(Key(FCID("SN2D")), c.sn2d) << c.what;
    ETHERNET_vAddNetSource("UNIT B", 23, 15, 1, 0x000010, SONAR_SOURCE_2D, FALSE);
    EXPECT_EQ(List(0), c.seen) << c.what;
  }
}

// This unit's thermistors as the temperature task sees them: a reading as
// the coprocessor driver publishes it, then the task's mail (the change
// notice) handed to it; the unit-link notices it sends are dropped.
void Thermistor(FOURCHARID key, U32 raw) {
  // The reading is written with a timeout of 2. Each mail the temperature task gets is then handed
  // to T_TEMP_vHandleMessage in this thread. Gateway mail is freed data first, then the message.
  H_DATABASE_bUpdateEverythingU32(key, raw, P_NORMAL, D_UNKNOWN, nullptr, 2);
  while (void* p = L_MBOX_Receive(M_WTEMP)) T_TEMP_vHandleMessage(p);
  while (void* p = L_MBOX_Receive(M_GATEWAY)) {
    H_MEMORY_vFree(((GATEWAY_DATA_MESSAGE*)p)->gwdata);
    H_MEMORY_vFree(p);
  }
}
// The temperature task started afresh with no probe on either input: no
// sensor found.
void StartTemperatureTaskWithoutSensors() {
  constexpr U32 NO_PROBE = 0xFFFF;
  H_DATABASE_vDeleteEntry(FCID("TTEM"));
  // TALR names M_NMEA, whose mail is drained at the end so later receives start empty.
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_NMEA, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  for (FOURCHARID k : {FCID("AD02"), FCID("AD00")}) {
    // Both inputs read NO_PROBE before T_TEMP_vStart, so the task finds no sensor at start; AD02
    // is then fed once more through the task's mail.
    H_DATABASE_bUpdateEverythingU32(k, NO_PROBE, P_NORMAL, D_UNKNOWN, nullptr, 2);
  }
  T_TEMP_vStart();
  Thermistor(FCID("AD02"), NO_PROBE);
  while (void* p = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(p);
}

TEST_F(NetSources, ThisUnitsOwnSourcesAreListedAndTheExternalGpsIsTheDefault) {
  H_DATABASE_bUpdateEverythingU32(FCID("SUN0"), 0x4F574E00u, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);  // "OWN"
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 15, P_NORMAL);  // 2D and down-looking
  for (const char* k : {"SNGP", "SDNG"}) H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), NONE, P_NORMAL);
  // SSFB 0 keeps first-start choices out of the lists checked here.
  H_DATABASE_bUpdateValueU32(FCID("SSFB"), 0, P_NORMAL);
  T_STARTUP_vSetSonarTransducerDetected(TRUE);
  StartTemperatureTaskWithoutSensors();
  // The thermistor readings come in as the cases go; a sensor once found
  // stays found.
  struct CASE {
    const char* what;
    U32 ssen, itxd, gpse;
    FOURCHARID thermistor;
    U32 raw;
    std::vector<std::string> tab0, tab1, tab4, tab5, tab8;
  } cases[] = {
      {"nothing attached", 0, 0, 0, 0, 0, {}, {}, {}, {}, {}},
      {"a transducer, a GPS, the transducer's temperature", 1, 1, 1, FCID("AD02"), 32768, {"OWN/15"}, {"OWN/15"},
       {"OWN/0/chosen"}, {"OWN/0"}, {"OWN/0/chosen"}},
      {"the transducer unplugged, an auxiliary sensor", 1, 0, 1, FCID("AD00"), 26624, {"OWN/15/grey"},
       {"OWN/15/grey"}, {"OWN/1", "OWN/0/chosen"}, {"OWN/1", "OWN/0/chosen"}, {"OWN/0/chosen"}},
      {"the GPS gone", 1, 0, 0, 0, 0, {"OWN/15/grey"}, {"OWN/15/grey"}, {"OWN/1", "OWN/0/chosen"},
       {"OWN/1", "OWN/0/chosen"}, {"OWN/0/grey/chosen"}},
  };
  // SSEN, ITXD and GPSE are set for each case, and the menus are rebuilt from them. With ITXD 0
  // the sonar entry stays but grey, and with GPSE 0 the GPS entry stays chosen but grey. The
  // second sensor adds OWN/1 to both temperature tabs, ahead of OWN/0 by column 3.
  for (const CASE& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("SSEN"), c.ssen, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("ITXD"), c.itxd, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("GPSE"), c.gpse, P_NORMAL);
    if (c.thermistor != 0) Thermistor(c.thermistor, c.raw);
    T_ETHERNET_vSetupNetworkMenus();
    EXPECT_EQ(List(0), c.tab0) << c.what;
    EXPECT_EQ(List(1), c.tab1) << c.what;
    EXPECT_EQ(List(4), c.tab4) << c.what;
    EXPECT_EQ(List(5), c.tab5) << c.what;
    EXPECT_EQ(List(8), c.tab8) << c.what;
  }
  // Both sensors are still present after the last case, which gave no new reading.
  EXPECT_TRUE(T_TEMP_bIsSensorPresent(0));
  EXPECT_TRUE(T_TEMP_bIsSensorPresent(1));
  // The external GPS chosen by default is saved as this unit's (priority 6).
  EXPECT_EQ(Key(FCID("SNGP")), SELF);
  EXPECT_EQ(Key(FCID("SGPP")), 6u);
  EXPECT_EQ(Key(FCID("ITMC")), 2u);
  // The keys, the transducer flag and the temperature task are put back to the no-sensor state,
  // and the local temperature sources are set up again from it.
  for (const char* k : {"SSEN", "ITXD", "GPSE"}) H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 0, P_NORMAL);
  T_STARTUP_vSetSonarTransducerDetected(FALSE);
  StartTemperatureTaskWithoutSensors();
  T_ETHERNET_vSetupLocalTempSources();
}

TEST_F(NetSources, ALanguageChangeRebuildsTheColumnTexts) {
  ETHERNET_vAddNetSource("B", 23, 1, 0, 0x000010, TEMP_SOURCE, FALSE);
  ETHERNET_vAddNetSource("B", 23, 1, 2, 0x000010, GPS_SOURCE, FALSE);
  // Both column texts are overwritten with "stale" so the checks show a rebuild; SLNG is set back
  // to 0 at the end.
  for (U8 tab : {4, 8}) strcpy(T_ETHERNET_psListHead(tab)->col3Str, "stale");
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 1, P_NORMAL);
  T_ETHERNET_vRebuildColumnTexts();
  EXPECT_STREQ(T_ETHERNET_psListHead(4)->col3Str, "Aux. Temperature");
  EXPECT_STREQ(T_ETHERNET_psListHead(8)->col3Str, "Int.");
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 0, P_NORMAL);
}

// The source dialogs: each type in its own tab, the question by what is
// left in the tab, and the dialog that found no source asked again when
// one comes.
class NetDialogs : public NetSources {
 protected:
  void SetUp() override {
    NetSources::SetUp();
    // SSFB 0 keeps first-start choices out, the dialogs are reset and no transducer is detected,
    // so each case starts with no dialog shown.
    H_DATABASE_bUpdateValueU32(FCID("SSFB"), 0, P_NORMAL);
    ETHERNET_vResetDialogs();
    T_STARTUP_vSetSonarTransducerDetected(FALSE);
  }
};

TEST_F(NetDialogs, EachDialogTypeIsShownInItsOwnTab) {
  struct CASE {
    U32 type, tab;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 8}, {6, 4}, {9, 7}, {10, 0}, {13, 3}, {14, 8}, {15, 4}, {18, 7}};
  for (const CASE& c : cases) {
    ETHERNET_vResetDialogs();
    T_ETHERNET_vShowDialog(c.type, NONE);
    // All nine tabs are checked, so a dialog also shown in a second tab fails.
    for (U32 tab = 0; tab < 9; ++tab)
      EXPECT_EQ(T_ETHERNET_u32ShownDialog(tab), tab == c.tab ? c.type : 0u) << "type " << c.type << " tab " << tab;
    T_ETHERNET_vDismissDialogByMessage(c.type);
    EXPECT_EQ(T_ETHERNET_u32ShownDialog(c.tab), 0u) << c.type;
  }
  // Outside 1-18 nothing is shown.
  ETHERNET_vResetDialogs();
  for (U32 type : {0u, 19u}) T_ETHERNET_vShowDialog(type, NONE);
  for (U32 tab = 0; tab < 9; ++tab) EXPECT_EQ(T_ETHERNET_u32ShownDialog(tab), 0u);
}

TEST_F(NetDialogs, TheQuestionFollowsWhatIsLeftInTheTab) {
  H_DATABASE_bUpdateEverythingU32(FCID("SUN0"), 0x4F574E00u, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);  // "OWN"
  struct CASE {
    const char* what;
    std::vector<U32> units;  // 2D sources listed (SELF: this unit)
    BOOLEAN listedWith;       // a transducer when they were listed
    BOOLEAN transducer;       // and when the source is lost
    const char* question;
    U32 offered;
  } cases[] = {
      {"the lost unit alone", {0x000010}, FALSE, FALSE, "Turn Off", NONE},
      {"one other unit", {0x000010, 0x000011}, FALSE, FALSE, "Switch to U17?", 0x000011},
      {"two other units", {0x000010, 0x000011, 0x000012}, FALSE, FALSE, "Switch to a different source?", NONE},
      {"this unit with a transducer", {0x000010, 0x000011, SELF}, TRUE, TRUE, "Switch to Local?", SELF},
      {"this unit without a transducer", {0x000010, SELF}, FALSE, FALSE, "Turn Off", NONE},
      // This unit's entry, first by name, is passed over but not grey: the
      // question names the unit a yes chooses.
      {"one other unit, this unit's transducer gone", {0x000010, SELF, 0x000011}, TRUE, FALSE, "Switch to U17?",
       0x000011},
  };
  // SetUp runs again for each case, emptying lists and dialogs. With the lost unit alone the
  // question is to turn off. With one other unit it names that unit as "U" and its id's low byte
  // in decimal, so 0x000011 gives U17, and offers its id. With two others it offers none. This
  // unit is offered only when a transducer is detected at the loss.
  for (const CASE& c : cases) {
    SetUp();
    T_STARTUP_vSetSonarTransducerDetected(c.listedWith);
    for (U32 id : c.units) {
      const std::string name = id == SELF ? "OWN" : "U" + std::to_string(id & 0xFF);
      ETHERNET_vAddNetSource(name.c_str(), 23, 15, 1, id, SONAR_SOURCE_2D, FALSE);
    }
    T_STARTUP_vSetSonarTransducerDetected(c.transducer);
    // The lost unit passed is 0x000010, listed in every case.
    T_ETHERNET_vShowDialog(DIA_SONAR_2D_SOURCE_LOST, 0x000010);
    const ETH_DIALOG_CTRL d = T_ETHERNET_sDialog(0);
    EXPECT_STREQ(d.sText1, "2D Sonar Source lost.") << c.what;
    EXPECT_STREQ(d.sText2, c.question) << c.what;
    EXPECT_EQ(d.u32UniqueID, c.offered) << c.what;
    EXPECT_TRUE(d.bShown) << c.what;
    // The lost unit's entry is offline.
    for (NETSOURCE_ITEM* e = T_ETHERNET_psListHead(0); e != nullptr; e = e->pNextItem)
      if (e->id == 0x000010) EXPECT_TRUE(e->bGrayed) << c.what;
  }
  T_STARTUP_vSetSonarTransducerDetected(FALSE);
}

TEST_F(NetDialogs, ADialogThatFoundNoSourceAsksAgainWhenOneComes) {
  struct CASE {
    const char* what;
    NET_SOURCE_TYPE kind;
    U32 notFound, tab;
  } cases[] = {{"2D sonar", SONAR_SOURCE_2D, DIA_SONAR_2D_SOURCE_NOT_FOUND, 0},
               {"GPS", GPS_SOURCE, DIA_GPS_SOURCE_NOT_FOUND, 8}};
  for (const CASE& c : cases) {
    SetUp();
    // The GPS dialog uses tab 8 and the 2D sonar dialog tab 0, as in the tab test above.
    T_ETHERNET_vShowDialog(c.notFound, NONE);
    EXPECT_STREQ(T_ETHERNET_sDialog(c.tab).sText2, "Turn Off") << c.what;
    T_ETHERNET_vDismissDialogByMessage(c.notFound);
    ASSERT_EQ(T_ETHERNET_u32ShownDialog(c.tab), 0u) << c.what;
    // A source of the kind comes: the dialog is up again, offering it.
    ETHERNET_vAddNetSource("UNIT C", 23, 0, 1, 0x000020, c.kind, FALSE);
    EXPECT_EQ(T_ETHERNET_u32ShownDialog(c.tab), c.notFound) << c.what;
    EXPECT_STREQ(T_ETHERNET_sDialog(c.tab).sText2, "Switch to UNIT C?") << c.what;
    // Asked once: the next source does not ask again.
    T_ETHERNET_vDismissDialogByMessage(c.notFound);
    ETHERNET_vAddNetSource("UNIT D", 23, 0, 1, 0x000021, c.kind, FALSE);
    EXPECT_EQ(T_ETHERNET_u32ShownDialog(c.tab), 0u) << c.what;
  }
}

// The serial number is read from the third line's leading digits, so "12AB" gives 12. A value
// above 4294967295 saturates at all ones rather than wrapping, so 4294967296 gives 0xFFFFFFFF.
// Empty model and serial lines are accepted. A model or serial that is too long, or a text with
// one line feed, is refused.
TEST(Nmea2kGpsText, LinesModelSerialAndTheSerialNumberWithoutOverflow) {
  struct CASE {
    const char* text;
    BOOLEAN ok;
    const char* model;
    const char* serial;
    U32 number;
  } cases[] = {
      {"GPS\nGP 33\n123456", TRUE, "GP 33", "123456", 123456},
      {"GPS\nGP 33\n4294967295", TRUE, "GP 33", "4294967295", 4294967295u},
      {"GPS\nGP 33\n4294967296", TRUE, "GP 33", "4294967296", 0xFFFFFFFFu},
      {"GPS\nGP 33\n99999999999999999999", TRUE, "GP 33", "99999999999999999999", 0xFFFFFFFFu},
      {"GPS\nGP 33\n12AB", TRUE, "GP 33", "12AB", 12},
      {"GPS\n\n", TRUE, "", "", 0},
      {"GPS\nGP 33 and more\n1", FALSE, "", "", 0},  // model of 16 characters
      {"GPS\nGP 33", FALSE, "", "", 0},               // one line feed
      {"GPS\nGP\n123456789012345678901", FALSE, "", "", 0},  // serial of 21
  };
  for (const CASE& c : cases) {
    char text[64] = {};
    // Copied into a zeroed 64-byte buffer, the size the parser reads.
    strncpy(text, c.text, sizeof text - 1);
    NMEA2K_GPS_TEXT out{};
    ASSERT_EQ(T_ETHERNET_bParseNmea2kGpsText(text, &out), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_STREQ(out.model, c.model) << c.text;
    EXPECT_STREQ(out.serial, c.serial) << c.text;
    EXPECT_EQ(out.u32SerialNumber, c.number) << c.text;
  }
  // No zero within the 64 characters: refused, nothing read past them.
  char full[64];
  memset(full, '7', sizeof full);
  // The line feeds at 3 and 6 give the text three lines, so the missing terminator is its only
  // fault.
  full[3] = '\n';
  full[6] = '\n';
  NMEA2K_GPS_TEXT out{};
  EXPECT_FALSE(T_ETHERNET_bParseNmea2kGpsText(full, &out));
}

}  // namespace
