// Chart Select in the running unit: the demonstration chart card in slot 0
// and a lake-chart card in slot 1 (put in with tools/sdcard.sh before the
// start). On the chart view a person opens the main menu (MENU twice),
// moves to the Chart tab, down to Chart Select and steps through its
// choices with the right cursor key: Auto, the internal chart, the left and
// the right card. Each choice is compared on screen with its golden picture
// and switches the chart: the lake chart closes for the internal chart and
// the left card and opens again for the right card. Then the right card is
// taken out (tools/sdcard.sh): Chart Select falls back to Auto with its
// note on screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/golden.h"
#include "../support/key_walk.h"
#include "../support/program_run.h"
#include "../support/screen_shot.h"
#include "../support/start_keys.h"
#include "source/platform/host/host_png.h"

namespace fs = std::filesystem;

namespace {

const std::vector<int> kStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};
constexpr int CHART_VIEW = 28;
// The main menu inside its rounded outline: the tab bar and the rows of the
// Chart tab, among them Chart Select with its choice; the rows below it
// follow the chart in use.
constexpr int MENU_X = 3, MENU_Y = 3, MENU_W = 370, MENU_H = 510;
// The choices in menu order, with the value they give SCSL.
struct CHOICE {
  unsigned index;
  int scsl;
};
const CHOICE kChoices[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}};
constexpr int CHOICES = 4;
// The pictures looked at: the menu at each choice, then the menu once the
// right card is out.
constexpr int PANELS = CHOICES + 1;
// The inside of the note's box right of the menu.
constexpr int NOTE_X = 380, NOTE_Y = 228, NOTE_W = 270, NOTE_H = 40;

TEST(ProgramChartSelect, ChartSelectOffersTheCardsInTheSlotsAndSwitchesTheChart) {
  CProgram program;
  const std::string root = program.HostRoot();
  const std::string tools = fs::path(TESSIX_BINARY).parent_path().string() + "/tools/";
  const std::string left = root + "/../left", right = root + "/../right";
  ASSERT_EQ(0, system((tools + "chartcard_gen --demo " + left + " >/dev/null 2>&1").c_str()));
  ASSERT_EQ(0, system((tools + "lakecardgen " + right + " start >/dev/null 2>&1").c_str()));
  fs::create_directories(root + "/mnt/mmc0");
  fs::create_directories(root + "/mnt/mmc1");
  for (const std::string& args : {"insert 0 '" + left + "'", "insert 1 '" + right + "'"}) {
    const std::string cmd =
        "TESSIX_HOST_ROOT='" + root + "' " TESSIX_SOURCE_DIR "/tools/sdcard.sh " + args + " >/dev/null";
    ASSERT_EQ(0, system(cmd.c_str())) << cmd;
  }
  const std::string screens = root + "/../screen";
  fs::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  const std::string fifo = root + "/dev/input/event0";
  fs::create_directories(root + "/dev/input");
  mkfifo(fifo.c_str(), 0600);

  const bool bUpdate = getenv("TESSIX_UPDATE_GOLDEN") != nullptr && std::string(getenv("TESSIX_UPDATE_GOLDEN")) == "1";
  // The golden holds the menu of each picture, one below the other, and
  // the note of its own.
  std::vector<U16> golden, goldenNote;
  if (!bUpdate) {
    int w = 0, h = 0;
    std::string error;
    const std::string path = TESSIX_SOURCE_DIR "/tests/golden/chart_select/choices.png";
    ASSERT_TRUE(HOST_bReadPng565(path.c_str(), &golden, &w, &h, &error) && w == MENU_W && h == MENU_H * PANELS)
        << path << ": " << error;
    const std::string note = TESSIX_SOURCE_DIR "/tests/golden/chart_select/card_removed_note.png";
    ASSERT_TRUE(HOST_bReadPng565(note.c_str(), &goldenNote, &w, &h, &error) && w == NOTE_W && h == NOTE_H)
        << note << ": " << error;
  }
  auto part = [&](int panel) {
    return std::vector<U16>(golden.begin() + (size_t)panel * MENU_W * MENU_H,
                            golden.begin() + (size_t)(panel + 1) * MENU_W * MENU_H);
  };

  CStartToView start(fifo, kStartKeys, CHART_VIEW);
  CKeyWalk walk(fifo, screens);
  std::vector<U16> shots[PANELS], note, last;
  int same = 0;
  long long looking = 0;
  fs::file_time_type seen{};
  // Each new screen: the panel at this choice, until it matches the golden
  // (or, when updating, stays the same three screens running), 20 s at most.
  auto look = [&](int choice) {
    return [&, choice](const std::string&) {
      const long long now = llRealMs();
      if (looking == 0) looking = now, same = 0, last.clear();
      std::error_code ec;
      const auto t = fs::last_write_time(screens + "/screen.png", ec);
      if (ec || t == seen) return false;
      seen = t;
      const std::vector<U16> screen = screenshot::ReadOnce(screens);
      if (screen.empty()) return false;
      std::vector<U16> panel = screenshot::Crop(screen, MENU_X, MENU_Y, MENU_W, MENU_H);
      shots[choice] = panel;
      if (choice == CHOICES) {
        note = screenshot::Crop(screen, NOTE_X, NOTE_Y, NOTE_W, NOTE_H);
        panel.insert(panel.end(), note.begin(), note.end());
      }
      bool done;
      if (bUpdate) {
        same = panel == last ? same + 1 : 0;
        last = panel;
        done = same >= 2;
      } else {
        done = shots[choice] == part(choice) && (choice < CHOICES || note == goldenNote);
      }
      if (!done && now - looking < 20000) return false;
      looking = 0;
      return true;
    };
  };
  walk.Until("CHART: pane 0 image complete").MainMenu().Tab("Chart").Row("Chart Select");
  for (int choice = 0; choice < CHOICES; ++choice) {
    walk.Until(look(choice), "the menu at choice " + std::to_string(choice));
    // East to the next choice.
    if (choice + 1 < CHOICES)
      walk.Key(DD_SLOT_CURSOR_EAST, "menu: Chart Select choice " + std::to_string(kChoices[choice + 1].index));
  }
  // The right card out.
  size_t mark = 0;
  walk.Then([&](const std::string& out) {
        const std::string cmd =
            "TESSIX_HOST_ROOT='" + root + "' " TESSIX_SOURCE_DIR "/tools/sdcard.sh remove 1 >/dev/null";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
        mark = out.size();
      })
      .Until(
          [&](const std::string& out) {
            return out.find("alarm: showing \"Selected Chart Card not found", mark) != std::string::npos;
          },
          "the note of the card taken out")
      .Until(look(CHOICES), "the menu once the card is out");
  bool done = false;
  RESULT r = program.Run({"quit_sec", "150"}, 170000, 0,
                         TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now); },
                                        walk, &done, SIGTERM));
  ASSERT_TRUE(done) << start.sStage() << "; " << walk.sStage() << "; " << sDescribe(r);
  // The menu at every choice and after the card came out, and the note,
  // against the goldens.
  std::vector<U16> all;
  for (const std::vector<U16>& s : shots) {
    ASSERT_EQ(s.size(), (size_t)MENU_W * MENU_H);
    all.insert(all.end(), s.begin(), s.end());
  }
  ExpectMatchesGolden(all.data(), MENU_W, MENU_H * PANELS, MENU_W, "chart_select/choices");
  ASSERT_EQ(note.size(), (size_t)NOTE_W * NOTE_H);
  ExpectMatchesGolden(note.data(), NOTE_W, NOTE_H, NOTE_W, "chart_select/card_removed_note");
  // Every choice reached the chart task, in order, and switched the chart:
  // Auto opens the lake chart of the right card, the internal chart and the
  // left card close it, the right card opens it again.
  size_t at = r.out.find("lake chart: \"/mnt/mmc1/\" open");
  EXPECT_NE(at, std::string::npos) << "Auto opens the lake-chart card; " << sDescribe(r);
  for (int i = 1; i < CHOICES && at != std::string::npos; i++) {
    at = r.out.find("s_ChartSelect = " + std::to_string(kChoices[i].scsl), at);
    EXPECT_NE(at, std::string::npos) << "choice " << i << " never reached the chart task; " << sDescribe(r);
    if (at == std::string::npos) break;
    const char* wanted = kChoices[i].scsl == 4 ? "lake chart: \"/mnt/mmc1/\" open" : nullptr;
    if (i == 1) wanted = "lake chart: closed";
    if (wanted != nullptr) EXPECT_NE(r.out.find(wanted, at), std::string::npos) << wanted << "; " << sDescribe(r);
  }
  EXPECT_EQ(r.out.find("FATAL"), std::string::npos) << sDescribe(r);
}

}  // namespace
