/*
 * Discovers the services on the network one service type per call and merges the result into the
 * global service directory. The state runs from allocating a new directory, through one search per
 * type in the order of serviceNames, to a finish step. The finish step compares the new directory
 * with the global one and updates the source lists with the entries that went and came. It then
 * installs the new directory and starts the next cycle. The four file-scope variables hold the
 * cycle between calls, and T_SLP_CLIENT_vResetServicesFSM drops a cycle part-way through.
 */
#include "source/unitnet/t_slp_search.h"

#include <stdio.h>
#include <string.h>

#include "source/common/u_service_dir.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"
#include "source/sonar/s_transducer.h"
#include "source/unitnet/t_ethernet_sources.h"
#include "source/unitnet/t_slp_connect.h"

namespace {

// The cycle moves through these states in this order and then starts over at
// STATE_ALLOCATE_DIRECTORY.
enum FSMStatesType { STATE_ALLOCATE_DIRECTORY, STATE_SEARCH, STATE_FINISH };

// The cycle's state is kept between calls; only T_SLP_CLIENT_vUpdateServicesFSM, vSearch, vFinish
// and the reset change it.
FSMStatesType s_eState = STATE_ALLOCATE_DIRECTORY;
U32 s_u32TypeIndex = 0;
U32 s_u32Found = 0;
// The directory being filled in this cycle; nullptr whenever no cycle is under way.
ServiceDirectoryType* s_pNewDirectory = nullptr;

// Searches the type at s_u32TypeIndex and adds a copy of each entry's attribute string to the new
// directory. Entries whose attributes cannot be read are skipped, and the library's attribute
// string is freed once copied. Only entries the directory accepted are counted in s_u32Found.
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
  // The index advances even when the search fails, so a failing type is skipped rather than
  // retried. The call that searches the last type sets STATE_FINISH, so the merge runs on the
  // following call.
  if (++s_u32TypeIndex >= SERVICE_COUNT) s_eState = STATE_FINISH;
}

// A numeric attribute of a peer's entry; a missing or malformed one reads 0
// (traced).
U32 u32Attribute(const char* pcEntry, const char* pcName) {
  // Starts at 0 so that a failed read leaves 0 even if the reader wrote part of a value.
  U32 v = 0;
  if (!SLP_bReadDecimalAttribute(pcEntry, pcName, 0xFFFFFFFFu, &v)) {
    log_me("T_SLP_CLIENT_vUpdateGenericMenu: %s missing", pcName);
    v = 0;
  }
  return v;
}

// The source lists follow the entries that came (bAdd) or went.
void vUpdateGenericMenu(const ServiceDirectoryType* pSet, BOOLEAN bAdd, NET_SOURCE_TYPE eType, const char* pcService,
                        const char* pcInstance, U32 u32Instance, const char* pcCol3, const char* pcCol4) {
  for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(pSet); ++i) {
    const char* e = U_SERVICE_DIRECTORY_u32GetItem(pSet, i);
    // Both tests are substring matches on the whole attribute string, so an entry must carry both
    // the service and the instance text of the row.
    if (strstr(e, pcService) == nullptr || strstr(e, pcInstance) == nullptr) continue;
    char name[13] = "Unknown";
    (void)SLP_bReadUnitName(e, name);
    U32 model = 0, mac = 0;
    (void)SLP_bReadUnitModel(e, &model);
    // The instance number goes in the top 8 bits and the MAC in the low bits. For example, aux (1)
    // with MAC 0x00A1B2 gives 0x0100A1B2; a missing MAC gives 0x01000000.
    const U32 id = u32Instance << 24 | (SLP_bReadMacAttribute(e, &mac) ? mac : 0);
    const U32 col3 = u32Attribute(e, pcCol3);
    U32 col4 = pcCol4 != nullptr ? u32Attribute(e, pcCol4) : 0;
    // Only beams this unit can show count.
    if (eType <= SONAR_SOURCE_360) col4 &= S_TRANSDUCER_u32GetBeamsSupportedByModel();
    // A side-looking entry whose first column reads 2 is listed and unlisted as down-looking.
    const NET_SOURCE_TYPE listed = eType == SONAR_SOURCE_SI && col3 == 2 ? SONAR_SOURCE_DI : eType;
    const bool sonar = eType <= SONAR_SOURCE_360;
    if (bAdd) {
      // A sonar entry with no beams left after the mask, or of model 24, is not listed; removal
      // also skips sonar of model 24, so those entries are never touched either way.
      if (sonar && (col4 == 0 || model == 24)) {
        log_me("T_SLP_CLIENT_vUpdateGenericMenu: %s of %s not listed", pcService, name);
        continue;
      }
      ETHERNET_vAddNetSource(name, model, col3, col4, id, listed, FALSE);
      log_me("slp client: %s of %06X listed", pcService, id & 0xFFFFFFu);
    } else if (!sonar || model != 24) {
      T_ETHERNET_vDeleteNetSource(id, col3, listed);
      log_me("slp client: %s of %06X unlisted", pcService, id & 0xFFFFFFu);
    }
  }
}

// Each row scans the whole set, so one entry can match only the rows whose service and instance
// texts it contains.
void T_SLP_CLIENT_vUpdateMenus(const ServiceDirectoryType* pSet, BOOLEAN bAdd) {
  static const struct {
    NET_SOURCE_TYPE eType;
    const char *service, *instance;
    U32 instanceNumber;
    const char *col3, *col4;
  } rows[] = {
      {SONAR_SOURCE_2D, "(service=sonar2DStream)", "(instance=base)", 0, "transducer", "transducer-beams"},
      {SONAR_SOURCE_DI, "(service=sonarDIStream)", "(instance=base)", 0, "transducer", "transducer-beams"},
      {SONAR_SOURCE_SI, "(service=sonarSIStream)", "(instance=base)", 0, "transducer", "transducer-beams"},
      {SONAR_SOURCE_360, "(service=sonar360Stream)", "(instance=base)", 0, "transducer", "transducer-beams"},
      {GPS_SOURCE, "(service=gpsStream)", "(instance=base)", 0, "type", "fix"},
      {GPS_SOURCE, "(service=gpsStream)", "(instance=aux)", 1, "type", "fix"},
      {TEMP_SOURCE, "(service=temperatureStream)", "(instance=base)", 0, "source", nullptr},
      {TEMP_SOURCE, "(service=temperatureStream)", "(instance=aux)", 1, "source", nullptr},
  };
  for (const auto& r : rows)
    vUpdateGenericMenu(pSet, bAdd, r.eType, r.service, r.instance, r.instanceNumber, r.col3, r.col4);
  T_SLP_CLIENT_vUpdateNavigationSharing(pSet, bAdd);
}

void vTraceChanges(const ServiceDirectoryType* pSet, const char* pcWhat) {
  for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(pSet); ++i)
    log_me("slp client: service %s: %s", pcWhat, U_SERVICE_DIRECTORY_u32GetItem(pSet, i));
}

// Finishes a cycle. With nothing found, the new directory is freed and the global one is kept.
// Otherwise the entries lost (old minus new) are unlisted before the entries found (new minus old)
// are listed. Without a global directory, every new entry counts as found. The new directory then
// becomes the global one.
void vFinish(void) {
  if (s_u32Found == 0) {
    log_me("T_SLP_CLIENT_updateServicesFSM: no services found.\n");
    U_SERVICE_DIRECTORY_vFree(s_pNewDirectory);
  } else {
    if (ServiceDirectoryType* old = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory()) {
      ServiceDirectoryType* gone = U_SERVICE_DIRECTORY_pcSetDifference(old, s_pNewDirectory);
      ServiceDirectoryType* added = U_SERVICE_DIRECTORY_pcSetDifference(s_pNewDirectory, old);
      // The two differences are separate directories, freed on their own below, so the global
      // directory is released before the lists change.
      U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(old);
      vTraceChanges(gone, "lost");
      vTraceChanges(added, "found");
      T_SLP_CLIENT_vUpdateMenus(gone, FALSE);
      T_SLP_CLIENT_vUpdateMenus(added, TRUE);
      U_SERVICE_DIRECTORY_vFree(gone);
      U_SERVICE_DIRECTORY_vFree(added);
    } else {
      vTraceChanges(s_pNewDirectory, "found");
      T_SLP_CLIENT_vUpdateMenus(s_pNewDirectory, TRUE);
    }
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(s_pNewDirectory);
  }
  // The pointer is dropped here in both branches, so a later reset cannot free a directory that
  // was freed or installed.
  s_pNewDirectory = nullptr;
  s_eState = STATE_ALLOCATE_DIRECTORY;
}

}  // namespace

// Does one step per call. The allocating step also runs the first search, so a cycle over N types
// finishes on call N+1.
void T_SLP_CLIENT_vUpdateServicesFSM(SLPHandle hHandle) {
  switch (s_eState) {
    case STATE_ALLOCATE_DIRECTORY:
      s_pNewDirectory = U_SERVICE_DIRECTORY_pNew();
      // On failure the state stays at allocation, so the next call tries again.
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

// Frees the partly filled directory and returns to allocation; the counters are zeroed when the
// next cycle allocates.
void T_SLP_CLIENT_vResetServicesFSM(void) {
  U_SERVICE_DIRECTORY_vFree(s_pNewDirectory);
  s_pNewDirectory = nullptr;
  s_eState = STATE_ALLOCATE_DIRECTORY;
}
