// Chart card access: the table of open chart files, the shared pool of
// 4096 cache blocks of 16 KiB, and the byte readers through which every
// byte of chart data is read (little-endian, unaligned, assembled byte by
// byte). Resource mutex 20 guards all of it.
//
// Chart reads never return errors. A failed block read (a card pulled, a
// file shorter than its records say, a slot not open) releases the mutex
// and ends the reading task's chart work at its recovery point: the work
// runs inside U_CHART_CACHE_bRecoveryPoint, which returns FALSE when a read
// failed. The failure unwinds as a C++ exception, so destructors and locks
// of the frames in between are released, and recovery points nest: a
// failure returns to the innermost one.
#pragma once

#include <exception>
#include <utility>

#include "source/base/types.h"

typedef S32 SINT;
typedef U32 UINT32;

constexpr U32 CHART_CACHE_FILES = 472;
constexpr U32 CHART_CACHE_BLOCKS = 4096;
constexpr U32 CHART_CACHE_BLOCK_SIZE = 16384;
constexpr U32 CHART_CACHE_NO_CHART = 0xFFFFFFFFu;

enum CHART_DEVICE : U32 { DEVICE_NONE = 0, DEVICE_NAND0 = 1, DEVICE_MMC = 2, DEVICE_FLASHNAND = 3 };

enum CHART_FILETYPE : U32 {
  CHART_FILETYPE_UNKNOWN = 0,
  CHART_FILETYPE_ZV2 = 1,
  CHART_FILETYPE_ZP2 = 2,
  CHART_FILETYPE_PSG = 3,
  CHART_FILETYPE_PP = 4,
  CHART_FILETYPE_AP = 5,
};

// The read cursor: chart id, byte address in the file, reading type.
struct CHARTCONTEXT2 {
  SINT ChartId;
  UINT32 Address;
  SINT ReadingType;
};

// Thrown by a reader whose block cannot be read; caught by the recovery point.
struct CHART_READ_FAILED : std::exception {
  const char* what() const noexcept override { return "chart read failed"; }
};

U32 U_CHART_CACHE_u32OpenChartFile(CHART_DEVICE device, const char* path, CHART_FILETYPE type);
void U_CHART_CACHE_vCloseChartFile(U32 chartId);
void U_CHART_CACHE_vCloseAllChartFiles(void);
BOOLEAN U_CHART_CACHE_bSetupPremiumCharts(void);

CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(S32 chartId);
// The SD slot number of the file's unit path "/mnt/mmcN/", 0 otherwise.
S32 U_CHART_CACHE_s32GetChartDevice(S32 chartId);
S32 U_CHART_CACHE_s32GetZV2ChartId(S32 chartId);
S32 U_CHART_CACHE_s32GetZP2ChartId(S32 chartId);
S32 U_CHART_CACHE_s32GetPPChartId(S32 chartId);
S32 U_CHART_CACHE_s32GetPSGChartId(S32 chartId);
S32 U_CHART_CACHE_s32GetAPChartId(S32 chartId);
// Copies the file's name (no folder) into a buffer of 255 bytes.
BOOLEAN U_CHART_CACHE_bGetChartFilename(S32 chartId, char* buffer);
// "/mnt/mmcN/ZAVIDODA/CHARTS/TOPDOWN/<name>"; the caller frees it with
// H_MEMORY_vFree. Null for a chart id out of range or a name too long.
char* U_CHART_CACHE_pComposeAerialPhotoName(S32 chartId, const char* name);
// TRUE when that aerial photo file can be opened for reading.
BOOLEAN ap_CheckFile(SINT chartId, const char* name);

// The two blocks the calling thread read last within its run of reads (the
// last first; chart id -1 for none, always outside a run). While the run
// holds mutex 20 no other thread can change the cache, so the readers below
// take bytes from them without a call into the cache; every other read goes
// the full way.
struct CHART_CACHE_HAND {
  S32 chartId;
  U32 base;  // the block's first address
  const U8* data;
  U32 fileSize;  // of the block's chart
};
inline thread_local constinit CHART_CACHE_HAND U_CHART_CACHE_asHand[2] = {{-1, 0, nullptr, 0}, {-1, 0, nullptr, 0}};

// The count bytes at the cursor when they lie in a block of the calling
// thread's hand; *left (when given) is the count from the cursor to that
// block's end.
inline const U8* U_CHART_CACHE_pInHand(const CHARTCONTEXT2* cursor, U32 count, U32* left = nullptr) {
  for (const CHART_CACHE_HAND& h : U_CHART_CACHE_asHand) {
    const U32 offset = cursor->Address - h.base;
    // An empty slot (chart -1, no block) is never a cursor's block.
    if (h.data == nullptr || cursor->ChartId != h.chartId || offset > CHART_CACHE_BLOCK_SIZE - count) continue;
    if (left != nullptr) *left = CHART_CACHE_BLOCK_SIZE - offset;
    return h.data + offset;
  }
  return nullptr;
}

// The bytes from the cursor to the end of its block when that is in the
// hand (their count, else 0); the caller advances the cursor over the bytes
// it takes, and they stay until the next reader call or the run's end.
inline U32 U_CHART_CACHE_u32InHand(const CHARTCONTEXT2* cursor, const U8** bytes) {
  U32 left = 0;
  const U8* p = U_CHART_CACHE_pInHand(cursor, 1, &left);
  if (p == nullptr) return 0;
  *bytes = p;
  return left;
}

SINT U_CHART_CACHE_nReadByte(CHARTCONTEXT2* cursor);
SINT U_CHART_CACHE_nReadWord(CHARTCONTEXT2* cursor);
UINT32 U_CHART_CACHE_u32ReadLong(CHARTCONTEXT2* cursor);

inline SINT ch2_ReadByte(CHARTCONTEXT2* cursor) {
  if (const U8* p = U_CHART_CACHE_pInHand(cursor, 1)) {
    cursor->Address += 1;
    return p[0];
  }
  return U_CHART_CACHE_nReadByte(cursor);
}
inline SINT ch2_ReadWord(CHARTCONTEXT2* cursor) {
  if (const U8* p = U_CHART_CACHE_pInHand(cursor, 2)) {
    cursor->Address += 2;
    return (SINT)(p[0] | (U32)p[1] << 8);
  }
  return U_CHART_CACHE_nReadWord(cursor);
}
inline UINT32 ch2_ReadLong(CHARTCONTEXT2* cursor) {
  if (const U8* p = U_CHART_CACHE_pInHand(cursor, 4)) {
    cursor->Address += 4;
    return (UINT32)p[0] | (UINT32)p[1] << 8 | (UINT32)p[2] << 16 | (UINT32)p[3] << 24;
  }
  return U_CHART_CACHE_u32ReadLong(cursor);
}
// A negative count is a failed read.
void ch2_ReadBlock(void* destination, SINT count, CHARTCONTEXT2* cursor);

// A run of reads by the calling thread (the fields of one record, one
// coordinate stream): mutex 20 is held from the run's start to its end, so
// the readers called meanwhile take no lock of their own and find the block
// they read last at once. Runs nest; a failed read unwinds through the run
// and releases the mutex. Nothing that waits for another task, or takes
// another resource mutex, may run inside one.
class CHART_CACHE_RUN {
 public:
  CHART_CACHE_RUN();
  ~CHART_CACHE_RUN();
  CHART_CACHE_RUN(const CHART_CACHE_RUN&) = delete;
  CHART_CACHE_RUN& operator=(const CHART_CACHE_RUN&) = delete;
};

// Within a run: the bytes from the cursor to the end of the block read
// last, when the cursor lies in it (their count; 0 when it does not, and
// outside a run). They stay as they are until the next reader call or the
// run's end; bytes of the file's last block beyond its end read as 0. The
// caller advances the cursor over the bytes it takes.
U32 U_CHART_CACHE_u32LoadedBytes(const CHARTCONTEXT2* cursor, const U8** bytes);

// The file's size in bytes when it was opened (0 for a slot not open):
// the readers of records check their addresses and lengths against it.
U32 U_CHART_CACHE_u32FileSize(S32 chartId);
inline U32 U_CHART_CACHE_u32GetFileSize(S32 chartId) {
  for (const CHART_CACHE_HAND& h : U_CHART_CACHE_asHand) {
    if (chartId == h.chartId && chartId >= 0) return h.fileSize;
  }
  return U_CHART_CACHE_u32FileSize(chartId);
}

// The count of blocks read from files since the start (diagnostics).
U32 U_CHART_CACHE_u32BlockReads(void);

// Checks that the calling task may read charts (the chart, chart-info,
// navigation, view, HTML, 3D-chart and menu tasks, and threads outside the
// task table); any other task is a fatal error "Unknown task requested jump
// buffer.".
void U_CHART_CACHE_vCheckReadingTask(void);

// Runs work (no arguments) as the calling task's chart work: TRUE when it
// ended normally, FALSE when a chart read failed inside it.
template <class WORK>
BOOLEAN U_CHART_CACHE_bRecoveryPoint(WORK&& work) {
  U_CHART_CACHE_vCheckReadingTask();
  try {
    std::forward<WORK>(work)();
  } catch (const CHART_READ_FAILED&) {
    return FALSE;
  }
  return TRUE;
}
