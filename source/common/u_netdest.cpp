// Network destination lists.
#include "source/common/u_netdest.h"

#include <string.h>

namespace {

// The null socket address (0, 0) marks a free slot; it is built anew for each comparison.
GMSG_ADDRESS s_NullAddress(void) {
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, 0, 0);
  return a;
}

BOOLEAN s_bFree(const NetworkDestinationsType* pList, U32 i) {
  const GMSG_ADDRESS null = s_NullAddress();
  return GMSG_bAddressEqual(&pList->slot[i], &null);
}

}  // namespace

NetworkDestinationsType* U_NETWORKDEST_pvNew(void) {
  auto* p = static_cast<NetworkDestinationsType*>(H_MEMORY_pvMallocNoWait(sizeof(NetworkDestinationsType)));
  if (!p) return nullptr;
  // Zeroing clears every user value, and each slot is then set to the null address explicitly.
  memset(p, 0, sizeof *p);
  for (U32 i = 0; i < NETWORKDEST_SLOTS; i++) p->slot[i] = s_NullAddress();
  return p;
}

void U_NETWORKDEST_pvFree(NetworkDestinationsType* pList) { H_MEMORY_vFree(pList); }

BOOLEAN U_NETWORKDEST_bRegisterNetworkDestination(NetworkDestinationsType* pList, const GMSG_ADDRESS* pAddress,
                                                  BOOLEAN bRegister, U32 u32UserData) {
  if (!pList || !pAddress) return FALSE;
  const GMSG_ADDRESS null = s_NullAddress();
  // The null address marks a free slot; it can be neither held nor removed.
  if (GMSG_bAddressEqual(pAddress, &null)) return FALSE;
  if (bRegister) {
    // Adding an address again with the same user value answers TRUE and takes no second slot; the
    // same address with another user value takes a new slot.
    for (U32 i = 0; i < NETWORKDEST_SLOTS; i++)
      if (GMSG_bAddressEqual(&pList->slot[i], pAddress) && pList->userData[i] == u32UserData) return TRUE;
    for (U32 i = 0; i < NETWORKDEST_SLOTS; i++) {
      if (s_bFree(pList, i)) {
        pList->slot[i] = *pAddress;
        pList->userData[i] = u32UserData;
        return TRUE;
      }
    }
    // No free slot remains among the 20.
    return FALSE;
  }
  for (U32 i = 0; i < NETWORKDEST_SLOTS; i++) {
    if (GMSG_bAddressEqual(&pList->slot[i], pAddress) &&
        (u32UserData == NETWORKDEST_ANY_USER_DATA || pList->userData[i] == u32UserData)) {
      pList->slot[i] = null;
      pList->userData[i] = 0;
      return TRUE;
    }
  }
  return FALSE;
}

const GMSG_ADDRESS* U_NETWORKDEST_gapNext(const NetworkDestinationsType* pList, U32* pu32Index,
                                          U32* pu32UserData) {
  if (!pList || !pu32Index) return nullptr;
  // Start *pu32Index at 0 and call until nullptr: with slots 2 and 5 held, the calls return slot 2
  // (index 3), then slot 5 (index 6), then nullptr with index 20.
  for (U32 i = *pu32Index; i < NETWORKDEST_SLOTS; i++) {
    if (!s_bFree(pList, i)) {
      if (pu32UserData) *pu32UserData = pList->userData[i];
      *pu32Index = i + 1;
      return &pList->slot[i];
    }
  }
  *pu32Index = NETWORKDEST_SLOTS;
  return nullptr;
}

void U_NETWORKDEST_vFindUserData(const NetworkDestinationsType* pList, U32 u32Address, U32* pu32UserData) {
  if (!pList || !pu32UserData) return;
  for (U32 i = 0; i < NETWORKDEST_SLOTS; i++) {
    // Only the socket's address word is compared, and the first held slot that matches wins.
    if (!s_bFree(pList, i) && pList->slot[i].uAddr.Socket.u32Address == u32Address) {
      *pu32UserData = pList->userData[i];
      return;
    }
  }
}
