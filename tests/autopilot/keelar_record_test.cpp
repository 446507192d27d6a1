// The unit's own recording of an autopilot track (no autopilot to record
// it): named from SIID, the points the navigation task collects every
// 10 m, then the save question's yes (stored with its id and points hash,
// SIID counted on) or no (nothing stored, SIID kept); a go-to asked while
// recording waits for the answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_quickvo.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/common/u_crcst.h"
#include "source/nav/t_nav.h"
#include "source/navstore/navstore_upcalls.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_twr.h"
#include "tests/autopilot/keelar_test_env.h"
#include "tests/nav/nav_test_env.h"

namespace {

using namespace navtest;

// The navigation task's side: the notices the link posted, handled.
void PumpNav() {
  while (void* p = L_MBOX_Receive(M_NAV)) {
    T_NAV_vHandleMessage(static_cast<GENERIC_MESSAGE*>(p));
    H_MEMORY_vDumpMail(p);
  }
}

void Boat(const POINT& p) {
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), p.y, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), p.x, P_NORMAL);
}

// The unique id a track of the unit's should have, from Python's SHA-1 over
// the unit's MAC address (02:54:58 and the low 24 bits of SMAC), the name,
// the count and the time (4 bytes each, least significant first): the
// digest's first word low, its second word's low 12 bits OR 0x6000 high.
U64 PythonUid(U32 smac, const STERNIX_HEADER& h) {
  std::vector<unsigned> bytes = {0x02, 0x54, 0x58, smac >> 16 & 0xFF, smac >> 8 & 0xFF, smac & 0xFF};
  for (size_t i = 0; i < sizeof h.sName && h.sName[i] != '\0'; ++i) bytes.push_back((U8)h.sName[i]);
  for (const U32 v : {(U32)h.nCount, h.u32DateTime})
    for (int i = 0; i < 4; ++i) bytes.push_back(v >> (8 * i) & 0xFF);
  std::string hex;
  char two[3];
  for (const unsigned b : bytes) {
    snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  const std::string cmd =
      "python3 -c 'import hashlib,sys; print(hashlib.sha1(bytes.fromhex(sys.argv[1])).hexdigest())' " + hex;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return 0;
  char digest[64] = {};
  const bool read = fgets(digest, sizeof digest, p) != nullptr;
  pclose(p);
  if (!read || strlen(digest) < 16) return 0;
  const U32 h0 = (U32)strtoul(std::string(digest, 8).c_str(), nullptr, 16);
  const U32 h1 = (U32)strtoul(std::string(digest + 8, 8).c_str(), nullptr, 16);
  return (U64)h0 | (U64)((h1 & 0x0FFF) | 0x6000) << 32;
}

// The stored tracks named so.
U32 Stored(const char* name, STERNIX* pFound = nullptr) {
  U32 n = 0;
  for (U32 i = 0; i < NAV_STERNIXS; ++i) {
    const STERNIX* s = T_NAV_pGetSternix(i);
    if (s->tHeader.nCount == 0 || strncmp(s->tHeader.sName, name, sizeof s->tHeader.sName) != 0) continue;
    if (pFound != nullptr) memcpy(pFound, s, sizeof *s);
    ++n;
  }
  return n;
}

class KeelarRecord : public NavFixture {
 protected:
  void SetUp() override {
    NavFixture::SetUp();
    for (U32 i = 0; i < NAV_STERNIXS; ++i) (void)T_NAV_bDeleteSternix(i, TRUE);
    PumpNav();
  }
  void TearDown() override {
    PumpNav();
    NavFixture::TearDown();
  }
};

TEST_F(KeelarRecord, TheUnitsOwnRecordingIsNamedFromSiidAndSavedOnYesOnly) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    for (U32 i = 0; i < NAV_STERNIXS; ++i) (void)T_NAV_bDeleteSternix(i, TRUE);
    SetU32("SIID", 41);
    SetU32("SMAC", 0x0A0B0C);
    const POINT start = Mercator(45.0, -93.0);
    Boat(start);
    T_KEELAR_vRecord(1);
    PumpNav();
    ASSERT_TRUE(T_KEELAR_bIsSternixRecordActive());
    char name[12] = {};
    KEELAR_vGetActiveStr(name);
    EXPECT_STREQ(name, "ST0042");
    // Four steps of about 7 m (10 Mercator metres at 45 N): a point at
    // every second one.
    for (S32 i = 1; i <= 4; ++i) {
      Boat(POINT{start.x + 10 * i, start.y});
      T_KEELAR_vLocalRecordTick();
    }
    PumpNav();
    T_KEELAR_vRecord(0);  // the save question
    EXPECT_TRUE(T_KEELAR_bIsSternixRecordActive()) << "the recording ends with the answer";
    if (yes) {
      T_KEELAR_vSaveRecording();
    } else {
      T_KEELAR_vDiscardRecording();
    }
    EXPECT_TRUE(T_KEELAR_bIsSternixRecordActive()) << "the answer is the link task's to carry out";
    KEELAR_TEST_vServeRequests();
    PumpNav();
    EXPECT_FALSE(T_KEELAR_bIsSternixRecordActive());
    STERNIX s;
    EXPECT_EQ(Stored("ST0042", &s), yes ? 1u : 0u);
    EXPECT_EQ(U32Key("SIID"), yes ? 42u : 41u);
    if (!yes) continue;
    ASSERT_EQ(s.tHeader.nCount, 3u);
    EXPECT_EQ(s.aTrackPoints[2].x, start.x + 40);
    const U32 high = (U32)(s.tHeader.u64UID >> 32);
    EXPECT_GE(high, 0x6000u);
    EXPECT_LE(high, 0x6FFFu);
    EXPECT_EQ(s.tHeader.u64UID, PythonUid(0x0A0B0C, s.tHeader));
    // The hash of the points in their link form.
    GMSG_KELR_U_STERNIX g{};
    ASSERT_TRUE(T_KEELAR_bSternixToGmsg(&g, &s, TRUE, TRUE));
    EXPECT_EQ(s.tHeader.u32PointsHash,
              U_CRCST_u32CalcPortable(0xFFFFFFFFu, static_cast<const U32*>(g.daPoints.pData), 6));
    H_MEMORY_vFree(g.daPoints.pData);
  }
}

// Following a stored track asked while recording waits for the answer,
// and is sent after it whichever it is; a contour kept and then replaced
// is freed (the memory checker sees a leak otherwise).
TEST_F(KeelarRecord, AGoToWhileRecordingWaitsForTheAnswer) {
  SetU32("SIID", 0);
  Boat(Mercator(45.0, -93.0));
  T_KEELAR_vRecord(1);
  PumpNav();
  KEELAR_DATA_MSG contour{};
  contour.eKeelarCmd = KL_CMD_START_FTC;
  contour.pMsgData = H_MEMORY_pvMalloc(sizeof(STERNIX));
  ASSERT_TRUE(T_KEELAR_bDeferUntilSaved(&contour));
  EXPECT_EQ(contour.pMsgData, nullptr) << "the contour passes to the link";
  KEELAR_DATA_MSG follow{};
  follow.eKeelarCmd = KL_CMD_GOTO_STERNIX;
  follow.u32ItemIndex = 3;
  follow.u32flags = 1;
  ASSERT_TRUE(T_KEELAR_bDeferUntilSaved(&follow));
  KEELAR_DATA_MSG stow{};
  stow.eKeelarCmd = KL_CMD_STOW_MOTOR;
  EXPECT_FALSE(T_KEELAR_bDeferUntilSaved(&stow));
  T_KEELAR_vDiscardRecording();
  KEELAR_TEST_vServeRequests();
  PumpNav();
  EXPECT_FALSE(T_KEELAR_bIsSternixRecordActive());
}

// Following a stored track whose points hash is not yet known computes it
// from the points in their link form and keeps it with the track.
TEST_F(KeelarRecord, FollowingAStoredTrackComputesItsMissingPointsHash) {
  STERNIX s;
  memset(&s, 0, sizeof s);
  s.tHeader.nCount = 4;
  strncpy(s.tHeader.sName, "OLD", sizeof s.tHeader.sName);
  const POINT start = Mercator(45.0, -93.0);
  for (U32 i = 0; i < 4; ++i) s.aTrackPoints[i] = POINT{start.x + 100 * (S32)i, start.y};
  const U16 slot = T_NAV_u16SternixAdd(&s);
  ASSERT_NE(slot, NAV_NONE_ID);
  ASSERT_EQ(T_NAV_pGetSternix(slot)->tHeader.u32PointsHash, 0u);
  T_KEELAR_vGotoSternixIndex(slot, 1);
  GMSG_KELR_U_STERNIX g{};
  ASSERT_TRUE(T_KEELAR_bSternixToGmsg(&g, T_NAV_pGetSternix(slot), TRUE, TRUE));
  EXPECT_EQ(T_NAV_pGetSternix(slot)->tHeader.u32PointsHash,
            U_CRCST_u32CalcPortable(0xFFFFFFFFu, static_cast<const U32*>(g.daPoints.pData), 8));
  H_MEMORY_vFree(g.daPoints.pData);
}

// The record items of the "Accessories" tab shown after the menu requests
// sent since the last call, applied in order to those shown before.
std::set<std::string> RecordItems(std::set<std::string> shown) {
  while (void* p = L_MBOX_Receive(M_MENU)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      shown.insert(static_cast<const MSG_ADD_MENU_ITEM*>(p)->descriptor.pMenuName[0]);
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
      shown.erase(static_cast<const MSG_REMOVE_MENU*>(p)->pMenuName[0]);
    }
    H_MEMORY_vFree(p);
  }
  std::set<std::string> out;
  for (const char* item : {g_KEELAR_txtRecordSternix[0], g_KEELAR_txtStopRecordSternix[0]})
    if (shown.count(item) != 0) out.insert(item);
  return out;
}

// "Record Sternix" while nothing is recorded or navigated, "Stop Recording
// Sternix" while recording, neither while the autopilot navigates.
TEST_F(KeelarRecord, TheRecordItemsFollowTheRecordingAndTheNavigation) {
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  Boat(Mercator(45.0, -93.0));
  const std::set<std::string> record{"Record Sternix"}, stop{"Stop Recording Sternix"}, none{};
  struct STEP {
    const char* name;
    void (*act)();
    std::set<std::string> shown;
  } steps[] = {
      {"a recording of the unit's own", [] { T_KEELAR_vRecord(1); }, stop},
      {"kept", [] { T_KEELAR_vRecord(0); T_KEELAR_vSaveRecording(); KEELAR_TEST_vServeRequests(); }, record},
      {"a position hold", [] { KEELAR_vStatusChange(KEELAR_STATUS_STAYVO, 0); }, none},
      {"navigation cancelled", [] { KEELAR_vStatusChange(KEELAR_STATUS_NAVIGATION_CANCELLED, 0); }, record},
      {"a recording on the autopilot", [] { KEELAR_vStatusChange(KEELAR_STATUS_RECORDING, 1); }, stop},
      {"its end", [] { KEELAR_vStatusChange(KEELAR_STATUS_RECORDING, 0); }, record},
  };
  std::set<std::string> shown;
  for (const STEP& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    PumpNav();
    shown = RecordItems(shown);
    EXPECT_EQ(shown, s.shown);
  }
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), 0, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
}

// The group tree's removals asked of the waypoint manager (group, item).
std::vector<std::pair<U16, U16>> s_removals;
void vRemoval(U16 u16Group, U16 u16Item) { s_removals.emplace_back(u16Group, u16Item); }

// The autopilot deletes the stored track of the last index, 49 (a track
// from the autopilot is linked into the default group as 0x4C31): its slot
// empties and the waypoint manager removes item 0x4C31 from the whole tree;
// the track of index 48 stays.
TEST_F(KeelarRecord, DeletingTheTrackOfIndex49RemovesItsLinks) {
  auto* s = static_cast<STERNIX*>(calloc(1, sizeof(STERNIX)));
  U16 last = NAV_NONE_ID;
  for (U32 i = 0; i < NAV_STERNIXS; ++i) {
    memset(s, 0, sizeof *s);
    snprintf(s->tHeader.sName, sizeof s->tHeader.sName, "T%02u", (unsigned)i);
    s->tHeader.nCount = 2;
    s->tHeader.u64UID = 0x600000000000ull + i;
    s->aTrackPoints[0] = Mercator(45.0 + 0.001 * i, -93.0);
    s->aTrackPoints[1] = Mercator(45.0 + 0.001 * i, -93.001);
    last = T_NAV_u16SaveSternixFromKeelar(s);
  }
  ASSERT_EQ(last, 49u);
  const U16 group = T_NAV_GROUP_DATA_nGetDefaultGroup();
  ASSERT_EQ(NAV_u16MakeSternixId(49), 0x4C31u);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bIsInGroup(group, 0x4C31, nullptr));
  GMSG_KELR_U_STERNIX g{};
  ASSERT_TRUE(T_KEELAR_bSternixToGmsg(&g, T_NAV_pGetSternix(49), TRUE, TRUE));
  GMSG_INFO info{};
  info.pStructMsg = &g;
  s_removals.clear();
  T_NAV_GROUP_vDeleteAllInstancesFromGroup_Install(&vRemoval);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(T_KEELAR_bGmsgDeleteSternix(M_KEELAR, &info, nullptr, nullptr));
  const std::string trace = testing::internal::GetCapturedStdout();
  T_NAV_GROUP_vDeleteAllInstancesFromGroup_Install(nullptr);
  H_MEMORY_vFree(g.daPoints.pData);
  free(s);
  EXPECT_EQ(T_NAV_pGetSternix(49)->tHeader.nCount, 0u);
  const std::vector<std::pair<U16, U16>> removals = {{T_NAV_GROUP_DATA_nGetRootGroup(), (U16)0x4C31}};
  EXPECT_EQ(s_removals, removals);
  EXPECT_NE(trace.find("KEELAR: recorded track 49 deleted, item 0x4C31"), std::string::npos) << trace;
  EXPECT_EQ(T_NAV_pGetSternix(48)->tHeader.nCount, 2u);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInGroup(group, 0x4C30, nullptr));
}

}  // namespace
