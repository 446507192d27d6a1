// The sonar cursor as a person uses it: the unit started in the simulator
// with the sonar stand-in, stepped with VIEW to the 2D sonar view; the cursor key brings
// up the cursor bar along the top edge (its 3-pixel rule and the depth at
// the cursor) and the exit key takes it away again.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/program_run.h"
#include "../support/sonar_standin.h"
#include "../support/start_keys.h"
#include "source/common/view_types.h"
#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"
#include "tests/support/screen_shot.h"

namespace {

// MENU opens the start-up options, the south cursor moves to the simulator
// (a transducer is found), east takes it, EXIT passes the disclaimer and the
// last EXIT closes the quick setup of a first start.
const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                     DD_SLOT_EXIT};

// The unit pings: its sonar source is set (two depths are out, as the
// stand-in at its own pace gives them).
bool bPinging(const std::string& out) {
  const size_t first = out.find("process: depth");
  return first != std::string::npos && out.find("process: depth", first + 1) != std::string::npos;
}

// The start-up, then VIEW to the sonar view once the unit pings (see
// CStartToView): until its sonar source is set (on a loaded machine well
// after the start) the sonar views are registered anew as it comes, and
// the sonar view stepped to before that shows no cursor for the arrow key.
bool bStartToSonar(CStartToView& start, const std::string& out, long long now) {
  if (out.find("STARTUP: quick setup done") != std::string::npos && !bPinging(out)) return false;
  return start.bStep(out, now);
}

// Black pixels of row 45 from the top: the cursor bar's rule.
int RuleLength(const std::string& path) {
  std::vector<U16> px;
  int w = 0, h = 0;
  std::string error;
  if (!HOST_bReadPng565(path.c_str(), &px, &w, &h, &error) || w != 800 || h != 600) return -1;
  int n = 0;
  for (int x = 0; x < w; ++x) n += px[(size_t)45 * w + x] == 0x0000;
  return n;
}

TEST(ProgramCursor, CursorKeyShowsTheBarAndExitHidesIt) {
  CProgram program;
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");  // the clock command of the set-up succeeds
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  setenv("TESSIX_SCREEN_DIR", screens.c_str(), 1);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, SONAR_VIEW_PRIORITY);
  long long due = 0, running = 0;
  int stage = 0;
  long long stageAt = 0;
  int rules[3] = {-1, -1, -1};
  auto shot = [&](int i) {
    std::error_code ec;
    const std::string to = screens + "/shot" + std::to_string(i) + ".png";
    std::filesystem::copy_file(screens + "/screen.png", to, std::filesystem::copy_options::overwrite_existing, ec);
    rules[i] = ec ? -1 : RuleLength(to);
  };
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  RESULT r = program.Run({"quit_sec", "60"}, 90000, 0, [&](pid_t, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now)) return true;
    if (running == 0) {
      running = now;
    }
    if (now < due) return true;
    due = now + 500;
    switch (stage) {
      case 0:  // before: no bar; then the cursor key
        if (now - running < 8000) return true;
        shot(0);
        press(DD_SLOT_CURSOR_WEST);
        stage = 1;
        stageAt = now;
        return true;
      case 1:  // the bar shows (looked for every half second); then the exit key
        shot(1);
        if (rules[1] <= 700 && now - stageAt < 15000) return true;
        press(DD_SLOT_EXIT);
        stage = 2;
        stageAt = now;
        return true;
      default:  // the bar goes
        shot(2);
        if (rules[2] >= 100 && now - stageAt < 15000) return true;
        stage = 3;
        return false;
    }
  });
  unsetenv("TESSIX_SCREEN_DIR");
  ASSERT_EQ(stage, 3) << sDescribe(r);
  EXPECT_LT(rules[0], 100) << "no bar before the cursor key\n" << sDescribe(r);
  EXPECT_GT(rules[1], 700) << "the cursor bar's rule\n" << sDescribe(r);
  EXPECT_LT(rules[2], 100) << "the bar gone after the exit key\n" << sDescribe(r);
}

// The full-screen 2D view with the colour bar and the narrow strip: the
// sonar window ends at x 696, and the cursor starts at the centre of the
// region it may move in, (696 / 2, 599 / 2) with y upward: row 300 from the
// top.
constexpr int kCursorX = 348, kCursorRow = 600 - 1 - 299;
constexpr int kSonarRight = 696;

// The sonar window between the cursor bar and the readouts, without the
// cursor's mark.
std::vector<U16> SonarPicture(const std::vector<U16>& px) {
  std::vector<U16> out;
  for (int row = 50; row < 490; ++row) {
    for (int x = 0; x <= kSonarRight; ++x) {
      if (std::abs(x - kCursorX) <= 20 && std::abs(row - kCursorRow) <= 20) continue;
      out.push_back(px[(size_t)row * 800 + x]);
    }
  }
  return out;
}

// The cursor's mark as black on white: the pixels around the cursor that
// are black, every other one white (the picture's echoes under the mark's
// white outline differ from run to run).
std::vector<U16> Mark(const std::vector<U16>& px) {
  std::vector<U16> out;
  for (int row = kCursorRow - 20; row <= kCursorRow + 20; ++row) {
    for (int x = kCursorX - 20; x <= kCursorX + 20; ++x) out.push_back(px[(size_t)row * 800 + x] == 0 ? 0 : 0xFFFF);
  }
  return out;
}

// The arrow key on the 2D sonar view as a person presses it on the real
// clock: the cursor's mark shows where the cursor stands (the centre of its
// region, golden), and while the cursor stands the history does too: no
// column comes in for seconds although the unit goes on pinging (the depth
// is still published), and the exit key hides the cursor and the picture
// runs again.
TEST(ProgramCursor, TheMarkStandsAtTheCursorAndTheHistoryStandsStillUnderIt) {
  CProgram program;
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  // The simulator's pings come from the recording the build makes, at its
  // fixed path.
  const std::filesystem::path sim = program.HostRoot() + "/usr/tessix/SONARSIM";
  std::filesystem::create_directories(sim);
  const std::filesystem::path made = std::filesystem::path(TESSIX_BINARY).parent_path() / "SONARSIM";
  std::filesystem::copy_file(made / "DIREV2.IDX", sim / "DIREV2.IDX");
  std::filesystem::copy_file(made / "DIREV2.SON", sim / "DIREV2.SON");
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 8\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, SONAR_VIEW_PRIORITY);
  size_t depthsAtCursor = 0;
  long long due = 0, running = 0, stageAt = 0;
  int stage = 0;
  std::vector<U16> before, shown, still, after;
  size_t keyOut = std::string::npos;  // the trace's length at the arrow key
  // A screen the unit wrote since the one looked at before (empty while it
  // wrote none): a loaded unit writes its screen seldom, and the same
  // picture read twice says nothing of whether the history stood still.
  std::filesystem::file_time_type seen{};
  auto fresh = [&] {
    std::vector<U16> px;
    int w = 0, h = 0;
    std::string error;
    if (!screenshot::CopyNew(screens, &seen) ||
        !HOST_bReadPng565((screens + "/shot.png").c_str(), &px, &w, &h, &error) || w != 800 || h != 600)
      px.clear();
    return px;
  };
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  auto depths = [](const std::string& out) {
    size_t n = 0;
    for (size_t at = out.find("process: depth"); at != std::string::npos; at = out.find("process: depth", at + 1)) ++n;
    return n;
  };
  RESULT r = program.Run({"quit_sec", "100"}, 130000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!bStartToSonar(start, out, now)) return true;
    if (running == 0) {
      running = now;
    }
    if (now < due) return true;
    due = now + 500;
    switch (stage) {
      case 0:  // the picture runs; then the arrow key
        if (now - running < 8000) return true;
        keyOut = out.size();
        before = screenshot::Read(screens);
        press(DD_SLOT_CURSOR_WEST);
        stage = 1;
        stageAt = now;
        return true;
      case 1: {  // the mark shows at the cursor, and the picture has stopped
        // (a loaded unit may still show a column that was on its way when
        // the key came: the picture counts once two screens written one
        // after the other agree)
        std::vector<U16> next = fresh();
        if (next.empty()) {
          if (now - stageAt < 15000) return true;
          next = shown;
        }
        const bool bMark = next.size() == 800u * 600u && next[(size_t)kCursorRow * 800 + kCursorX + 8] == 0;
        const bool bStill = bMark && shown.size() == next.size() && SonarPicture(shown) == SonarPicture(next);
        shown = std::move(next);
        if (!bStill && now - stageAt < 15000) return true;
        depthsAtCursor = depths(out);
        stage = 2;
        stageAt = now;
        return true;
      }
      case 2: {  // four seconds later: the same picture, and pings went on
        if (now - stageAt < 4000) return true;
        std::vector<U16> next = fresh();
        if (!next.empty()) still = std::move(next);
        if ((still.empty() || depths(out) < depthsAtCursor + 2) && now - stageAt < 15000) return true;
        press(DD_SLOT_EXIT);
        stage = 3;
        stageAt = now;
        return true;
      }
      case 3: {  // the cursor gone, the picture runs again
        if (now - stageAt < 4000) return true;
        std::vector<U16> next = fresh();
        if (!next.empty()) after = std::move(next);
        if ((after.size() != 800u * 600u || SonarPicture(after) == SonarPicture(still)) && now - stageAt < 15000) {
          return true;
        }
        stage = 4;
        kill(pid, SIGKILL);
        return false;
      }
      default:
        return false;
    }
  });
  ASSERT_EQ(stage, 4) << sDescribe(r);
  // The view stayed: a view that changed under the cursor (a late VIEW of
  // the way to the sonar view, say) shows another picture, not a fault of
  // the cursor.
  const size_t changed = r.out.find("VIEWKEY: view ", keyOut);
  EXPECT_EQ(changed, std::string::npos) << "the view changed after the arrow key: "
                                        << r.out.substr(changed, r.out.find('\n', changed) - changed);
  ASSERT_EQ(before.size(), 800u * 600u);
  ASSERT_EQ(shown.size(), 800u * 600u);
  ASSERT_EQ(still.size(), 800u * 600u);
  ASSERT_EQ(after.size(), 800u * 600u);
  const std::vector<U16> mark = Mark(shown);
  ExpectMatchesGolden(mark.data(), 41, 41, 41, "sonar/cursor_mark_2d");
  EXPECT_EQ(Mark(still), mark) << "the mark stays where the cursor stands";
  EXPECT_NE(Mark(before), mark) << "no mark before the arrow key";
  EXPECT_NE(Mark(after), mark) << "no mark once the cursor is hidden";
  EXPECT_EQ(SonarPicture(still), SonarPicture(shown)) << "no column came in while the cursor stood";
  EXPECT_GE(depths(r.out), depthsAtCursor + 2) << "the unit pinged on under the cursor";
  EXPECT_NE(SonarPicture(after), SonarPicture(still)) << "the picture runs again after the exit key";
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos);
}

// The simulator's banner blinks at the top centre, over the cursor bar: the
// bar keeps its figures out of the banner's band, so that in the hidden
// phase no figure stands where the banner's box stood, and figures stand
// on both sides of it.
constexpr U16 kBannerOutline = 0x424A;  // the dialog's outline colour
constexpr int kBarRows = 42;            // the bar above its rule

TEST(ProgramCursor, TheSimulationBannerLeavesTheCursorBarsFiguresClear) {
  CProgram program;
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, SONAR_VIEW_PRIORITY);
  long long due = 0, running = 0, stageAt = 0;
  int stage = 0;
  std::vector<U16> visible, hidden;
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  auto bar = [](const std::vector<U16>& px) { return px.size() == 800u * 600u && px[(size_t)45 * 800 + 10] == 0; };
  auto banner = [](const std::vector<U16>& px) { return px[400] == kBannerOutline; };
  RESULT r = program.Run({"quit_sec", "80"}, 110000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now)) return true;
    if (running == 0) running = now;
    if (now < due) return true;
    due = now + 250;
    if (stage == 0) {
      if (now - running < 4000) return true;
      press(DD_SLOT_CURSOR_WEST);
      stage = 1;
      stageAt = now;
      return true;
    }
    // The bar is up: one shot with the banner and one without it.
    const std::vector<U16> px = screenshot::Read(screens);
    if (bar(px)) (banner(px) ? visible : hidden) = px;
    if ((visible.empty() || hidden.empty()) && now - stageAt < 40000) return true;
    stage = 2;
    kill(pid, SIGKILL);
    return false;
  });
  ASSERT_EQ(stage, 2) << sDescribe(r);
  ASSERT_FALSE(visible.empty()) << "no shot with the banner over the bar\n" << sDescribe(r);
  ASSERT_FALSE(hidden.empty()) << "no shot of the bar without the banner\n" << sDescribe(r);
  // The banner's box: its outline along the top row.
  int left = 800, right = -1;
  for (int x = 0; x < 800; ++x) {
    if (visible[x] != kBannerOutline) continue;
    left = std::min(left, x);
    right = std::max(right, x);
  }
  ASSERT_LT(left, 400);
  ASSERT_GT(right, 400);
  // The figures are black on the white bar.
  int under = 0, west = 0, east = 0;
  for (int row = 0; row < kBarRows; ++row) {
    for (int x = 0; x < 800; ++x) {
      if (hidden[(size_t)row * 800 + x] != 0x0000) continue;
      (x < left ? west : (x > right ? east : under))++;
    }
  }
  EXPECT_EQ(under, 0) << "figures under the banner's box (x " << left << " to " << right << ")";
  EXPECT_GT(west, 0) << "figures west of the banner";
  EXPECT_GT(east, 0) << "figures east of the banner";
}

}  // namespace
