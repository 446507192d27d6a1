// Marks: where they go (boat, chart or sonar cursor, refused elsewhere),
// their depth, duplicates, names, clicks and the full store.
#include <string>

#include "source/nav/t_nav_mark.h"
#include "source/nav/t_nav_points.h"
#include "source/ui/ui_upcalls.h"
#include "tests/nav/nav_test_env.h"

using namespace navtest;

namespace {

// Which view the two installed cursor stubs report as owning the cursor; NONE lets neither claim
// it, which models a cursor active in some other view.
enum OWNER { NONE, CHART, SONAR };
OWNER s_owner = NONE;
// Stands in for the chart's cursor-view query: both arguments are ignored and the answer is TRUE
// only while s_owner is CHART.
BOOLEAN bChart(LAYER_ID, SPLIT_WINDOW_TYPE) {
  return s_owner == CHART ? TRUE : FALSE;
}
// The sonar history's counterpart of bChart, TRUE only while s_owner is SONAR.
BOOLEAN bSonar(LAYER_ID, SPLIT_WINDOW_TYPE) {
  return s_owner == SONAR ? TRUE : FALSE;
}

class Mark : public NavFixture {
protected:
  // Each test starts with both stubs installed, no owner, the cursor inactive and 3.5 m of depth,
  // which a mark at the boat stores as 350.
  void SetUp() override {
    NavFixture::SetUp();
    T_NAV_bIsMyChartCursorView_Install(&bChart);
    T_N_HISTORY_bIsMyCursorView_Install(&bSonar);
    s_owner = NONE;
    SetBool("ICAC", FALSE);
    SetFloat("IDEP", 3.5f);
  }
  // Removes both stubs so fixtures run later see no cursor owner from this one.
  void TearDown() override {
    T_NAV_bIsMyChartCursorView_Install(nullptr);
    T_N_HISTORY_bIsMyCursorView_Install(nullptr);
  }
  // Activates the cursor at a point: ICLT takes its y, ICLN its x, ICLV marks them valid and ICDP
  // is the cursor's depth; with owner NONE the cursor is active but unclaimed.
  void Cursor(OWNER owner, POINT at, F32 icdp) {
    s_owner = owner;
    SetBool("ICAC", TRUE);
    H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), at.y, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), at.x, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NO_TIMEOUT);
    SetBool("ICLV", TRUE);
    SetFloat("ICDP", icdp);
  }
};

struct Expect {
  bool stored;
  U16 depth;
  const char *name; // as stored
  const char *note; // last note, "" for none expected
  SEMA click;       // 0: none
};

// Looks the mark up by position, so a repeat at a taken position finds the earlier record, whose
// name and depth must then match; a refused mark only has to leave the highest used index as it
// was.
void Check(const Expect &e, U16 before, POINT at, U8 icon) {
  const U16 id = T_NAV_nFindWaypointAtPosition(&at, FALSE);
  if (!e.stored) {
    EXPECT_EQ(T_NAV_TWR_nGetMaxUsedWaypointIndex(0), before);
  } else {
    ASSERT_NE(id, NAV_NONE_ID);
    const WAYPOINT *w = T_NAV_TWR_pGetWaypoint(id);
    EXPECT_EQ(w->u8Status(), WP_STATUS_PERMANENT);
    EXPECT_EQ(w->u16Depth, e.depth);
    EXPECT_EQ(w->u8Icon, icon);
    EXPECT_STREQ(w->sName, e.name);
  }
  if (e.note[0] != '\0')
    EXPECT_EQ(T_NAV_ALARM_pcLastNote(), std::string(e.note));
  const bool good = Clicked(SEMA_KEYCLICK_GOOD),
             bad = Clicked(SEMA_KEYCLICK_BAD);
  // Both clicks are compared, so a case expecting one must not also produce the other, and click 0
  // expects neither.
  EXPECT_EQ(good, e.click == SEMA_KEYCLICK_GOOD);
  EXPECT_EQ(bad, e.click == SEMA_KEYCLICK_BAD);
}

TEST_F(Mark, WhereAndWhatIsStored) {
  const POINT boat = Mercator(45.0, -93.0);
  // From the table: sonar depth 12.345 m is stored as 1235, 700 m caps at 65535 and -3 m becomes
  // 0; the long name keeps eleven characters and with icon 71 is announced as Stayvo; icon 29
  // gives no click.
  struct Case {
    const char *what;
    bool fix;
    OWNER cursor; // NONE: cursor inactive
    bool cursorActiveElsewhere;
    F32 icdp;
    const char *name;
    U8 icon;
    POINT at;
    Expect e;
  } cases[] = {
      {"no fix",
       false,
       NONE,
       false,
       0,
       "NOFIX",
       0,
       boat,
       {false, 0, "", "", SEMA_KEYCLICK_BAD}},
      {"at the boat",
       true,
       NONE,
       false,
       0,
       "BOAT",
       0,
       boat,
       {true, 350, "BOAT", "Waypoint BOAT Created", SEMA_KEYCLICK_GOOD}},
      {"same position again",
       true,
       NONE,
       false,
       0,
       "AGAIN",
       0,
       boat,
       {true, 350, "BOAT", "Waypoint BOAT already exists at this location",
        SEMA_KEYCLICK_GOOD}},
      {"chart cursor",
       true,
       CHART,
       false,
       7.0f,
       "CHART",
       0,
       Mercator(45.1, -93.0),
       {true, 0, "CHART", "Waypoint CHART Created", SEMA_KEYCLICK_GOOD}},
      {"sonar cursor",
       true,
       SONAR,
       false,
       12.345f,
       "SONAR",
       0,
       Mercator(45.2, -93.0),
       {true, 1235, "SONAR", "", SEMA_KEYCLICK_GOOD}},
      {"sonar beyond 655.35 m",
       true,
       SONAR,
       false,
       700.0f,
       "DEEP",
       0,
       Mercator(45.3, -93.0),
       {true, 65535, "DEEP", "", SEMA_KEYCLICK_GOOD}},
      {"sonar above the surface",
       true,
       SONAR,
       false,
       -3.0f,
       "NEG",
       0,
       Mercator(45.4, -93.0),
       {true, 0, "NEG", "", SEMA_KEYCLICK_GOOD}},
      {"gauge view cursor",
       true,
       NONE,
       true,
       0,
       "GAUGE",
       0,
       Mercator(45.5, -93.0),
       {false, 0, "", "", SEMA_KEYCLICK_BAD}},
      {"snapshot icon 29",
       true,
       CHART,
       false,
       0,
       "S00001",
       29,
       Mercator(45.6, -93.0),
       {true, 0, "S00001", "", (SEMA)0}},
      {"long name",
       true,
       CHART,
       false,
       0,
       "A NAME THAT IS LONG",
       71,
       Mercator(45.7, -93.0),
       {true, 0, "A NAME THAT", "Stayvo A NAME THAT Created",
        SEMA_KEYCLICK_GOOD}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The cursor and its owner are reset per case so no cursor carries into the next case.
    SetBool("ICAC", FALSE);
    s_owner = NONE;
    if (c.fix) {
      Fix(boat, 0.0f, 0.0f);
    } else {
      // Without a fix only the latitude is written, so the position stays incomplete and the mark
      // must be refused.
      H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), boat.y, P_NORMAL,
                                      D_POSITION_LAT_MM, nullptr, 0);
    }
    // The gauge case activates a cursor that neither stub claims, which must refuse the mark.
    if (c.cursor != NONE || c.cursorActiveElsewhere)
      Cursor(c.cursor, c.at, c.icdp);
    // Drops clicks from setting up the case so Check sees only those of the mark.
    DrainClicks();
    const U16 before = (U16)T_NAV_TWR_nGetMaxUsedWaypointIndex(0);
    POINT pt{0, 0};
    BOOLEAN valid = FALSE;
    // pt and valid are outputs, checked against the case's position only for stored marks.
    NAV_MARK_vHandleNamedMarkWithIcon(c.name, c.icon, &pt, &valid);
    Check(c.e, before, c.at, c.icon);
    if (c.e.stored) {
      EXPECT_TRUE(valid);
      EXPECT_EQ(pt.x, c.at.x);
      EXPECT_EQ(pt.y, c.at.y);
    }
  }
}

// Without a name or icon the mark takes its icon from SWDI and the store picks the name, WP001 for
// the first such mark here.
TEST_F(Mark, MarkKeyUsesTheDefaultIconAndTheStoreNamesIt) {
  Fix(Mercator(44.0, -92.0), 0.0f, 0.0f);
  SetU32("SWDI", 5);
  NAV_MARK_vHandleMark();
  const POINT at = Mercator(44.0, -92.0);
  const U16 id = T_NAV_nFindWaypointAtPosition(&at, FALSE);
  ASSERT_NE(id, NAV_NONE_ID);
  EXPECT_EQ(T_NAV_TWR_pGetWaypoint(id)->u8Icon, 5);
  EXPECT_STREQ(T_NAV_TWR_pGetWaypoint(id)->sName, "WP001");
  EXPECT_EQ(T_NAV_ALARM_pcLastNote(), std::string("Waypoint WP001 Created"));
}

} // namespace
