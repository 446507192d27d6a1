// Messages from the autopilot through the link's handler table: the first
// byte picks the message id (every row of the table, and one id the table
// does not hold), the second whether the autopilot counts as connected;
// the rest is the body, framed with a message header and taken apart by
// the message layer's decoder exactly as a received message is, enciphered
// bodies under a fixed test key. Nothing is read or written outside the
// buffers, and every block the handlers pass on is freed here.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "source/autopilot/t_keelar.h"
#include "source/autopilot/t_keelar_priv.h"
#include "source/base/cmd_id.h"
#include "source/common/mmc_types.h"
#include "source/common/u_klcrypt.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav.h"

namespace {

bool bReady() {
  U_KLCRYPT_vInit();
  U8 key[16], iv[16];
  for (int i = 0; i < 16; i++) key[i] = (U8)(0x11 * i), iv[i] = (U8)(0xFF - i);
  U_KLCRYPT_vSetDataKey(key);
  U_KLCRYPT_vSetIVector(iv);
  return true;
}

void vDrain() {
  while (void* p = L_MBOX_Receive(M_MMC)) {
    auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_KEELAR_SCREENSHOT) H_MEMORY_vFree(static_cast<MSG_KEELAR_SCREENSHOT*>(p)->pData);
    H_MEMORY_vDumpMail(p);
  }
  while (void* p = L_MBOX_Receive(M_KEELAR)) H_MEMORY_vDumpMail(p);
  // The track notices to the navigation task, with the blocks they carry.
  while (void* p = L_MBOX_Receive(M_NAV)) {
    auto* n = static_cast<NAV_KEELAR_DATA_MSG*>(p);
    if (n->eKlCmd == NAV_KEELAR_STERNIX && n->pData != nullptr) {
      const int sub = n->eKlSubCmd;
      if (sub == NAV_KL_STERNIX_NAV_STARTED || sub == NAV_KL_STERNIX_NAV_REVERSED || sub == NAV_KL_STERNIX_REC_SYNC) {
        auto* start = static_cast<STERNIX_NAV_START_MSG*>(n->pData);
        if (start->pSternix != nullptr) H_MEMORY_vFree(start->pSternix);
      }
      H_MEMORY_vFree(n->pData);
    }
    H_MEMORY_vDumpMail(p);
  }
}

U32 u32Rows() {
  U32 n = 0;
  while (s_KEELAR_MsgMapInfo[n].MsgIdType != 0) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = bReady();
  static const U32 rows = u32Rows();
  (void)ready;
  if (size < 2) return 0;
  const U32 pick = data[0] % (rows + 1);
  const U32 id = pick < rows ? s_KEELAR_MsgMapInfo[pick].MsgIdType : 0x1C0005;
  // A registration first makes the autopilot known (connected for 2.1).
  if (data[1] & 1) {
    GMSG_KEELAR_REGISTER reg{0x02010000, 5000};
    GMSG_INFO info;
    memset(&info, 0, sizeof info);
    GMSG_vMakeSocketAddress(&info.Header.SrcAddress, GSOCKET_u32Address(127, 0, 0, 3), 5000);
    info.pStructMsg = &reg;
    s_KEELAR_MsgMapInfo[1].pfHandler(M_KEELAR, &info, nullptr, nullptr);
  }
  const U32 body = (U32)(size - 2);
  U8* block = static_cast<U8*>(H_MEMORY_pvMalloc(GMSG_HEADER_SIZE + body));
  if (block == nullptr) return 0;
  GMSG_HEADER h;
  memset(&h, 0, sizeof h);
  h.u32MsgSignature = GMSG_SIGNATURE;
  h.u32MsgId = id;
  h.u32MsgSize = body;
  GMSG_vMakeSocketAddress(&h.SrcAddress, GSOCKET_u32Address(127, 0, 0, 3), 5000);
  GMSG_vEncodeHeader(&h, block);
  memcpy(block + GMSG_HEADER_SIZE, data + 2, body);
  GMSG_INFO info;
  memset(&info, 0, sizeof info);
  if (GMSG_bReceiveSocketAdapter(block, GMSG_HEADER_SIZE + body, &info)) {
    (void)GMSG_bHandleMsg(M_KEELAR, s_KEELAR_MsgMapInfo, &info);
    GMSG_bFree(&info);
  }
  vDrain();
  return 0;
}
