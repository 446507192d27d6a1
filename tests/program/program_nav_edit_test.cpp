// The navigation edit dialogs in the running unit, as a person uses them:
// MARK makes a waypoint at the boat, GO TO opens the point list over the
// chart view (the sort row selected, then the waypoint's row with its info
// box), and the cursor key to the right starts the go-to.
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

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_SOUTH, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT,
                                     DD_SLOT_EXIT};

// A list dialog's title box and frame (x 208 to 591, y 109 to 459 upward)
// out of a shot whose rows run from the top; the view shows through
// between the two, beside a frame narrower than the title box and at their
// rounded corners, which are blanked. The frame's edges are found along
// the empty bottom row of the list (y 128).
std::vector<U16> PointList(std::vector<U16> px) {
  std::vector<U16> out;
  if (px.size() != 800u * 600u) return out;
  auto at = [&](int x, int y) -> U16& { return px[(size_t)(599 - y) * 800 + x]; };
  const U16 fill = at(400, 128);
  int left = 400, right = 400;
  while (left > 208 && at(left, 128) == fill) --left;
  while (right < 591 && at(right, 128) == fill) ++right;
  left -= 2;  // the frame's three outlines
  right += 2;
  auto blank = [&](int x0, int y0, int n) {
    for (int y = y0; y < y0 + n; ++y)
      for (int x = x0; x < x0 + n; ++x) at(x, y) = 0;
  };
  for (int y = 405; y <= 409; ++y)
    for (int x = 208; x <= 591; ++x) at(x, y) = 0;
  for (int y = 109; y <= 404; ++y)
    for (int x = 208; x <= 591; ++x)
      if (x < left || x > right) at(x, y) = 0;
  blank(208, 410, 6), blank(586, 410, 6), blank(208, 454, 6), blank(586, 454, 6);
  blank(left, 109, 4), blank(right - 3, 109, 4), blank(left, 401, 4), blank(right - 3, 401, 4);
  for (int y = 459; y >= 109; --y)
    for (int x = 208; x <= 591; ++x) out.push_back(px[(size_t)(599 - y) * 800 + x]);
  return out;
}

// The dialog's fill (colour-table entry 129) inside the frame: drawn.
bool bListShown(const std::vector<U16>& px) {
  return px.size() == 800u * 600u && px[(size_t)(599 - 150) * 800 + 400] == px[(size_t)(599 - 200) * 800 + 300] &&
         px[(size_t)(599 - 150) * 800 + 400] != px[(size_t)(599 - 150) * 800 + 150];
}

TEST(ProgramNavEdit, PointListOpensOnGoToAndStartsTheGoTo) {
  CProgram program;
  program.SetEnv("TESSIX_SYSTEM_STATUS", "0");
  const std::string screens = program.HostRoot() + "/../screen";
  std::filesystem::create_directories(screens);
  setenv("TESSIX_SCREEN_DIR", screens.c_str(), 1);
  sonartest::Standin standin(program.HostRoot() + "/dev/sonar0", program.HostRoot() + "/../standin",
                             "depth 12\npace 0.25\npresent yes\nseed 5\n");
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, kStartKeys, CHART_VIEW_PRIORITY);
  auto press = [&](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
  long long due = 0, stageAt = 0;
  int stage = 0;
  size_t seen = 0;
  std::vector<U16> sortRow, row;
  RESULT r = program.Run({"quit_sec", "120"}, 150000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now) || now < due) return true;
    due = now + 300;
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGINT);
      return false;
    };
    switch (stage) {
      case 0:  // a waypoint at the boat
        press(DD_SLOT_MARK);
        stage = 1;
        stageAt = now;
        due = now + 1500;
        return true;
      case 1:  // EXIT the note, GO TO until the list opens with the waypoint
        if (out.find("NAV EDIT: point list, 1 entries", seen) != std::string::npos) {
          stage = 2;
          stageAt = now;
          return true;
        }
        seen = out.size();
        press(DD_SLOT_EXIT);
        press(DD_SLOT_GOTO);
        due = now + 2000;
        return within(30000);
      case 2:  // the list over the view, the sort row selected
        sortRow = screenshot::Read(screens);
        if (!bListShown(sortRow)) return within(15000);
        press(DD_SLOT_CURSOR_SOUTH);
        stage = 3;
        stageAt = now;
        due = now + 1000;
        return true;
      case 3:  // the waypoint's row and its info box (y 7 to 84)
        row = screenshot::Read(screens);
        if (row.size() != 800u * 600u || row[(size_t)(599 - 80) * 800 + 400] != row[(size_t)(599 - 430) * 800 + 400])
          return within(15000);
        press(DD_SLOT_CURSOR_EAST);
        stage = 4;
        stageAt = now;
        return true;
      case 4:
        if (out.find("NAV EDIT: dialog closed") == std::string::npos ||
            out.find("Navigation started toward waypoint") == std::string::npos)
          return within(15000);
        stage = 5;
        kill(pid, SIGINT);
        return false;
    }
    return false;
  });
  unsetenv("TESSIX_SCREEN_DIR");
  ASSERT_EQ(stage, 5) << sDescribe(r) << "\n" << start.sStage();
  EXPECT_EQ(r.out.find("NAV: no point list to choose from"), std::string::npos);
  const std::vector<U16> a = PointList(sortRow), b = PointList(row);
  ASSERT_EQ(a.size(), 384u * 351u);
  ExpectMatchesGolden(a.data(), 384, 351, 384, "navedit/point_list_sort_row");
  ExpectMatchesGolden(b.data(), 384, 351, 384, "navedit/point_list_row");
}

}  // namespace

namespace {

std::string LastAfter(const std::string& out, const std::string& prefix, size_t from) {
  const size_t at = out.rfind(prefix);
  if (at == std::string::npos || at < from) return "";
  const size_t start = at + prefix.size();
  return out.substr(start, out.find_first_of("\r\n", start) - start);
}

// Black pixels of row 45 from the top: the cursor bar's rule.
int RuleLength(const std::vector<U16>& px) {
  if (px.size() != 800u * 600u) return -1;
  int n = 0;
  for (int x = 0; x < 800; ++x) n += px[(size_t)45 * 800 + x] == 0x0000;
  return n;
}

// The lake list of a lake-chart card: Chart tab, "Lake List", the group
// "A - F" (four lakes, one of them high-definition with the card's code);
// up on the sort row wraps to the last lake, and choosing it moves the
// cursor there.
TEST(ProgramNavEdit, LakeListMovesTheCursorToALake) {
  namespace fs = std::filesystem;
  CProgram program;
  const std::string root = program.HostRoot();
  const std::string tools = fs::path(TESSIX_BINARY).parent_path().string() + "/tools/";
  const std::string card = root + "/../lakes";
  ASSERT_EQ(0, system((tools + "lakecardgen " + card + " start >/dev/null 2>&1").c_str()));
  fs::create_directories(root + "/mnt/mmc0");
  const std::string insert =
      "TESSIX_HOST_ROOT='" + root + "' " TESSIX_SOURCE_DIR "/tools/sdcard.sh insert 0 '" + card + "' >/dev/null";
  ASSERT_EQ(0, system(insert.c_str())) << insert;
  const std::string screens = root + "/../screen";
  fs::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string fifo = root + "/dev/input/event0";
  fs::create_directories(root + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT}, CHART_VIEW_PRIORITY);
  enum { VIEW, QUICK, MAIN, TAB, ROW, OPEN, LIST, WRAP, CHOSEN, DONE } stage = VIEW;
  // Each key waits for the unit's answer, a trace line after mark; the
  // menu drops sideways keys for half a second after it moves, so those go
  // out 0.7 s after the last answer. A key without an answer for 10 s is
  // pressed again.
  size_t mark = 0;
  long long pressed = 0, answered = 0, stageAt = 0;
  bool waiting = false;
  auto press = [&](int slot, const std::string& out, long long now) {
    if (!start.bPress(slot)) return;
    mark = out.size();
    pressed = now;
    waiting = true;
  };
  auto heard = [&](bool answer, int slot, const std::string& out, long long now) {
    if (!waiting) return true;
    if (answer) {
      waiting = false;
      answered = now;
      return true;
    }
    if (now - pressed > 10000) press(slot, out, now);
    return false;
  };
  auto after = [&](const std::string& out, const std::string& text) { return out.find(text, mark) != std::string::npos; };
  std::vector<U16> sortRow, wrapped, cursor;
  fs::file_time_type shotTime{};
  std::error_code ec;
  int shots = 0;
  RESULT r = program.Run({"quit_sec", "150"}, 170000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now)) return true;
    const bool sideways = now - answered >= 700;
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGINT);
      return false;
    };
    switch (stage) {
      case VIEW:
        if (out.find("Lake List") == std::string::npos && now - start.llAt() < 5000) return true;
        press(DD_SLOT_MENU, out, now);
        stage = QUICK;
        return true;
      case QUICK:
        if (!heard(after(out, "menu: open menu kind"), DD_SLOT_MENU, out, now)) return true;
        if (after(out, "menu: open menu kind 3")) {
          stage = TAB;
        } else {
          press(DD_SLOT_MENU, out, now);
          stage = MAIN;
        }
        return true;
      case MAIN:
        if (heard(after(out, "menu: open menu kind 3"), DD_SLOT_MENU, out, now)) stage = TAB;
        return true;
      case TAB:
        if (!heard(after(out, "menu: tab "), DD_SLOT_CURSOR_EAST, out, now)) return true;
        if (LastAfter(out, "menu: tab ", 0) == "Chart") {
          stage = ROW;
        } else if (sideways) {
          press(DD_SLOT_CURSOR_EAST, out, now);
        }
        return true;
      case ROW:
        if (!heard(after(out, "menu: row ") || after(out, "menu: tab bar"), DD_SLOT_CURSOR_SOUTH, out, now))
          return true;
        if (LastAfter(out, "menu: row ", mark) == "Lake List" && !after(out, "menu: tab bar")) {
          if (!sideways) return true;
          press(DD_SLOT_CURSOR_EAST, out, now);
          stage = OPEN;
          stageAt = now;
        } else {
          press(DD_SLOT_CURSOR_SOUTH, out, now);
        }
        return true;
      case OPEN:
        if (!heard(after(out, "NAV EDIT: dialog 5 open"), DD_SLOT_CURSOR_EAST, out, now)) return within(30000);
        stage = LIST;
        stageAt = now;
        shotTime = fs::last_write_time(screens + "/screen.png", ec);
        return true;
      case LIST: {
        // The second screen written after the dialog opened shows it.
        const auto t = fs::last_write_time(screens + "/screen.png", ec);
        if (ec || t == shotTime) return within(15000);
        shotTime = t;
        if (++shots < 2) return true;
        const std::vector<U16> shot = screenshot::Read(screens);
        if (shot.size() != 800u * 600u) return within(15000);
        sortRow = shot;
        press(DD_SLOT_CURSOR_NORTH, out, now);
        stage = WRAP;
        stageAt = now + 1000;
        return true;
      }
      case WRAP:
        if (now < stageAt) return true;
        wrapped = screenshot::Read(screens);
        press(DD_SLOT_CURSOR_EAST, out, now);
        stage = CHOSEN;
        stageAt = now;
        return true;
      case CHOSEN:
        if (!after(out, "NAV EDIT: dialog closed")) return within(15000);
        cursor = screenshot::Read(screens);
        if (RuleLength(cursor) <= 700) return within(15000);
        stage = DONE;
        kill(pid, SIGINT);
        return false;
      case DONE: break;
    }
    return false;
  });
  ASSERT_EQ(stage, DONE) << sDescribe(r) << "\n" << start.sStage();
  EXPECT_GT(RuleLength(cursor), 700) << "the cursor bar once the lake is chosen";
  const std::vector<U16> a = PointList(sortRow), b = PointList(wrapped);
  ASSERT_EQ(a.size(), 384u * 351u);
  ExpectMatchesGolden(a.data(), 384, 351, 384, "navedit/lake_list_sort_row");
  ExpectMatchesGolden(b.data(), 384, 351, 384, "navedit/lake_list_last_lake");
}

// An edit dialog's box with its title (x 208 to 591, from the box's
// bottom y up to 459) out of a shot whose rows run from the top; the view
// beside the narrower box and at the rounded corners is blanked.
std::vector<U16> TitledBox(std::vector<U16> px, int bottom) {
  std::vector<U16> out;
  if (px.size() != 800u * 600u) return out;
  auto at = [&](int x, int y) -> U16& { return px[(size_t)(599 - y) * 800 + x]; };
  auto blank = [&](int x0, int y0, int n) {
    for (int y = y0; y < y0 + n; ++y)
      for (int x = x0; x < x0 + n; ++x) at(x, y) = 0;
  };
  for (int y = bottom; y < 410; ++y) at(208, y) = at(591, y) = 0;
  blank(208, 410, 6), blank(586, 410, 6), blank(208, 454, 6), blank(586, 454, 6);
  blank(209, bottom, 6), blank(585, bottom, 6);
  for (int y = 459; y >= bottom; --y)
    for (int x = 208; x <= 591; ++x) out.push_back(at(x, y));
  return out;
}

// The current track's appearance: Nav tab, "Current Track", "Appearance";
// the dialog visible and, once Visibility is stepped to hidden, shrunk to
// two rows; back to visible, the colour stepped and saved.
TEST(ProgramNavEdit, CurrentTrackAppearance) {
  namespace fs = std::filesystem;
  CProgram program;
  const std::string root = program.HostRoot();
  const std::string screens = root + "/../screen";
  fs::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string fifo = root + "/dev/input/event0";
  fs::create_directories(root + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  CStartToView start(fifo, {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT}, CHART_VIEW_PRIORITY);
  enum { VIEW, QUICK, MAIN, TAB, ROW, CHOICE, OPEN, LIST, HIDE, SAVE, DONE } stage = VIEW;
  // Each key waits for the unit's answer, a trace line after mark; the
  // menu drops sideways keys for half a second after it moves, so those go
  // out 0.7 s after the last answer. A key without an answer for 10 s is
  // pressed again.
  size_t mark = 0;
  long long pressed = 0, answered = 0, stageAt = 0;
  bool waiting = false;
  auto press = [&](int slot, const std::string& out, long long now) {
    if (!start.bPress(slot)) return;
    mark = out.size();
    pressed = now;
    waiting = true;
  };
  auto heard = [&](bool answer, int slot, const std::string& out, long long now) {
    if (!waiting) return true;
    if (answer) {
      waiting = false;
      answered = now;
      return true;
    }
    if (now - pressed > 10000) press(slot, out, now);
    return false;
  };
  auto after = [&](const std::string& out, const std::string& text) { return out.find(text, mark) != std::string::npos; };
  std::vector<U16> visible, hidden;
  const char* kSaveKeys = "SESESEE";  // visible, Style, Color, one colour on, Save
  size_t next = 0;
  long long keyAt = 0;
  int downs = 0;
  fs::file_time_type shotTime{};
  std::error_code ec;
  int shots = 0;
  RESULT r = program.Run({"quit_sec", "150"}, 170000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now)) return true;
    const bool sideways = now - answered >= 700;
    auto within = [&](long long limit) {
      if (now - stageAt < limit) return true;
      kill(pid, SIGINT);
      return false;
    };
    switch (stage) {
      case VIEW:
        press(DD_SLOT_MENU, out, now);
        stage = QUICK;
        return true;
      case QUICK:
        if (!heard(after(out, "menu: open menu kind"), DD_SLOT_MENU, out, now)) return true;
        if (after(out, "menu: open menu kind 3")) {
          stage = TAB;
        } else {
          press(DD_SLOT_MENU, out, now);
          stage = MAIN;
        }
        return true;
      case MAIN:
        if (heard(after(out, "menu: open menu kind 3"), DD_SLOT_MENU, out, now)) stage = TAB;
        return true;
      case TAB:
        if (!heard(after(out, "menu: tab "), DD_SLOT_CURSOR_EAST, out, now)) return true;
        if (LastAfter(out, "menu: tab ", 0) == "Nav") {
          stage = ROW;
        } else if (sideways) {
          press(DD_SLOT_CURSOR_EAST, out, now);
        }
        return true;
      case ROW:
        if (!heard(after(out, "menu: row ") || after(out, "menu: tab bar"), DD_SLOT_CURSOR_SOUTH, out, now))
          return true;
        if (LastAfter(out, "menu: row ", mark) == "Current Track" && !after(out, "menu: tab bar")) {
          if (!sideways) return true;
          press(DD_SLOT_CURSOR_EAST, out, now);  // the list of actions
          waiting = false;
          answered = now;
          stage = CHOICE;
          stageAt = now;
        } else {
          press(DD_SLOT_CURSOR_SOUTH, out, now);
        }
        return true;
      case CHOICE:  // down the actions to "Appearance" (the third), then east
        if (now - answered < 700) return true;
        answered = now;
        if (downs < 2) {
          start.bPress(DD_SLOT_CURSOR_SOUTH);
          ++downs;
          return true;
        }
        press(DD_SLOT_CURSOR_EAST, out, now);
        stage = OPEN;
        stageAt = now;
        return true;
      case OPEN:
        if (!heard(after(out, "NAV EDIT: dialog 2 open"), DD_SLOT_CURSOR_EAST, out, now)) return within(30000);
        stage = LIST;
        stageAt = now;
        shotTime = fs::last_write_time(screens + "/screen.png", ec);
        return true;
      case LIST: {
        // The second screen written after the dialog opened shows it.
        const auto t = fs::last_write_time(screens + "/screen.png", ec);
        if (ec || t == shotTime) return within(15000);
        shotTime = t;
        if (++shots < 2) return true;
        visible = screenshot::Read(screens);
        if (visible.size() != 800u * 600u) return within(15000);
        // Visibility: its value, up to hidden.
        start.bPress(DD_SLOT_CURSOR_EAST);
        keyAt = now;
        stage = HIDE;
        shots = 0;
        return true;
      }
      case HIDE: {
        if (keyAt != 0) {
          if (now - keyAt < 500) return true;
          start.bPress(DD_SLOT_CURSOR_NORTH);
          keyAt = 0;
          shotTime = fs::last_write_time(screens + "/screen.png", ec);
          return true;
        }
        const auto t = fs::last_write_time(screens + "/screen.png", ec);
        if (ec || t == shotTime) return within(15000);
        shotTime = t;
        if (++shots < 3) return true;
        hidden = screenshot::Read(screens);
        stage = SAVE;
        return true;
      }
      case SAVE:
        if (next < std::string(kSaveKeys).size()) {
          if (now - keyAt < 500) return true;
          keyAt = now;
          const char k = kSaveKeys[next++];
          start.bPress(k == 'S' ? DD_SLOT_CURSOR_SOUTH : DD_SLOT_CURSOR_EAST);
          return true;
        }
        if (!after(out, "NAV EDIT: dialog closed")) return within(15000);
        stage = DONE;
        kill(pid, SIGINT);
        return false;
      case DONE: break;
    }
    return false;
  });
  ASSERT_EQ(stage, DONE) << sDescribe(r) << "\n" << start.sStage();
  const std::vector<U16> a = TitledBox(visible, 216), b = TitledBox(hidden, 314);
  ASSERT_EQ(a.size(), 384u * 244u);
  ExpectMatchesGolden(a.data(), 384, 244, 384, "navedit/current_track_visible");
  ExpectMatchesGolden(b.data(), 384, 146, 384, "navedit/current_track_hidden");
}

}  // namespace
