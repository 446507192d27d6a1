#include "source/unitnet/t_slp_search.h"

#include <string.h>

#include "source/common/u_service_dir.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"
#include "source/unitnet/t_slp_connect.h"

namespace {

enum FSMStatesType { STATE_ALLOCATE_DIRECTORY, STATE_SEARCH, STATE_FINISH };

FSMStatesType s_eState = STATE_ALLOCATE_DIRECTORY;
U32 s_u32TypeIndex = 0;
U32 s_u32Found = 0;
ServiceDirectoryType* s_pNewDirectory = nullptr;

void vSearch(SLPHandle h) {
  SERVICE_SEARCH_INFO info;
  if (SERVICE_bSearch(h, &info, serviceNames[s_u32TypeIndex], nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL)) {
    for (S32 i = 0; i < info.nCount; ++i) {
      char* attributes = nullptr;
      if (!SERVICE_bGetAttributes(h, &info.ServiceInfoArray[i], nullptr, &attributes) || attributes == nullptr)
        continue;
      if (U_SERVICE_DIRECTORY_bAddElement(s_pNewDirectory, U_UTILS_strdup(attributes))) ++s_u32Found;
      SERVICE_bFreeAttribute(attributes);
    }
    SERVICE_bFreeSearchInfo(&info);
  }
  if (++s_u32TypeIndex >= SERVICE_COUNT) s_eState = STATE_FINISH;
}

void vTraceChanges(const ServiceDirectoryType* pSet, const char* pcWhat) {
  for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(pSet); ++i)
    log_me("slp client: service %s: %s", pcWhat, U_SERVICE_DIRECTORY_u32GetItem(pSet, i));
}

void vFinish(void) {
  if (s_u32Found == 0) {
    log_me("T_SLP_CLIENT_updateServicesFSM: no services found.\n");
    U_SERVICE_DIRECTORY_vFree(s_pNewDirectory);
  } else {
    if (ServiceDirectoryType* old = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory()) {
      ServiceDirectoryType* gone = U_SERVICE_DIRECTORY_pcSetDifference(old, s_pNewDirectory);
      ServiceDirectoryType* added = U_SERVICE_DIRECTORY_pcSetDifference(s_pNewDirectory, old);
      U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(old);
      vTraceChanges(gone, "lost");
      vTraceChanges(added, "found");
      T_SLP_CLIENT_vUpdateNavigationSharing(gone, FALSE);
      T_SLP_CLIENT_vUpdateNavigationSharing(added, TRUE);
      U_SERVICE_DIRECTORY_vFree(gone);
      U_SERVICE_DIRECTORY_vFree(added);
    } else {
      vTraceChanges(s_pNewDirectory, "found");
      T_SLP_CLIENT_vUpdateNavigationSharing(s_pNewDirectory, TRUE);
    }
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(s_pNewDirectory);
  }
  s_pNewDirectory = nullptr;
  s_eState = STATE_ALLOCATE_DIRECTORY;
}

}  // namespace

void T_SLP_CLIENT_vUpdateServicesFSM(SLPHandle hHandle) {
  switch (s_eState) {
    case STATE_ALLOCATE_DIRECTORY:
      s_pNewDirectory = U_SERVICE_DIRECTORY_pNew();
      if (s_pNewDirectory == nullptr) {
        log_me("T_SLP_CLIENT_updateServicesFSM: U_SERVICE_DIRECTORY_pNew failed!\n");
        return;
      }
      s_u32Found = 0;
      s_u32TypeIndex = 0;
      s_eState = STATE_SEARCH;
      vSearch(hHandle);
      break;
    case STATE_SEARCH:
      vSearch(hHandle);
      break;
    case STATE_FINISH:
      vFinish();
      break;
  }
}

void T_SLP_CLIENT_vResetServicesFSM(void) {
  U_SERVICE_DIRECTORY_vFree(s_pNewDirectory);
  s_pNewDirectory = nullptr;
  s_eState = STATE_ALLOCATE_DIRECTORY;
}
