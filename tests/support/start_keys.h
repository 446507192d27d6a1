// Whole-program runs that go through the start-up screens as a person does:
// once the start-up task has tested for the transducer, the given keys are
// pressed in the keypad pipe, 0.7 s apart (e.g. MENU, cursor east, EXIT:
// the preselected start-up option, then the chart disclaimer).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "source/core/dd_key.h"
#include "tests/support/key_records.h"
#include "tests/support/program_run.h"

inline bool TEST_bPressKey(const std::string& fifo, int slot, S32 value) {
  const int fd = TEST_nOpenKeypad(fifo);
  if (fd < 0) return false;
  const std::string records =
      TEST_sInputEvent(TEST_EV_KEY, DD_KEYBOARD_au16KeyCode[slot], value) + TEST_sInputEvent(TEST_EV_SYN, 0, 0);
  const bool ok = write(fd, records.data(), records.size()) == (ssize_t)records.size();
  close(fd);
  return ok;
}

inline RESULT TEST_RunThroughStartup(CProgram& program, const std::vector<std::string>& args, long long limit_ms,
                                     const std::vector<int>& keys) {
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  if (access(fifo.c_str(), F_OK) != 0) mkfifo(fifo.c_str(), 0600);
  size_t next = 0;
  long long due = 0;
  return program.Run(args, limit_ms, 0, [&](pid_t, const std::string& out) {
    const long long now = llRealMs();
    if (next >= keys.size() || now < due || out.find("STARTUP: transducer") == std::string::npos) return true;
    if (TEST_bPressKey(fifo, keys[next], 1) && TEST_bPressKey(fifo, keys[next], 0)) next++;
    due = now + 700;
    return true;
  });
}

// A run's callback that presses MENU, cursor east, EXIT, EXIT as a person
// passes the first start (each once the start-up task has tested for the
// transducer, the last once the quick setup shows, 0.7 s apart; the last
// again every 2.7 s while the quick setup stays up) and hands every call on
// to `then`.
inline std::function<bool(pid_t, const std::string&)> TEST_StartKeysThen(
    CProgram& program, std::function<bool(pid_t, const std::string&)> then) {
  static const std::vector<int> kKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  if (access(fifo.c_str(), F_OK) != 0) mkfifo(fifo.c_str(), 0600);
  return [fifo, then, next = size_t(0), due = 0LL](pid_t pid, const std::string& out) mutable {
    const long long now = llRealMs();
    if (next < kKeys.size() && now >= due) {
      const char* awaited = next + 1 < kKeys.size() ? "STARTUP: transducer" : "STARTUP: quick setup shown";
      if (out.find(awaited) != std::string::npos) {
        if (TEST_bPressKey(fifo, kKeys[next], 1) && TEST_bPressKey(fifo, kKeys[next], 0)) next++;
        due = now + 700;
      }
    } else if (next == kKeys.size() && now >= due + 2000 &&
               out.find("STARTUP: quick setup done") == std::string::npos) {
      // A last key that reached the unit while the quick setup was still
      // being opened is lost.
      if (TEST_bPressKey(fifo, kKeys.back(), 1) && TEST_bPressKey(fifo, kKeys.back(), 0)) due = now + 700;
    }
    return then(pid, out);
  };
}

// For a run's callback: presses the start-up keys as a person does (each
// once the start-up task has tested for the transducer, the last once the
// quick setup shows, 0.7 s apart; the last again every 2.7 s while the
// quick setup stays up), then VIEW, each once the unit has
// answered the one before (1.5 s apart at least, at most sixteen times),
// until the running unit shows the view wanted (the list may
// start on another view). bStep is TRUE once that view is up; llAt then
// tells since when.
class CStartToView {
 public:
  CStartToView(std::string fifo, std::vector<int> keys, int view)
      : m_fifo(std::move(fifo)), m_keys(std::move(keys)), m_view(view) {}

  bool bStep(const std::string& out, long long now) {
    if (m_at != 0) return true;
    if (m_next < m_keys.size()) {
      const char* awaited = m_next + 1 < m_keys.size() ? "STARTUP: transducer" : "STARTUP: quick setup shown";
      if (now >= m_due && out.find(awaited) != std::string::npos) {
        if (bPress(m_keys[m_next])) m_next++;
        m_due = now + 700;
      }
      return false;
    }
    // A last key that reached the unit while the quick setup was still being
    // opened is lost: pressed again while the quick setup stays up.
    if (out.find("STARTUP: quick setup done") == std::string::npos) {
      if (now >= m_due + 2000 && bPress(m_keys.back())) m_due = now + 700;
      return false;
    }
    if (out.find("run system: state") == std::string::npos) return false;
    const size_t at = out.rfind("VIEWKEY: view ");
    if (at != std::string::npos && atoi(out.c_str() + at + 14) == m_view) {
      m_at = now;
      return true;
    }
    // The next VIEW once the unit has answered the last one (a new view
    // traced), or 10 s without an answer.
    const bool answered = m_presses == 0 || (at != std::string::npos && at >= m_pressedAt);
    if (now >= m_due && (answered || now - m_due > 10000) && m_presses < 16 && bPress(DD_SLOT_VIEW)) {
      ++m_presses;
      m_pressedAt = out.size();
      m_due = now + 1500;
    }
    return false;
  }
  long long llAt() const { return m_at; }
  bool bPress(int slot) const { return TEST_bPressKey(m_fifo, slot, 1) && TEST_bPressKey(m_fifo, slot, 0); }

 private:
  std::string m_fifo;
  std::vector<int> m_keys;
  int m_view;
  size_t m_next = 0;
  long long m_due = 0, m_at = 0;
  size_t m_pressedAt = 0;
  int m_presses = 0;
};
