// The autopilot's status changes as the link task applies them to the
// settings keys it mirrors: each row of the table from a known state, the
// change word's halves, and a change 0 that repeats the stored parameter,
// which leaves every key alone.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "source/autopilot/t_keelar_priv.h"
#include "source/core/h_database.h"

namespace {

U32 Key(const char* k) {
  U32 v = 0xDEAD;
  (void)H_DATABASE_bFetchU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), &v);
  return v;
}
void SetKey(const char* k, U32 v) { (void)H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL); }

struct STEP {
  U32 change;
  U16 param;
};
struct ROW {
  const char* name;
  std::vector<STEP> steps;
  std::map<std::string, U32> keys;  // the keys afterwards
};

TEST(KeelarStatusChange, RowsLeaveTheirKeys) {
  const ROW rows[] = {
      {"cruise control on", {{KEELAR_STATUS_CRUISECONTROL, 1}}, {{"IPCA", 1}, {"IPNO", 0}, {"IPMD", 0}}},
      {"recording on", {{KEELAR_STATUS_RECORDING, 1}}, {{"IPRA", 1}, {"IPNO", 0}}},
      {"recording off", {{KEELAR_STATUS_RECORDING, 1}, {KEELAR_STATUS_RECORDING, 0}}, {{"IPRA", 0}}},
      {"heading autopilot while navigation is not allowed", {{KEELAR_STATUS_AUTOPILOT, 5}}, {{"IPAH", 0}}},
      {"motor stowing", {{KEELAR_STATUS_MOTOR_STATE, 4}}, {{"IPMS", 4}}},
      {"propeller lockout", {{KEELAR_STATUS_PROP_LOCKOUT, 1}}, {{"IPPL", 1}}},
      {"command lockout over a propeller lockout's end",
       {{KEELAR_STATUS_COMMAND_LOCKOUT, 1}, {KEELAR_STATUS_PROP_LOCKOUT, 1}, {KEELAR_STATUS_PROP_LOCKOUT, 0}},
       {{"IPPL", 0}}},
      {"disconnection ends cruise control and recording",
       {{KEELAR_STATUS_CRUISECONTROL, 1}, {KEELAR_STATUS_RECORDING, 1}, {KEELAR_STATUS_DISCONNECTED, 0}},
       {{"IPCA", 0}, {"IPRA", 0}, {"IPAH", 0}, {"IPMD", 0}}},
      {"a go-to and its cancel", {{KEELAR_STATUS_GOWAYPT, 0xFFFF}, {KEELAR_STATUS_GOWAYPT_CANCEL, 0}},
       {{"IPNO", 0}, {"IPMD", 0}}},
      {"going to a hold spot", {{KEELAR_STATUS_GOSTAYVO, 0xFFFF}}, {{"IPNO", 1}, {"IPMD", 6}}},
      {"a route reversed from toward its end", {{KEELAR_STATUS_GOWAYPT, 0xFFFF}, {KEELAR_STATUS_ROUTE_REVERSE, 0}},
       {{"IPMD", 7}}},
      {"a contour reversed", {{KEELAR_STATUS_GOWAYPT, 0xFFFF}, {KEELAR_STATUS_FTCONTOUR_REVERSE, 0}},
       {{"IPMD", 9}}},
      {"navigation cancelled keeps cruise control",
       {{KEELAR_STATUS_CRUISECONTROL, 1}, {KEELAR_STATUS_NAVIGATION_CANCELLED, 0}},
       {{"IPCA", 1}, {"IPMD", 0}}},
  };
  for (const ROW& row : rows) {
    // Back to a known state: nothing active, no lockout.
    for (U32 c : {KEELAR_STATUS_DISCONNECTED, KEELAR_STATUS_PROP_LOCKOUT, KEELAR_STATUS_COMMAND_LOCKOUT})
      KEELAR_vStatusChange(c, 0);
    for (const STEP& s : row.steps) KEELAR_vStatusChange(s.change, s.param);
    for (const auto& [key, value] : row.keys) EXPECT_EQ(Key(key.c_str()), value) << row.name << ": " << key;
  }
}

// The active item's kind the cursor information shows: a recording, a
// recorded track followed toward its start or its end, and again after a
// reversal; nothing once the following is cancelled.
TEST(KeelarStatusChange, TheActiveItemsKindFollowsTheChanges) {
  struct STEP {
    U32 change;
    U16 param;
    KEELAR_ITEM_KIND kind;
  } steps[] = {
      {KEELAR_STATUS_RECORDING, 1, KEELAR_ITEM_RECORDING},
      {KEELAR_STATUS_RECORDING, 0, KEELAR_ITEM_NONE},
      {KEELAR_STATUS_STERNIX_TO_START, 0, KEELAR_ITEM_TRACK_START},
      {KEELAR_STATUS_STERNIX_REVERSE, 0, KEELAR_ITEM_TRACK_END},
      {KEELAR_STATUS_STERNIX_REVERSE, 0, KEELAR_ITEM_TRACK_START},
      {KEELAR_STATUS_STERNIX_CANCEL, 0, KEELAR_ITEM_NONE},
      {KEELAR_STATUS_STERNIX_TO_END, 0, KEELAR_ITEM_TRACK_END},
  };
  KEELAR_vStatusChange(KEELAR_STATUS_DISCONNECTED, 0);
  for (const STEP& s : steps) {
    KEELAR_vStatusChange(s.change, s.param);
    EXPECT_EQ(KEELAR_eActiveItemKind(), s.kind) << "change " << s.change;
  }
  KEELAR_vStatusChange(KEELAR_STATUS_DISCONNECTED, 0);
  EXPECT_EQ(KEELAR_eActiveItemKind(), KEELAR_ITEM_NONE);
}

TEST(KeelarStatusChange, ChangeZeroWithTheStoredParameterDoesNothing) {
  KEELAR_vStatusChange(KEELAR_STATUS_MOTOR_STATE, 3);  // parameter 3 stored
  SetKey("IPNO", 7);
  SetKey("IPMD", 7);
  KEELAR_vStatusChange(KEELAR_STATUS_none, 3);
  EXPECT_EQ(Key("IPNO"), 7u) << "not even the tail";
  EXPECT_EQ(Key("IPMD"), 7u);
  KEELAR_vStatusChange(KEELAR_STATUS_none, 4);
  EXPECT_EQ(Key("IPNO"), 0u) << "another parameter runs the tail";
  EXPECT_EQ(Key("IPMD"), 0u);
}

TEST(KeelarStatusChange, WordSplitsIntoChangeAndParameter) {
  EXPECT_EQ(GMSG_KEELAR_u32StatusChange(0x0023FFFDu), 35u);
  EXPECT_EQ(GMSG_KEELAR_u16StatusParam(0x0023FFFDu), 0xFFFDu);
  EXPECT_EQ(GMSG_KEELAR_u32ProtocolVersion(0x02011234u), 0x0201u);
}

}  // namespace
