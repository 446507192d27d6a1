// Asks units' service-location agents what they advertise, as another unit
// would (a service request for a type, then an attribute request for each
// URL found), and keeps every datagram of the exchange in a capture file of
// its own, which tshark's service-location dissector then decodes: the
// units' replies are read by an independent implementation of the
// protocol, without the root rights a capture of the loopback interface
// needs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "source/slp/slp_wire.h"

class CSlpProbe {
 public:
  // self: the probe's own address (a loopback address no unit uses); port:
  // the units' service-location port.
  CSlpProbe(const std::string& self, unsigned port) : m_port(port) {
    inet_pton(AF_INET, self.c_str(), &m_self);
    m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = m_self;
    bind(m_fd, (const sockaddr*)&a, sizeof a);
    socklen_t n = sizeof a;
    getsockname(m_fd, (sockaddr*)&a, &n);
    m_selfPort = ntohs(a.sin_port);
    char dir[] = "/tmp/tessix_slp_probe_XXXXXX";
    m_pcap = mkdtemp(dir) != nullptr ? std::string(dir) + "/probe.pcap" : "";
  }
  ~CSlpProbe() {
    if (m_fd >= 0) close(m_fd);
    if (!m_pcap.empty()) {
      unlink(m_pcap.c_str());
      rmdir(m_pcap.substr(0, m_pcap.rfind('/')).c_str());
    }
  }

  // The URLs of a service type ("service:sonar2DStream.strelmon") that the
  // unit at `unit` advertises; empty when it does not answer within
  // wait_ms.
  std::vector<std::string> Urls(const std::string& unit, const std::string& type, int wait_ms = 3000) {
    slp::Message m;
    m.function = slp::kSrvRqst;
    m.serviceType = type;
    m.scopes = "DEFAULT";
    slp::Message reply;
    std::vector<std::string> urls;
    if (Ask(unit, m, slp::kSrvRply, wait_ms, &reply))
      for (const slp::UrlEntry& u : reply.urls) urls.push_back(u.url);
    return urls;
  }
  // The attribute list of one URL; empty without an answer.
  std::string Attributes(const std::string& unit, const std::string& url, int wait_ms = 3000) {
    slp::Message m;
    m.function = slp::kAttrRqst;
    m.url = url;
    m.scopes = "DEFAULT";
    slp::Message reply;
    return Ask(unit, m, slp::kAttrRply, wait_ms, &reply) ? reply.attrs : "";
  }
  // The exchange so far as tshark decodes it in full (-V); empty when
  // tshark is not installed.
  std::string Decoded() const {
    if (system("command -v tshark >/dev/null 2>&1") != 0) return "";
    const std::string cmd =
        "tshark -n -r " + m_pcap + " -d udp.port==" + std::to_string(m_port) + ",srvloc -V 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }

 private:
  bool Ask(const std::string& unit, slp::Message m, uint8_t want, int wait_ms, slp::Message* reply) {
    m.xid = ++m_xid;
    const std::vector<uint8_t> bytes = slp::Encode(m);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)m_port);
    inet_pton(AF_INET, unit.c_str(), &to.sin_addr);
    if (sendto(m_fd, bytes.data(), bytes.size(), 0, (const sockaddr*)&to, sizeof to) < 0) return false;
    Record(m_self, m_selfPort, to.sin_addr, (uint16_t)m_port, bytes.data(), bytes.size());
    pollfd p{m_fd, POLLIN, 0};
    while (poll(&p, 1, wait_ms) > 0) {
      uint8_t buf[65536];
      sockaddr_in from{};
      socklen_t n = sizeof from;
      const ssize_t got = recvfrom(m_fd, buf, sizeof buf, 0, (sockaddr*)&from, &n);
      if (got <= 0) continue;
      Record(from.sin_addr, ntohs(from.sin_port), m_self, m_selfPort, buf, (size_t)got);
      std::string why;
      if (slp::Decode(buf, (size_t)got, *reply, &why) && reply->xid == m.xid && reply->function == want) return true;
    }
    return false;
  }
  // One datagram in the capture file, with IPv4 and UDP headers made up
  // around it (link type 228: raw IPv4).
  void Record(in_addr src, uint16_t sport, in_addr dst, uint16_t dport, const uint8_t* data, size_t size) {
    std::ofstream f(m_pcap, std::ios::binary | std::ios::app);
    if (m_records++ == 0) {
      const uint32_t head[6] = {0xa1b2c3d4u, 0x00040002u, 0, 0, 65535, 228};
      f.write((const char*)head, sizeof head);
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    const uint32_t total = (uint32_t)(20 + 8 + size);
    const uint32_t rec[4] = {(uint32_t)now.tv_sec, (uint32_t)now.tv_usec, total, total};
    f.write((const char*)rec, sizeof rec);
    uint8_t ip[20] = {0x45, 0, (uint8_t)(total >> 8), (uint8_t)total, 0, 0, 0x40, 0, 64, 17};
    memcpy(ip + 12, &src, 4);
    memcpy(ip + 16, &dst, 4);
    uint32_t sum = 0;
    for (int i = 0; i < 20; i += 2) sum += (uint32_t)ip[i] << 8 | ip[i + 1];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    ip[10] = (uint8_t)(~sum >> 8);
    ip[11] = (uint8_t)~sum;
    const uint16_t udpLen = (uint16_t)(8 + size);
    const uint8_t udp[8] = {(uint8_t)(sport >> 8), (uint8_t)sport, (uint8_t)(dport >> 8), (uint8_t)dport,
                            (uint8_t)(udpLen >> 8), (uint8_t)udpLen, 0, 0};
    f.write((const char*)ip, sizeof ip);
    f.write((const char*)udp, sizeof udp);
    f.write((const char*)data, (std::streamsize)size);
  }

  unsigned m_port;
  int m_fd = -1;
  in_addr m_self{};
  uint16_t m_selfPort = 0;
  uint16_t m_xid = 0x5100;
  unsigned m_records = 0;
  std::string m_pcap;
};
