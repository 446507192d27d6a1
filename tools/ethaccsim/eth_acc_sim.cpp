// The network gateway as an update target (a separate program): advertises
// "service:ethacc.strelmon:NNNN:" through the unit network's service
// location (TESSIX_SLP_PORT, TESSIX_SLP_GROUP as for the unit), waits for a
// unit's "service:ethhost.strelmon:..." and fetches the image from the
// unit's TCP port 50001, answering each connection by the next piece size of
// its script:
//   build/tools/eth_acc_sim --address 127.0.0.4 --version 2013
//                           [--pieces 1023,65536] [--refuse-piece N] [--seconds S]
//                           [--hold FILE]
// A size outside 1024..1048575 is one the unit refuses (it closes the
// connection). --refuse-piece answers that piece (0 the first) "NAK " once.
// --hold makes it wait, once it has found the unit's service, until FILE
// exists before it connects (it prints "ETHACC: holding" once), so that
// the unit's "Updating" box stays up until then.
// After "DONE" it prints "ETHACC: image of N bytes, version V, check word
// ok" (or "bad") and ends with status 0; without an update within the
// seconds (default 300) it ends with status 1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "source/common/u_crc16.h"
#include "source/slp/slp.h"

namespace {

using Bytes = std::vector<unsigned char>;

bool Read(int fd, unsigned char* out, size_t n) {
  for (size_t have = 0; have < n;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) return false;
    const ssize_t k = recv(fd, out + have, n - have, 0);
    if (k <= 0) return false;
    have += (size_t)k;
  }
  return true;
}
bool Write(int fd, const void* p, size_t n) { return send(fd, p, n, MSG_NOSIGNAL) == (ssize_t)n; }
unsigned Le(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (unsigned)p[3] << 24; }

SLPBoolean Collect(SLPHandle, const char* url, unsigned short, SLPError e, void* c) {
  if (e == SLP_OK && url != nullptr) ((std::vector<std::string>*)c)->push_back(url);
  return SLP_TRUE;
}
void Report(SLPHandle, SLPError, void*) {}

// One connection served; the image when it ended with DONE.
bool Serve(const std::string& from, const std::string& host, unsigned piece, int refuse, Bytes* image) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in me{}, to{};
  me.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &me.sin_addr);
  inet_pton(AF_INET, host.c_str(), &to.sin_addr);
  to.sin_port = htons(50001);
  (void)bind(fd, (const sockaddr*)&me, sizeof me);
  if (connect(fd, (const sockaddr*)&to, sizeof to) != 0) {
    close(fd);
    return false;
  }
  unsigned char c[8];
  unsigned total = 0;
  bool ok = true;
  for (int step = 0; step < 6 && ok; ++step) {
    ok = Read(fd, c, 8);
    if (!ok) break;
    if (memcmp(c, "WSWU", 4) == 0) printf("ETHACC: WSWU %.4s\n", (const char*)c + 4);
    else printf("ETHACC: %.4s %u\n", (const char*)c, Le(c + 4));
    if (memcmp(c, "WSWS", 4) == 0) total = Le(c + 4);
    if (memcmp(c, "RPKS", 4) == 0) {
      const unsigned char size[4] = {(unsigned char)piece, (unsigned char)(piece >> 8), (unsigned char)(piece >> 16),
                                     (unsigned char)(piece >> 24)};
      ok = Write(fd, size, 4);
    } else {
      ok = Write(fd, "ACK ", 4);
    }
  }
  bool refused = false;
  image->clear();
  for (int n = 0; ok && image->size() < total; ++n) {
    Bytes p(std::min<size_t>(piece, total - image->size()));
    ok = Read(fd, p.data(), p.size());
    if (!ok) break;
    if (n == refuse && !refused) {
      refused = true;
      --n;
      printf("ETHACC: piece refused\n");
      ok = Write(fd, "NAK ", 4);
      continue;
    }
    image->insert(image->end(), p.begin(), p.end());
    ok = Write(fd, "ACK ", 4);
  }
  if (ok) ok = Read(fd, c, 8) && memcmp(c, "RSTA", 4) == 0 && Write(fd, "DONE", 4);
  close(fd);
  printf("ETHACC: connection %s\n", ok ? "done" : "ended");
  fflush(stdout);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string address = "127.0.0.4";
  unsigned version = 1000;
  std::vector<unsigned> pieces;
  int refuse = -1, seconds = 300;
  std::string hold;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string o = argv[i];
    if (o == "--address") address = argv[i + 1];
    else if (o == "--version") version = (unsigned)atoi(argv[i + 1]);
    else if (o == "--refuse-piece") refuse = atoi(argv[i + 1]);
    else if (o == "--seconds") seconds = atoi(argv[i + 1]);
    else if (o == "--hold") hold = argv[i + 1];
    else if (o == "--pieces") {
      for (char* p = strtok(argv[i + 1], ","); p != nullptr; p = strtok(nullptr, ",")) pieces.push_back((unsigned)atoi(p));
    } else {
      fprintf(stderr, "unknown option %s\n", o.c_str());
      return 2;
    }
  }
  if (pieces.empty()) pieces.push_back(65536);
  SLPHandle h = nullptr;
  if (SLPXOpenAt("en", address.c_str(), &h) != SLP_OK) return 2;
  char url[96];
  snprintf(url, sizeof url, "service:ethacc.strelmon:%04u:00000000://%s", version % 10000, address.c_str());
  if (SLPReg(h, url, SLP_LIFETIME_MAXIMUM, "", "", SLP_TRUE, &Report, nullptr) != SLP_OK) return 2;
  printf("ETHACC: advertised %s\n", url);
  fflush(stdout);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  size_t next = 0;
  int status = 1;
  while (std::chrono::steady_clock::now() < end) {
    std::vector<std::string> found;
    (void)SLPFindSrvs(h, "service:ethhost.strelmon", "", "", &Collect, &found);
    if (found.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      continue;
    }
    if (!hold.empty() && !std::filesystem::exists(hold)) {
      static bool s_bSaid = false;
      if (!s_bSaid) printf("ETHACC: holding\n");
      s_bSaid = true;
      fflush(stdout);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      continue;
    }
    // "service:ethhost.strelmon:VVVV:SSSSSSSS:CCCCCCCC:4d425ce7://a.b.c.d,50001"
    const std::string& u = found.front();
    unsigned v = 0, size = 0, crc = 0;
    const size_t at = u.find("://");
    if (sscanf(u.c_str(), "service:ethhost.strelmon:%4u:%8u:%8x:", &v, &size, &crc) != 3 || at == std::string::npos) {
      printf("ETHACC: unreadable %s\n", u.c_str());
      break;
    }
    const std::string host = u.substr(at + 3, u.find(',', at) - at - 3);
    Bytes image;
    const unsigned piece = pieces[std::min(next, pieces.size() - 1)];
    ++next;
    if (!Serve(address, host, piece, refuse, &image)) continue;
    unsigned short got = 0;
    for (size_t i = 0; i < image.size(); i += 4096)
      U_CRC16_vCrc16(&got, image.data() + i, (unsigned short)std::min<size_t>(4096, image.size() - i), i == 0);
    printf("ETHACC: image of %zu bytes, version %u, check word %s\n", image.size(), v,
           image.size() == size && got == crc ? "ok" : "bad");
    status = image.size() == size && got == crc ? 0 : 3;
    break;
  }
  (void)SLPDereg(h, url, &Report, nullptr);
  SLPClose(h);
  return status;
}
