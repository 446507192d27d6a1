// Units started by tests run side by side, and beside a unit started by
// hand: each gets its own loopback address and service-discovery port, or
// two units take each other's message ports and find each other as peers.
#pragma once

#include <unistd.h>

#include <string>

struct OWN_ADDRESS {
  std::string address;  // TESSIX_UNIT_ADDRESS
  std::string slp_port;  // TESSIX_SLP_PORT
};

// A different pair for every call in this process, and across processes.
inline OWN_ADDRESS TEST_OwnAddress() {
  static unsigned s_instance = 0;
  const unsigned key = ((unsigned)getpid() << 4) + (s_instance++ & 15u);
  return {"127." + std::to_string(1 + key % 254) + "." + std::to_string(key / 254 % 256) + "." +
              std::to_string(1 + key / 254 / 256 % 254),
          std::to_string(20000 + key % 30000)};
}
