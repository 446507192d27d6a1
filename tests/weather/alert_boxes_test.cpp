// The overlays the weather view task puts over every view and the keys they
// hold: the queue of weather warnings behind the banner, the receiver's
// alert message, the yes/no questions, and EXIT routed to them in order.
// The view task and the keyboard task are mailboxes read back here; the key
// registrations are kept as the keyboard task keeps them, one node per key
// and registration, one node per key removed by each release.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "source/graphics/g_bitmap.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/t_view.h"
#include "source/graphics/u_fonts.h"
#include "source/ui/t_keyboard.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"
#include "tests/support/key_mail.h"
#include "tests/weather/view_rig.h"

namespace {

using namespace weather_rig;

constexpr MBOX VIEW = M_VIEW;
constexpr MBOX KEYBOARD = M_KEYB;

// Mailbox 47's key nodes by key bit.
std::map<int, int> g_nodes;
// Takes the place of the keyboard task's registration through the install hook. It counts calls
// for M_SATWX only, adding one node for every set bit among the low 16 keys on each call, so
// registering the same key twice counts twice. It always reports success.
BOOLEAN bRegister(MBOX mbox, U32 keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  if (mbox != M_SATWX) return TRUE;
  for (int b = 0; b < 16; ++b) {
    if (keys & (1u << b)) ++g_nodes[b];
  }
  return TRUE;
}

class WeatherOverlays : public WeatherView {
 public:
  std::set<int> layers;
  // The hook stays installed for the whole suite and is removed afterwards.
  static void SetUpTestSuite() { U_KEYBOARD_bRegisterKeys_Install(&bRegister); }
  static void TearDownTestSuite() { U_KEYBOARD_bRegisterKeys_Install(nullptr); }
  // The keyboard and view mailbox entries are pointed at the mailboxes that Apply reads. Leftover
  // mail is then applied and the counters cleared, so each test starts with no nodes, no layers
  // and no pending clicks.
  void SetUp() override {
    WeatherView::SetUp();
    U_FONTS_vSelectFontSet(0);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), KEYBOARD, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingU32(VIEW_KEY_MAILBOX, VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    Apply();
    g_nodes.clear();
    layers.clear();
    Clicks();
  }
  void TearDown() override {
    // Reinitialising the task and applying what it sends leaves no overlay or key registration
    // behind for the next test.
    T_SATWX_vInit();
    Apply();
    WeatherView::TearDown();
  }
  // The releases and layer requests sent since the last call, applied.
  void Apply() {
    // Releases are applied before layer changes. A release removes one node for each key bit it
    // names, only for M_SATWX, and never goes below zero. All mail is freed whether it was used or
    // not.
    while (void* p = L_MBOX_Receive(KEYBOARD)) {
      const auto* m = static_cast<const MSG_UNREGISTER_FOR_KEYS*>(p);
      if (m->Header.Cmd == CMD_ID_UNREGISTER_FOR_KEYS && m->mailbox == M_SATWX) {
        for (int b = 0; b < 16; ++b) {
          if ((m->keys & (1u << b)) && g_nodes[b] > 0) --g_nodes[b];
        }
      }
      H_MEMORY_vFree(p);
    }
    while (void* p = L_MBOX_Receive(VIEW)) {
      const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
      // A register adds the layer to the set and an unregister removes it, so the set mirrors the
      // layers currently on view.
      if (g->Cmd == CMD_ID_REGISTER_LAYER) layers.insert((int)static_cast<const MSG_REGISTER_LAYER*>(p)->layer);
      if (g->Cmd == CMD_ID_UNREGISTER_LAYER) layers.erase((int)static_cast<const MSG_UNREGISTER_LAYER*>(p)->layer);
      H_MEMORY_vFree(p);
    }
  }
  // Nodes mailbox 47 holds for EXIT and for the cursor key.
  int ExitNodes() { return g_nodes[3]; }
  int CursorNodes() { return g_nodes[4]; }
  // 'g' good, 'b' bad, '-' none.
  static char Clicks() {
    const bool good = L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == lsSUCCESS;
    const bool bad = L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == lsSUCCESS;
    while (L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0) == lsSUCCESS) {
    }
    while (L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0) == lsSUCCESS) {
    }
    return good && !bad ? 'g' : (bad && !good ? 'b' : (good ? '?' : '-'));
  }
  // count is the key's repeat count. The tests use counts above 1 as repeats of a held key.
  void Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
    T_SATWX_vHandleMessage(TEST_pKeyChange(key, KEY_DOWN, cursor, count));
    Apply();
  }
  void Exit() { Key(KEY_MASK_EXIT); }
  void Warn(U8 type) {
    // The message is zeroed, and only the command and the alert type are set.
    auto* m = static_cast<MSG_SATWX_WARNING_ALERT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_WARNING_ALERT)));
    m->header.Cmd = CMD_ID_SATWX_WARNING_ALERT;
    m->u8AlertType = type;
    T_SATWX_vHandleMessage(m);
    Apply();
  }
  void Swxa(U32 v) {
    NewData("SWXA", (S32)v);
    Apply();
  }
  static SATWX_WARNING_STATE State() {
    SATWX_WARNING_STATE s{};
    T_SATWX_vReadWarningState(&s);
    return s;
  }
  // The pending warnings, oldest first.
  static std::vector<int> Pending() {
    const SATWX_WARNING_STATE s = State();
    std::vector<int> out;
    for (U32 i = s.u32Current, n = 0; n < SATWX_WARNING_RING && s.as16Type[i] != SATWX_WARNING_FREE; ++n) {
      out.push_back(s.as16Type[i]);
      i = (i + 1) % SATWX_WARNING_RING;
    }
    return out;
  }
  // The banner's text as drawn (the advisory of the entry on view).
  static std::string BannerText() {
    const SATWX_WARNING_STATE s = State();
    if (!s.bBannerInUse) return "";
    return std::string("Weather Alert: ") + T_SATWX_pBannerAdvisoryText((U8)s.as16Type[s.u32Current]);
  }
  // Messages of the command sent to the data task since the last call.
  static int DataCommands(CMD_ID cmd) {
    int n = 0;
    while (void* p = L_MBOX_Receive(M_SATWX_DATA)) {
      if (static_cast<GENERIC_MESSAGE*>(p)->Cmd == cmd) ++n;
      H_MEMORY_vFree(p);
    }
    return n;
  }
  static int NvmClears() { return DataCommands(CMD_ID_SATWX_DIAGNOSTIC_CLEAR_NVM); }
};

// ------------------------------------------------------------ warning queue
TEST_F(WeatherOverlays, WarningsQueueOnceEachAndExitRetiresThemInOrder) {
  Warn(0x00);
  EXPECT_TRUE(layers.count(SATWX_ALERT_BANNER_LAYER));
  EXPECT_EQ(1, ExitNodes());
  Warn(0x21);
  // Repeats of a type already pending are dropped, so only 0x00, 0x21 and 0x35 are queued.
  Warn(0x00);  // pending already
  Warn(0x21);
  Warn(0x35);
  EXPECT_EQ((std::vector<int>{0x00, 0x21, 0x35}), Pending());
  EXPECT_EQ(1, ExitNodes()) << "the banner registers its keys once";
  const char* const shown[] = {"Weather Alert: Tornado Watch", "Weather Alert: Severe Thunderstorm",
                               "Weather Alert: Flood"};
  for (const char* text : shown) {
    SCOPED_TRACE(text);
    EXPECT_EQ(text, BannerText());
    EXPECT_TRUE(layers.count(SATWX_ALERT_BANNER_LAYER));
    Exit();
    // Each EXIT retires the warning on view and moves the banner to the next one, oldest first.
    EXPECT_EQ('g', Clicks());
  }
  EXPECT_FALSE(State().bBannerInUse);
  EXPECT_FALSE(layers.count(SATWX_ALERT_BANNER_LAYER));
  EXPECT_EQ(0, ExitNodes()) << "the banner's release pairs its registration";
}

TEST_F(WeatherOverlays, NoAdvisoryWaitsWithoutABanner) {
  // A "none" advisory (0x80) is queued without raising the banner. The next warning raises the
  // banner, and the queued 0x80 shows first.
  Warn(SATWX_ADVISORY_NONE);
  EXPECT_FALSE(State().bBannerInUse);
  EXPECT_FALSE(layers.count(SATWX_ALERT_BANNER_LAYER));
  EXPECT_EQ((std::vector<int>{0x80}), Pending());
  Warn(0x53);
  EXPECT_TRUE(layers.count(SATWX_ALERT_BANNER_LAYER));
  EXPECT_EQ("Weather Alert: Unknown Advisory", BannerText()) << "the queued 0x80 shows first";
  Exit();
  EXPECT_EQ("Weather Alert: Gale", BannerText());
}

TEST_F(WeatherOverlays, CodeFFIsAWarningLikeAnyOtherAndKeepsItsSuccessors) {
  // 0xFF queues and shows as an unknown advisory. Retiring it must still bring up the warning
  // queued behind it.
  Warn(0xFF);
  Warn(0x21);
  EXPECT_EQ((std::vector<int>{0xFF, 0x21}), Pending());
  EXPECT_EQ("Weather Alert: Unknown Advisory", BannerText());
  Exit();
  EXPECT_EQ("Weather Alert: Severe Thunderstorm", BannerText()) << "the warning behind 0xFF was lost";
  Exit();
  EXPECT_FALSE(State().bBannerInUse);
}

TEST_F(WeatherOverlays, SameTypeQueuedAgainOnlyWhilePendingEntriesWrap) {
  // 45 warnings seen and retired bring both indices to entry 45.
  for (int i = 0; i < 45; ++i) {
    Warn((U8)(0x40 + i % 2));
    Exit();
  }
  ASSERT_EQ(45u, State().u32Current);
  ASSERT_EQ(45u, State().u32Next);
  for (U8 t : {0x01, 0x11, 0x12, 0x13, 0x14, 0x20}) Warn(t);  // entries 45-49 and 0
  ASSERT_EQ(1u, State().u32Next);
  // When the pending entries wrap past the end of the ring, a second 0x01 is queued even though
  // 0x01 is already pending.
  Warn(0x01);  // the pending entries wrap: no duplicate check
  EXPECT_EQ((std::vector<int>{0x01, 0x11, 0x12, 0x13, 0x14, 0x20, 0x01}), Pending());
}

TEST_F(WeatherOverlays, FullRingRefusesNewWarningsAndKeepsTheOldest) {
  std::vector<int> expected;
  // Fills every ring slot with types 0 to RING - 1. One more warning is refused, and the oldest
  // warning stays on the banner.
  for (int i = 0; i < SATWX_WARNING_RING; ++i) {
    Warn((U8)i);
    expected.push_back(i);
  }
  ASSERT_EQ(expected, Pending());
  Warn(0x7E);
  EXPECT_EQ(expected, Pending()) << "a 51st warning overwrote a pending one";
  EXPECT_EQ("Weather Alert: Tornado Watch", BannerText());
  // Retiring the oldest warning frees its slot, so 0x7E now goes in at the end.
  Exit();
  Warn(0x7E);  // room again
  expected.erase(expected.begin());
  expected.push_back(0x7E);
  EXPECT_EQ(expected, Pending());
}

// ------------------------------------------------------------ receiver alert
TEST_F(WeatherOverlays, ReceiverAlertFollowsSwxaAndExit) {
  struct {
    U32 swxa;
    bool shown;
  } const steps[] = {{1, true}, {2, true}, {3, false}, {4, true}, {0, false}, {5, true}, {6, false}, {5, true}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.swxa);
    Swxa(s.swxa);
    EXPECT_EQ(s.shown, layers.count(SATWX_ALERT_INFO_LAYER) == 1);
    EXPECT_EQ(s.shown ? 1 : 0, ExitNodes());
  }
  Exit();
  EXPECT_EQ('g', Clicks());
  EXPECT_FALSE(layers.count(SATWX_ALERT_INFO_LAYER));
  EXPECT_EQ(0, ExitNodes());
}

TEST_F(WeatherOverlays, ExitGoesToQuestionThenBannerThenAlertThenLayer285) {
  Swxa(1);
  Warn(0x00);
  ASSERT_TRUE(T_SATWX_bConfirmClearNVM());
  Apply();
  // The alert, the banner and the question each hold one EXIT node, and the cursor node belongs to
  // the question. EXIT retires them in that reverse order: question, then banner, then alert.
  EXPECT_EQ(3, ExitNodes());
  EXPECT_EQ(1, CursorNodes());
  Exit();
  EXPECT_EQ(0, T_SATWX_nQueuedConfirmations());
  EXPECT_TRUE(layers.count(SATWX_ALERT_BANNER_LAYER));
  Exit();
  EXPECT_FALSE(layers.count(SATWX_ALERT_BANNER_LAYER));
  EXPECT_TRUE(layers.count(SATWX_ALERT_INFO_LAYER));
  Exit();
  EXPECT_FALSE(layers.count(SATWX_ALERT_INFO_LAYER));
  EXPECT_EQ(0, ExitNodes());
  EXPECT_EQ(0, CursorNodes());
  Clicks();
  // Nothing up: layer 285 ("Retrieving Data" or a receiver screen) goes.
  layers.insert(SATWX_INFO_LAYER);
  Exit();
  EXPECT_EQ('g', Clicks());
  EXPECT_FALSE(layers.count(SATWX_INFO_LAYER));
}

// ------------------------------------------------------------ questions
TEST_F(WeatherOverlays, ClearMemoryQuestionAnswers) {
  struct {
    const char* what;
    U32 key;
    CURSOR_POSITION cursor;
    int clears;
    int left;
    char click;
  } const cases[] = {
      {"yes (east)", KEY_MASK_CURSOR, CURSOR_EAST, 1, 0, 'g'},
      {"no (west)", KEY_MASK_CURSOR, CURSOR_WEST, 0, 0, 'g'},
      {"EXIT", KEY_MASK_EXIT, CURSOR_UP, 0, 0, 'g'},
      {"north", KEY_MASK_CURSOR, CURSOR_NORTH, 0, 1, 'b'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case reinitialises the task, clears the node counts and drains earlier NVM clears, so
    // each answer is judged on its own.
    T_SATWX_vInit();
    Apply();
    g_nodes.clear();
    NvmClears();
    ASSERT_TRUE(T_SATWX_bConfirmClearNVM());
    Apply();
    EXPECT_TRUE(layers.count(SATWX_CONF_LAYER));
    Clicks();
    Key(c.key, c.cursor);
    EXPECT_EQ(c.click, Clicks());
    EXPECT_EQ(c.clears, NvmClears());
    EXPECT_EQ(c.left, T_SATWX_nQueuedConfirmations());
    EXPECT_EQ(c.left == 1, layers.count(SATWX_CONF_LAYER) == 1);
    EXPECT_EQ(c.left, ExitNodes());
    EXPECT_EQ(c.left, CursorNodes());
  }
}

TEST_F(WeatherOverlays, HeldKeyRepeatsAnswerNothingAndRunNoAction) {
  // A repeat of east on the open question answers nothing.
  ASSERT_TRUE(T_SATWX_bConfirmClearNVM());
  Apply();
  // A repeated east (count 2) on the open question answers nothing and clears nothing.
  Key(KEY_MASK_CURSOR, CURSOR_EAST, 2);
  EXPECT_EQ(0, NvmClears()) << "memory cleared unconfirmed";
  EXPECT_EQ(1, T_SATWX_nQueuedConfirmations());
  Exit();
  // East held on CLEAR NVM: one question, never answered by the repeats.
  T_SATWX_vSetDiagnosticInfo(SWXD_CLEAR_NVM, 0);
  Key(KEY_MASK_CURSOR, CURSOR_EAST, 1);
  Key(KEY_MASK_CURSOR, CURSOR_EAST, 2);
  Key(KEY_MASK_CURSOR, CURSOR_EAST, 3);
  EXPECT_EQ(0, NvmClears());
  EXPECT_EQ(1, T_SATWX_nQueuedConfirmations());
  Exit();
  // The debug switch is sent once for a held key.
  T_SATWX_vSetDiagnosticInfo(SWXD_DEBUG_VALUE, 0);
  DataCommands(CMD_ID_SATWX_DIAGNOSTIC_DEBUG);
  Key(KEY_MASK_CURSOR, CURSOR_EAST, 1);
  Key(KEY_MASK_CURSOR, CURSOR_EAST, 2);
  EXPECT_EQ(1, DataCommands(CMD_ID_SATWX_DIAGNOSTIC_DEBUG));
}

TEST_F(WeatherOverlays, BannerOverDiagnosticsLeavesTheirCursorKeys) {
  // Diagnostics hold one cursor node. The banner and the alert each add an EXIT node and release
  // only their own keys when retired. The last EXIT then leaves the diagnostics, taking both of
  // their nodes.
  T_SATWX_vDiagnostics();
  Apply();
  ASSERT_EQ(1, CursorNodes());
  Warn(0x21);
  Swxa(1);
  Exit();
  Exit();
  EXPECT_FALSE(layers.count(SATWX_ALERT_BANNER_LAYER));
  EXPECT_FALSE(layers.count(SATWX_ALERT_INFO_LAYER));
  EXPECT_EQ(1, CursorNodes()) << "the banner or alert released the diagnostics' cursor keys";
  EXPECT_EQ(1, ExitNodes());
  Exit();
  EXPECT_EQ(0, CursorNodes());
  EXPECT_EQ(0, ExitNodes());
}

TEST_F(WeatherOverlays, AnsweringOneQuestionLeavesTheNextQueued) {
  for (U32 key : {KEY_MASK_EXIT, KEY_MASK_CURSOR}) {
    SCOPED_TRACE(key);
    T_SATWX_vInit();
    Apply();
    g_nodes.clear();
    // Two questions are queued, and only the first registers keys. Answering it by EXIT or by east
    // leaves the second on view with those same keys, and one more EXIT closes it and releases
    // them.
    ASSERT_TRUE(T_SATWX_bConfirmClearNVM());
    ASSERT_TRUE(T_SATWX_bConfirmClearNVM());
    Apply();
    EXPECT_EQ(1, ExitNodes()) << "a second question holds no keys of its own";
    Key(key, key == KEY_MASK_CURSOR ? CURSOR_EAST : CURSOR_UP);
    EXPECT_EQ(1, T_SATWX_nQueuedConfirmations()) << "the next question went unanswered";
    EXPECT_TRUE(layers.count(SATWX_CONF_LAYER));
    Exit();
    EXPECT_EQ(0, T_SATWX_nQueuedConfirmations());
    EXPECT_FALSE(layers.count(SATWX_CONF_LAYER));
    EXPECT_EQ(0, ExitNodes());
    NvmClears();
  }
}

// ------------------------------------------------------------ pictures
TEST_F(WeatherOverlays, Goldens) {
  struct {
    const char* name;
    void (*set)(WeatherOverlays*);
    DRAW_FUNCTION* draw;
  } const cases[] = {
      {"weather/banner_tornado_watch", [](WeatherOverlays* t) { t->Warn(0x00); }, &T_SATWX_vDrawWarningAlert},
      {"weather/banner_tornado", [](WeatherOverlays* t) { t->Warn(0x01); }, &T_SATWX_vDrawWarningAlert},
      {"weather/banner_severe_thunderstorm", [](WeatherOverlays* t) { t->Warn(0x21); },
       &T_SATWX_vDrawWarningAlert},
      {"weather/swxa_1_check_antenna", [](WeatherOverlays* t) { t->Swxa(1); }, &T_SATWX_vDrawSwxAlert},
      {"weather/swxa_2_no_signal", [](WeatherOverlays* t) { t->Swxa(2); }, &T_SATWX_vDrawSwxAlert},
      {"weather/swxa_4_ch_unavailable", [](WeatherOverlays* t) { t->Swxa(4); }, &T_SATWX_vDrawSwxAlert},
      {"weather/swxa_5_ch_unauthorized", [](WeatherOverlays* t) { t->Swxa(5); }, &T_SATWX_vDrawSwxAlert},
      {"weather/confirm_clear_nvm", [](WeatherOverlays*) { (void)T_SATWX_bConfirmClearNVM(); },
       &T_SATWX_vRenderConf},
  };
  // Each case reinitialises the task, sets up one overlay, draws it onto a canvas filled with
  // 0x39E7, and compares the pixels with the named golden image.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    T_SATWX_vInit();
    Apply();
    c.set(this);
    Canvas shot(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, 0x39E7);
    c.draw(shot.bmp(), nullptr);
    ExpectMatchesGolden(shot.pixels.data(), shot.width, shot.height, shot.pitch, c.name);
  }
}

TEST_F(WeatherOverlays, NothingDrawnWithoutItsOverlay) {
  // With no overlay set up, both draw functions must write no pixel at all.
  Canvas shot(G_SCREEN_WIDTH, G_SCREEN_HEIGHT);
  T_SATWX_vDrawWarningAlert(shot.bmp(), nullptr);
  T_SATWX_vRenderConf(shot.bmp(), nullptr);
  EXPECT_TRUE(shot.written().empty());
}

TEST(WeatherTitleBox, WidthFollowsTheTitle) {
  U_FONTS_vSelectFontSet(0);
  const FONT_DEF* f = std_16x17_font_def_ptr.load();
  struct {
    const char* what;
    std::string title;
    int width;
  } const cases[] = {
      {"short: the standard box", "CHECK ANTENNA", 384},
      {"long: the title + 39", std::string(30, 'M'), (int)G_STRING_u32GetWidth(f, std::string(30, 'M').c_str()) + 39},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas shot(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, 0x1234);
    T_SATWX_vDrawTitleBox(shot.bmp(), c.title.c_str());
    // Scans row 395 for pixels that differ from the 0x1234 background to find the box's left and
    // right edges. The box must be centred: left equals (screen width - box width) / 2.
    int left = G_SCREEN_WIDTH, right = -1;
    for (int x = 0; x < G_SCREEN_WIDTH; ++x) {
      if (shot.at(x, 395) != 0x1234) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    EXPECT_EQ(c.width, right - left + 1);
    EXPECT_EQ((G_SCREEN_WIDTH - c.width) / 2, left);
  }
}

// ------------------------------------------------------------ advisory texts
TEST(WeatherAdvisoryText, CodesAndUnknownCodes) {
  struct {
    U32 code;
    const char* text;
  } const cases[] = {
      {0x00, "Tornado Watch"},        {0x20, "Severe T'Storm Watch"}, {0x24, "Inland Tropical Storm"},
      {0x61, "Excessive Heat"},       {0x7E, "Other Alert"},          {0x80, "None"},
      {0x02, "Unknown Advisory"},     {0x15, "Unknown Advisory"},     {0x26, "Unknown Advisory"},
      {0x36, "Unknown Advisory"},     {0x49, "Unknown Advisory"},     {0x54, "Unknown Advisory"},
      {0x60, "Unknown Advisory"},     {0x62, "Unknown Advisory"},     {0x6F, "Unknown Advisory"},
      {0x7F, "Unknown Advisory"},     {0x81, "Unknown Advisory"},     {0xFFFFFF80u, "Unknown Advisory"},
      {0xFFFFFFFFu, "Unknown Advisory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(c.text, T_SATWX_pGetAdvisoryText(c.code));
  }
}

}  // namespace
