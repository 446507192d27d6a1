// Gateway data messages as the unit link hands them to an accessory task:
// a copy of an accessory reply (address, function 3, byte count, the
// registers high byte first) under the data id.
#pragma once

#include <string.h>

#include <vector>

#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"
#include "source/startup/t_gateway.h"

// A heap message for the receiving task, which frees it and its block.
inline GATEWAY_DATA_MESSAGE* TEST_pGatewayRegisters(GATEWAY_DATA_IDS id, U8 u8Address, const std::vector<U16>& regs) {
  auto* m = (GATEWAY_DATA_MESSAGE*)H_MEMORY_pvMalloc(sizeof(GATEWAY_DATA_MESSAGE));
  memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_GATEWAY_DATA;
  m->datatype = id;
  m->gwdata = (U8*)H_MEMORY_pvMalloc(3 + 2 * regs.size());
  m->gwdata[0] = u8Address;
  m->gwdata[1] = 3;
  m->gwdata[2] = (U8)(2 * regs.size());
  for (size_t i = 0; i < regs.size(); ++i) {
    m->gwdata[3 + 2 * i] = (U8)(regs[i] >> 8);
    m->gwdata[4 + 2 * i] = (U8)regs[i];
  }
  return m;
}
