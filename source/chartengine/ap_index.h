// The aerial-photo index of a chart card: which top-down photos cover a
// view, in which zoom range they are shown, and their image files in the
// card folder "ZAVIDODA/CHARTS/TOPDOWN/". Queries give at most 10 photos a
// call and go on where they stopped.
#pragma once

#include "source/chartengine/ch2_types.h"

// Declares the status codes, coordinate and photo-record types, and entry points for querying a
// chart card's top-down photo index. Photo results are collected in an AP_TOPDOWN_INFO_PHOTOS
// block whose array is sized by AP_MAX_PHOTOS. An AP_SECTIONCONTEXT pointer is passed to each
// query and map-header routine, so one block can carry a position from one call to the next. The
// record-cursor helpers operate on a RECORDCONTEXT2 from the chart engine types.
constexpr U32 AP_MAGIC = 0x1103EF70u;
constexpr U32 AP_OK = 0x80000000u;
constexpr U32 AP_TABLE_FULL = 0x1004000Du;
constexpr U32 AP_NO_PHOTO = 0x1004000Eu;
constexpr U32 AP_NOT_INDEX_FILE = 0x10040001u;
constexpr U32 AP_NO_INFORMATION = 0x10040005u;
constexpr U32 AP_BAD_RECORD = 0x40001u;
constexpr U32 AP_INFORMATION_SHORT = 0x40008u;
// Sizes the array in AP_TOPDOWN_INFO_PHOTOS; iNoOfPhotos is a separate UINT16, so code filling the
// array must keep it at or below this bound.
constexpr SINT AP_MAX_PHOTOS = 10;

struct AP_LATLONG {
  SINT ilongitude;
  SINT ilatitude;
};
struct AP_VIEW_CORNERS {
  AP_LATLONG sLowerLeft;
  AP_LATLONG sUpperRight;
};
struct AP_TOPDOWN_INFO {
  // A fixed 256-byte path buffer.
  UCHAR ucFilePath[256];
  AP_VIEW_CORNERS sAreaCovered;
  UINT32 usXResolution;
  UINT32 usYResolution;
  UINT32 usLowerRange;
  UINT32 usUpperRange;
};
struct AP_TOPDOWN_INFO_PHOTOS {
  AP_TOPDOWN_INFO sAp_TopDown_Info[AP_MAX_PHOTOS];
  UINT16 iNoOfPhotos;
};
// Pairs a 32-bit entry address with a 16-bit entry index; the query and map-header routines take
// it by pointer alongside the photo block.
struct AP_SECTIONCONTEXT {
  UINT32 usNextEntryAddress;
  UINT16 usNextEntryIndex;
};
struct AP_CHARTCONFIG {
  SINT iChartId;
};
// The index's information record, read field by field.
struct AP_INFORMATION {
  UCHAR ucByte0;
  UINT16 usWord0;
  UINT32 ulLong0;
  UINT16 usWords1[7];
  char cText1[8];
  UCHAR ucByte1;
  char cText2[8];
  UCHAR ucByte2;
  UINT32 ulLongs1[4];
  UINT16 usWords2[11];
  UCHAR ucByte3;
  UINT16 usWord1, usWord2;
  UCHAR ucByte4, ucByte5;
  UINT16 usWord3;
  UINT32 ulLongs2[7];
  UINT16 usWord4;
  UINT32 ulLong1;
  UINT16 usWord5;
};
// The block of view and continuation arguments of the plain view queries.
struct AP_VIEW_QUERY {
  SLONG x1, y1, x2, y2;
  AP_SECTIONCONTEXT* section;
  AP_TOPDOWN_INFO_PHOTOS* photos;
};

// Cursor helpers on a RECORDCONTEXT2; every one takes the context by pointer, and only the two
// predicates take it as const.
void ap_SetRecordContext(RECORDCONTEXT2* rc, SINT chartId, UINT32 address);
void ap_SetRecordPointer(RECORDCONTEXT2* rc, UINT32 address);
void ap_SetRecordReadingType(RECORDCONTEXT2* rc, SINT type);
void ap_MoveRecordPointer(RECORDCONTEXT2* rc, SINT n);
void ap_NextRecord(RECORDCONTEXT2* rc);
BOOL ap_IsEndOfRecord(const RECORDCONTEXT2* rc);
BOOL ap_IsRecordDeleted(const RECORDCONTEXT2* rc);
SINT ap_GetRecordTypeAndLength(RECORDCONTEXT2* rc);
SINT ap_GetNextRecordTypeAndLength(RECORDCONTEXT2* rc);
SINT ap_FindRecord(RECORDCONTEXT2* rc, SINT type);
U32 ap_ChartPresence(SINT chartId);
// Takes the same eight arguments, in the same order, as ch2_CheckBoundingBoxesInMeters: two view
// corners, then the rectangle's left, bottom, right and top.
SINT ap_CheckBoundingBoxesInMeters(SLONG x1, SLONG y1, SLONG x2, SLONG y2, SLONG left, SLONG bottom, SLONG right,
                                   SLONG top);
U32 ap_ChartInfo(SINT chartId, AP_INFORMATION* info);

// The Best variants also take a double range, which the plain view variants below do not.
U32 ap_GetBestTopdownPhotosInfoInViewInDevice(SINT chartId, const AP_CHARTCONFIG* cfg, SINT first, double range,
                                              SLONG x1, SLONG y1, SLONG x2, SLONG y2, AP_SECTIONCONTEXT* section,
                                              AP_TOPDOWN_INFO_PHOTOS* photos);
U32 ap_GetBestTopdownPhotosInfoInView(SINT chartId, const AP_CHARTCONFIG* cfg, SINT first, double range, SLONG x1,
                                      SLONG y1, SLONG x2, SLONG y2, AP_SECTIONCONTEXT* section,
                                      AP_TOPDOWN_INFO_PHOTOS* photos);
U32 ap_GetTopdownPhotosInfoInViewInDevice(SINT chartId, const AP_CHARTCONFIG* cfg, SINT first,
                                          const AP_VIEW_QUERY* query);
U32 ap_GetTopdownPhotosInfoInView(SINT chartId, const AP_CHARTCONFIG* cfg, SINT first, const AP_VIEW_QUERY* query);
// The handle queries take a maxCount and no view rectangle.
U32 ap_GetTopDownHandlesInDevice(SINT chartId, const AP_CHARTCONFIG* cfg, SINT first, SINT maxCount,
                                 AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos);
U32 ap_GetAllTopDownHandles(SINT chartId, const AP_CHARTCONFIG* cfg, SINT first, SINT maxCount,
                            AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos);

// Unlike ap_ReadMapHeaderRecord, this takes a view rectangle, a range and a range filter besides
// the file check.
U32 ap_ProcessMapHeaderRecord(SLONG x1, SLONG y1, SLONG x2, SLONG y2, double range, SINT rangeFilter, SINT fileCheck,
                              RECORDCONTEXT2* rc, AP_SECTIONCONTEXT* section, AP_TOPDOWN_INFO_PHOTOS* photos);
U32 ap_ReadMapHeaderRecord(SINT fileCheck, RECORDCONTEXT2* rc, AP_SECTIONCONTEXT* section,
                           AP_TOPDOWN_INFO_PHOTOS* photos);
U32 ap_ProcessBoundingBoxRecord(SLONG x1, SLONG y1, SLONG x2, SLONG y2, const AP_CHARTCONFIG* cfg, RECORDCONTEXT2* rc);
