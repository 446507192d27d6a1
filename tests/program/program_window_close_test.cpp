// The unit with its window on an X display (a virtual one): the window
// destroyed by another client, as `xdotool windowclose` does, switches the
// unit off in order like the close button, and the settings changed before
// are saved for the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "source/common/view_types.h"
#include "tests/support/seed_store.h"
#include "tests/support/start_keys.h"
#include "tests/support/xvfb.h"

namespace {

// Destroys the unit's window on the display; the tool's exit status.
int nDestroyWindow(const std::string& display) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    execlp("xdotool", "xdotool", "search", "--name", "^tessix$", "windowclose", (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

TEST(ProgramWindowClose, AWindowDestroyedFromOutsideSwitchesTheUnitOffAndKeepsItsSettings) {
  CXvfb xvfb;
  if (xvfb.sDisplay().empty()) GTEST_SKIP() << xvfb.sWhy();
  ASSERT_TRUE(CXvfb::bInstalled("xdotool")) << "xdotool is not installed (Debian package xdotool)";
  CProgram program;
  program.SetEnv("DISPLAY", xvfb.sDisplay());
  program.SetEnv("TESSIX_SCREEN_DIR", "");
  const std::string cwd = program.HostRoot() + "/../cwd";
  // The view is a setting the unit saves at power-off: chart, a view the
  // first start does not land on.
  CStartToView toView(TEST_sKeypadPipe(program), TEST_kFirstStartKeys, CHART_VIEW_PRIORITY);
  int destroyed = -1;
  const RESULT r = program.Run({}, 120000, 0, [&](pid_t pid, const std::string& out) {
    if (out.find("HOST_SCREEN: window ") != std::string::npos && toView.bStep(out, llRealMs()) &&
        llRealMs() - toView.llAt() > 700) {
      destroyed = nDestroyWindow(xvfb.sDisplay());
      if (destroyed != 0) kill(pid, SIGKILL);
      return false;
    }
    return true;
  });
  ASSERT_EQ(destroyed, 0) << toView.sStage() << "\n" << sDescribe(r);
  ASSERT_TRUE(r.exited) << sDescribe(r);
  EXPECT_EQ(r.status, 10) << sDescribe(r);
  EXPECT_NE(r.out.find("HOST_SCREEN: window gone"), std::string::npos) << sDescribe(r);
  EXPECT_NE(r.out.find("signal: SIGINT, switching the unit off"), std::string::npos) << sDescribe(r);
  EXPECT_NE(r.out.find("NVRAM: settings saved for shutdown"), std::string::npos) << sDescribe(r);
  EXPECT_EQ(TEST_u32Saved(cwd, "SVEW"), (U32)CHART_VIEW_PRIORITY) << sDescribe(r);
}

}  // namespace
