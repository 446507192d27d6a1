// Records, chains, the map directory and the port-services directory.
#include "source/chartengine/ch2_record.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "source/chartengine/ch2_view.h"
#include "source/lsvc/lsvc.h"

// Also resets the reading type to 0. ch2_GetLayer and ch2_CountLayers set 2 themselves before
// reading.
void SetRecordContext(RECORDCONTEXT2* rc, SINT chartId, UINT32 address) {
  rc->sChartContext.ChartId = chartId;
  rc->sChartContext.Address = address;
  rc->sChartContext.ReadingType = 0;
}
void SetRecordPointer(RECORDCONTEXT2* rc, UINT32 address) { rc->sChartContext.Address = address; }
void SetRecordReadingType(RECORDCONTEXT2* rc, SINT type) { rc->sChartContext.ReadingType = type; }
void MoveRecordPointer(RECORDCONTEXT2* rc, SINT n) { rc->sChartContext.Address += (UINT32)n; }
void ResetRecordPointer(RECORDCONTEXT2* rc) { rc->sChartContext.Address = 0; }
void NextRecord(RECORDCONTEXT2* rc) { rc->sChartContext.Address = rc->ulNextRecordAddress; }
// Both end tests compare the cursor with ulNextRecordAddress, so they only mean something once
// GetRecordTypeAndLength has set it for the current record.
BOOL IsEndOfRecord(const RECORDCONTEXT2* rc) { return rc->sChartContext.Address >= rc->ulNextRecordAddress; }
BOOL NotEndOfRecord(const RECORDCONTEXT2* rc) { return rc->sChartContext.Address < rc->ulNextRecordAddress; }
// Bit 15 of the type word marks a live record. FindRecord passes over a record of the wanted type
// when this bit is clear.
BOOL IsRecordValid(const RECORDCONTEXT2* rc) { return (rc->usRecordType & 0x8000) != 0; }
BOOL IsRecordDeleted(const RECORDCONTEXT2* rc) { return (rc->usRecordType & 0x8000) == 0; }

// A block is a word length followed by that many bytes. The cursor ends just past the block, and
// the length is returned.
SINT SkipBlockWithinRecord(CHARTCONTEXT2* cc) {
  const SINT n = ch2_ReadWord(cc);
  cc->Address += (UINT32)n;
  return n;
}

// The sum is formed in 64 bits, so an address plus a length near 4 GiB cannot wrap to a small
// value and pass.
bool CH2_bRecordFits(const RECORDCONTEXT2* rc) {
  const U64 size = U_CHART_CACHE_u32GetFileSize(rc->sChartContext.ChartId);
  return (U64)rc->ulRecordAddress + rc->ulRecordLength <= size;
}

// Bits 6–7 of the type word choose the width of the length: 0 gives one byte, 1 gives two, 2 or 3
// give four. Type word 0x0052, for example, has bits 6–7 equal to 1, so a two-byte length follows
// and the type is 18. The width is also kept for lengths inside the record.
SINT GetRecordTypeAndLength(RECORDCONTEXT2* rc) {
  CHARTCONTEXT2* cc = &rc->sChartContext;
  rc->usRecordType = (UINT16)ch2_ReadWord(cc);
  UINT32 length;
  switch ((rc->usRecordType >> 6) & 3) {
    case 0:
      length = (UINT32)ch2_ReadByte(cc);
      rc->ucNoOfBytesForLengthsWithinRecord = 1;
      break;
    case 1:
      length = (UINT32)ch2_ReadWord(cc);
      rc->ucNoOfBytesForLengthsWithinRecord = 2;
      break;
    default:
      length = ch2_ReadLong(cc);
      rc->ucNoOfBytesForLengthsWithinRecord = 4;
      break;
  }
  // The length counts only the body. With a one-byte length, a record whose header starts at 100
  // has its body at 103 and its successor at 103 + length.
  rc->ulRecordLength = length;
  rc->ulRecordAddress = cc->Address;
  rc->ulNextRecordAddress = cc->Address + length;
  return rc->usRecordType & 0x3F;
}

SINT CH2_s32ReadRecordInFile(RECORDCONTEXT2* rc) {
  // Three header bytes must exist before the length can be read. The body is tested only after its
  // length is known.
  if ((U64)rc->sChartContext.Address + 3 > U_CHART_CACHE_u32GetFileSize(rc->sChartContext.ChartId)) return -1;
  const SINT type = GetRecordTypeAndLength(rc);
  return CH2_bRecordFits(rc) ? type : -1;
}

// Steps to the record after the current one and reads its header. Unlike CH2_s32ReadRecordInFile,
// it does no file-size checks.
SINT GetNextRecordTypeAndLength(RECORDCONTEXT2* rc) {
  rc->sChartContext.Address = rc->ulNextRecordAddress;
  return GetRecordTypeAndLength(rc);
}

SINT FindRecord(RECORDCONTEXT2* rc, SINT type) {
  const U32 size = U_CHART_CACHE_u32GetFileSize(rc->sChartContext.ChartId);
  // A loop in the chain is found by comparing each address with one kept
  // at growing powers of two (Brent): within twice the chain's length.
  UINT32 mark = rc->sChartContext.Address;
  U32 power = 1, steps = 0;
  for (;;) {
    // The smallest record is 3 bytes.
    if ((U64)rc->sChartContext.Address + 3 > size) return 0;
    const SINT t = GetRecordTypeAndLength(rc);
    if (!CH2_bRecordFits(rc)) {
      log_me("chart %d: record at %u runs past the end of the file", rc->sChartContext.ChartId,
             rc->ulRecordAddress);
      return 0;
    }
    if (t == type && IsRecordValid(rc)) return t;
    UINT32 next;
    // A record of type 0 is a link: its body's first long is where the chain continues, and
    // CH2_END_OF_CHAIN ends it. Any other type continues at the record directly after it.
    if (t != 0) {
      next = rc->ulNextRecordAddress;
    } else {
      // A link body must hold at least the 4-byte address it carries.
      if (rc->ulRecordLength < 4) return 0;
      next = ch2_ReadLong(&rc->sChartContext);
      if (next == CH2_END_OF_CHAIN) return 0;
    }
    if (next == mark) {
      log_me("chart %d: record chain loops at %u", rc->sChartContext.ChartId, next);
      return 0;
    }
    if (++steps == power) {
      mark = next;
      power *= 2;
      steps = 0;
    }
    rc->sChartContext.Address = next;
  }
}

U32 ch2_ChartPresence(SINT chartId) {
  // A chart file needs at least 8 bytes and a long read from its start equal to CH2_CHART_MAGIC.
  if (U_CHART_CACHE_u32GetFileSize(chartId) < 8) return CH2_NOT_CHART_FILE;
  CHARTCONTEXT2 cc{chartId, 4, 0};
  return ch2_ReadLong(&cc) == CH2_CHART_MAGIC ? CH2_OK : CH2_NOT_CHART_FILE;
}

// The type-4 record holds one 4-byte address per map, so a body of 22 bytes counts 5 maps and the
// 2 trailing bytes are ignored.
U32 ch2_GetMapDirectoryCount(const CHARTCONFIG2* cfg, SINT* count) {
  const U32 p = ch2_ChartPresence(cfg->iChartId);
  if (p != CH2_OK) return p;
  RECORDCONTEXT2 rc{};
  SetRecordContext(&rc, cfg->iChartId, 0);
  if (FindRecord(&rc, 4) != 4) return CH2_RECORD_NOT_FOUND;
  *count = (SINT)(rc.ulRecordLength >> 2);
  return CH2_OK;
}

U32 ch2_ClearMapDirectory(MAPDIRECTORY2* dir) {
  dir->iNumOfMaps = 0;
  // Only the first iMaxMaps slots are cleared.
  for (SINT i = 0; i < dir->iMaxMaps; i++) dir->sMapHeader[i] = MAPHEADER2{};
  return CH2_OK;
}

// Appends after the maps already in the directory. Each 4-byte entry addresses a map header, and
// the header's map index is the entry's position in the record, not its directory slot.
U32 ch2_LoadMapDirectory(const CHARTCONFIG2* cfg, MAPDIRECTORY2* dir, SINT* count) {
  const SINT id = cfg->iChartId;
  U32 status = ch2_ChartPresence(id);
  if (status != CH2_OK) return status;
  RECORDCONTEXT2 rc{};
  SetRecordContext(&rc, id, 0);
  if (FindRecord(&rc, 4) != 4) return CH2_RECORD_NOT_FOUND;
  const UINT32 n = rc.ulRecordLength / 4;
  status = CH2_OK;
  if (n >= 1) {
    if (dir->iNumOfMaps >= dir->iMaxMaps) {
      status = CH2_DIRECTORY_FULL;
    } else {
      // A copy of the cursor, left at the record's body, steps over one address per map.
      CHARTCONTEXT2 entries = rc.sChartContext;
      for (UINT32 i = 0; i < n; i++) {
        if (dir->iNumOfMaps >= dir->iMaxMaps) {
          status = CH2_DIRECTORY_FULL;
          break;
        }
        const UINT32 address = ch2_ReadLong(&entries);
        RECORDCONTEXT2 hr{};
        SetRecordContext(&hr, id, address);
        status = ch2_ReadMapHeader(&hr, (SINT)i, &dir->sMapHeader[dir->iNumOfMaps]);
        // The first header that fails ends the load: the headers read before it stay counted, and
        // its status is returned.
        if (CH2_bIsError(status)) break;
        dir->iNumOfMaps++;
      }
    }
  }
  if (count != nullptr) *count = dir->iNumOfMaps;
  // Presence is tested again after reading, and a file that no longer passes overrides the load's
  // status.
  if (ch2_ChartPresence(id) == CH2_NOT_CHART_FILE) return CH2_NOT_CHART_FILE;
  return status;
}

U32 ch2_ReadMapHeader(RECORDCONTEXT2* rc, SINT mapIndex, MAPHEADER2* h) {
  SetRecordReadingType(rc, 0);
  const U32 size = U_CHART_CACHE_u32GetFileSize(rc->sChartContext.ChartId);
  if ((U64)rc->sChartContext.Address + 3 > size) return CH2_NOT_MAP_HEADER;
  if (GetRecordTypeAndLength(rc) != 17) return CH2_NOT_MAP_HEADER;
  // 52 bytes is the fixed header read below: six words and ten longs.
  if (rc->ulRecordLength < 52 || !CH2_bRecordFits(rc)) return CH2_CORRUPT;
  CHARTCONTEXT2* cc = &rc->sChartContext;
  h->iChartDeviceId = cc->ChartId;
  h->iMapId = mapIndex;
  h->iMaxScale = 0;
  h->usMapCode = (UINT16)ch2_ReadWord(cc);
  h->usMapType = (SINT16)ch2_ReadWord(cc);
  h->slLeftInMercatorMeters = (SLONG)ch2_ReadLong(cc);
  h->slBottomInMercatorMeters = (SLONG)ch2_ReadLong(cc);
  h->slRightInMercatorMeters = (SLONG)ch2_ReadLong(cc);
  h->slTopInMercatorMeters = (SLONG)ch2_ReadLong(cc);
  h->usMapTitle = (UINT16)ch2_ReadWord(cc);
  h->usMapNotes = (UINT16)ch2_ReadWord(cc);
  // Multiplied in 64 bits before the range test. A file value of 200000 gives 3,276,800,000, above
  // 0x7FFFFFFF, so the map is refused.
  const S64 resX = (S64)(SLONG)ch2_ReadLong(cc) * 16384;
  const S64 resY = (S64)(SLONG)ch2_ReadLong(cc) * 16384;
  h->usIntendedUsage = (UINT16)ch2_ReadWord(cc);
  h->usUsageLimitations = (UINT16)ch2_ReadWord(cc);
  h->slRangeUpper = (SINT)ch2_ReadLong(cc);
  h->slRangeLower = (SINT)ch2_ReadLong(cc);
  h->ulAddressOfSpatialDataRecordForMap = ch2_ReadLong(cc);
  h->ulAddrOfTheFirstMapLayerRec = ch2_ReadLong(cc);
  // The resolutions are kept shifted left by 14 in 32 bits: a map whose
  // file values do not fit that is refused.
  if (resX > 0x7FFFFFFF || resX < -0x7FFFFFFF || resY > 0x7FFFFFFF || resY < -0x7FFFFFFF) {
    log_me("chart %d map %d: resolution out of range", cc->ChartId, mapIndex);
    h->slResolutionX = h->slResolutionY = 0;
    return CH2_OUT_OF_RANGE;
  }
  h->slResolutionX = (SLONG)resX;
  h->slResolutionY = (SLONG)resY;
  // These defaults stay in place, and CH2_OK is returned with iMaxScale 0, when the box is beyond
  // the limits below or a resolution is not positive.
  h->fMaxField = 6.0;
  h->fMinField = -14.0;
  h->sEnvLim.iMaxScale = 6;
  h->sEnvLim.iMaxOvz = 14;
  const S64 l = h->slLeftInMercatorMeters, r = h->slRightInMercatorMeters;
  const S64 b = h->slBottomInMercatorMeters, t = h->slTopInMercatorMeters;
  if (std::llabs(l) > 20038300 || std::llabs(r) > 20038300 || std::llabs(b) > 15433199 || std::llabs(t) > 15433199)
    return CH2_OK;
  if (h->slResolutionX <= 0 || h->slResolutionY <= 0) return CH2_OK;
  // The 2^-52 term keeps an exact power of two from flooring one step low. A file resolution of
  // 512 is stored as 8388608, and 8388608 / 512 = 16384 gives iMaxScale 14.
  h->iMaxScale = (SINT)std::floor(std::log2((double)h->slResolutionY / 512.0) + std::ldexp(1.0, -52));
  // The box height is rescaled by resX / resY. Equal resolutions leave t − b unchanged.
  const S64 hgt = (S64)((double)(t - b) / ((double)h->slResolutionY / (double)h->slResolutionX));
  FLOAT field = 0.0;
  // On success the maximum field uses iMaxScale for both scale arguments and the minimum uses 0
  // for the second. On failure, fMaxField takes field's value after the failed call, and fMinField
  // keeps −14.
  if (!CH2_bIsError(ch2_CalcField((SLONG)b, (SLONG)(b + hgt), h->iMaxScale, h->iMaxScale, &field))) {
    h->fMaxField = field;
    field = 0.0;
    ch2_CalcField((SLONG)b, (SLONG)(b + hgt), h->iMaxScale, 0, &field);
    h->fMinField = field;
  } else {
    h->fMaxField = field;
  }
  return CH2_OK;
}

U32 ch2_LoadPortPagesDirectory(SINT chartId, PORTPAGESCONTEXT2* pp) {
  U32 status = ch2_ChartPresence(chartId);
  if (status != CH2_OK) return status;
  pp->ulNextAddress = 0xFFFFFFFFu;
  RECORDCONTEXT2 rc{};
  SetRecordContext(&rc, chartId, 0);
  // Without a type-6 record, the context is marked empty (id −1, all-ones addresses), and
  // ch2_GetPortPagesAddress then returns CH2_NO_PORT_PAGES.
  if (FindRecord(&rc, 6) != 6) {
    pp->iChartId = -1;
    pp->ulBeginAddress = pp->ulEndAddress = 0xFFFFFFFFu;
    return CH2_NO_PORT_PAGES;
  }
  pp->iChartId = chartId;
  // Begin is the body's start. A body of 14 bytes, for example, yields 3 entries ending at begin +
  // 12.
  pp->ulBeginAddress = rc.ulRecordAddress;
  // Whole entries only.
  pp->ulEndAddress = rc.ulRecordAddress + (rc.ulRecordLength & ~3u);
  return ch2_ChartPresence(chartId);
}

// Each call reads one 4-byte address and moves on by 4, and first 1 restarts at the beginning.
// Right after loading, the cursor is all-ones, so a call with first 0 reports no more.
U32 ch2_GetPortPagesAddress(PORTPAGESCONTEXT2* pp, UINT32* address, SINT first) {
  *address = 0xFFFFFFFFu;
  if (pp->iChartId == -1) return CH2_NO_PORT_PAGES;
  if (first == 1) pp->ulNextAddress = pp->ulBeginAddress;
  // Also at the end when never started, or past it.
  if (pp->ulNextAddress == 0xFFFFFFFFu || pp->ulNextAddress >= pp->ulEndAddress) {
    // With first 1 the cursor was just set to the beginning, so this stops only when the record
    // holds no whole entry.
    if (first == 0 || pp->ulNextAddress >= pp->ulEndAddress) return CH2_NO_MORE_PORT_PAGES;
  }
  U32 status = ch2_ChartPresence(pp->iChartId);
  if (status != CH2_OK) return status;
  CHARTCONTEXT2 cc{pp->iChartId, pp->ulNextAddress, 0};
  *address = ch2_ReadLong(&cc);
  pp->ulNextAddress += 4;
  // Presence is tested once more after the read, and its status is what the call returns.
  return ch2_ChartPresence(pp->iChartId);
}
