// Units started by tests run side by side, and beside a unit started by
// hand: each gets its own loopback address and service-discovery port, or
// two units take each other's message ports and find each other as peers.
#pragma once

#include <stdio.h>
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

// The factory identity (TESSIX_FACTORY_ID: SEDU, SEIU, SENU) that gives the
// unit at an address "127.b.c.d" the MAC key (SMAC) b.c.d, its low 24 bits,
// so that units side by side differ and a test knows each one's id: SMAC is
// SEDU's low byte above SENU's low 16 bits (neither may be 0 or 1).
inline std::string TEST_FactoryId(const std::string& address) {
  unsigned o[4] = {};
  if (sscanf(address.c_str(), "%u.%u.%u.%u", &o[0], &o[1], &o[2], &o[3]) != 4) return "";
  return std::to_string(256 + o[1]) + ",1," + std::to_string(65536 + (o[2] << 8 | o[3]));
}

// The unit id (SMAC) of the unit TEST_FactoryId gives an address: its low
// 24 bits, as hex, as the unit traces it.
inline std::string TEST_UnitId(const std::string& address) {
  unsigned o[4] = {};
  if (sscanf(address.c_str(), "%u.%u.%u.%u", &o[0], &o[1], &o[2], &o[3]) != 4) return "";
  char id[8];
  snprintf(id, sizeof id, "%02X%02X%02X", o[1], o[2], o[3]);
  return id;
}
