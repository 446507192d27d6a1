// Runs the built program as a child process with its own installation and
// host-root folders and a closed standard input, and collects its exit
// status, standard output and standard error. Include from a test file
// named program_*_test.cpp (TESSIX_BINARY names the program).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/own_address.h"

namespace {

std::string sReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long long llRealMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

struct RESULT {
  bool exited = false;  // ended by itself with a status
  int status = -1;
  int signal = 0;
  bool killed = false;  // still running at the limit
  std::string out, err;
  std::string install_dir;
  std::string stdin_target;  // what descriptor 0 of the running program names
};

// Runs the program with the arguments; kills it after limit_ms. With a
// signal, sends it once the first trace line is out (the handlers are set).
// A poll function is called every few milliseconds with the child's pid and
// its standard output so far, until it returns false.
class CProgram {
 public:
  CProgram() {
    char templ[] = "/tmp/tessix_prog_XXXXXX";
    m_dir = mkdtemp(templ) ? templ : "";
    std::filesystem::create_directories(m_dir + "/cwd");
    std::filesystem::create_directories(m_dir + "/root/dev");
    // The paddle wheel's counter, standing still, as tools/run.sh lays it out.
    std::ofstream(m_dir + "/root/dev/pwheel0", std::ios::binary).write("\0\0\0\0", 4);
    // A unit of its own on the loopback network; a test that wants units to
    // meet sets both variables itself (set later, so it wins).
    const OWN_ADDRESS own = TEST_OwnAddress();
    m_env.emplace_back("TESSIX_UNIT_ADDRESS", own.address);
    m_env.emplace_back("TESSIX_SLP_PORT", own.slp_port);
  }
  ~CProgram() {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  RESULT Run(std::vector<std::string> args, long long limit_ms, int signal_to_send = 0,
             const std::function<bool(pid_t, const std::string&)>& poll = {}) {
    RESULT r;
    r.install_dir = m_dir + "/cwd";
    const std::string out = m_dir + "/out.txt";
    const std::string err = m_dir + "/err.txt";
    // The child's arguments and environment are made before the fork: two
    // units may be started at once from two threads, and a child of a
    // threaded process may call only what is safe after a fork (no malloc,
    // no setenv) before it execs.
    std::vector<std::pair<std::string, std::string>> overrides = {{"TESSIX_CWD", r.install_dir},
                                                                   {"TESSIX_HOST_ROOT", m_dir + "/root"}};
    overrides.insert(overrides.end(), m_env.begin(), m_env.end());
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const auto& o : overrides) replaced = replaced || o.first == name;
      if (!replaced) envText.push_back(entry);
    }
    // A later setting of the same name wins.
    std::vector<std::pair<std::string, std::string>> last;
    for (const auto& o : overrides) {
      bool seen = false;
      for (auto& l : last)
        if (l.first == o.first) l.second = o.second, seen = true;
      if (!seen) last.push_back(o);
    }
    for (const auto& [name, value] : last) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    static char program[] = TESSIX_BINARY;
    argv.push_back(program);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The output files are made empty before the child starts, so that
    // the output is read on from where the last read ended, never from a
    // run before.
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int reading = open(out.c_str(), O_RDONLY | O_CLOEXEC);
    std::string sofar;
    auto readOn = [&]() -> const std::string& {
      char buffer[65536];
      ssize_t n;
      while (reading >= 0 && (n = read(reading, buffer, sizeof buffer)) > 0) sofar.append(buffer, (size_t)n);
      return sofar;
    };
    const long long start = llRealMs();
    pid_t pid = fork();
    if (pid == 0) {
      close(0);
      dup2(o, 1);
      dup2(e, 2);
      execve(TESSIX_BINARY, argv.data(), envp.data());
      _exit(127);
    }
    if (o >= 0) close(o);
    if (e >= 0) close(e);
    bool signalled = (signal_to_send == 0);
    bool polling = static_cast<bool>(poll);
    int wstatus = 0;
    for (;;) {
      pid_t done = waitpid(pid, &wstatus, WNOHANG);
      if (done == pid) break;
      if (!signalled && readOn().find(" start\n") != std::string::npos) {
        char target[256] = {};
        ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), target, sizeof target - 1);
        if (n > 0) r.stdin_target.assign(target, (size_t)n);
        kill(pid, signal_to_send);
        signalled = true;
      }
      if (polling && !poll(pid, readOn())) polling = false;
      if (llRealMs() - start > limit_ms) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        r.killed = true;
        break;
      }
      usleep(5000);
    }
    if (!r.killed && WIFEXITED(wstatus)) {
      r.exited = true;
      r.status = WEXITSTATUS(wstatus);
    } else if (!r.killed && WIFSIGNALED(wstatus)) {
      r.signal = WTERMSIG(wstatus);
    }
    r.out = readOn();
    if (reading >= 0) close(reading);
    r.err = sReadFile(err);
    return r;
  }

 private:
  std::string m_dir;
  std::vector<std::pair<std::string, std::string>> m_env;

 public:
  // An environment variable of the program's runs.
  void SetEnv(const std::string& name, const std::string& value) { m_env.emplace_back(name, value); }

 public:
  // The folder standing for the root of the board's file system.
  std::string HostRoot() const { return m_dir + "/root"; }
};

std::string sDescribe(const RESULT& r) {
  // The start and the end of each stream: a fault shows at either.
  auto ends = [](const std::string& s) {
    return s.size() <= 6000 ? s : s.substr(0, 2500) + "\n[...]\n" + s.substr(s.size() - 3500);
  };
  return "status " + std::to_string(r.status) + (r.killed ? " (killed at the limit)" : "") +
         (r.signal ? " signal " + std::to_string(r.signal) : "") + "\n--- stdout\n" + ends(r.out) +
         "\n--- stderr\n" + ends(r.err);
}

}  // namespace
