// Threading test: also runs under ThreadSanitizer.
// The wireless remote task with the serial-port and NMEA tasks of a unit in
// normal operation, the remote's dongle simulated on the far end of port 0.
// The unit runs on the test clock, which stands still unless a case moves
// it. The tasks the remote task talks to are stand-ins: their keys name
// mailboxes the cases read (the view task's TVUE the view mailbox, the menu
// task's TMNU the menu mailbox, the keyboard task's TKBD the dummy one); the
// view keys go to the view-key task's mailbox.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/common/view_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_truetype.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/platform/platform.h"
#include "source/nav/t_nav_gps.h"
#include "source/serial/serial_upcalls.h"
#include "source/serial/t_btremote.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_menu.h"
#include "source/ui/t_menu_int.h"
#include "source/ui/ui_install.h"
#include "tests/serial/serial_peer.h"
#include "tests/support/db_test_env.h"
#include "tests/support/dongle_sim.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"
#include "tests/support/wait_for.h"

namespace {

[[maybe_unused]] dbtest::TempInstall& s_install = dbtest::Install();

std::atomic<int> s_nMarks{0};
void vMarkRecorder(void) { s_nMarks.fetch_add(1); }

// One message a stand-in mailbox received, with the fields the cases check.
struct Mail {
  CMD_ID cmd;
  U32 key = 0;
  KEY_STATE state = KEY_UP;
  CURSOR_POSITION cursor = CURSOR_UP;
  LAYER_ID layer = NO_VIEW_PRIORITY;
  DRAW_FUNCTION* pDraw = nullptr;
  BOOLEAN bPowerOff = FALSE;
};

std::vector<Mail> Take(MBOX mbox) {
  std::vector<Mail> out;
  while (void* p = L_MBOX_Receive(mbox)) {
    Mail m{static_cast<GENERIC_MESSAGE*>(p)->Cmd};
    if (m.cmd == CMD_ID_KEY_CHANGE) {
      const auto* k = static_cast<MSG_KEY_CHANGE*>(p);
      m.key = k->key;
      m.state = k->state;
      m.cursor = k->cursor;
    } else if (m.cmd == CMD_ID_REGISTER_LAYER) {
      const auto* r = static_cast<MSG_REGISTER_LAYER*>(p);
      m.layer = r->layer;
      m.pDraw = r->pDrawFunction;
    } else if (m.cmd == CMD_ID_UNREGISTER_LAYER) {
      m.layer = static_cast<MSG_UNREGISTER_LAYER*>(p)->layer;
    } else if (m.cmd == CMD_ID_INITIATE_SHUTDOWN) {
      m.bPowerOff = static_cast<MSG_INITIATE_SHUTDOWN*>(p)->bPowerOff;
    }
    H_MEMORY_vDumpMail(p);
    out.push_back(m);
  }
  return out;
}

int Count(const std::vector<Mail>& mails, CMD_ID cmd) {
  int n = 0;
  for (const Mail& m : mails) n += m.cmd == cmd ? 1 : 0;
  return n;
}

std::vector<Mail> Layer(const std::vector<Mail>& mails, LAYER_ID layer) {
  std::vector<Mail> out;
  for (const Mail& m : mails) {
    if ((m.cmd == CMD_ID_REGISTER_LAYER || m.cmd == CMD_ID_UNREGISTER_LAYER) && m.layer == layer) out.push_back(m);
  }
  return out;
}

// The layer's mails of mbox, taken until one has come: the task posts it
// just after the change a step waits for.
std::vector<Mail> LayerMails(MBOX mbox, LAYER_ID layer) {
  std::vector<Mail> got;
  (void)WaitFor([&] {
    for (const Mail& m : Layer(Take(mbox), layer)) got.push_back(m);
    return !got.empty();
  });
  return got;
}

std::vector<Mail> KeyChanges(const std::vector<Mail>& mails) {
  std::vector<Mail> out;
  for (const Mail& m : mails) {
    if (m.cmd == CMD_ID_KEY_CHANGE) out.push_back(m);
  }
  return out;
}

U32 u32Key(const char* k) {
  U32 v = 0;
  (void)H_DATABASE_bFetchU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), &v);
  return v;
}

void vSet(const char* k, U32 v, DATA_TYPE type = D_UNKNOWN) {
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, type, nullptr,
                                        DB_NO_TIMEOUT);
}

// The unit, started once for every case of the program.
class Remote : public ::testing::Test {
 protected:
  static DongleSim* s_dongle;

  static void SetUpTestSuite() {
    (void)G_TRUETYPE_bInit();
    PLATFORM_vTestClockEnable(1000000000000ull, 1781526896);
    TEST_vStartSerialAndNmea();
    vSet("TVUE", M_VIEW, D_MAILBOX);
    vSet("TMNU", M_MENU, D_MAILBOX);
    vSet("TKBD", M_DUMMY, D_MAILBOX);
    vSet("CVEW", 44);  // the 2D sonar view
    T_NAV_vHandleMark_Install(&vMarkRecorder);
    ASSERT_EQ(L_TASK_Start(TASK_BTREMOTETASK), lsSUCCESS);
    ASSERT_TRUE(WaitFor([] { return u32Key("TBTR") == (U32)M_BT_REMOTE; }));
    // The serial-port task's start-up period passes (its input is dropped
    // until then).
    (void)Advance([] { return false; }, 3000);
    s_dongle = new DongleSim;
    ASSERT_TRUE(s_dongle->Open(dbtest::Install().install));
    // The dongle answers its first contact's status request.
    s_dongle->SetAutoAck(true);
    s_dongle->Hello();
    s_dongle->Mode(5);
    ASSERT_TRUE(WaitFor([] { return u32Key("IBTR") == 1 && u32Key("IBTD") == 1; }));
  }

  void SetUp() override {
    ASSERT_NE(s_dongle, nullptr);
    dongle().SetAutoAck(true);
    Present();
    Drain();
    dongle().Forget();
  }

  DongleSim& dongle() { return *s_dongle; }

  // The dongle reports its normal mode (after another one, so the change
  // shows): when IBTR is 1 again, everything sent before is handled.
  void Present() {
    dongle().Mode(3);
    ASSERT_TRUE(WaitFor([] { return u32Key("IBTR") == 0; }));
    dongle().Mode(5);
    ASSERT_TRUE(WaitFor([] { return u32Key("IBTR") == 1; }));
  }

  static void Drain() {
    (void)Take(M_VIEW);
    (void)Take(M_MENU);
    (void)Take(M_DUMMY);
    (void)Take(M_VIEWKEY);
    (void)Take(M_NAV);
  }

  // Moves the test clock on in steps until done() holds; the time moved,
  // or -1 when limit_ms passed first.
  template <typename F>
  static long Advance(F done, long limit_ms, long step_ms = 100) {
    for (long moved = 0; moved <= limit_ms; moved += step_ms) {
      // Each step is handled before the next one. done() may take what it
      // looks at: it is asked once per look.
      for (int i = 0; i < 20; ++i) {
        if (done()) return moved;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      PLATFORM_vTestClockAdvanceMs((U32)step_ms);
    }
    return -1;
  }
};
DongleSim* Remote::s_dongle = nullptr;

// ------------------------------------------------------------ the dongle

TEST_F(Remote, PairsANewRemote) {
  // The dongle's status is acknowledged with its own checksum characters.
  // (An acknowledgement of the status before may come first.)
  dongle().Mode(5);
  const std::string status = TEST_sNmeaSentence("PVRQ101,01,05");
  const std::string ack = TEST_sNmeaSentence("PVRQ125," + status.substr(status.find('*') + 1, 2)).substr(0, 14);
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& heard : dongle().HeardBeginning("$PVRQ125")) {
      if (heard.sentence == ack) return true;
    }
    return false;
  })) << "no " << ack;

  // "Sync New Remote": the dongle is asked to scan (mode 4), the menus
  // close, the pairing message is shown and the unit's keys come to the
  // remote task.
  T_BTREMOTE_vSyncNewRemote();
  ASSERT_TRUE(WaitFor([&] { return !dongle().HeardBeginning("$PVRQ126").empty(); }));
  const DongleSim::Heard ask = dongle().HeardBeginning("$PVRQ126")[0];
  EXPECT_EQ(ask.sentence + "\r\n", TEST_sNmeaSentence("PVRQ126,04"));
  EXPECT_TRUE(ask.bChecksumOk);
  // (The menus' own layers go with the menus.)
  std::vector<Mail> view = LayerMails(M_VIEW, INFO_BT_CONF_LAYER);
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].cmd, CMD_ID_REGISTER_LAYER);
  EXPECT_EQ(view[0].pDraw, &T_BTREMOTE_vRenderSyncMessage);

  // Scanning, then the new remote is paired: the message goes.
  dongle().Mode(4);
  ASSERT_TRUE(WaitFor([] { return u32Key("IBTR") == 0; }));
  EXPECT_TRUE(Layer(Take(M_VIEW), INFO_BT_CONF_LAYER).empty());
  dongle().Mode(5);
  ASSERT_TRUE(WaitFor([] { return u32Key("IBTR") == 1; }));
  view = LayerMails(M_VIEW, INFO_BT_CONF_LAYER);
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].cmd, CMD_ID_UNREGISTER_LAYER);
  EXPECT_EQ(view[0].layer, INFO_BT_CONF_LAYER);
  // The key registration is dropped with it.
  int dropped = 0;
  EXPECT_TRUE(WaitFor([&] { return (dropped += Count(Take(M_DUMMY), CMD_ID_UNREGISTER_FOR_KEYS)) >= 1; }));
  EXPECT_EQ(dropped, 1);
}

TEST_F(Remote, PairingMessageGoesWithTheUnitsViewKey) {
  T_BTREMOTE_vSyncNewRemote();
  ASSERT_TRUE(WaitFor([] { return Layer(Take(M_VIEW), INFO_BT_CONF_LAYER).size() == 1; }));
  auto unitKey = [](U32 key) {
    auto* k = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
    memset(k, 0, sizeof *k);
    k->Header.Cmd = CMD_ID_KEY_CHANGE;
    k->key = key;
    k->state = KEY_DOWN;
    ASSERT_EQ(L_MBOX_Send(M_BT_REMOTE, k, 3, 0), lsSUCCESS);
  };
  // A unit key other than code 8 leaves the message.
  unitKey(2);
  dongle().Mode(3);
  ASSERT_TRUE(WaitFor([] { return u32Key("IBTR") == 0; }));
  EXPECT_TRUE(Take(M_VIEW).empty());
  unitKey(8);
  std::vector<Mail> view;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<Mail> got = Take(M_VIEW);
    view.insert(view.end(), got.begin(), got.end());
    return !view.empty();
  }));
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].cmd, CMD_ID_UNREGISTER_LAYER);
  EXPECT_EQ(view[0].layer, INFO_BT_CONF_LAYER);
  // The dongle's normal mode later finds nothing to remove.
  dongle().Mode(5);
  ASSERT_TRUE(WaitFor([] { return u32Key("IBTR") == 1; }));
  EXPECT_TRUE(Take(M_VIEW).empty());
}

TEST_F(Remote, RequestResentEachSecondUntilAcknowledged) {
  dongle().SetAutoAck(false);
  T_BTREMOTE_vSyncNewRemote();
  ASSERT_TRUE(WaitFor([&] { return dongle().HeardBeginning("$PVRQ126").size() == 1; }));
  for (size_t sent = 2; sent <= 4; ++sent) {
    ASSERT_GE(Advance([&] { return dongle().HeardBeginning("$PVRQ126").size() == sent; }, 5000), 0) << sent;
  }
  const std::vector<DongleSim::Heard> asks = dongle().HeardBeginning("$PVRQ126");
  for (size_t i = 1; i < asks.size(); ++i) {
    EXPECT_EQ(asks[i].sentence, asks[0].sentence);
    EXPECT_EQ(asks[i].ms - asks[i - 1].ms, 1000u) << i;
  }
  // Acknowledged: no more.
  dongle().Ack(DongleSim::ChecksumOf(asks[0].sentence));
  Present();
  const size_t before = dongle().HeardBeginning("$PVRQ126").size();
  PLATFORM_vTestClockAdvanceMs(3000);
  Present();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(dongle().HeardBeginning("$PVRQ126").size(), before);
  dongle().Mode(5);
}

TEST_F(Remote, AbsenceReportedBetween46And61SecondsAfterTheLastMessage) {
  // The last message: the dongle's normal mode (IBTR 0 to 1) of SetUp.
  const long moved = Advance([] { return u32Key("IBTD") == 0; }, 70000, 250);
  ASSERT_GE(moved, 0);
  EXPECT_GE(moved, 46000);
  EXPECT_LE(moved, 61000);
  EXPECT_EQ(u32Key("IBTR"), 0u);
  // The next message, whatever it is, makes it present again.
  dongle().Battery(60);
  EXPECT_TRUE(WaitFor([] { return u32Key("IBTD") == 1; }));
}

// ------------------------------------------------------------ keys

TEST_F(Remote, BothViewKeysTogetherAreIgnoredUntilAKeyIsReleased) {
  dongle().Key(DongleSim::VIEW1, true);   // the previous view
  dongle().Key(DongleSim::VIEW2, true);   // both together: ignored
  dongle().Key(DongleSim::PLUS, true);    // and every press until a release
  dongle().Key(DongleSim::PLUS, false);   // the release ends it
  dongle().Key(DongleSim::VIEW2, true);   // the next view
  dongle().Key(DongleSim::VIEW2, false);
  Present();
  const std::vector<Mail> keys = KeyChanges(Take(M_VIEWKEY));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, 8u);
  EXPECT_EQ(keys[0].state, KEY_DOWN);
  EXPECT_EQ(keys[1].key, 2u);
  EXPECT_TRUE(KeyChanges(Take(M_MENU)).empty());
}

struct MenuCase {
  const char* name;
  U32 choice;     // of SK13, the 2D sonar's MENU press
  CMD_ID eOpens;  // what the menu task is asked to show
};

TEST_F(Remote, MenuKeyStepsTheChosenSetting) {
  const MenuCase cases[] = {
      // Beam Select: the setting's own item, found in the Sonar tab.
      {"own item", 0, CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU},
      // Sonar: a temporary Off/On item.
      {"temporary item", 4, CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    vSet("SK13", c.choice);
    Present();
    Drain();
    dongle().Key(DongleSim::MENU, true);
    dongle().Key(DongleSim::MENU, false);
    Present();
    // The item is opened, not shown, and stepped once to its next value.
    const std::vector<Mail> menu = Take(M_MENU);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].cmd, c.eOpens);
    EXPECT_EQ(menu[1].key, 16u);
    EXPECT_EQ(menu[1].state, KEY_DOWN);
    EXPECT_EQ(menu[1].cursor, CURSOR_EAST);
    EXPECT_EQ(menu[2].state, KEY_UP);
    // The message box shows it until the confirmation timer ends 2 s later.
    bool bBox = false;
    for (const Mail& m : Take(M_VIEW)) bBox = bBox || m.pDraw == &T_BTREMOTE_vRenderMessageBox;
    EXPECT_TRUE(bBox);
    const long moved = Advance(
        [] {
          for (const Mail& m : Take(M_VIEW)) {
            if (m.cmd == CMD_ID_UNREGISTER_LAYER && m.layer == INFO_BT_CONF_LAYER) return true;
          }
          return false;
        },
        3000);
    EXPECT_GE(moved, 2000);
    EXPECT_LE(moved, 2100);
  }
}

TEST_F(Remote, MenuHeldTriggersAtOneSecond) {
  vSet("SK14", 0);
  Present();
  Drain();
  dongle().Key(DongleSim::MENU, true);
  Present();  // the press is handled: its time is now
  std::vector<Mail> menu;
  const long moved = Advance(
      [&] {
        const std::vector<Mail> got = Take(M_MENU);
        menu.insert(menu.end(), got.begin(), got.end());
        return KeyChanges(menu).size() == 2;
      },
      3000, 50);
  EXPECT_GE(moved, 1000);
  EXPECT_LE(moved, 1050);
  EXPECT_EQ(menu[0].cmd, CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU);
  dongle().Key(DongleSim::MENU, false);
  Present();
  EXPECT_TRUE(KeyChanges(Take(M_MENU)).empty());
}

struct MarkCase {
  const char* name;
  U32 sk01;          // the stored choice
  U32 sk01After;     // the key after the task has read it
};

TEST_F(Remote, MarkHeldPowersOffByDefault) {
  const MarkCase cases[] = {
      {"power off", 0, 0},
      // A choice outside the table (a PC wrote it) is not used: Power Off.
      {"choice outside the table", 9, 0},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    vSet("SK01", c.sk01);
    Present();
    EXPECT_EQ(u32Key("SK01"), c.sk01After);
    Drain();
    const int marks = s_nMarks.load();
    dongle().Key(DongleSim::MARK, true);
    Present();
    std::vector<Mail> kbd;
    ASSERT_GE(Advance(
                  [&] {
                    const std::vector<Mail> got = Take(M_DUMMY);
                    kbd.insert(kbd.end(), got.begin(), got.end());
                    return Count(kbd, CMD_ID_INITIATE_SHUTDOWN) == 1;
                  },
                  3000),
              1000);
    for (const Mail& m : kbd) {
      if (m.cmd == CMD_ID_INITIATE_SHUTDOWN) EXPECT_TRUE(m.bPowerOff);
    }
    dongle().Key(DongleSim::MARK, false);
    Present();
    EXPECT_EQ(s_nMarks.load(), marks);  // no waypoint

    // A short press marks a waypoint and powers nothing off.
    dongle().Key(DongleSim::MARK, true);
    dongle().Key(DongleSim::MARK, false);
    Present();
    EXPECT_EQ(s_nMarks.load(), marks + 1);
    EXPECT_EQ(Count(Take(M_DUMMY), CMD_ID_INITIATE_SHUTDOWN), 0);
  }
}

TEST_F(Remote, ThreeSixtyViewIsInert) {
  vSet("CVEW", 56);
  Present();
  Drain();
  for (auto key : {DongleSim::PLUS, DongleSim::MINUS, DongleSim::MENU}) {
    dongle().Key(key, true);
    dongle().Key(key, false);
  }
  Present();
  EXPECT_TRUE(Take(M_MENU).empty());
  EXPECT_TRUE(Take(M_NAV).empty());
  vSet("CVEW", 44);
  Present();
}

TEST_F(Remote, CheckBoxChoosesOneChoiceOfItsKey) {
  // Map entries: SK12 choices 0 to 4 first, then SK13 0 to 6 (5 to 11),
  // SK14 0 to 6 (12 to 18).
  vSet("SK14", 3);
  Present();
  T_BTREMOTE_bSelect(5 + 2);
  ASSERT_TRUE(WaitFor([] { return u32Key("SK13") == 2; }));
  for (U32 i = 5; i <= 11; ++i) EXPECT_EQ(T_BTREMOTE_bIsSelected(i), i == 7 ? 1u : 0u) << i;
  for (U32 i = 12; i <= 18; ++i) EXPECT_EQ(T_BTREMOTE_bIsSelected(i), i == 12 + 3 ? 1u : 0u) << i;
  // A key written elsewhere (a PC tool) moves the check with it; a choice
  // outside the table moves it to the first row and writes that back.
  vSet("SK13", 5);
  Present();
  EXPECT_EQ(T_BTREMOTE_bIsSelected(5 + 5), 1u);
  vSet("SK13", 40);
  Present();
  EXPECT_EQ(u32Key("SK13"), 0u);
  EXPECT_EQ(T_BTREMOTE_bIsSelected(5), 1u);
  EXPECT_EQ(T_BTREMOTE_bIsSelected(5 + 5), 0u);
  EXPECT_EQ(T_BTREMOTE_bIsSelected(1234), 0u);
}

// ------------------------------------------------------------ screens

TEST_F(Remote, DataBarPages) {
  COLOR_vResetColorTable();
  vSet("SLNG", 0);
  auto f32 = [](const char* k, F32 v, DATA_TYPE t) {
    (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL, t, nullptr,
                                            DB_NO_TIMEOUT);
  };
  vSet("YUDP", U_FEET);
  vSet("SUSP", U_KNOTS);
  vSet("SUDS", U_FEET);
  // Course and bearing in degrees true: their unit begins with the code
  // page's degree sign.
  vSet("SUHD", U_DEG_TRUE);
  f32("IDEP", 12.4f, D_DEPTH);
  f32("ISPD", 4.5f, D_SPEED);
  f32("IHDG", 231.0f, D_HEADING);
  f32("IVLT", 12.6f, D_VOLTAGE);
  f32("IXTE", 85.0f, D_DISTANCE);
  f32("IBRG", 47.0f, D_HEADING);
  vSet("BDEP", FCID("IDEP"), D_FCID);
  vSet("BSPD", FCID("ISPD"), D_FCID);
  vSet("BHDG", FCID("IHDG"), D_FCID);
  vSet("BVLT", FCID("IVLT"), D_FCID);
  vSet("BXTE", FCID("IXTE"), D_FCID);
  vSet("BBRG", FCID("IBRG"), D_FCID);

  // DATA_BOX pressed: the data bar is shown.
  dongle().Battery(80);
  dongle().Key(DongleSim::DATA_BOX, true);
  dongle().Key(DongleSim::DATA_BOX, false);
  Present();
  std::vector<Mail> view = Take(M_VIEW);
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].layer, INFO_BT_REMOTE_LAYER);
  EXPECT_EQ(view[0].pDraw, &T_BTREMOTE_vDrawRemoteInfoLayer);
  {
    Canvas canvas(800, 600);
    T_BTREMOTE_vDrawRemoteInfoLayer(canvas.bmp(), nullptr);
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, "serial/remote_data_bar_1");
  }

  // DATA_BOX held: page 2; a low battery draws its gauge in red.
  dongle().Battery(15);
  dongle().Key(DongleSim::DATA_BOX, true);
  Present();
  ASSERT_GE(Advance([] { return T_BTREMOTE_u32DataBarPage() == 2; }, 3000), 1000);
  dongle().Key(DongleSim::DATA_BOX, false);
  Present();
  {
    Canvas canvas(800, 600);
    T_BTREMOTE_vDrawRemoteInfoLayer(canvas.bmp(), nullptr);
    ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, "serial/remote_data_bar_2");
  }

  // A value no longer valid blinks: drawn at every other drawing of the
  // page, the valid ones at every drawing.
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IBRG"), 47.0f, P_NORMAL, D_HEADING, nullptr, 1);
  PLATFORM_vTestClockAdvanceMs(2500);
  {
    BOOLEAN bValid = TRUE;
    F32 f = 0;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("IBRG"), &f, &bValid));
    ASSERT_FALSE(bValid);
    // Black pixels in the bearing's quadrant (lower right), and in the
    // course's (lower left).
    auto inked = [](const Canvas& c, int x0, int x1) {
      int n = 0;
      for (int y = 310; y < 600; ++y) {
        for (int x = x0; x < x1; ++x) n += c.pixels[(size_t)y * c.pitch + x] == 0x0000 ? 1 : 0;
      }
      return n;
    };
    int shown = 0;
    for (int i = 0; i < 4; ++i) {
      Canvas c(800, 600);
      T_BTREMOTE_vDrawRemoteInfoLayer(c.bmp(), nullptr);
      EXPECT_GT(inked(c, 0, 396), 1000) << i;
      shown += inked(c, 404, 800) > 1000 ? 1 : 0;
    }
    EXPECT_EQ(shown, 2);
  }

  // Any other remote key hides it.
  Drain();
  dongle().Key(DongleSim::VIEW2, true);
  dongle().Key(DongleSim::VIEW2, false);
  Present();
  view = Take(M_VIEW);
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].cmd, CMD_ID_UNREGISTER_LAYER);
  EXPECT_EQ(view[0].layer, INFO_BT_REMOTE_LAYER);
}

TEST_F(Remote, MessageBoxOfChartDeclutter) {
  COLOR_vResetColorTable();
  // The vendor's chart view: MENU runs the Chart Declutter row, whose box
  // states "On".
  vSet("CVEW", 21);
  vSet("SCSL", 1);
  vSet("SK63", 1);
  Present();
  Drain();
  dongle().Key(DongleSim::MENU, true);
  dongle().Key(DongleSim::MENU, false);
  Present();
  bool bBox = false;
  for (const Mail& m : Take(M_VIEW)) bBox = bBox || m.pDraw == &T_BTREMOTE_vRenderMessageBox;
  ASSERT_TRUE(bBox);
  Canvas canvas(800, 600);
  T_BTREMOTE_vRenderMessageBox(canvas.bmp(), nullptr);
  ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, "serial/remote_message_box");
  vSet("CVEW", 44);
  Present();
}

TEST_F(Remote, PairingMessagePicture) {
  COLOR_vResetColorTable();
  Canvas canvas(800, 600);
  T_BTREMOTE_vRenderSyncMessage(canvas.bmp(), nullptr);
  ExpectMatchesGolden(canvas.pixels.data(), canvas.width, canvas.height, canvas.pitch, "serial/remote_pairing_message");
}

}  // namespace

// ------------------------------------------------------------ chart and navigation settings

// The remote steps the chart and navigation settings through the items the
// navigation registers in the "Chart" and "Nav" tabs: the menu task runs here
// for real (after the cases above, which read its mailbox themselves), and
// the navigation registers its items as when a position source is first
// heard.
BOOLEAN bLakeChartOnCard(U32 u32Device) { return u32Device == 0 ? TRUE : FALSE; }

// Whether the "Chart" tab holds an item of this record.
bool bOnChartTab(DB_TEXT_RECORD pItem) {
  bool bFound = false;
  L_MUTEX_LockWait(RES_MENU);
  for (const MENU_TAB& tab : s_mainMenuTabs) {
    if (tab.pTabTitle != g_MENU_txtChartTab) continue;
    for (const MENU_ITEM* p = tab.pFirstItem; p != nullptr; p = p->pNextMenu) bFound = bFound || p->pMenuTitle == pItem;
  }
  L_MUTEX_Unlock(RES_MENU);
  return bFound;
}

class RemoteChartSettings : public Remote {
 protected:
  static void SetUpTestSuite() {
    if (s_dongle == nullptr) Remote::SetUpTestSuite();
    vSet("SUSR", M_ADVANCED);
    vSet("YUDP", U_METRES);
    vSet("SUDS", U_METRES);
    U_CHART_GENERIC_bIsLakeChartOnCard_Install(&bLakeChartOnCard);
    UI_vInstall();  // the menu task itself
    // The settings as their defaults leave them before the items are
    // registered: an item takes its value's form from its key.
    for (const char* k : {"SNCR"}) {
      (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 0.0f, P_NORMAL, D_DISTANCE,
                                              nullptr, DB_NO_TIMEOUT);
    }
    for (const char* k : {"SCSD", "SCHZ", "SCHD", "SCHR", "SCLO"}) {
      (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 0.0f, P_NORMAL, D_DEPTH,
                                              nullptr, DB_NO_TIMEOUT);
    }
    ASSERT_EQ(L_MBOX_DefineSema(M_MENU, SEMA_MBOX_MENU), lsSUCCESS);
    Drain();
    ASSERT_EQ(L_TASK_Start(TASK_MENUTASK), lsSUCCESS);
    ASSERT_TRUE(WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_MBOX_MENU) == TASK_MENUTASK; }));
    auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(msg, 0, sizeof *msg);
    msg->Cmd = CMD_ID_RUN_SYSTEM;
    ASSERT_EQ(L_MBOX_Send(M_MENU, msg, 3, 0), lsSUCCESS);
    ASSERT_TRUE(WaitFor([] { return u32Key("TMNU") == (U32)M_MENU; }));
  }

  void SetUp() override {
    ASSERT_NE(s_dongle, nullptr);
    dongle().SetAutoAck(true);
    Present();
    (void)Take(M_VIEW);
    (void)Take(M_DUMMY);
    (void)Take(M_VIEWKEY);
    (void)Take(M_NAV);
    dongle().Forget();
  }

  // The navigation's items for the open chart: a lake chart (IPCS 1) or
  // another (0).
  static void RegisterNavItems(U32 ipcs) {
    vSet("IPCS", ipcs);
    T_NAV_vHandleGPSDetected();
    // Handled once the menu task holds the item that comes or goes with the
    // chart.
    DB_TEXT_RECORD pItem = ipcs == 1 ? g_MENU_txtDepthColors : g_MENU_txtShadedDepth;
    ASSERT_TRUE(WaitFor([pItem] { return bOnChartTab(pItem); }));
  }
};

struct StepCase {
  const char* name;
  U32 ipcs;         // the open chart: 1 a lake chart
  U32 scsl;         // the chart choice: 0 the own lake chart when on a card, 1 the vendor's
  const char* map;  // the remote's key map
  U32 choice;       // its row
  enum DongleSim::Key key;
  const char* setting;
  bool bFloat;
  DATA_TYPE type;
  F32 before;
  F32 after;
};

F32 fSetting(const StepCase& c) {
  const FOURCHARID k = MAKE_FOURCHARID(c.setting[0], c.setting[1], c.setting[2], c.setting[3]);
  if (c.bFloat) {
    F32 f = -1.0f;
    (void)H_DATABASE_bFetchFloat(k, &f);
    return f;
  }
  U32 v = 0xFFFF;
  (void)H_DATABASE_bFetchU32(k, &v);
  return (F32)v;
}

TEST_F(RemoteChartSettings, KeysStepTheChartAndNavigationSettings) {
  using K = DongleSim;
  const StepCase cases[] = {
      // The vendor's chart (view 4): SK62 the +/- keys, SK63 the MENU key.
      {"casting rings +", 0, 1, "SK62", 1, K::PLUS, "SNCR", true, D_DISTANCE, 5.0f, 6.0f},
      {"casting rings -", 0, 1, "SK62", 1, K::MINUS, "SNCR", true, D_DISTANCE, 5.0f, 4.0f},
      {"shaded depth +", 0, 1, "SK62", 2, K::PLUS, "SCSD", true, D_DEPTH, 5.0f, 6.0f},
      {"chart detail level", 0, 1, "SK63", 0, K::MENU, "SCDL", false, D_UNKNOWN, 1.0f, 2.0f},
      {"chart orientation", 0, 1, "SK63", 2, K::MENU, "SCOR", false, D_UNKNOWN, 0.0f, 1.0f},
      {"chart aerial overlay", 0, 1, "SK63", 3, K::MENU, "SPCO", false, D_UNKNOWN, 0.0f, 1.0f},
      {"waypoint proximity flags", 0, 1, "SK63", 4, K::MENU, "SNWP", false, D_UNKNOWN, 0.0f, 1.0f},
      // The own lake chart (view 5): SK52 the +/- keys, SK53 the MENU key.
      {"lake: casting rings +", 1, 0, "SK52", 1, K::PLUS, "SNCR", true, D_DISTANCE, 2.0f, 3.0f},
      {"lake: depth colors +", 1, 0, "SK52", 2, K::PLUS, "SCDC", false, D_UNKNOWN, 4.0f, 5.0f},
      {"lake: depth colors -", 1, 0, "SK52", 2, K::MINUS, "SCDC", false, D_UNKNOWN, 4.0f, 3.0f},
      {"lake: shallow water highlight +", 1, 0, "SK52", 3, K::PLUS, "SCHZ", true, D_DEPTH, 1.0f, 1.25f},
      {"lake: depth highlight +", 1, 0, "SK52", 4, K::PLUS, "SCHD", true, D_DEPTH, 3.0f, 3.25f},
      {"lake: vessel offset", 1, 0, "SK53", 0, K::MENU, "SVOS", false, D_UNKNOWN, 0.0f, 1.0f},
      {"lake: chart orientation", 1, 0, "SK53", 1, K::MENU, "SCOR", false, D_UNKNOWN, 2.0f, 0.0f},
  };
  U32 ipcs = 0xFFFF;
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ipcs != ipcs) {
      ipcs = c.ipcs;
      RegisterNavItems(ipcs);
    }
    vSet("SCSL", c.scsl);
    vSet("CVEW", 21);  // a chart view
    vSet(c.map, c.choice);
    const FOURCHARID k = MAKE_FOURCHARID(c.setting[0], c.setting[1], c.setting[2], c.setting[3]);
    if (c.bFloat) {
      (void)H_DATABASE_bUpdateEverythingFloat(k, c.before, P_NORMAL, c.type, nullptr, DB_NO_TIMEOUT);
    } else {
      vSet(c.setting, (U32)c.before, c.type);
    }
    Present();
    dongle().Key(c.key, true);
    dongle().Key(c.key, false);
    Present();
    EXPECT_TRUE(WaitFor([&] { return std::fabs(fSetting(c) - c.after) < 0.001f; })) << fSetting(c);
    // The confirmation ends with its timer before the next case.
    (void)Advance([] { return false; }, 2200);
    (void)Take(M_VIEW);
  }
}
