// Notices to the unit-link gateway (see t_gateway.h).
#include <string.h>

#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"
#include "source/startup/t_gateway.h"

void U_GATEWAY_vPostData(GATEWAY_DATA_IDS id, const U8* pu8Body, U32 u32Bytes) {
  U_GATEWAY_vPostDataTo(M_GATEWAY, id, pu8Body, u32Bytes);
}

void U_GATEWAY_vPostDataTo(MBOX mbox, GATEWAY_DATA_IDS id, const U8* pu8Body, U32 u32Bytes) {
  auto* m = (GATEWAY_DATA_MESSAGE*)H_MEMORY_pvMallocNoWait(sizeof(GATEWAY_DATA_MESSAGE));
  auto* data = (U8*)H_MEMORY_pvMallocNoWait(u32Bytes);
  if (m == nullptr || data == nullptr) {
    H_MEMORY_vFree(m);
    H_MEMORY_vFree(data);
    return;
  }
  memset(m, 0, sizeof *m);
  m->msg.Cmd = CMD_ID_GATEWAY_DATA;
  m->datatype = id;
  m->datasrc = 0;
  memcpy(data, pu8Body, u32Bytes);
  m->gwdata = data;
  if (L_MBOX_Send(mbox, m, 3, 0) != lsSUCCESS) {
    H_MEMORY_vFree(data);
    H_MEMORY_vFree(m);
  }
}

void U_GATEWAY_vPostFlag(GATEWAY_DATA_IDS id) {
  const U8 one = 1;
  U_GATEWAY_vPostData(id, &one, 1);
}
