// Drives the built program as a person would: starts it headless with its
// own folders and frame tracing (TESSIX_TRACE_FRAMES=1), writes key records
// into its keypad pipe and watches the frames it presents. Used by the
// whole-program latency test and the key-latency benchmark.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "source/base/types.h"

class CUnitSession {
 public:
  struct FRAME {
    U64 number;
    U64 presented_ns;  // CLOCK_MONOTONIC, the same clock as Now()
    U32 crc;
  };

  // Makes the session's folders (Start does it when not done before), so
  // that a stand-in can be set up under them before the program starts.
  bool Prepare();
  // The session's folder: cwd/ (installation), root/ (host root), screen/.
  const std::string& Folder() const { return m_dir; }
  // An environment variable of the program, set before Start.
  void SetEnv(const std::string& name, const std::string& value) { m_env.emplace_back(name, value); }
  // Starts the program at binary; FALSE when it could not be started.
  bool Start(const std::string& binary, const std::vector<std::string>& args = {});
  // Ends the program (SIGKILL) and removes its folders.
  ~CUnitSession();

  // Waits up to timeout_ms for a trace line containing text (at or after
  // the trace's byte from).
  bool WaitForLine(const std::string& text, long long timeout_ms, size_t from = 0);
  // Waits up to timeout_ms until n trace lines containing text have come
  // (at or after the trace's byte from).
  bool WaitForLines(const std::string& text, int n, long long timeout_ms, size_t from = 0);
  // The unit's screen (screen/screen.png of the session's folder): the
  // picture shown at the call, then each one the unit writes after it, until
  // ok accepts one (any, when ok is empty), for up to timeout_ms; the trace
  // is read meanwhile. *shot: that picture, or the last one read when none
  // was accepted (empty when none could be read). FALSE on time-out.
  using SCREEN_TEST = std::function<bool(const std::vector<U16>& px)>;
  bool WaitForScreen(const SCREEN_TEST& ok, long long timeout_ms, std::vector<U16>* shot);
  // Writes one key record (value 1 press, 0 release) and its SYN record.
  bool Key(int slot, int value);
  // Goes through the start-up screens as a person does (CStartKeys): MENU,
  // the preselected option (the simulator without a transducer) with the
  // east cursor, EXIT past the chart disclaimer, and EXIT to close the
  // quick setup of a first start, each once the unit answered the one
  // before. FALSE when the system did not start running or started without
  // the start-up options (the simulator not taken).
  bool StartSimulator(long long timeout_ms = 20000);
  // The same with other start-up keys (see CStartKeys), e.g. the third
  // option, System Status.
  bool StartWithKeys(const std::vector<int>& keys, long long timeout_ms = 20000);
  // Presses a key (press, then release) and waits up to timeout_ms for the
  // unit's answer: the first trace line after the press that contains
  // answer. That line from answer on (without its end), or "" when none
  // came. It returns 0.7 s after the answer: the menus take no sideways key
  // for half a second after they took a MENU or an up or down key, however
  // late they took it.
  std::string PressFor(int slot, const std::string& answer, long long timeout_ms = 60000);
  // The point-of-sale state's demonstration left as a customer leaves it:
  // EXIT once its tutorial holds the keys, answered when the keys are the
  // views' again. FALSE when either never came within timeout_ms.
  bool LeaveDemonstration(long long timeout_ms = 60000);
  // VIEW pressed, each press once the last was answered ("VIEWKEY: view N"),
  // until the view is shown; at most `presses` presses. FALSE when it never
  // came.
  bool StepViewTo(int view, int presses = 16);
  // The first frame presented at or after since_ns whose pixels differ from
  // the frame shown at since_ns; waits up to timeout_ms. FALSE on time-out.
  bool WaitForChangedFrame(U64 since_ns, long long timeout_ms, FRAME* frame);
  // Every trace line so far.
  std::string Output();

  static U64 Now();

 private:
  void Pump(long long wait_ms);
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_dir;
  std::string m_text;
  size_t m_parsed = 0;
  std::vector<FRAME> m_frames;
  std::vector<std::pair<std::string, std::string>> m_env;
};
