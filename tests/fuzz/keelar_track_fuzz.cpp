// Recorded-track and query records from the autopilot with arbitrary
// fields, as decoded, straight into their handlers: the point-word count
// claimed by the record (up to 800, whatever the words given) and every
// other field come from the input. Nothing is read or written outside the
// buffers, and every block the handlers pass on is freed here.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "source/autopilot/t_keelar_priv.h"
#include "source/autopilot/t_keelar_sternix.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav.h"

namespace {

void vDrain() {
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
  while (void* p = L_MBOX_Receive(M_KEELAR)) H_MEMORY_vDumpMail(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + sizeof(GMSG_KELR_U_STERNIX)) return 0;
  const U8 pick = data[0];
  GMSG_KELR_U_STERNIX g;
  memcpy(&g, data + 1, sizeof g);
  const size_t rest = size - 1 - sizeof g;
  std::vector<S32> words(rest / sizeof(S32));
  if (!words.empty()) memcpy(words.data(), data + 1 + sizeof g, words.size() * sizeof(S32));
  // The decoder hands over as many words as the count says; the claimed
  // count is kept within what was given.
  const S32 claimed = g.daPoints.nMembers;
  const S32 given = (S32)words.size();
  g.daPoints.nMembers = claimed < 0 ? 0 : (claimed > given ? given : claimed) % 801;
  g.daPoints.pData = g.daPoints.nMembers > 0 ? words.data() : nullptr;

  GMSG_INFO info;
  memset(&info, 0, sizeof info);
  info.Header.u64Token = (U64)(data[0] % 64) << 16;
  info.pStructMsg = &g;
  switch (pick % 7) {
    case 0: (void)T_KEELAR_bGmsgStoreSternix(M_KEELAR, &info, nullptr, nullptr); break;
    case 1: (void)T_KEELAR_bGmsgUploadSternix(M_KEELAR, &info, nullptr, nullptr); break;
    case 2: (void)T_KEELAR_bGmsgDeleteSternix(M_KEELAR, &info, nullptr, nullptr); break;
    case 3: (void)T_KEELAR_bGmsgFollowSternix(M_KEELAR, &info, nullptr, nullptr); break;
    case 4: {
      GMSG_KEELAR_QUERY q;
      memcpy(&q, data + 1, sizeof q);
      info.pStructMsg = &q;
      (void)T_KEELAR_bGmsgQuerySternixs(M_KEELAR, &info, nullptr, nullptr);
      break;
    }
    case 5: {
      GMSG_KELR_U_STERNIX_HDR h;
      memcpy(&h, data + 1, sizeof h);
      info.pStructMsg = &h;
      (void)T_KEELAR_bGmsgRecordSternix(M_KEELAR, &info, nullptr, nullptr);
      KEELAR_vStatusChange(KEELAR_STATUS_RECORDING, 0);
      break;
    }
    default: {
      U32 flags = g.u32commFlags;
      info.pStructMsg = &flags;
      (void)T_KEELAR_bGmsgGetSternixData(M_KEELAR, &info, nullptr, nullptr);
      break;
    }
  }
  vDrain();
  return 0;
}
