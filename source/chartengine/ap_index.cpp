// The aerial-photo index file and its queries.
//
// The photo chain only runs forward (a group's end address behind its box
// is not taken) and every record must lie within the file, so a corrupt
// index ends a query instead of looping.
#include "source/chartengine/ap_index.h"

#include <cmath>

#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/ch2_record.h"
#include "source/lsvc/lsvc.h"

// Thin wrappers that hand the aerial-photo code the generic chart record functions unchanged; the
// index is walked with the same record cursor as any chart file.
void ap_SetRecordContext(RECORDCONTEXT2* rc, SINT chartId, UINT32 address) { SetRecordContext(rc, chartId, address); }
void ap_SetRecordPointer(RECORDCONTEXT2* rc, UINT32 address) { SetRecordPointer(rc, address); }
void ap_SetRecordReadingType(RECORDCONTEXT2* rc, SINT type) { SetRecordReadingType(rc, type); }
void ap_MoveRecordPointer(RECORDCONTEXT2* rc, SINT n) { MoveRecordPointer(rc, n); }
void ap_NextRecord(RECORDCONTEXT2* rc) { NextRecord(rc); }
BOOL ap_IsEndOfRecord(const RECORDCONTEXT2* rc) { return IsEndOfRecord(rc); }
BOOL ap_IsRecordDeleted(const RECORDCONTEXT2* rc) { return IsRecordDeleted(rc); }
SINT ap_GetRecordTypeAndLength(RECORDCONTEXT2* rc) { return GetRecordTypeAndLength(rc); }
SINT ap_GetNextRecordTypeAndLength(RECORDCONTEXT2* rc) { return GetNextRecordTypeAndLength(rc); }
SINT ap_FindRecord(RECORDCONTEXT2* rc, SINT type) { return FindRecord(rc, type); }

// A file under 8 bytes cannot hold the long at address 4, so it is rejected before reading;
// otherwise that long must equal AP_MAGIC. A failed block read does not return here: it unwinds to
// the caller's recovery point.
U32 ap_ChartPresence(SINT chartId) {
  if (U_CHART_CACHE_u32GetFileSize(chartId) < 8) return AP_NOT_INDEX_FILE;
  CHARTCONTEXT2 cc{chartId, 4, 0};
  return ch2_ReadLong(&cc) == AP_MAGIC ? AP_OK : AP_NOT_INDEX_FILE;
}

SINT ap_CheckBoundingBoxesInMeters(SLONG x1, SLONG y1, SLONG x2, SLONG y2, SLONG left, SLONG bottom, SLONG right,
                                   SLONG top) {
  return ch2_CheckBoundingBoxesInMeters(x1, y1, x2, y2, left, bottom, right, top);
}

namespace {

// The information record at address 0, or the next live one after a
// deleted one.
bool findInformation(RECORDCONTEXT2* rc, SINT chartId) {
  // The information record has type 16. A live first record of another type, or a first record
  // that runs past the file's end (negative type), means the file has none; only a deleted first
  // record leads on to a search for the next type 16 record.
  ap_SetRecordContext(rc, chartId, 0);
  const SINT type = CH2_s32ReadRecordInFile(rc);
  if (type == 16 && !IsRecordDeleted(rc)) return true;
  if (type < 0 || !IsRecordDeleted(rc)) return false;
  return ap_FindRecord(rc, 16) == 16;
}

// VIEW keeps photos that overlap the view (and optionally fit the range); HANDLES keeps every
// photo, up to maxCount.
enum class QUERY { VIEW, HANDLES };

// rangeFilter and fileCheck act when nonzero; maxCount is read only for HANDLES.
struct QUERY_ARGS {
  QUERY kind;
  SLONG x1, y1, x2, y2;
  double range;
  SINT rangeFilter;
  SINT fileCheck;
  SINT maxCount;
};

// Reads photos one page at a time. The record after the information record must be type 4 with at
// least 4 bytes; its first long is the address of the first photo record. A call with first
// nonzero starts there and clears the section's entry index; otherwise it resumes at the address
// the previous call stored in section.
U32 query(SINT chartId, SINT first, const QUERY_ARGS& q, AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos) {
  photos->iNoOfPhotos = 0;
  const U32 presence = ap_ChartPresence(chartId);
  if (presence != AP_OK) return presence;
  RECORDCONTEXT2 rc{};
  if (!findInformation(&rc, chartId)) return AP_NO_INFORMATION;
  rc.sChartContext.Address = rc.ulNextRecordAddress;
  if (CH2_s32ReadRecordInFile(&rc) != 4 || rc.ulRecordLength < 4) return AP_BAD_RECORD;
  if (first != 0) {
    rc.sChartContext.Address = ch2_ReadLong(&rc.sChartContext);
    section->usNextEntryIndex = 0;
  } else {
    rc.sChartContext.Address = section->usNextEntryAddress;
  }
  // Example: maxCount 10 with AP_MAX_PHOTOS larger stops after 10 photos and stores the address so
  // the next call resumes there; a maxCount of 0 or less returns at once with no photos.
  const SINT limit = q.kind == QUERY::HANDLES && q.maxCount < AP_MAX_PHOTOS ? q.maxCount : AP_MAX_PHOTOS;
  for (;;) {
    // Kept so that a stop before or at this record stores its start, and the next call reads it
    // again.
    const UINT32 at = rc.sChartContext.Address;
    if (q.kind == QUERY::HANDLES && photos->iNoOfPhotos >= limit) {
      section->usNextEntryAddress = at;
      return photos->iNoOfPhotos >= AP_MAX_PHOTOS ? AP_TABLE_FULL : AP_OK;
    }
    const SINT type = CH2_s32ReadRecordInFile(&rc);
    // Type 0 ends the records; a negative type is a record running past the file's end.
    // usNextEntryIndex counts photos taken since the first call, so a later page that finds none
    // still gives AP_OK when earlier pages took some.
    if (type <= 0) {
      if (type < 0) log_me("photo index %d: record at %u runs past the end of the file", chartId, at);
      section->usNextEntryAddress = at;
      return section->usNextEntryIndex > 0 ? AP_OK : AP_NO_PHOTO;
    }
    if (IsRecordDeleted(&rc)) {
      NextRecord(&rc);
      continue;
    }
    // Type 19 opens a group with a box: VIEW skips the whole group when the view misses it,
    // HANDLES steps into it. When the cursor has not moved past the record's start it is stepped
    // over, so no record is read twice.
    if (type == 19) {
      if (q.kind == QUERY::HANDLES) NextRecord(&rc);
      else ap_ProcessBoundingBoxRecord(q.x1, q.y1, q.x2, q.y2, nullptr, &rc);
      if (rc.sChartContext.Address <= at) NextRecord(&rc);
      continue;
    }
    // Any record other than deleted, 16-less groups (19) and photos (17) ends the query.
    if (type != 17) return AP_BAD_RECORD;
    if (q.kind == QUERY::HANDLES) ap_ReadMapHeaderRecord(q.fileCheck, &rc, section, photos);
    else ap_ProcessMapHeaderRecord(q.x1, q.y1, q.x2, q.y2, q.range, q.rangeFilter, q.fileCheck, &rc, section, photos);
    if (photos->iNoOfPhotos >= AP_MAX_PHOTOS) {
      // The photo just handled is behind this address, so the next page starts after it.
      section->usNextEntryAddress = rc.sChartContext.Address;
      return AP_TABLE_FULL;
    }
  }
}

// Reads the photo record at the cursor's body into the next free entry;
// true when it is whole. The cursor ends at the next record.
bool readPhoto(RECORDCONTEXT2* rc, AP_TOPDOWN_INFO* e, SLONG box[4], bool* nameRead) {
  // Body layout: 4 skipped, box of 4 longs, 4 skipped, x and y resolution, 4 skipped, upper and
  // lower range, 8 skipped, a count k of 16-byte entries, then a length byte n and n name bytes.
  // Minimum 4+16+4+8+4+8+8+1+1 = 54 bytes, with k and n both 0.
  CHARTCONTEXT2* cc = &rc->sChartContext;
  const UINT32 end = rc->ulNextRecordAddress;
  *nameRead = false;
  if (rc->ulRecordLength < 54) {
    NextRecord(rc);
    return false;
  }
  cc->Address += 4;
  for (int i = 0; i < 4; i++) box[i] = (SLONG)ch2_ReadLong(cc);
  cc->Address += 4;
  e->usXResolution = ch2_ReadLong(cc);
  e->usYResolution = ch2_ReadLong(cc);
  cc->Address += 4;
  e->usUpperRange = ch2_ReadLong(cc);
  e->usLowerRange = ch2_ReadLong(cc);
  cc->Address += 8;
  const U32 k = (U32)ch2_ReadByte(cc);
  // Computed in 64 bits so a large address cannot wrap; example: k = 3 needs 49 bytes (48 of
  // entries, 1 length byte) before the record's end.
  if ((U64)cc->Address + 16 * k + 1 > end) {
    NextRecord(rc);
    return false;
  }
  cc->Address += 16 * k;
  const U32 n = (U32)ch2_ReadByte(cc);
  if ((U64)cc->Address + n > end) {
    NextRecord(rc);
    return false;
  }
  // n is at most 255, so the name with its terminator takes at most 256 bytes.
  ch2_ReadBlock(e->ucFilePath, (SINT)n, cc);
  e->ucFilePath[n] = 0;
  *nameRead = true;
  NextRecord(rc);
  return true;
}

// Commits the entry filled in the next free slot; a photo rejected after readPhoto is not counted,
// so its slot is overwritten by the next one.
void take(AP_TOPDOWN_INFO* e, const SLONG box[4], AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos) {
  e->sAreaCovered.sLowerLeft = AP_LATLONG{box[0], box[1]};
  e->sAreaCovered.sUpperRight = AP_LATLONG{box[2], box[3]};
  photos->iNoOfPhotos++;
  section->usNextEntryIndex++;
}

}  // namespace

// With the table full the record is stepped over without being read.
U32 ap_ProcessMapHeaderRecord(SLONG x1, SLONG y1, SLONG x2, SLONG y2, double range, SINT rangeFilter, SINT fileCheck,
                              RECORDCONTEXT2* rc, AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos) {
  if (photos->iNoOfPhotos >= AP_MAX_PHOTOS) {
    NextRecord(rc);
    return AP_OK;
  }
  AP_TOPDOWN_INFO* e = &photos->sAp_TopDown_Info[photos->iNoOfPhotos];
  SLONG box[4];
  bool nameRead;
  if (!readPhoto(rc, e, box, &nameRead)) return AP_OK;
  // The two boxes are tested in both argument orders; the photo is kept when either test is
  // nonzero.
  SINT overlap = ap_CheckBoundingBoxesInMeters(x1, y1, x2, y2, box[0], box[1], box[2], box[3]);
  if (overlap == 0) overlap = ap_CheckBoundingBoxesInMeters(box[0], box[1], box[2], box[3], x1, y1, x2, y2);
  if (overlap == 0) return AP_OK;
  if (rangeFilter != 0) {
    // A range of 0 or less, or NaN, fails this test and drops the photo.
    if (!(range > 0)) return AP_OK;
    // Example: range 1000 gives log2 of about 9.97, plus 3.5 is 13.47, level 13; the photo is kept
    // when its lower range is at most 13 and its upper range at least 13.
    const double level = std::floor(3.5 + std::log2(range));
    if (level < (double)e->usLowerRange || level > (double)e->usUpperRange) return AP_OK;
  }
  const SINT chartId = rc->sChartContext.ChartId;
  if (fileCheck != 0 && !ap_CheckFile(chartId, (const char*)e->ucFilePath)) return AP_OK;
  take(e, box, section, photos);
  return AP_OK;
}

// The HANDLES counterpart: no box or range test, only the optional file check.
U32 ap_ReadMapHeaderRecord(SINT fileCheck, RECORDCONTEXT2* rc, AP_SECTIONCONTEXT* section,
                           AP_TOPDOWN_INFO_PHOTOS* photos) {
  if (photos->iNoOfPhotos >= AP_MAX_PHOTOS) {
    NextRecord(rc);
    return AP_OK;
  }
  AP_TOPDOWN_INFO* e = &photos->sAp_TopDown_Info[photos->iNoOfPhotos];
  SLONG box[4];
  bool nameRead;
  if (!readPhoto(rc, e, box, &nameRead)) return AP_OK;
  if (fileCheck != 0 && !ap_CheckFile(rc->sChartContext.ChartId, (const char*)e->ucFilePath)) return AP_OK;
  take(e, box, section, photos);
  return AP_OK;
}

// The body holds the group's box (4 longs) and the address just past the group, so it needs 20
// bytes. When the view misses the box and that address lies ahead, all the group's photo records
// are skipped in one move.
U32 ap_ProcessBoundingBoxRecord(SLONG x1, SLONG y1, SLONG x2, SLONG y2, const AP_CHARTCONFIG*, RECORDCONTEXT2* rc) {
  CHARTCONTEXT2* cc = &rc->sChartContext;
  const UINT32 at = cc->Address;
  if (rc->ulRecordLength < 20) {
    NextRecord(rc);
    return AP_OK;
  }
  SLONG box[4];
  for (auto& v : box) v = (SLONG)ch2_ReadLong(cc);
  const UINT32 end = ch2_ReadLong(cc);
  const SINT test = ap_CheckBoundingBoxesInMeters(x1, y1, x2, y2, box[0], box[1], box[2], box[3]);
  // The group's end goes forward only.
  if (test == 0 && end > at) cc->Address = end;
  else NextRecord(rc);
  return AP_OK;
}

// The information record's body, after 4 skipped bytes, is read field by field in this fixed
// order; it must be at least 130 bytes long.
U32 ap_ChartInfo(SINT chartId, AP_INFORMATION* info) {
  const U32 presence = ap_ChartPresence(chartId);
  if (presence != AP_OK) return presence;
  RECORDCONTEXT2 rc{};
  if (!findInformation(&rc, chartId)) return AP_NO_INFORMATION;
  if (rc.ulRecordLength < 130) return AP_INFORMATION_SHORT;
  CHARTCONTEXT2* cc = &rc.sChartContext;
  cc->Address += 4;
  auto b = [&] { return (UCHAR)ch2_ReadByte(cc); };
  auto w = [&] { return (UINT16)ch2_ReadWord(cc); };
  auto l = [&] { return ch2_ReadLong(cc); };
  auto text = [&](char* out) {
    // Each text is 7 bytes in the file and gets a terminator, so it takes 8 bytes in info.
    ch2_ReadBlock(out, 7, cc);
    out[7] = 0;
  };
  info->ucByte0 = b();
  info->usWord0 = w();
  info->ulLong0 = l();
  for (auto& v : info->usWords1) v = w();
  text(info->cText1);
  info->ucByte1 = b();
  text(info->cText2);
  info->ucByte2 = b();
  for (auto& v : info->ulLongs1) v = l();
  for (auto& v : info->usWords2) v = w();
  info->ucByte3 = b();
  info->usWord1 = w();
  info->usWord2 = w();
  info->ucByte4 = b();
  info->ucByte5 = b();
  info->usWord3 = w();
  for (auto& v : info->ulLongs2) v = l();
  info->usWord4 = w();
  info->ulLong1 = l();
  info->usWord5 = w();
  return AP_OK;
}

// The four view queries differ only in the range filter (the "Best" ones) and the file check (the
// "InDevice" ones); the values after the box are range, rangeFilter, fileCheck and maxCount.
U32 ap_GetBestTopdownPhotosInfoInViewInDevice(SINT chartId, const AP_CHARTCONFIG*, SINT first, double range,
                                              SLONG x1, SLONG y1, SLONG x2, SLONG y2, AP_SECTIONCONTEXT* section,
                                              AP_TOPDOWN_INFO_PHOTOS* photos) {
  return query(chartId, first, {QUERY::VIEW, x1, y1, x2, y2, range, 1, 1, 0}, section, photos);
}
U32 ap_GetBestTopdownPhotosInfoInView(SINT chartId, const AP_CHARTCONFIG*, SINT first, double range, SLONG x1,
                                      SLONG y1, SLONG x2, SLONG y2, AP_SECTIONCONTEXT* section,
                                      AP_TOPDOWN_INFO_PHOTOS* photos) {
  return query(chartId, first, {QUERY::VIEW, x1, y1, x2, y2, range, 1, 0, 0}, section, photos);
}
U32 ap_GetTopdownPhotosInfoInViewInDevice(SINT chartId, const AP_CHARTCONFIG*, SINT first, const AP_VIEW_QUERY* q) {
  return query(chartId, first, {QUERY::VIEW, q->x1, q->y1, q->x2, q->y2, 0, 0, 1, 0}, q->section, q->photos);
}
U32 ap_GetTopdownPhotosInfoInView(SINT chartId, const AP_CHARTCONFIG*, SINT first, const AP_VIEW_QUERY* q) {
  return query(chartId, first, {QUERY::VIEW, q->x1, q->y1, q->x2, q->y2, 0, 0, 0, 0}, q->section, q->photos);
}
// The handle queries take every photo; only the "InDevice" one checks that each photo file can be
// opened.
U32 ap_GetTopDownHandlesInDevice(SINT chartId, const AP_CHARTCONFIG*, SINT first, SINT maxCount,
                                 AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos) {
  return query(chartId, first, {QUERY::HANDLES, 0, 0, 0, 0, 0, 0, 1, maxCount}, section, photos);
}
U32 ap_GetAllTopDownHandles(SINT chartId, const AP_CHARTCONFIG*, SINT first, SINT maxCount,
                            AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos) {
  return query(chartId, first, {QUERY::HANDLES, 0, 0, 0, 0, 0, 0, 0, maxCount}, section, photos);
}
