// NMEA 0183 sentences checked by gpsdecode, an implementation independent of
// the unit's: fed the lines, it passes on only those with a good checksum.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// The lines gpsdecode accepts, in order.
inline std::vector<std::string> TEST_GpsdecodeAccepted(const std::vector<std::string>& lines) {
  char path[] = "/tmp/nmea_out_XXXXXX";
  const int fd = mkstemp(path);
  std::string all;
  for (const std::string& l : lines) all += l + "\r\n";
  EXPECT_EQ(write(fd, all.data(), all.size()), (ssize_t)all.size());
  close(fd);
  std::vector<std::string> out;
  FILE* p = popen(("gpsdecode -v < " + std::string(path) + " 2>/dev/null").c_str(), "r");
  char buffer[512];
  while (p != nullptr && fgets(buffer, sizeof buffer, p) != nullptr) {
    std::string l(buffer);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    if (!l.empty() && l[0] == '$') out.push_back(l);
  }
  if (p != nullptr) pclose(p);
  unlink(path);
  return out;
}
