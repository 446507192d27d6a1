// The service directory.
#include "source/common/u_service_dir.h"

#include <stdarg.h>
#include <string.h>

#include "source/lsvc/lsvc.h"

namespace {

// The pointer array grows by 32 entries: the first add allocates 32 and the 33rd reallocates to
// 64. Adds stop once 256 growths reach the cap of 8192.
constexpr U32 DIRECTORY_GROWTH = 32;
// Far above any network's services; keeps the array inside one memory block.
constexpr U32 DIRECTORY_MAX_ITEMS = 8192;

// The record behind each ServiceDirectoryType handle. u32Used of its u32Allocated entries are in
// use, and each used entry is a heap string the directory owns and frees.
struct RealServiceDirectoryType {
  U32 u32Allocated;
  U32 u32Used;
  char** pValueArray;
};

// Read and replaced only under the RES_GLOBAL_SERVICE_DIRECTORY mutex.
ServiceDirectoryType* pGlobalServiceDirectory = nullptr;

RealServiceDirectoryType* s_pReal(ServiceDirectoryType* p) { return static_cast<RealServiceDirectoryType*>(p); }
const RealServiceDirectoryType* s_pReal(const ServiceDirectoryType* p) {
  return static_cast<const RealServiceDirectoryType*>(p);
}

// A failed copy gives FALSE; otherwise ownership of the copy passes to
// U_SERVICE_DIRECTORY_bAddElement, which frees it on failure.
BOOLEAN s_bAddCopy(ServiceDirectoryType* pDirectory, const char* pcString) {
  char* copy = U_UTILS_strdup(pcString);
  return copy ? U_SERVICE_DIRECTORY_bAddElement(pDirectory, copy) : FALSE;
}

// The result when it holds something, else none (the empty one freed).
ServiceDirectoryType* s_pNoneWhenEmpty(ServiceDirectoryType* pDirectory) {
  if (pDirectory && s_pReal(pDirectory)->u32Used == 0) {
    U_SERVICE_DIRECTORY_vFree(pDirectory);
    return nullptr;
  }
  return pDirectory;
}

}  // namespace

ServiceDirectoryType* U_SERVICE_DIRECTORY_pNew(void) {
  auto* p = static_cast<RealServiceDirectoryType*>(H_MEMORY_pvMallocNoWait(sizeof(RealServiceDirectoryType)));
  if (p) memset(p, 0, sizeof *p);
  return p;
}

BOOLEAN U_SERVICE_DIRECTORY_bAddElement(ServiceDirectoryType* pDirectory, char* pcString) {
  RealServiceDirectoryType* d = s_pReal(pDirectory);
  // The string is owned by the directory after every call: it is stored on success and freed on
  // each failure path, so the caller must never free it.
  if (!d || !pcString) {
    H_MEMORY_vFree(pcString);
    return FALSE;
  }
  if (d->u32Used == d->u32Allocated) {
    if (d->u32Allocated >= DIRECTORY_MAX_ITEMS) {
      H_MEMORY_vFree(pcString);
      return FALSE;
    }
    U32 grown = d->u32Allocated + DIRECTORY_GROWTH;
    auto* array = static_cast<char**>(H_MEMORY_pvRealloc(d->pValueArray, grown * sizeof(char*)));
    // On a failed reallocation the old array and counts are kept unchanged.
    if (!array) {
      H_MEMORY_vFree(pcString);
      return FALSE;
    }
    d->pValueArray = array;
    d->u32Allocated = grown;
  }
  d->pValueArray[d->u32Used++] = pcString;
  return TRUE;
}

BOOLEAN U_SERVICE_DIRECTORY_bRemoveElement(ServiceDirectoryType* pDirectory, const char* pcString) {
  RealServiceDirectoryType* d = s_pReal(pDirectory);
  if (!d || !pcString) return FALSE;
  // The match is exact, and only the first equal entry goes, since adds allow duplicates. Later
  // pointers shift down one to keep the order: removing index 1 of 5 moves 3.
  for (U32 i = 0; i < d->u32Used; i++) {
    if (strcmp(d->pValueArray[i], pcString) == 0) {
      H_MEMORY_vFree(d->pValueArray[i]);
      memmove(&d->pValueArray[i], &d->pValueArray[i + 1], (d->u32Used - i - 1) * sizeof(char*));
      d->u32Used--;
      return TRUE;
    }
  }
  return FALSE;
}

U32 U_SERVICE_DIRECTORY_u32GetNumberOfItems(const ServiceDirectoryType* pDirectory) {
  return pDirectory ? s_pReal(pDirectory)->u32Used : 0;
}

const char* U_SERVICE_DIRECTORY_u32GetItem(const ServiceDirectoryType* pDirectory, U32 u32Index) {
  const RealServiceDirectoryType* d = s_pReal(pDirectory);
  if (!d || u32Index >= d->u32Used) return nullptr;
  // The string stays owned by the directory and is valid until it is removed or the directory is
  // freed.
  return d->pValueArray[u32Index];
}

BOOLEAN U_SERVICE_DIRECTORY_pcContainsItem(const ServiceDirectoryType* pDirectory, const char* pcString) {
  const RealServiceDirectoryType* d = s_pReal(pDirectory);
  if (!d || !pcString) return FALSE;
  for (U32 i = 0; i < d->u32Used; i++)
    if (strcmp(d->pValueArray[i], pcString) == 0) return TRUE;
  return FALSE;
}

void U_SERVICE_DIRECTORY_vFree(ServiceDirectoryType* pDirectory) {
  RealServiceDirectoryType* d = s_pReal(pDirectory);
  if (!d) return;
  for (U32 i = 0; i < d->u32Used; i++) H_MEMORY_vFree(d->pValueArray[i]);
  H_MEMORY_vFree(d->pValueArray);
  H_MEMORY_vFree(d);
}

void U_SERVICE_DIRECTORY_vPrint(const ServiceDirectoryType* pDirectory) {
  const RealServiceDirectoryType* pRealDirectory = s_pReal(pDirectory);
  if (!pRealDirectory) return;
  // An allocated array is kept even when every entry is removed, so an emptied directory prints no
  // lines rather than this message.
  if (!pRealDirectory->pValueArray) {
    log_me("pRealDirectory is EMPTY!\n");
    return;
  }
  for (U32 i = 0; i < pRealDirectory->u32Used; i++)
    log_me("pRealDirectory->pValueArray[%d] = %s\n", (int)i, pRealDirectory->pValueArray[i]);
}

ServiceDirectoryType* U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(const ServiceDirectoryType* pDirectory,
                                                                          const char* pcText) {
  const RealServiceDirectoryType* d = s_pReal(pDirectory);
  if (!d || !pcText) return nullptr;
  ServiceDirectoryType* found = U_SERVICE_DIRECTORY_pNew();
  if (!found) return nullptr;
  // Matching is by substring with strstr, and matches are copied. A result with no match comes
  // back as nullptr, as does a failed allocation.
  for (U32 i = 0; i < d->u32Used; i++) {
    if (strstr(d->pValueArray[i], pcText) && !s_bAddCopy(found, d->pValueArray[i])) {
      U_SERVICE_DIRECTORY_vFree(found);
      return nullptr;
    }
  }
  return s_pNoneWhenEmpty(found);
}

ServiceDirectoryType* U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(const ServiceDirectoryType* pDirectory,
                                                                           const char* pcText, ...) {
  if (!pDirectory || !pcText) return nullptr;
  ServiceDirectoryType* current = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(pDirectory, pcText);
  va_list args;
  va_start(args, pcText);
  // The texts after pcText must end with nullptr. Each text narrows the previous result and the
  // intermediates are freed; a step with no match ends the loop with nullptr. The texts "a" and
  // "b" keep only items holding both.
  for (const char* next = va_arg(args, const char*); current && next; next = va_arg(args, const char*)) {
    ServiceDirectoryType* narrower = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttribute(current, next);
    U_SERVICE_DIRECTORY_vFree(current);
    current = narrower;
  }
  va_end(args);
  return current;
}

ServiceDirectoryType* U_SERVICE_DIRECTORY_pcSetDifference(const ServiceDirectoryType* pA,
                                                          const ServiceDirectoryType* pB) {
  const RealServiceDirectoryType* a = s_pReal(pA);
  if (!a || !pB) return nullptr;
  ServiceDirectoryType* out = U_SERVICE_DIRECTORY_pNew();
  if (!out) return nullptr;
  // Entries are compared exactly against pB and keep A's order. Unlike the find functions, an
  // empty difference is returned as an empty directory.
  for (U32 i = 0; i < a->u32Used; i++) {
    if (!U_SERVICE_DIRECTORY_pcContainsItem(pB, a->pValueArray[i]) && !s_bAddCopy(out, a->pValueArray[i])) {
      U_SERVICE_DIRECTORY_vFree(out);
      return nullptr;
    }
  }
  return out;
}

ServiceDirectoryType* U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory(void) {
  // On success the mutex is still held on return, and the caller must pass the result to the
  // release function. With no global directory the mutex is released here and nullptr is returned,
  // which release ignores.
  L_MUTEX_LockWait(RES_GLOBAL_SERVICE_DIRECTORY);
  if (!pGlobalServiceDirectory) {
    L_MUTEX_Unlock(RES_GLOBAL_SERVICE_DIRECTORY);
    return nullptr;
  }
  return pGlobalServiceDirectory;
}

void U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(ServiceDirectoryType* pDirectory) {
  if (pDirectory) L_MUTEX_Unlock(RES_GLOBAL_SERVICE_DIRECTORY);
}

BOOLEAN U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(ServiceDirectoryType* pDirectory) {
  L_MUTEX_LockWait(RES_GLOBAL_SERVICE_DIRECTORY);
  ServiceDirectoryType* old = pGlobalServiceDirectory;
  pGlobalServiceDirectory = pDirectory;
  L_MUTEX_Unlock(RES_GLOBAL_SERVICE_DIRECTORY);
  // The old directory is freed after the lock is dropped, but not when the same pointer is set
  // again; a null argument only clears the global.
  if (old != pDirectory) U_SERVICE_DIRECTORY_vFree(old);
  return TRUE;
}
