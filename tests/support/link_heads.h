// The two heads of a unit-link test: each on an address of its own, both
// finding each other's services through head A's service-location port,
// with a keypad pipe under its host root.
#pragma once

#include <string>

#include "tests/support/own_address.h"
#include "tests/support/program_run.h"
#include "tests/support/start_keys.h"

inline void TEST_vPrepareLinkHead(CProgram& p, const OWN_ADDRESS& own, const OWN_ADDRESS& slp) {
  p.SetEnv("TESSIX_UNIT_ADDRESS", own.address);
  p.SetEnv("TESSIX_SLP_PORT", slp.slp_port);
  p.SetEnv("TESSIX_FACTORY_ID", TEST_FactoryId(own.address));
  TEST_sKeypadPipe(p);
}
