#include "tests/support/unit_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "source/core/dd_key.h"
#include "source/platform/platform.h"
#include "tests/support/key_records.h"
#include "tests/support/own_address.h"
#include "tests/support/screen_shot.h"
#include "tests/support/start_sequence.h"

U64 CUnitSession::Now() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (U64)ts.tv_sec * 1000000000ull + (U64)ts.tv_nsec;
}

bool CUnitSession::Prepare() {
  if (!m_dir.empty()) return true;
  char templ[] = "/tmp/tessix_unit_XXXXXX";
  if (mkdtemp(templ) == nullptr) return false;
  m_dir = templ;
  std::filesystem::create_directories(m_dir + "/cwd");
  std::filesystem::create_directories(m_dir + "/root/dev/input");
  std::filesystem::create_directories(m_dir + "/screen");
  // The paddle wheel's counter, standing still, as tools/run.sh lays it out.
  std::ofstream(m_dir + "/root/dev/pwheel0", std::ios::binary).write("\0\0\0\0", 4);
  return mkfifo((m_dir + "/root/dev/input/event0").c_str(), 0600) == 0;
}

bool CUnitSession::Start(const std::string& binary, const std::vector<std::string>& args) {
  if (m_pid > 0 || !Prepare()) return false;
  int fds[2];
  if (pipe(fds) != 0) return false;
  const OWN_ADDRESS own = TEST_OwnAddress();
  m_pid = fork();
  if (m_pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    setenv("TESSIX_CWD", (m_dir + "/cwd").c_str(), 1);
    setenv("TESSIX_HOST_ROOT", (m_dir + "/root").c_str(), 1);
    setenv("TESSIX_SCREEN_DIR", (m_dir + "/screen").c_str(), 1);
    setenv("TESSIX_TRACE_FRAMES", "1", 1);
    setenv("TESSIX_UNIT_ADDRESS", own.address.c_str(), 1);
    setenv("TESSIX_SLP_PORT", own.slp_port.c_str(), 1);
    for (const auto& [name, value] : m_env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    std::string program = binary;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(fds[1]);
  m_out = fds[0];
  fcntl(m_out, F_SETFL, O_NONBLOCK);
  return m_pid > 0;
}

CUnitSession::~CUnitSession() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  if (m_out >= 0) close(m_out);
  std::error_code ec;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
}

void CUnitSession::Pump(long long wait_ms) {
  struct pollfd p = {m_out, POLLIN, 0};
  if (poll(&p, 1, (int)wait_ms) <= 0) return;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(m_out, buffer, sizeof buffer);
    if (n <= 0) break;
    m_text.append(buffer, (size_t)n);
  }
  // Parse the complete lines that arrived since the last look.
  for (size_t end; (end = m_text.find('\n', m_parsed)) != std::string::npos; m_parsed = end + 1) {
    const std::string line = m_text.substr(m_parsed, end - m_parsed);
    const size_t at = line.find(" frame ");
    unsigned long long number = 0, ns = 0;
    unsigned long crc = 0;
    if (at != std::string::npos &&
        sscanf(line.c_str() + at, " frame %llu presented at %llu ns crc %lx", &number, &ns, &crc) == 3) {
      m_frames.push_back({number, ns, (U32)crc});
    }
  }
}

bool CUnitSession::WaitForLine(const std::string& text, long long timeout_ms, size_t from) {
  const U64 end = Now() + (U64)timeout_ms * 1000000ull;
  while (m_text.find(text, from) == std::string::npos) {
    if (Now() > end) return false;
    Pump(10);
  }
  return true;
}

bool CUnitSession::WaitForLines(const std::string& text, int n, long long timeout_ms, size_t from) {
  const U64 end = Now() + (U64)timeout_ms * 1000000ull;
  for (;;) {
    int found = 0;
    for (size_t at = m_text.find(text, from); at != std::string::npos && found < n; at = m_text.find(text, at + 1)) {
      ++found;
    }
    if (found >= n) return true;
    if (Now() > end) return false;
    Pump(10);
  }
}

bool CUnitSession::WaitForScreen(const SCREEN_TEST& ok, long long timeout_ms, std::vector<U16>* shot) {
  const std::string screens = m_dir + "/screen";
  const U64 end = Now() + (U64)timeout_ms * 1000000ull;
  std::filesystem::file_time_type seen{};
  bool read = false;
  for (;;) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(screens + "/screen.png", ec);
    if (!ec && (!read || written != seen)) {
      // A picture caught while the unit rewrites it does not read whole: it
      // is read again on the next turn.
      std::vector<U16> px = screenshot::ReadOnce(screens);
      if (!px.empty()) {
        seen = written;
        read = true;
        const bool accepted = !ok || ok(px);
        *shot = std::move(px);
        if (accepted) return true;
      }
    }
    if (Now() > end) return false;
    Pump(20);
  }
}

bool CUnitSession::Key(int slot, int value) {
  const int fd = TEST_nOpenKeypad(m_dir + "/root/dev/input/event0");
  if (fd < 0) return false;
  const std::string records = TEST_sInputEvent(TEST_EV_KEY, DD_KEYBOARD_au16KeyCode[slot], value) +
                              TEST_sInputEvent(TEST_EV_SYN, 0, 0);
  const bool ok = write(fd, records.data(), records.size()) == (ssize_t)records.size();
  close(fd);
  return ok;
}

std::string CUnitSession::PressFor(int slot, const std::string& answer, long long timeout_ms) {
  Pump(0);
  const size_t from = m_text.size();
  if (!Key(slot, 1) || !Key(slot, 0)) return "";
  const U64 end = Now() + (U64)timeout_ms * 1000000ull;
  for (;;) {
    const size_t at = m_text.find(answer, from);
    const size_t eol = at == std::string::npos ? std::string::npos : m_text.find('\n', at);
    if (eol != std::string::npos) {
      const U64 next = Now() + 700000000ull;
      while (Now() < next) Pump((long long)((next - Now()) / 1000000ull) + 1);
      std::string line = m_text.substr(at, eol - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (Now() > end) return "";
    Pump(10);
  }
}

bool CUnitSession::LeaveDemonstration(long long timeout_ms) {
  static const std::string kLeft = "keyboard: demonstration left with EXIT";
  return WaitForLine("keyboard: demonstration tutorial begins", timeout_ms) &&
         PressFor(DD_SLOT_EXIT, kLeft, timeout_ms) == kLeft;
}

bool CUnitSession::StepViewTo(int view, int presses) {
  static const std::string kView = "VIEWKEY: view ";
  auto shown = [&] {
    Pump(0);
    const size_t at = m_text.rfind(kView);
    return at != std::string::npos && atoi(m_text.c_str() + at + kView.size()) == view;
  };
  for (int i = 0; i < presses && !shown(); ++i) {
    if (PressFor(DD_SLOT_VIEW, kView).empty()) return false;
  }
  return shown();
}

bool CUnitSession::WaitForChangedFrame(U64 since_ns, long long timeout_ms, FRAME* frame) {
  const U64 end = Now() + (U64)timeout_ms * 1000000ull;
  for (;;) {
    Pump(0);
    U32 shown = 0;
    bool known = false;
    for (const FRAME& f : m_frames) {
      if (f.presented_ns < since_ns) {
        shown = f.crc;
        known = true;
      } else if (!known || f.crc != shown) {
        *frame = f;
        return true;
      }
    }
    if (Now() > end) return false;
    Pump(5);
  }
}

std::string CUnitSession::Output() {
  Pump(0);
  return m_text;
}

bool CUnitSession::StartSimulator(long long timeout_ms) { return StartWithKeys(TEST_kFirstStartKeys, timeout_ms); }

bool CUnitSession::StartWithKeys(const std::vector<int>& keys, long long timeout_ms) {
  if (!WaitForLine("STARTUP: transducer", timeout_ms)) return false;
  // Each key once the unit has answered the one before (see CStartKeys),
  // for up to twice timeout_ms from the transducer test.
  CStartKeys start(keys);
  const U64 end = Now() + 2 * (U64)timeout_ms * 1000000ull;
  const CStartKeys::PRESS press = [this](int slot) { return Key(slot, 1) && Key(slot, 0); };
  while (!start.bStep(m_text, (long long)(Now() / 1000000ull), press)) {
    if (Now() > end) {
      fprintf(stderr, "the start-up keys: %s\n", start.sStage().c_str());
      return false;
    }
    Pump(10);
  }
  if (start.bOptionsMissed()) {
    fprintf(stderr, "the start-up keys: %s\n", start.sStage().c_str());
    return false;
  }
  return true;
}
