// A snapshot's thumbnail on the chart as a person brings it up: a card is in
// slot 0 (tools/sdcard.sh), the unit starts in the simulator and VIEW steps
// to the chart view; "Screen Snapshot" is turned on in the main menu
// (Accessories tab). A cursor key takes the cursor a pixel off the boat and
// MARK saves the screen onto the card (S00001.PNG, S00001.DAT) with a
// waypoint at the cursor. The cursor is stepped off the waypoint and back
// onto it: the chart shows the thumbnail from the card, pixel for pixel, in
// its framed box below the waypoint.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"
#include "tests/support/golden.h"
#include "tests/support/screen_shot.h"

namespace fs = std::filesystem;

namespace {

// MENU opens the start-up options, the south cursor moves to the simulator
// (a transducer is found), east takes it, EXIT passes the disclaimer and the
// last EXIT closes the quick setup of a first start.
const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                     DD_SLOT_EXIT};

// The note of the snapshot's waypoint.
const std::string kNote = "\"Waypoint S00001 Created\" (kind 25)";

constexpr int kThumbW = 200, kThumbH = 150;
// The frame around the picture: 7 pixels on every side (214 x 164).
constexpr int kMargin = 7, kBoxW = kThumbW + 2 * kMargin, kBoxH = kThumbH + 2 * kMargin;

// Black pixels of row 45 from the top: the cursor bar's rule.
int RuleLength(const std::vector<U16>& px) {
  if (px.size() != 800u * 600u) return -1;
  int n = 0;
  for (int x = 0; x < 800; ++x) n += px[(size_t)45 * 800 + x] == 0x0000;
  return n;
}

// The thumbnail file's picture as it stands upright: the file holds the
// screen's bottom row first, so the picture's top row is the file's last.
std::vector<U16> Upright(const std::string& dat) {
  if (dat.size() != 32u + 2u * kThumbW * kThumbH) return {};
  std::vector<U16> px((size_t)kThumbW * kThumbH);
  for (int k = 0; k < kThumbH; ++k) {
    for (int i = 0; i < kThumbW; ++i) {
      const size_t at = 32 + 2 * ((size_t)k * kThumbW + i);
      px[(size_t)(kThumbH - 1 - k) * kThumbW + i] = (U16)((U8)dat[at] << 8 | (U8)dat[at + 1]);
    }
  }
  return px;
}

// Where the screen shows the picture (its top-left pixel); false when not.
bool bFind(const std::vector<U16>& screen, const std::vector<U16>& thumb, int* px, int* py) {
  if (screen.size() != 800u * 600u || thumb.empty()) return false;
  for (int y = 0; y + kThumbH <= 600; ++y) {
    for (int x = 0; x + kThumbW <= 800; ++x) {
      bool same = true;
      for (int row = 0; row < kThumbH && same; ++row) {
        same = std::equal(thumb.begin() + (size_t)row * kThumbW, thumb.begin() + (size_t)(row + 1) * kThumbW,
                          screen.begin() + (size_t)(y + row) * 800 + x);
      }
      if (same) {
        *px = x;
        *py = y;
        return true;
      }
    }
  }
  return false;
}

TEST(ProgramSnapshotPreview, CursorOnTheSnapshotWaypointShowsTheThumbnail) {
  CProgram program;
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const std::string root = program.HostRoot();
  const std::string screens = root + "/../screen";
  fs::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  fs::create_directories(root + "/mnt/mmc0");
  fs::create_directories(root + "/mnt/mmc1");
  fs::create_directories(root + "/usr/tessix/wpts");
  fs::create_directories(root + "/../card");
  const std::string card = fs::canonical(root + "/../card").string();
  const std::string insert =
      "TESSIX_HOST_ROOT='" + root + "' " TESSIX_SOURCE_DIR "/tools/sdcard.sh insert 0 '" + card + "'";
  ASSERT_EQ(system(insert.c_str()), 0) << "tools/sdcard.sh failed";
  sonartest::Standin standin(root + "/dev/sonar0", root + "/../standin", "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = root + "/dev/input/event0";
  fs::create_directories(root + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, CHART_VIEW_PRIORITY);

  // Each key once the unit has answered the one before (the trace line
  // named, 10 s at most), or at a person's pace where the answer is only on
  // the screen. Screenshots on: MENU opens the view's quick-access menu,
  // MENU again the main menu; west wraps to the last tab (Network, the
  // unit having an address) and on to Accessories, south onto "Screen
  // Snapshot", east to "On", EXIT twice.
  struct KEY_STEP {
    int key;
    const char* answer;
  };
  const std::vector<KEY_STEP> menuKeys = {{DD_SLOT_MENU, "menu: open menu kind 2"},
                                          {DD_SLOT_MENU, "menu: open menu kind 3"},
                                          {DD_SLOT_CURSOR_WEST, "menu: tab Network"},
                                          {DD_SLOT_CURSOR_WEST, "menu: tab Accessories"},
                                          {DD_SLOT_CURSOR_SOUTH, nullptr},
                                          {DD_SLOT_CURSOR_EAST, "view: screenshots on"},
                                          {DD_SLOT_EXIT, nullptr},
                                          {DD_SLOT_EXIT, "menu: open menu kind 0"}};
  const std::string png = card + "/SNAPSHOT/S00001.PNG", dat = card + "/SNAPSHOT/S00001.DAT";
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  size_t next = 0, pressedAt = 0;
  long long due = 0, stageAt = 0;
  int stage = 0, x = -1, y = -1;
  std::vector<U16> thumb, shown;
  RESULT r = program.Run({"quit_sec", "150"}, 180000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now) || now < due) return true;
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGKILL);
      return false;
    };
    switch (stage) {
      case 0: {  // screenshots on through the menu
        if (stageAt == 0) stageAt = now;
        const char* answer = next > 0 ? menuKeys[next - 1].answer : nullptr;
        if (answer != nullptr && out.find(answer, pressedAt) == std::string::npos) return within(10000);
        if (next == menuKeys.size()) {
          press(DD_SLOT_CURSOR_NORTH);
          stage = 1;
          stageAt = now;
          return true;
        }
        if (press(menuKeys[next].key)) {
          pressedAt = out.size();
          ++next;
          stageAt = now;
        }
        due = now + 700;
        return true;
      }
      case 1:  // a pixel north of the boat: the cursor bar shows
        due = now + 300;
        if (RuleLength(screenshot::Read(screens)) <= 700) return within(20000);
        press(DD_SLOT_MARK);
        pressedAt = out.size();
        stage = 2;
        stageAt = now;
        return true;
      case 2:  // the snapshot saved with its waypoint
        if (out.find("MMC: snapshot", pressedAt) == std::string::npos) return within(30000);
        thumb = Upright(sReadFile(dat));
        if (thumb.empty()) return within(30000);
        // The note of the new waypoint takes the next key: EXIT answers it.
        if (out.find("showing " + kNote, pressedAt) == std::string::npos) return within(30000);
        press(DD_SLOT_EXIT);
        stage = 3;
        stageAt = now;
        return true;
      case 3:  // off the waypoint and back onto it
        if (out.find(kNote + " answered", pressedAt) == std::string::npos) return within(10000);
        press(DD_SLOT_CURSOR_SOUTH);
        due = now + 700;
        stage = 4;
        stageAt = now;
        return true;
      case 4:
        press(DD_SLOT_CURSOR_NORTH);
        due = now + 300;
        stage = 5;
        stageAt = now;
        return true;
      case 5:  // the thumbnail shows
        due = now + 300;
        shown = screenshot::Read(screens);
        if (!bFind(shown, thumb, &x, &y)) return within(20000);
        stage = 6;
        kill(pid, SIGKILL);
        return false;
    }
    return false;
  });
  ASSERT_GE(stage, 4) << sDescribe(r);
  EXPECT_NE(r.out.find("S00001.PNG saved"), std::string::npos) << sDescribe(r);
  EXPECT_TRUE(fs::exists(png));
  ASSERT_EQ(stage, 6) << "the thumbnail never showed\n" << sDescribe(r);
  // The frame around the picture as it stands on the screen; the picture
  // itself (the chart at the moment of MARK, a little different each run)
  // was found pixel for pixel above and is left out as white.
  ASSERT_GE(x, kMargin);
  ASSERT_GE(y, kMargin);
  ASSERT_LE(x - kMargin + kBoxW, 800);
  ASSERT_LE(y - kMargin + kBoxH, 600);
  std::vector<U16> box = screenshot::Crop(shown, x - kMargin, y - kMargin, kBoxW, kBoxH);
  for (int row = kMargin; row < kMargin + kThumbH; ++row) {
    std::fill_n(box.begin() + (size_t)row * kBoxW + kMargin, kThumbW, 0xFFFF);
  }
  ExpectMatchesGolden(box.data(), kBoxW, kBoxH, kBoxW, "nav/snapshot_thumbnail_frame");
}

}  // namespace
