// A sonar recording as a person makes one and plays it back: a card is in
// slot 0 when the unit starts; the person goes through the start-up screens
// into the simulator, steps with VIEW to the snapshot and recording review
// view, chooses "Start Recording" in its quick-access menu, lets the
// simulated sonar run for a few seconds and chooses "Stop Recording". An
// independent reader (tests/program/record_reader.py, Python's struct)
// checks every file of the recording on the card. The right key on the
// recording then plays it back in the sonar views until the end of the data
// pauses it, and "Stop Playback" returns to the review view. A second run
// pulls the card while a recording runs: the unit reports the write error
// and runs on, and what was recorded up to then is on the card, complete.
// A third plays a fixed recording the build makes to its end and compares
// the 2D sonar view at the pause with a golden picture. A fourth goes to
// the end of the fixed recording from the playback speed menu: the unit
// fills the history from the recording's last ping backwards and pauses at
// the end with the history showing what playing to the end showed. A fifth
// plays the fixed recording backwards from its end: the depth readout
// follows the column at the history's right edge. A sixth starts man
// overboard, plays the fixed recording and stops it, then cancels man
// overboard: its cancel item leaves the menu.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "source/core/dd_key.h"
#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_shot.h"
#include "tests/support/sonar_standin.h"
#include "tests/support/start_keys.h"
#include "tests/support/sd_card.h"

namespace fs = std::filesystem;

namespace {

void vRemoveCard(const std::string& root) {
  std::error_code ec;
  fs::remove_all(root + "/sys/class/mmc_host/mmc1/mmc1:0001", ec);
  fs::remove(root + "/dev/mmcblk1p1", ec);
  fs::remove(root + "/dev/mmcblk1", ec);
}

// One step of the person: a key; a key pressed again (0.7 s apart, VIEW
// only after the unit answered the press before; at most twenty times)
// until a trace line shows; a wait for a trace line (counted from
// the step's start); a pause; or an action of the test.
struct STEP {
  enum { KEY, KEY_UNTIL, LINE, PAUSE, DO } kind;
  int slot = 0;
  std::string text;
  long long ms = 0;
  std::function<void()> action;
};
STEP Key(int slot) { return STEP{STEP::KEY, slot, "", 0, {}}; }
// gap_ms: the time between presses, long enough for the key's effect
// to show when a second press would change more than the first.
STEP KeyUntil(int slot, const std::string& text, long long gap_ms = 700) {
  return STEP{STEP::KEY_UNTIL, slot, text, gap_ms, {}};
}
STEP Line(const std::string& text) { return STEP{STEP::LINE, 0, text, 0, {}}; }
STEP Pause(long long ms) { return STEP{STEP::PAUSE, 0, "", ms, {}}; }
STEP Do(std::function<void()> f) { return STEP{STEP::DO, 0, "", 0, std::move(f)}; }

// Runs the unit through the start-up into the simulator (the quick setup
// closed by the start keys), then the steps
// (a line waited for more than 180 s stops the run: a loaded machine plays
// a long recording back slowly); returns the index of
// the step it stopped at (steps.size(): all done).
size_t RunSteps(CProgram& program, const std::vector<STEP>& steps, RESULT* pResult) {
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  fs::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartKeys start(TEST_kFirstStartKeys);
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  size_t next = 0, mark = 0, pressedAt = 0;
  long long due = 0, stepStart = 0, pressedMs = 0;
  int presses = 0;
  bool running = false;
  // The sonar device stand-in is there but the unit is told that no
  // transducer is (fake_transducer): the simulator replays its recording.
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "pace 0.1\npresent yes\n");
  *pResult = program.Run({"fake_transducer"}, 400000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, startPress)) return true;
    if (!running) {
      running = true;
      due = now + 1000;
      mark = out.size();
      stepStart = now;
      return true;
    }
    if (now < due) return true;
    if (next >= steps.size() || (now - stepStart > 180000)) {
      kill(pid, SIGKILL);
      return false;
    }
    const STEP& s = steps[next];
    switch (s.kind) {
      case STEP::KEY:
        if (!TEST_bPressKey(fifo, s.slot, 1) || !TEST_bPressKey(fifo, s.slot, 0)) return true;
        due = now + 700;
        break;
      case STEP::KEY_UNTIL:
        if (out.find(s.text, mark) == std::string::npos) {
          // VIEW is pressed again only once the unit has answered the
          // press before (a loaded unit taking a press late would be
          // stepped past the view looked for), or after 10 s without one.
          if (s.slot == DD_SLOT_VIEW && presses > 0 && out.find("VIEWKEY: view ", pressedAt) == std::string::npos &&
              now - pressedMs < 10000) {
            return true;
          }
          if (presses++ >= 20) {
            kill(pid, SIGKILL);
            return false;
          }
          (void)(TEST_bPressKey(fifo, s.slot, 1) && TEST_bPressKey(fifo, s.slot, 0));
          pressedAt = out.size();
          pressedMs = now;
          due = now + s.ms;
          return true;
        }
        presses = 0;
        break;
      case STEP::LINE:
        if (out.find(s.text, mark) == std::string::npos) return true;
        break;
      case STEP::PAUSE:
        due = now + s.ms;
        break;
      case STEP::DO:
        s.action();
        break;
    }
    mark = out.size();
    stepStart = now;
    next++;
    return true;
  });
  return next;
}

// The independent reader's verdict on one recording of the card.
std::string Reader(const std::string& card, const char* name) {
  const std::string cmd =
      "python3 " TESSIX_SOURCE_DIR "/tests/program/record_reader.py '" + card + "' " + name + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "no python3";
  char buf[512];
  while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
  const int status = pclose(p);
  return (status == 0 ? "" : "FAILED ") + out;
}

// How far the echoes of a pane lie where a golden pane has its echoes,
// with the pane's columns taken `shift` columns to the right: the pixels
// that are echo (not the background) in both over those that are echo in
// either. Both are w x h with rows 800 pixels apart; rows where the golden
// is not background at its left edge (depth lines) are left out.
double EchoOverlap(const U16* pane, const U16* golden, int w, int h, int shift) {
  const U16 background = golden[0];
  size_t both = 0, either = 0;
  for (int y = 0; y < h; ++y) {
    if (golden[(size_t)y * 800 + 10] != background) continue;
    for (int x = shift; x < w; ++x) {
      const bool eg = golden[(size_t)y * 800 + x] != background, ep = pane[(size_t)y * 800 + x - shift] != background;
      both += eg && ep;
      either += eg || ep;
    }
  }
  return either == 0 ? 0.0 : (double)both / (double)either;
}

// Pixels of a rectangle of an 800-wide picture that differ from another's.
size_t Differ(const std::vector<U16>& a, int ax, int ay, const std::vector<U16>& b, int bx, int by, int w, int h) {
  size_t n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += a[(size_t)(ay + y) * 800 + ax + x] != b[(size_t)(by + y) * 800 + bx + x];
  return n;
}

// The sonar window of the 2D view between the state banner and the
// readouts, and its history pane left of the depth labels.
constexpr int BELOW_BANNER = 66, ABOVE_READOUTS = 496, ECHO_PANE = 650;

class ProgramRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    m_card = program.HostRoot() + "/../card";
    fs::create_directories(m_card);
    m_card = fs::canonical(m_card).string();
    TEST_vInsertCard(program.HostRoot(), m_card);
    // The simulator's recording made by the build, at its fixed path.
    const fs::path sim = program.HostRoot() + "/usr/tessix/SONARSIM";
    fs::create_directories(sim);
    const fs::path made = fs::path(TESSIX_BINARY).parent_path() / "SONARSIM";
    fs::copy_file(made / "DIREV2.IDX", sim / "DIREV2.IDX");
    fs::copy_file(made / "DIREV2.SON", sim / "DIREV2.SON");
  }
  // VIEW until the review view is current, MENU opens its quick-access
  // menu, whose first item starts the recording; the recording's start is
  // marked with a waypoint (just before its trace line), whose note a key
  // dismisses.
  static std::vector<STEP> StartRecording() {
    return {KeyUntil(DD_SLOT_VIEW, "VIEWKEY: view 71"), Pause(1000), Key(DD_SLOT_MENU),
            Key(DD_SLOT_CURSOR_EAST), Line("alarm: showing \"Waypoint R00001 Created\""), Key(DD_SLOT_EXIT),
            Line("\"Waypoint R00001 Created\" (kind 25) answered by a key")};
  }
  // The fixed recording copied onto the card and played from the review
  // view in the view named ("VIEWKEY: view N"), then the screen at its
  // end-of-data pause. TRUE when every step came; *pPx is empty when no
  // whole picture could be read.
  bool bPlayFixedRecordingToItsEnd(const char* pcView, std::vector<U16>* pPx, RESULT* pResult) {
    fs::copy(fs::path(TESSIX_BINARY).parent_path() / "RECORDING", m_card, fs::copy_options::recursive);
    const std::string screens = program.HostRoot() + "/../screen";
    fs::create_directories(screens);
    program.SetEnv("TESSIX_SCREEN_DIR", screens);
    const std::vector<STEP> steps = {
        KeyUntil(DD_SLOT_VIEW, "VIEWKEY: view 71"), Pause(1500),
        KeyUntil(DD_SLOT_CURSOR_EAST, "MMC: playback of /mnt/mmc0/RECORD/R00001 opened", 3000),
        KeyUntil(DD_SLOT_VIEW, pcView),
        Line("VIEW: playback mode 16"), Pause(2500), Do([&] { *pPx = screenshot::Read(screens); }),
    };
    return RunSteps(program, steps, pResult) == steps.size();
  }
  CProgram program;
  std::string m_card;
};

TEST_F(ProgramRecord, RecordThroughTheReviewMenuThenPlayItBackToItsEnd) {
  std::vector<STEP> steps = StartRecording();
  steps.insert(steps.end(), {
      // The sonar runs in the sonar views until pings are being processed
      // (on a busy machine the first may take a while), a little longer;
      // back in the review view the first item of its menu now stops the
      // recording.
      Key(DD_SLOT_EXIT), KeyUntil(DD_SLOT_VIEW, "VIEWKEY: view 49"), Line("process: depth"), Pause(2000),
      KeyUntil(DD_SLOT_VIEW, "VIEWKEY: view 71"), Pause(1000), Key(DD_SLOT_MENU), Key(DD_SLOT_CURSOR_EAST),
      Line("MMC: recording /mnt/mmc0/RECORD/R00001 closed"), Key(DD_SLOT_EXIT),
      // The new recording is the current item: the right key plays it
      // (pressed again only while its header is still on its way from the
      // card, 3 s apart: a second press during the playback would speed it).
      Pause(1500), KeyUntil(DD_SLOT_CURSOR_EAST, "MMC: playback of /mnt/mmc0/RECORD/R00001 opened", 3000),
      // In the review view the right key plays 2x, then 4x forward; the
      // end of the data pauses the playback at its end.
      KeyUntil(DD_SLOT_VIEW, "VIEWKEY: view 71"), Pause(1000), Key(DD_SLOT_CURSOR_EAST), Line("VIEW: playback mode 9"),
      Key(DD_SLOT_CURSOR_EAST), Line("VIEW: playback mode 10"), Line("VIEW: playback mode 16"), Pause(1500),
      // "Stop Playback" is the first item of the review view's menu: the
      // unit returns to the simulator and the review view.
      Key(DD_SLOT_MENU), Key(DD_SLOT_CURSOR_EAST), Line("VIEW: playback ended"),
  });
  RESULT r;
  const size_t done = RunSteps(program, steps, &r);
  ASSERT_EQ(done, steps.size()) << sDescribe(r);
  EXPECT_EQ(Reader(m_card, "R00001").rfind("ok ", 0), 0u) << Reader(m_card, "R00001");
  EXPECT_NE(r.out.find("VIEW: playback mode 13", r.out.find("VIEW: playback ended")), std::string::npos);
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos);
}

TEST_F(ProgramRecord, CardPulledDuringARecordingKeepsWhatWasRecorded) {
  std::vector<STEP> steps = StartRecording();
  steps.insert(steps.end(), {
      Key(DD_SLOT_EXIT), Pause(6000), Do([this] { vRemoveCard(program.HostRoot()); }),
      Line("MMC: recording R00001: "), Pause(3000),
      // The unit runs on: VIEW still steps through the views.
      Key(DD_SLOT_VIEW), Line("VIEWKEY: view"),
  });
  RESULT r;
  const size_t done = RunSteps(program, steps, &r);
  ASSERT_EQ(done, steps.size()) << sDescribe(r);
  // Index and thumb header agree with the records up to their last update,
  // which holds pings.
  const std::string verdict = Reader(m_card, "R00001 --pulled");
  EXPECT_EQ(verdict.rfind("ok ", 0), 0u) << verdict;
  EXPECT_NE(verdict.rfind("ok 0 ", 0), 0u) << verdict;
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos);
}

// Man overboard, then a playback and back: the playback ends the
// navigation back to the waypoint but man overboard stays on, so
// "Cancel MOB Navigation" is still offered (first in the playback view's
// menu, "Stop Playback" after it); once it is chosen, back in the
// simulator, the item is gone from the menu at once, which now starts
// with the review view's own first item.
TEST_F(ProgramRecord, ManOverboardThroughAPlaybackThenCancelledLeavesNoCancelItem) {
  fs::copy(fs::path(TESSIX_BINARY).parent_path() / "RECORDING", m_card, fs::copy_options::recursive);
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  const std::vector<STEP> steps = {
      // GO TO held until the unit starts man overboard; a key answers its note.
      Do([&] { (void)TEST_bPressKey(fifo, DD_SLOT_GOTO, 1); }), Line("NAV: man overboard at waypoint "),
      Do([&] { (void)TEST_bPressKey(fifo, DD_SLOT_GOTO, 0); }), Pause(1000), Key(DD_SLOT_EXIT),
      KeyUntil(DD_SLOT_VIEW, "VIEWKEY: view 71"), Pause(1500),
      KeyUntil(DD_SLOT_CURSOR_EAST, "MMC: playback of /mnt/mmc0/RECORD/R00001 opened", 3000),
      Pause(1500),
      Key(DD_SLOT_MENU), Key(DD_SLOT_CURSOR_SOUTH), Line("menu: row Stop Playback"), Key(DD_SLOT_CURSOR_EAST),
      Line("NAV: playback left"), Pause(1500),
      // The review view's menu: the cancel first, asked for and confirmed.
      Key(DD_SLOT_MENU), Key(DD_SLOT_CURSOR_SOUTH), Line("menu: row "), Key(DD_SLOT_CURSOR_NORTH),
      Line("menu: row Cancel MOB Navigation"), Key(DD_SLOT_CURSOR_EAST), Key(DD_SLOT_CURSOR_EAST),
      Line("NAV: man overboard cancelled"), Pause(1000),
      // The menu, still open, is rebuilt without it: down one row and up
      // again lands on its new first row.
      Key(DD_SLOT_CURSOR_SOUTH), Line("menu: row "), Key(DD_SLOT_CURSOR_NORTH), Line("menu: row "),
  };
  RESULT r;
  const size_t done = RunSteps(program, steps, &r);
  ASSERT_EQ(done, steps.size()) << sDescribe(r);
  const size_t cancelled = r.out.find("NAV: man overboard cancelled");
  const size_t last = r.out.rfind("menu: row ");
  ASSERT_GT(last, cancelled);
  EXPECT_EQ(r.out.substr(last, r.out.find_first_of("\r\n", last) - last), "menu: row Start Recording") << sDescribe(r);
  EXPECT_EQ(r.out.find("menu: row Cancel MOB Navigation", cancelled), std::string::npos) << sDescribe(r);
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos);
}

// A card pulled a moment after the recording started, before its first
// two-second update: the thumb header lists every beam whose files are on
// the card (the simulator pings more than one beam), with the pings that
// were on the card when the last beam's files were opened.
TEST_F(ProgramRecord, CardPulledBeforeTheFirstUpdateLeavesNoUnlistedBeam) {
  std::vector<STEP> steps = StartRecording();
  steps.insert(steps.end(), {
      Pause(1200), Do([this] { vRemoveCard(program.HostRoot()); }), Line("MMC: recording R00001: "),
  });
  RESULT r;
  const size_t done = RunSteps(program, steps, &r);
  ASSERT_EQ(done, steps.size()) << sDescribe(r);
  const std::string verdict = Reader(m_card, "R00001 --pulled");
  EXPECT_EQ(verdict.rfind("ok ", 0), 0u) << verdict;
  int beams = 0;
  for (int b = 0; b < 5; ++b) beams += fs::exists(m_card + "/RECORD/R00001/B00" + std::to_string(b) + ".SON");
  EXPECT_GE(beams, 2) << verdict;
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos);
}

// The fixed recording the build makes (tools/recordgen: 200 pings of the
// 200 kHz beam over a bottom between 6 and 10 m, 60 ms apart) on the card,
// played from the review view: the 2D sonar view at the end-of-data pause.
// Played at normal speed every ping up to the beam's last one reaches the
// history, one column each, however fast or slow the machine runs, and the
// playback empties the history of the simulator's columns on its second
// ping: the columns on the screen are those of the recording alone. The
// state banner at the top blinks on the wall clock ("Playback Paused" for
// 3 s, then hidden for 8 s) and the depth readout below shows the depth of
// whichever ping came after its publishing gap, so the picture compared is
// the sonar window between the two.
TEST_F(ProgramRecord, TheTwoDViewAtTheEndOfAFixedRecording) {
  std::vector<U16> px;
  RESULT r;
  ASSERT_TRUE(bPlayFixedRecordingToItsEnd("VIEWKEY: view 49", &px, &r)) << sDescribe(r);
  ASSERT_EQ(px.size(), 800u * 600u) << sDescribe(r);
  ExpectMatchesGolden(px.data() + (size_t)BELOW_BANNER * 800, 800, ABOVE_READOUTS - BELOW_BANNER, 800,
                      "review/playback_end_2d");
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos);
}

// The same fixed recording played in the 2D zoom view: at the end-of-data
// pause the magnified pane on the left holds the recording's columns at
// the zoom range of its last depth (the pane is built column by column
// while the recording plays, and rebuilt from the stored columns whenever
// the band moves).
TEST_F(ProgramRecord, TheZoomPaneAtTheEndOfAFixedRecording) {
  std::vector<U16> px;
  RESULT r;
  ASSERT_TRUE(bPlayFixedRecordingToItsEnd("VIEWKEY: view 50", &px, &r)) << sDescribe(r);
  ASSERT_EQ(px.size(), 800u * 600u) << sDescribe(r);
  // The zoom pane: x 0 to 396 at the default zoom width of 400, between
  // the state banner and the readout row.
  constexpr int ZOOM_WIDTH = 397;
  std::vector<U16> pane((size_t)ZOOM_WIDTH * (ABOVE_READOUTS - BELOW_BANNER));
  for (int r0 = BELOW_BANNER; r0 < ABOVE_READOUTS; ++r0)
    for (int x = 0; x < ZOOM_WIDTH; ++x) pane[(size_t)(r0 - BELOW_BANNER) * ZOOM_WIDTH + x] = px[(size_t)r0 * 800 + x];
#if defined(TESSIX_SANITIZED)
  // Several times slower, the unit may pace its columns differently, and
  // the smoothed depth that places the band may end a metre apart: the
  // pane must hold the recording's echoes, the picture is compared in the
  // plain build.
  size_t coloured = 0;
  for (U16 p : pane) coloured += p != 0xFFFF && p != 0x0000;
  EXPECT_GT(coloured, pane.size() / 20) << "an empty zoom pane";
#else
  // The zoom window follows the smoothed depth at the end, which may end a
  // metre apart when the machine is busy: the echoes (all but the range
  // labels at the bottom) are compared with the golden's at the best
  // vertical offset within two metres of the zoom: where the echoes lie must
  // match there (their colours vary with the pacing too).
  constexpr int H = ABOVE_READOUTS - BELOW_BANNER, LABELS = 40, REACH = 130;
  if (getenv("TESSIX_UPDATE_GOLDEN") != nullptr) {
    ExpectMatchesGolden(pane.data(), ZOOM_WIDTH, H, ZOOM_WIDTH, "review/playback_end_zoom");
  } else {
    std::vector<U16> golden;
    int gw = 0, gh = 0;
    std::string error;
    ASSERT_TRUE(HOST_bReadPng565(TESSIX_SOURCE_DIR "/tests/golden/review/playback_end_zoom.png", &golden, &gw, &gh,
                                 &error) &&
                gw == ZOOM_WIDTH && gh == H)
        << error;
    size_t best = 0, bestOverlap = 1;
    int bestShift = 0;
    for (int shift = -REACH; shift <= REACH; ++shift) {
      size_t same = 0, overlap = 0;
      for (int y = 0; y < H - LABELS; ++y) {
        const int gy = y + shift;
        if (gy < 0 || gy >= H - LABELS) continue;
        for (int x = 0; x < ZOOM_WIDTH; ++x) {
          const U16 a = pane[(size_t)y * ZOOM_WIDTH + x], g = golden[(size_t)gy * ZOOM_WIDTH + x];
          if (a == 0xFFFF && g == 0xFFFF) continue;  // background on both
          ++overlap;
          same += (a != 0xFFFF) == (g != 0xFFFF);  // echo where the golden has echo
        }
      }
      if (overlap != 0 && same * bestOverlap > best * overlap) {
        best = same;
        bestOverlap = overlap;
        bestShift = shift;
      }
    }
    EXPECT_GT(best * 100, bestOverlap * 93) << "the zoom pane's echoes match the golden's at offset " << bestShift
                                            << " only in " << best << " of " << bestOverlap << " pixels";
  }
#endif
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos);
}

}  // namespace

namespace {

// The fixed recording played from the review view; right at its start, in
// the view it plays in, the quick-access menu's "Playback Speed" (its
// second item) is opened and stepped on to the end (2x, 4x forward, then
// the end: the recording lasts 12 s, time enough). The end fill shows its
// busy message and fills the history from the last ping backwards, then
// pauses at the end. The 2D view's history pane then shows the echoes of
// the playback to the end (the golden of the test above, left of the depth
// labels) one column further left: playing forwards stops before the
// recording's last ping, the end fill starts with it. The colours differ
// a little from run to run (the processing's memory of earlier pings), so
// the echoes' places are compared, not their colours.
TEST_F(ProgramRecord, GoingToTheEndOfAFixedRecordingShowsItsLastScreen) {
  fs::copy(fs::path(TESSIX_BINARY).parent_path() / "RECORDING", m_card, fs::copy_options::recursive);
  const std::string screens = program.HostRoot() + "/../screen";
  fs::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  std::vector<U16> golden;
  int gw = 0, gh = 0;
  std::string error;
  ASSERT_TRUE(HOST_bReadPng565(TESSIX_SOURCE_DIR "/tests/golden/review/playback_end_2d.png", &golden, &gw, &gh,
                               &error))
      << error;
  ASSERT_EQ(gw, 800);
  ASSERT_EQ(gh, ABOVE_READOUTS - BELOW_BANNER);
  std::vector<U16> px;
  double overlap = 0.0;
  // The pane is drawn once the view has rebuilt its windows: look until
  // its echoes are where the golden's are (or 20 s have gone).
  auto shootPane = [&] {
    const long long until = llRealMs() + 20000;
    do {
      px = screenshot::Read(screens);
      overlap = px.empty() ? 0.0
                           : EchoOverlap(px.data() + (size_t)BELOW_BANNER * 800, golden.data(), ECHO_PANE,
                                         ABOVE_READOUTS - BELOW_BANNER, 1);
      if (overlap >= 0.8) return;
      usleep(200000);
    } while (llRealMs() < until);
  };
  // The automatic range follows the depths published, which the end fill
  // leaves out: the range is set to 15 m first (the 2D view's quick-access
  // menu, its third item, 1 m a step), the range the playback to the end
  // chose.
  std::vector<STEP> steps = {KeyUntil(DD_SLOT_VIEW, "VIEWKEY: view 49"), Pause(1000),
                             Key(DD_SLOT_MENU), Key(DD_SLOT_CURSOR_SOUTH), Key(DD_SLOT_CURSOR_SOUTH)};
  for (int m = 0; m < 15; ++m) steps.push_back(Key(DD_SLOT_CURSOR_EAST));
  steps.insert(steps.end(), {
      Key(DD_SLOT_EXIT), KeyUntil(DD_SLOT_VIEW, "VIEWKEY: view 71"), Pause(1500),
      KeyUntil(DD_SLOT_CURSOR_EAST, "MMC: playback of /mnt/mmc0/RECORD/R00001 opened", 3000),
      Key(DD_SLOT_MENU), Key(DD_SLOT_CURSOR_SOUTH), Key(DD_SLOT_CURSOR_EAST),
      KeyUntil(DD_SLOT_CURSOR_EAST, "VIEW: playback mode 11", 500), Key(DD_SLOT_EXIT),
      Line("VIEW: playback mode 16"),
      KeyUntil(DD_SLOT_VIEW, "VIEWKEY: view 49"), Do(shootPane),
  });
  RESULT r;
  const size_t done = RunSteps(program, steps, &r);
  ASSERT_EQ(done, steps.size()) << sDescribe(r);
  ASSERT_EQ(px.size(), 800u * 600u) << sDescribe(r);
  EXPECT_GE(overlap, 0.8) << "echoes of the history pane elsewhere than in the playback to the end";
  // Not just any picture: one column off the other way, the echoes part.
  EXPECT_LT(EchoOverlap(golden.data(), px.data() + (size_t)BELOW_BANNER * 800, ECHO_PANE,
                        ABOVE_READOUTS - BELOW_BANNER, 3),
            overlap);
  // The end fill (mode 12) paused at the end, and the reader never ran
  // past it into the beginning.
  const size_t end = r.out.find("VIEW: playback mode 11");
  EXPECT_NE(r.out.find("VIEW: playback mode 12", end), std::string::npos);
  EXPECT_NE(r.out.find("history: end fill done", end), std::string::npos);
  EXPECT_EQ(r.out.find("VIEW: playback mode 15", end), std::string::npos);
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos);
}

constexpr int READOUT_X = 0, READOUT_Y = 500, READOUT_W = 158, READOUT_H = 100;

// The screen once the depth readout in its lower left corner shows the
// same in two pictures 300 ms apart (at most 10 s).
std::vector<U16> StableReadout(const std::string& screens) {
  std::vector<U16> a = screenshot::Read(screens);
  for (int tries = 0; tries < 30; ++tries) {
    usleep(300000);
    std::vector<U16> b = screenshot::Read(screens);
    if (!a.empty() && !b.empty() && Differ(a, READOUT_X, READOUT_Y, b, READOUT_X, READOUT_Y, READOUT_W, READOUT_H) == 0)
      return b;
    a = b;
  }
  return a;
}

// The depths that "process: depth D m" lines from pos on give.
std::vector<double> Depths(const std::string& out, size_t pos) {
  std::vector<double> v;
  const std::string tag = "process: depth ";
  for (size_t at = out.find(tag, pos); at != std::string::npos; at = out.find(tag, at + 1))
    v.push_back(strtod(out.c_str() + at + tag.size(), nullptr));
  return v;
}

// The fixed recording played to its end, then backwards at half speed
// (the speed menu's step left of the pause): the depth readout in the
// lower left corner changes, and the depths published follow the bottom
// of the recording back (between 6 and 10 m) instead of staying at the
// last ping's.
TEST_F(ProgramRecord, PlayingAFixedRecordingBackwardsUpdatesTheDepthReadout) {
  fs::copy(fs::path(TESSIX_BINARY).parent_path() / "RECORDING", m_card, fs::copy_options::recursive);
  const std::string screens = program.HostRoot() + "/../screen";
  fs::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  std::vector<U16> atEnd, later;
  bool changed = false;
  auto readoutChanges = [&] {
    const long long until = llRealMs() + 20000;
    do {
      later = screenshot::Read(screens);
      changed = !later.empty() &&
                Differ(atEnd, READOUT_X, READOUT_Y, later, READOUT_X, READOUT_Y, READOUT_W, READOUT_H) != 0;
      if (changed) return;
      usleep(200000);
    } while (llRealMs() < until);
  };
  RESULT r;
  const std::vector<STEP> steps = {
      KeyUntil(DD_SLOT_VIEW, "VIEWKEY: view 71"), Pause(1500),
      KeyUntil(DD_SLOT_CURSOR_EAST, "MMC: playback of /mnt/mmc0/RECORD/R00001 opened", 3000),
      KeyUntil(DD_SLOT_VIEW, "VIEWKEY: view 49"), Line("VIEW: playback mode 16"),
      // The readout as it stays at the end.
      Do([&] { atEnd = StableReadout(screens); }),
      Key(DD_SLOT_MENU), Key(DD_SLOT_CURSOR_SOUTH), Key(DD_SLOT_CURSOR_EAST), Key(DD_SLOT_CURSOR_WEST),
      Line("VIEW: playback mode 5"), Key(DD_SLOT_EXIT),
      Line("process: depth"), Line("process: depth"), Do(readoutChanges),
  };
  const size_t done = RunSteps(program, steps, &r);
  ASSERT_EQ(done, steps.size()) << sDescribe(r);
  ASSERT_EQ(atEnd.size(), 800u * 600u);
  EXPECT_TRUE(changed) << "the depth readout stayed as it was at the end";
  const std::vector<double> depths = Depths(r.out, r.out.find("VIEW: playback mode 5"));
  ASSERT_GE(depths.size(), 2u) << sDescribe(r);
  bool moved = false;
  for (double d : depths) {
    EXPECT_GE(d, 5.5);
    EXPECT_LE(d, 10.5);
    moved = moved || d != depths.front();
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos);
}

}  // namespace
