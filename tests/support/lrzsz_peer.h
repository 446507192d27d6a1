// Runs one of lrzsz's programs (sx, rx) as the far end of a serial line:
// its standard input and output are a socket whose other end is relayed to
// the line's descriptor until it ends. A socket, not the line itself: at its
// end the program restores its terminal and flushes what it wrote last (the
// answer to the end of transmission) out of a pseudo-terminal before the
// unit has read it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// The program's exit status, -1 when it did not exit by itself.
inline int TEST_nRunLrzsz(int lineFd, const std::string& dir, const std::vector<std::string>& argv) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(sv[1]);
  int status = 0;
  bool ended = false;
  while (!ended) {
    pollfd p[2] = {{lineFd, POLLIN, 0}, {sv[0], POLLIN, 0}};
    if (poll(p, 2, 20) > 0) {
      char buffer[4096];
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & POLLIN)) continue;
        const ssize_t n = read(p[i].fd, buffer, sizeof buffer);
        for (ssize_t done = 0; n > 0 && done < n;) {
          const ssize_t w = write(p[1 - i].fd, buffer + done, (size_t)(n - done));
          if (w <= 0) break;
          done += w;
        }
      }
    }
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  // What the program wrote before it ended goes to the line.
  for (;;) {
    pollfd p{sv[0], POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(sv[0], buffer, sizeof buffer);
    if (n <= 0) break;
    (void)!write(lineFd, buffer, (size_t)n);
  }
  close(sv[0]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
