// The start-up keys of `make run` (tools/start-keys.py, which follows the
// unit's trace) over two starts of one unit without a transducer: the
// first start's Quick Setup is closed with the extra EXIT; the person then
// steps with VIEW to the chart view and switches the unit off (SIGTERM).
// The second start lands on the chart view and stays there: the script
// presses no EXIT beyond the disclaimer's, which would step back to the
// previous view; the unit puts the saved view back once the chart task has
// registered it (the view task had moved on to the next view it had), and
// the view saved at the next power-off is the chart view again.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "source/common/view_types.h"
#include "tests/support/seed_store.h"
#include "tests/support/start_keys.h"

namespace {

// The views chosen with a key ("VIEWKEY: view N" lines).
int ViewsChosen(const std::string& out) {
  int n = 0;
  for (size_t at = out.find("VIEWKEY: view "); at != std::string::npos; at = out.find("VIEWKEY: view ", at + 1)) {
    size_t end = at + 14;
    while (end < out.size() && isdigit((unsigned char)out[end])) ++end;
    if (end < out.size() && out[end] == '\n') ++n;
  }
  return n;
}

struct START {
  RESULT r;
  int script = -1;  // the script's exit status, -1: it did not end
};

// One start with the script's keys, then VIEW until the view wanted is up
// (none: 0), then SIGTERM.
START Start(CProgram& program, int viewWanted) {
  const std::string fifo = TEST_sKeypadPipe(program);
  const std::string trace = program.HostRoot() + "/../out.txt";
  START s;
  pid_t script = -1;
  long long due = 0;
  CViewSteps steps(fifo, viewWanted);
  s.r = program.Run({}, 120000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (script < 0) {
      script = fork();
      if (script == 0) {
        execlp("python3", "python3", TESSIX_SOURCE_DIR "/tools/start-keys.py", fifo.c_str(), trace.c_str(), "0",
               (char*)nullptr);
        _exit(127);
      }
      return script > 0;
    }
    if (s.script < 0) {
      int status = 0;
      if (waitpid(script, &status, WNOHANG) != script) return true;
      s.script = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      if (s.script != 0) return false;
      due = now + 700;
    }
    if (now < due) return true;
    if (viewWanted != 0 && !steps.bStep(out, now)) return true;
    kill(pid, SIGTERM);
    return false;
  });
  if (script > 0 && s.script < 0) {
    kill(script, SIGKILL);
    waitpid(script, nullptr, 0);
  }
  return s;
}

TEST(ProgramRestartView, TheUnitStartsAgainOnTheViewItWasSwitchedOffOn) {
  CProgram program;
  const std::string cwd = program.HostRoot() + "/../cwd";
  // A first start: the Quick Setup comes up and the script closes it.
  const START first = Start(program, CHART_VIEW_PRIORITY);
  ASSERT_EQ(first.script, 0) << sDescribe(first.r);
  ASSERT_TRUE(first.r.exited) << sDescribe(first.r);
  EXPECT_EQ(first.r.status, 10) << sDescribe(first.r);
  EXPECT_NE(first.r.out.find("STARTUP: quick setup shown"), std::string::npos) << sDescribe(first.r);
  EXPECT_NE(first.r.out.find("STARTUP: quick setup done"), std::string::npos) << sDescribe(first.r);
  ASSERT_EQ(TEST_u32Saved(cwd, "SVEW"), (U32)CHART_VIEW_PRIORITY) << sDescribe(first.r);

  // The second start: no Quick Setup, no view change, the chart view kept.
  const START second = Start(program, 0);
  ASSERT_EQ(second.script, 0) << sDescribe(second.r);
  ASSERT_TRUE(second.r.exited) << sDescribe(second.r);
  EXPECT_EQ(second.r.status, 10) << sDescribe(second.r);
  EXPECT_EQ(second.r.out.find("STARTUP: quick setup shown"), std::string::npos) << sDescribe(second.r);
  EXPECT_NE(second.r.out.find("NVRAM: settings saved for shutdown"), std::string::npos) << sDescribe(second.r);
  EXPECT_EQ(ViewsChosen(second.r.out), 0) << sDescribe(second.r);
  EXPECT_NE(second.r.out.find("VIEWKEY: view 28 kept for the next start"), std::string::npos) << sDescribe(second.r);
  EXPECT_EQ(TEST_u32Saved(cwd, "SVEW"), (U32)CHART_VIEW_PRIORITY) << sDescribe(second.r);
}

}  // namespace
