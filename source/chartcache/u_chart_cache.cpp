// The chart file table, the block pool and the byte readers.
#include "source/chartcache/u_chart_cache.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <utility>

#include "source/lsvc/lsvc.h"
#include "source/chartcache/u_chart_cache_int.h"
#include "source/core/ls_sync.h"
#include "source/core/u_file.h"
#include "source/platform/platform.h"

namespace {

constexpr U32 kBuckets = 256;
constexpr U32 kBlockMask = CHART_CACHE_BLOCK_SIZE - 1;
constexpr size_t kNameSize = 255;

struct CACHE_BLOCK {
  U32 nearestBlock;
  CACHE_BLOCK* pOlder;
  CACHE_BLOCK* pNewer;
  CACHE_BLOCK* pNext;
  U32 ownerIndex;
  U8 data[CHART_CACHE_BLOCK_SIZE];
};

struct FILE_CONTROL {
  CHART_DEVICE device;
  int unit;
  FILE* stream;
  U32 size;
  CACHE_BLOCK* pHashEntry[kBuckets];
  char cFileName[kNameSize];
  CHART_FILETYPE eChartFileType;
  S32 s32EchartIndex;
  S32 s32PortPages2Index;
  S32 s32PanphoIndex;
  S32 s32PsgIndex;
  S32 s32ApIndex;
};

struct LOADED_BLOCK {
  U32 chartIndex;
  U32 nearestBlock;
  CACHE_BLOCK* pCacheBlock;
};

FILE_CONTROL s_sFileControl[CHART_CACHE_FILES];
CACHE_BLOCK s_sBlocks[CHART_CACHE_BLOCKS];
CACHE_BLOCK* s_psBlockPool;
CACHE_BLOCK* s_psOldest;
CACHE_BLOCK* s_psMostRecentlyUsed;
// The two blocks read last, the last first: a reader going back and forth
// between two blocks (a feature and the coordinates it refers to) finds
// either without a search.
LOADED_BLOCK s_sLoadedBlock[2];
char s_acStreamBuffer[CHART_CACHE_FILES][CHART_CACHE_BLOCK_SIZE];
U32 s_u32BlockReads;
bool s_bReady;

// The depth of the calling thread's runs of reads: above 0 it holds mutex 20.
thread_local U32 t_u32RunDepth;

// Holds mutex 20 for one operation (within a run the run holds it already);
// released on every way out, a failed read's unwinding included.
class CacheLock {
 public:
  CacheLock() : m_bTaken(t_u32RunDepth == 0) {
    if (m_bTaken) L_MUTEX_LockWait(RES_CHART_CACHE);
  }
  ~CacheLock() {
    if (m_bTaken) L_MUTEX_Unlock(RES_CHART_CACHE);
  }
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

 private:
  const bool m_bTaken;
};

// Within a run, the calling thread's hand shows the loaded blocks.
void s_vSyncHand() {
  if (t_u32RunDepth == 0) return;
  for (int i = 0; i < 2; i++) {
    const LOADED_BLOCK& l = s_sLoadedBlock[i];
    U_CHART_CACHE_asHand[i] = l.pCacheBlock != nullptr
                                  ? CHART_CACHE_HAND{(S32)l.chartIndex, l.nearestBlock, l.pCacheBlock->data,
                                                     s_sFileControl[l.chartIndex].size}
                                  : CHART_CACHE_HAND{-1, 0, nullptr, 0};
  }
}

void s_vDropHand() {
  for (CHART_CACHE_HAND& h : U_CHART_CACHE_asHand) h = {-1, 0, nullptr, 0};
}

void s_vForgetLoaded() {
  for (LOADED_BLOCK& l : s_sLoadedBlock) l = {0xFFFFFFFFu, 0, nullptr};
  s_vDropHand();
}

// Makes the block the one read last.
void s_vLoaded(U32 id, U32 base, CACHE_BLOCK* b) {
  s_sLoadedBlock[1] = s_sLoadedBlock[0];
  s_sLoadedBlock[0] = {id, base, b};
  s_vSyncHand();
}

// The loaded block of (chart id, block base), made the one read last;
// null when neither is.
CACHE_BLOCK* s_psLoaded(U32 id, U32 base) {
  for (int i = 0; i < 2; i++) {
    const LOADED_BLOCK l = s_sLoadedBlock[i];
    if (l.pCacheBlock != nullptr && l.chartIndex == id && l.nearestBlock == base) {
      if (i == 1) {
        std::swap(s_sLoadedBlock[0], s_sLoadedBlock[1]);
        s_vSyncHand();
      }
      return l.pCacheBlock;
    }
  }
  return nullptr;
}

void s_vInitLocked() {
  s_psBlockPool = nullptr;
  for (U32 i = 0; i < CHART_CACHE_BLOCKS; i++) {
    s_sBlocks[i].pOlder = nullptr;
    s_sBlocks[i].pNext = nullptr;
    s_sBlocks[i].pNewer = s_psBlockPool;
    s_psBlockPool = &s_sBlocks[i];
  }
  s_psOldest = s_psMostRecentlyUsed = nullptr;
  for (U32 i = 0; i < CHART_CACHE_FILES; i++) {
    if (s_sFileControl[i].stream != nullptr) fclose(s_sFileControl[i].stream);
    s_sFileControl[i].stream = nullptr;
    s_sFileControl[i].device = DEVICE_NONE;
  }
  s_vForgetLoaded();
  s_bReady = true;
}

// The cache works before the start-up call too (tests, tools).
void s_vEnsureReady() {
  if (!s_bReady) s_vInitLocked();
}

[[noreturn]] void s_vFail(const char* why, U32 chartId, U32 address) {
  log_me("chart cache: read of chart %u at %u failed: %s", chartId, address, why);
  throw CHART_READ_FAILED();
}

void s_vUnlinkRecent(CACHE_BLOCK* b) {
  if (b->pOlder != nullptr) b->pOlder->pNewer = b->pNewer; else s_psOldest = b->pNewer;
  if (b->pNewer != nullptr) b->pNewer->pOlder = b->pOlder; else s_psMostRecentlyUsed = b->pOlder;
  b->pOlder = b->pNewer = nullptr;
}

void s_vAppendNewest(CACHE_BLOCK* b) {
  b->pNewer = nullptr;
  b->pOlder = s_psMostRecentlyUsed;
  if (s_psMostRecentlyUsed != nullptr) s_psMostRecentlyUsed->pNewer = b; else s_psOldest = b;
  s_psMostRecentlyUsed = b;
}

void s_vUnlinkBucket(CACHE_BLOCK* b) {
  FILE_CONTROL& f = s_sFileControl[b->ownerIndex];
  CACHE_BLOCK** link = &f.pHashEntry[(b->nearestBlock >> 14) & 0xFF];
  while (*link != nullptr && *link != b) link = &(*link)->pNext;
  if (*link == b) *link = b->pNext;
  b->pNext = nullptr;
}

void s_vToPool(CACHE_BLOCK* b) {
  b->pOlder = nullptr;
  b->pNext = nullptr;
  b->pNewer = s_psBlockPool;
  s_psBlockPool = b;
}

// The block of (chart id, block base); the caller holds the lock and has
// checked the slot.
CACHE_BLOCK* s_psFindBlock(U32 id, U32 base) {
  if (CACHE_BLOCK* l = s_psLoaded(id, base)) return l;
  FILE_CONTROL& f = s_sFileControl[id];
  for (CACHE_BLOCK* b = f.pHashEntry[(base >> 14) & 0xFF]; b != nullptr; b = b->pNext) {
    if (b->nearestBlock == base) {
      s_vUnlinkRecent(b);
      s_vAppendNewest(b);
      s_vLoaded(id, base, b);
      return b;
    }
  }
  CACHE_BLOCK* b = s_psBlockPool;
  if (b != nullptr) {
    s_psBlockPool = b->pNewer;
    b->pNewer = nullptr;
  } else {
    b = s_psOldest;
    s_vUnlinkRecent(b);
    s_vUnlinkBucket(b);
    for (LOADED_BLOCK& l : s_sLoadedBlock) {
      if (l.pCacheBlock == b) l.pCacheBlock = nullptr;
    }
    s_vSyncHand();
  }
  b->ownerIndex = id;
  if (f.device == DEVICE_MMC || f.device == DEVICE_FLASHNAND) {
    // The size taken when the file was opened: chart files do not change
    // while they are open.
    const U32 size = f.size;
    if (base <= size && fseek(f.stream, (long)base, SEEK_SET) != 0) {
      s_vToPool(b);
      s_vFail(strerror(errno), id, base);
    }
    if (base > size) {
      s_vToPool(b);
      s_vFail("beyond the end of the file", id, base);
    }
    const U32 want = (size - base < CHART_CACHE_BLOCK_SIZE) ? size - base : CHART_CACHE_BLOCK_SIZE;
    const size_t got = want > 0 ? fread(b->data, 1, want, f.stream) : 0;
    if (got != want) {
      s_vToPool(b);
      s_vFail(ferror(f.stream) ? strerror(errno) : "short read", id, base);
    }
    // Bytes past the end of the file read as 0, never as another file's.
    memset(b->data + want, 0, CHART_CACHE_BLOCK_SIZE - want);
    s_u32BlockReads++;
  } else {
    s_vToPool(b);
    s_vFail("no such device", id, base);
  }
  b->nearestBlock = base;
  CACHE_BLOCK** head = &f.pHashEntry[(base >> 14) & 0xFF];
  b->pNext = *head;
  *head = b;
  s_vAppendNewest(b);
  s_vLoaded(id, base, b);
  return b;
}

// The slot of the cursor, open; else the read fails.
U32 s_u32CheckSlot(const CHARTCONTEXT2* c) {
  s_vEnsureReady();
  const U32 id = (U32)c->ChartId;
  if (id >= CHART_CACHE_FILES || s_sFileControl[id].device == DEVICE_NONE) s_vFail("chart not open", id, c->Address);
  return id;
}

// The count bytes at the cursor when they all lie in the loaded block (the
// fast path of the block search, which leaves the lists alone), else null.
// The caller holds the lock. A slot that is closed has no loaded block.
inline const U8* s_pInLoadedBlock(const CHARTCONTEXT2* c, U32 count) {
  const U32 a = c->Address;
  if ((a & kBlockMask) > CHART_CACHE_BLOCK_SIZE - count) return nullptr;
  const CACHE_BLOCK* b = s_psLoaded((U32)c->ChartId, a & ~kBlockMask);
  return b != nullptr ? b->data + (a & kBlockMask) : nullptr;
}

// Copies count bytes at the cursor into out and advances it.
void s_vRead(CHARTCONTEXT2* c, U8* out, U32 count) {
  const U32 id = s_u32CheckSlot(c);
  while (count > 0) {
    const U32 a = c->Address;
    const U32 offset = a & kBlockMask;
    U32 piece = CHART_CACHE_BLOCK_SIZE - offset;
    if (piece > count) piece = count;
    const CACHE_BLOCK* b = s_psFindBlock(id, a & ~kBlockMask);
    memcpy(out, b->data + offset, piece);
    out += piece;
    count -= piece;
    c->Address = a + piece;
  }
}

// The count bytes at the cursor, the cursor advanced past them: in the
// loaded block itself, or copied into buffer. The caller holds the lock.
const U8* s_pTake(CHARTCONTEXT2* c, U8* buffer, U32 count) {
  const U8* p = s_pInLoadedBlock(c, count);
  if (p != nullptr) {
    c->Address += count;
    return p;
  }
  s_vRead(c, buffer, count);
  return buffer;
}

}  // namespace

void U_CHART_CACHE_vInitBlocks(void) {
  CacheLock lock;
  s_vInitLocked();
}

U32 U_CHART_CACHE_u32OpenChartFile(CHART_DEVICE device, const char* path, CHART_FILETYPE type) {
  CacheLock lock;
  s_vEnsureReady();
  if (device != DEVICE_MMC && device != DEVICE_FLASHNAND) return CHART_CACHE_NO_CHART;
  U32 i = 0;
  while (i < CHART_CACHE_FILES && s_sFileControl[i].device != DEVICE_NONE) i++;
  if (i == CHART_CACHE_FILES) {
    log_me("chart cache: no free file slot for %s", path);
    return CHART_CACHE_NO_CHART;
  }
  FILE_CONTROL& f = s_sFileControl[i];
  char name[kNameSize];
  if (!U_FILE_bIsolateFileName(path, name, sizeof name)) return CHART_CACHE_NO_CHART;
  FILE* stream = PLATFORM_pFileOpen(path, "rb");
  if (stream == nullptr) {
    log_me("chart cache: cannot open %s: %s", path, strerror(errno));
    return CHART_CACHE_NO_CHART;
  }
  int unit = 0;
  if (device == DEVICE_MMC && sscanf(path, "/mnt/mmc%d/", &unit) != 1) unit = 0;
  if (device == DEVICE_MMC && strncmp(path, "/mnt/mmc", 8) != 0) unit = 0;
  // Whole blocks are read in one call to the file (an unbuffered stream
  // would ask byte by byte); every fetch seeks, which drops the buffer.
  // The slot's own buffer: a stream opened unbuffered keeps its one-byte
  // buffer when asked to buffer without one.
  setvbuf(stream, s_acStreamBuffer[i], _IOFBF, CHART_CACHE_BLOCK_SIZE);
  const U32 size = FS_GetFileSize(stream);
  fseek(stream, 0, SEEK_SET);
  f.stream = stream;
  f.size = size == 0xFFFFFFFFu ? 0 : size;
  f.unit = unit;
  f.device = device;
  memset(f.pHashEntry, 0, sizeof f.pHashEntry);
  f.eChartFileType = type;
  f.s32EchartIndex = f.s32PortPages2Index = f.s32PanphoIndex = f.s32PsgIndex = f.s32ApIndex = -1;
  memcpy(f.cFileName, name, sizeof name);
  return i;
}

void U_CHART_CACHE_vCloseChartFile(U32 chartId) {
  CacheLock lock;
  s_vEnsureReady();
  if (chartId >= CHART_CACHE_FILES) return;
  s_vForgetLoaded();
  for (CACHE_BLOCK* b = s_psOldest; b != nullptr;) {
    CACHE_BLOCK* next = b->pNewer;
    if (b->ownerIndex == chartId) {
      s_vUnlinkRecent(b);
      s_vToPool(b);
    }
    b = next;
  }
  FILE_CONTROL& f = s_sFileControl[chartId];
  if ((f.device == DEVICE_MMC || f.device == DEVICE_FLASHNAND) && f.stream != nullptr) fclose(f.stream);
  f.stream = nullptr;
  f.device = DEVICE_NONE;
}

void U_CHART_CACHE_vCloseAllChartFiles(void) {
  for (U32 i = 0; i < CHART_CACHE_FILES; i++) {
    if (s_sFileControl[i].device != DEVICE_NONE) U_CHART_CACHE_vCloseChartFile(i);
  }
}

BOOLEAN U_CHART_CACHE_bSetupPremiumCharts(void) {
  CacheLock lock;
  s_vEnsureReady();
  U32 n = 0;
  while (n < CHART_CACHE_FILES && s_sFileControl[n].device != DEVICE_NONE) n++;
  BOOLEAN premium = FALSE;
  for (U32 i = 0; i < n; i++) {
    FILE_CONTROL& f = s_sFileControl[i];
    if (f.eChartFileType != CHART_FILETYPE_UNKNOWN && f.eChartFileType != CHART_FILETYPE_ZV2) premium = TRUE;
    const char* dot = strchr(f.cFileName, '.');
    if (f.device == DEVICE_MMC && dot != nullptr) {
      const size_t len = (size_t)(dot - f.cFileName);
      for (U32 j = 0; j < n; j++) {
        const FILE_CONTROL& g = s_sFileControl[j];
        if (g.device != DEVICE_MMC || strncmp(g.cFileName, f.cFileName, len) != 0) continue;
        switch (g.eChartFileType) {
          case CHART_FILETYPE_ZV2: f.s32EchartIndex = (S32)j; break;
          case CHART_FILETYPE_ZP2: f.s32PortPages2Index = (S32)j; break;
          case CHART_FILETYPE_PSG: f.s32PsgIndex = (S32)j; break;
          case CHART_FILETYPE_PP: f.s32PanphoIndex = (S32)j; break;
          case CHART_FILETYPE_AP: f.s32ApIndex = (S32)j; break;
          default: break;
        }
      }
    } else {
      f.s32EchartIndex = (S32)i;
    }
  }
  return premium;
}

CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(S32 id) { return s_sFileControl[id].eChartFileType; }
S32 U_CHART_CACHE_s32GetChartDevice(S32 id) { return s_sFileControl[id].unit; }
S32 U_CHART_CACHE_s32GetZV2ChartId(S32 id) { return s_sFileControl[id].s32EchartIndex; }
S32 U_CHART_CACHE_s32GetZP2ChartId(S32 id) { return s_sFileControl[id].s32PortPages2Index; }
S32 U_CHART_CACHE_s32GetPPChartId(S32 id) { return s_sFileControl[id].s32PanphoIndex; }
S32 U_CHART_CACHE_s32GetPSGChartId(S32 id) { return s_sFileControl[id].s32PsgIndex; }
S32 U_CHART_CACHE_s32GetAPChartId(S32 id) { return s_sFileControl[id].s32ApIndex; }

BOOLEAN U_CHART_CACHE_bGetChartFilename(S32 id, char* buffer) {
  memcpy(buffer, s_sFileControl[id].cFileName, kNameSize);
  return TRUE;
}

char* U_CHART_CACHE_pComposeAerialPhotoName(S32 id, const char* name) {
  if (id < 0 || (U32)id >= CHART_CACHE_FILES || name == nullptr) return nullptr;
  char* device = U_FILE_psCreateDeviceName("mmc", (U8)s_sFileControl[id].unit);
  if (device == nullptr) return nullptr;
  char* folder = U_FILE_psComposeFileName(device, "ZAVIDODA/CHARTS/TOPDOWN/");
  H_MEMORY_vFree(device);
  if (folder == nullptr) return nullptr;
  char* full = U_FILE_psComposeFileName(folder, name);
  H_MEMORY_vFree(folder);
  return full;
}

BOOLEAN ap_CheckFile(SINT id, const char* name) {
  char* path = U_CHART_CACHE_pComposeAerialPhotoName(id, name);
  if (path == nullptr) return FALSE;
  FILE* f = PLATFORM_pFileOpen(path, "rb");
  H_MEMORY_vFree(path);
  if (f == nullptr) return FALSE;
  fclose(f);
  return TRUE;
}

CHART_CACHE_RUN::CHART_CACHE_RUN() {
  if (t_u32RunDepth == 0) L_MUTEX_LockWait(RES_CHART_CACHE);
  t_u32RunDepth++;
  // The blocks read last, by whichever thread, are the hand at the start.
  if (t_u32RunDepth == 1) s_vSyncHand();
}

CHART_CACHE_RUN::~CHART_CACHE_RUN() {
  if (--t_u32RunDepth == 0) {
    // Outside a run the cache may change under the thread: no hand.
    s_vDropHand();
    L_MUTEX_Unlock(RES_CHART_CACHE);
  }
}

U32 U_CHART_CACHE_u32LoadedBytes(const CHARTCONTEXT2* c, const U8** bytes) {
  if (t_u32RunDepth == 0) return 0;
  const U8* p = s_pInLoadedBlock(c, 1);
  if (p == nullptr) return 0;
  *bytes = p;
  return CHART_CACHE_BLOCK_SIZE - (c->Address & kBlockMask);
}

SINT U_CHART_CACHE_nReadByte(CHARTCONTEXT2* c) {
  CacheLock lock;
  U8 b[1];
  return s_pTake(c, b, 1)[0];
}

SINT U_CHART_CACHE_nReadWord(CHARTCONTEXT2* c) {
  CacheLock lock;
  U8 b[2];
  const U8* p = s_pTake(c, b, 2);
  return (SINT)(p[0] | (U32)p[1] << 8);
}

UINT32 U_CHART_CACHE_u32ReadLong(CHARTCONTEXT2* c) {
  CacheLock lock;
  U8 b[4];
  const U8* p = s_pTake(c, b, 4);
  return (UINT32)p[0] | (UINT32)p[1] << 8 | (UINT32)p[2] << 16 | (UINT32)p[3] << 24;
}

void ch2_ReadBlock(void* destination, SINT count, CHARTCONTEXT2* c) {
  CacheLock lock;
  if (count < 0) s_vFail("negative count", (U32)c->ChartId, c->Address);
  if (count == 0) return;
  s_vRead(c, static_cast<U8*>(destination), (U32)count);
}

U32 U_CHART_CACHE_u32FileSize(S32 id) {
  CacheLock lock;
  s_vEnsureReady();
  if (id < 0 || (U32)id >= CHART_CACHE_FILES || s_sFileControl[id].device == DEVICE_NONE) return 0;
  return s_sFileControl[id].size;
}

U32 U_CHART_CACHE_u32BlockReads(void) {
  CacheLock lock;
  return s_u32BlockReads;
}

void U_CHART_CACHE_vCheckReadingTask(void) {
  switch (L_TASK_GetID(0)) {
    case TASK_CHARTTASK:
    case TASK_CHARTINFOTASK:
    case TASK_NAVTASK:
    case TASK_VIEWTASK:
    case TASK_HTMLTASK:
    case TASK_CHART3DTASK:
    case TASK_MENUTASK:
      return;
    default:
      break;
  }
  // Threads outside the task table (tools, tests) read charts too.
  if (L_TASK_GetID(0) == TASK_MAINTHREAD) return;
  FATAL_ERROR("Unknown task requested jump buffer.");
}
