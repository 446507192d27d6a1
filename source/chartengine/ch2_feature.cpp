// The features of a layer (single records and multi-item groups) filtered
// against the view and zoom of a map context, relation data, and the
// attributes of a feature.
//
// Every count, length and address read from a record is checked against
// the record's end: a record that does not hold what it says is passed
// over (a group ends there), and a feature walk only moves forward, so a
// corrupt card ends a layer early but never loops or reads out of place.
#include "source/chartengine/ch2_feature.h"

#include <string.h>

#include <bit>
#include <utility>

#include "source/chartengine/ch2_record.h"
#include "source/chartengine/ch2_text.h"
#include "source/lsvc/lsvc.h"

namespace {

// Reads a chart layer one feature at a time, driven by the layer state in LAYERCONTEXT2.
// ch2_GetFeature reads whole records and applies the view and zoom filters. A group header sets
// bIsFeatureRecord to FALSE, and groupItem then yields one item per call until the record ends.
// Each accepted feature goes through accepted(), which resets the attribute cursor and may copy
// small attribute blocks into the feature context. ch2_GetAttribute and ch2_GetSpecificAttribute
// then decode attributes through the same template code, reading either those held bytes or the
// chart cache under a CHART_CACHE_RUN. The fit test adds in 64 bits, so a length near the top of
// the 32-bit range cannot wrap past a record's end.
bool fits(const CHARTCONTEXT2* cc, UINT32 end, U64 n) { return (U64)cc->Address + n <= end; }

UINT32 readCount(CHARTCONTEXT2* cc, UCHAR width) {
  // Any width other than 1 or 2 reads a 32-bit long.
  return width == 1 ? (UINT32)ch2_ReadByte(cc) : width == 2 ? (UINT32)ch2_ReadWord(cc) : ch2_ReadLong(cc);
}

// A grid coordinate relative to the view origin, in view pixels.
SINT gridToPixel(const MAPCONTEXT2* mc, U32 v, U32 origin) {
  const SINT s = mc->sChartView.iScaling;
  const S64 d = (S64)v - (S64)origin;
  // A positive scaling divides by 2^s with a shift capped at 62, and a negative one multiplies by
  // 2^-s capped at 2^30, so the S64 product cannot overflow. For example, v=1000 and origin=200
  // give 800; s=2 gives 200, and s=-3 gives 6400.
  S64 p = s >= 0 ? d >> (s > 62 ? 62 : s) : d * ((S64)1 << (-s > 30 ? 30 : -s));
  // The clamp is symmetric, so -0x80000000 is never returned.
  if (p > 0x7FFFFFFF) p = 0x7FFFFFFF;
  if (p < -0x7FFFFFFF) p = -0x7FFFFFFF;
  return (SINT)p;
}

void readGridBox(const MAPCONTEXT2* mc, CHARTCONTEXT2* cc, FEATURECONTEXT2* fc) {
  // Each init-declarator is sequenced in turn, so the words are read in the order x1, y1, x2, y2:
  // 8 bytes that the callers' fit checks already cover.
  const U32 x1 = (U32)ch2_ReadWord(cc), y1 = (U32)ch2_ReadWord(cc);
  const U32 x2 = (U32)ch2_ReadWord(cc), y2 = (U32)ch2_ReadWord(cc);
  fc->iLowerLeftLonInPixels = gridToPixel(mc, x1, mc->sChartView.ulViewOrigX);
  fc->iLowerLeftLatInPixels = gridToPixel(mc, y1, mc->sChartView.ulViewOrigY);
  fc->iUpperRightLonInPixels = gridToPixel(mc, x2, mc->sChartView.ulViewOrigX);
  fc->iUpperRightLatInPixels = gridToPixel(mc, y2, mc->sChartView.ulViewOrigY);
}

void readZoom(CHARTCONTEXT2* cc, FEATURECONTEXT2* fc) {
  // The high nibble is the minimum and the low nibble the maximum; for example, 0x3A gives 3 to
  // 10.
  const U32 z = (U32)ch2_ReadByte(cc);
  fc->sFeatureRecordInfo.cMinZoomLevel = (SCHAR)(z >> 4);
  fc->sFeatureRecordInfo.cMaxZoomLevel = (SCHAR)(z & 0xF);
}

// The attribute length and attributes: notes where they start and passes
// over them. False when they do not fit the record.
bool readAttributes(CHARTCONTEXT2* cc, FEATURECONTEXT2* fc) {
  // The length field must fit first. The length itself must then fit a UINT16 and lie within the
  // record. On failure the cursor may already be past the length field and the feature's attribute
  // fields are left unchanged.
  if (!fits(cc, fc->ulEndOfRecord, fc->ucLengthWidth)) return false;
  const UINT32 n = readCount(cc, fc->ucLengthWidth);
  if (n > 0xFFFF || !fits(cc, fc->ulEndOfRecord, n)) return false;
  fc->usLengthOfAttributeData = (UINT16)n;
  fc->ulAddressOfStartOfAttributes = cc->Address;
  cc->Address += n;
  return true;
}

// Passes over a list of coordinate references; false when it does not fit.
bool skipReferences(CHARTCONTEXT2* cc, const FEATURECONTEXT2* fc) {
  if (!fits(cc, fc->ulEndOfRecord, fc->ucLengthWidth)) return false;
  const UINT32 n = readCount(cc, fc->ucLengthWidth);
  // The size is multiplied in 64 bits for the test, so the 32-bit advance that follows cannot wrap
  // once the test passes.
  if (!fits(cc, fc->ulEndOfRecord, (U64)n * 4)) return false;
  cc->Address += n * 4;
  return true;
}

bool zoomPasses(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, SINT flags) {
  // With the zoom flag clear, the item passes without a range check.
  return (flags & CH2_FILTER_ZOOM) == 0 || ch2_WithinZoomRange(mc, fc) != 0;
}

bool pointPasses(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, bool test) {
  // Both filters return 2 for a pass. The unfiltered form always passes, but it still fills in the
  // view coordinates.
  return (test ? ch2_PointWithinView(mc, fc) : ch2_PointWithoutFilter(mc, fc)) == 2;
}

// East of the view's right edge (in one world width when the view crosses
// the date line).
bool eastOfView(const MAPCONTEXT2* mc, SLONG x) {
  // A right edge below the left means the view wraps, so the point and the edge are both passed
  // through nv_AllAround and compared in the same form.
  S64 px = x, r = mc->sMapView.sRightTopInMM.x;
  if (mc->sMapView.sRightTopInMM.x < mc->sMapView.sLeftBottomInMM.x) {
    px = nv_AllAround(x);
    r = nv_AllAround((SLONG)r);
  }
  return px > r;
}

void endGroup(LAYERCONTEXT2* lc, FEATURECONTEXT2* fc) {
  // The next call then reads a whole record from the group's end, passing over any items not yet
  // read.
  fc->bIsFeatureRecord = TRUE;
  lc->ulAddressOfNextFeature = fc->ulEndOfRecord;
}

// The next item of the current multi-item record: 1 when one was left in
// the feature context, 0 when the record holds no further acceptable item.
SINT groupItem(const MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, CHARTCONTEXT2* cc, SINT flags) {
  const UINT32 end = fc->ulEndOfRecord;
  FEATUREINFO2& fi = fc->sFeatureRecordInfo;
  for (;;) {
    // Each pass resumes where the previous item ended.
    cc->Address = lc->ulAddressOfNextFeature;
    cc->ReadingType = 3;
    if (cc->Address >= end) {
      endGroup(lc, fc);
      return 0;
    }
    // ok says the item's bytes fit the record, and accept says it passed the filters. A
    // well-formed but rejected item is stepped over and the loop tries the next one.
    bool ok = true, accept = true;
    switch (fc->usRecordTypeOfFeature) {
      // Items of types 25 and 33 carry their own zoom byte. Types 26 and 34 had theirs in the
      // header. All four then have attributes and one reference list, and types 25 and 26 have a
      // second list.
      case 25:
      case 33:
        ok = fits(cc, end, 1);
        if (ok) {
          readZoom(cc, fc);
          accept = zoomPasses(mc, fc, flags);
        }
        // A zoom byte that does not fit leaves ok false, so the reads below are cut short.
        [[fallthrough]];
      case 26:
      case 34:
        ok = ok && readAttributes(cc, fc);
        fc->ulVectorOrRelationDataAddress = cc->Address;
        ok = ok && skipReferences(cc, fc);
        if (fc->usRecordTypeOfFeature == 25 || fc->usRecordTypeOfFeature == 26) ok = ok && skipReferences(cc, fc);
        break;
      case 41:
      case 42:
      case 45: {
        // Only type 41 items carry their own S57 type; types 42 and 45 took it from the header.
        if (fc->usRecordTypeOfFeature == 41) {
          ok = fits(cc, end, 1);
          if (ok) fi.ucS57Type = (UCHAR)ch2_ReadByte(cc);
        }
        // Type 45 items hold a depth word instead of attributes; their attributes were read once
        // from the group header.
        if (fc->usRecordTypeOfFeature != 45) ok = ok && readAttributes(cc, fc);
        if (fc->usRecordTypeOfFeature == 45) {
          ok = fits(cc, end, 2);
          if (ok) fi.fValue = ch2_DecodeDepth((UINT16)ch2_ReadWord(cc));
        }
        // Two 16-bit offsets are added to the header's origin in metres.
        ok = ok && fits(cc, end, 4);
        if (!ok) break;
        // The item position is a 32-bit sum: an origin near the end of the
        // number range wraps.
        fi.lLongitudeCoordinates = (SLONG)((U32)fc->slLowerLeftLonInMercatorMeters + (U32)ch2_ReadWord(cc));
        fi.lLatitudeCoordinates = (SLONG)((U32)fc->slLowerLeftLatInMercatorMeters + (U32)ch2_ReadWord(cc));
        // Items are sorted by longitude: one east of the view ends the group.
        if ((flags & CH2_FILTER_VIEW) != 0 && fc->bCheckWithinView && eastOfView(mc, fi.lLongitudeCoordinates)) {
          endGroup(lc, fc);
          return 0;
        }
        // bCheckWithinView is set only when the header box was partly in view. Items of a box
        // wholly inside the view, or read with the view filter off, just get their view
        // coordinates.
        accept = pointPasses(mc, fc, fc->bCheckWithinView != 0);
        break;
      }
      default:
        ok = false;
    }
    // A malformed item logs a message and ends the whole group.
    if (!ok) {
      log_me("chart %d: group record ending at %u does not hold its items", cc->ChartId, end);
      endGroup(lc, fc);
      return 0;
    }
    // The cursor advances before the accept test so a rejected item is not read again. The last
    // item sets bIsFeatureRecord, so the next call starts on a new record.
    lc->ulAddressOfNextFeature = cc->Address;
    fc->bIsFeatureRecord = cc->Address >= end ? TRUE : FALSE;
    if (accept) return 1;
  }
}

// Keeps a copy of the feature's attribute bytes in its context when they
// are few and lie in the block in hand: nothing is read for it, so nothing
// can fail here that did not before.
void holdAttributes(const CHARTCONTEXT2* cc, FEATURECONTEXT2* fc) {
  // The count is cleared first, so an early return leaves no held bytes that heldAttributes would
  // use.
  fc->ucHeldAttributeBytes = 0;
  const U32 n = fc->usLengthOfAttributeData;
  if (n == 0 || n > sizeof fc->aucHeldAttributes) return;
  // A separate context at the attribute start, so the cursor in hand is not moved. A null pointer
  // leaves the attributes to be read from the cache later.
  const CHARTCONTEXT2 at{cc->ChartId, fc->ulAddressOfStartOfAttributes, 3};
  const U8* p = U_CHART_CACHE_pInHand(&at, n);
  if (p == nullptr) return;
  memcpy(fc->aucHeldAttributes, p, n);
  // The address is recorded so heldAttributes can tell whether the copy still belongs to the
  // feature's attribute fields.
  fc->ulHeldAttributesAddress = fc->ulAddressOfStartOfAttributes;
  fc->ucHeldAttributeBytes = (UCHAR)n;
}

U32 accepted(const LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, const CHARTCONTEXT2* cc) {
  holdAttributes(cc, fc);
  // The mask comes from the layer's table for this S57 type. The type is a UCHAR, so the index is
  // 0 to 255.
  fc->sAttributesPresentMask = lc->sLayerInformation.sAttributesPresentMask[fc->sFeatureRecordInfo.ucS57Type];
  fc->ucUnitOfMeasure = lc->ucUnitOfMeasure;
  fc->ulAddressOfNextAttribute = fc->ulAddressOfStartOfAttributes;
  // With the position at -1, the first ch2_GetAttribute call starts its search at position 0.
  fc->slCurrentAttributePosition = -1;
  return CH2_OK;
}

}  // namespace

// Filters share one result code: 2 means in view or passing, 1 means partly in view, and 0 means
// out.
SINT ch2_NoFilter(const MAPCONTEXT2*, FEATURECONTEXT2*) { return 2; }

SINT ch2_WithinZoomRange(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc) {
  const SINT z = mc->sChartView.iZoomLevel;
  // The range is inclusive; with 3 to 10, zoom 10 passes and zoom 11 fails.
  return fc->sFeatureRecordInfo.cMinZoomLevel <= z && z <= fc->sFeatureRecordInfo.cMaxZoomLevel ? 2 : 0;
}

SINT ch2_CheckBoundingBoxesInMeters(SLONG x1, SLONG y1, SLONG x2, SLONG y2, SLONG left, SLONG bottom, SLONG right,
                                    SLONG top) {
  // a and b are the corner codes from ch2_CheckPointAgainstRectInMeter, where 0 means inside.
  const SINT a = ch2_CheckPointAgainstRectInMeter(x1, y1, left, bottom, right, top);
  const SINT b = ch2_CheckPointAgainstRectInMeter(x2, y2, left, bottom, right, top);
  if (a == 0 && b == 0) return 2;
  // Corners that share no set bit give a partly-in-view 1. Shared bits give 0, unless x2 lies
  // below x1, which is taken as a box across the wrap and also gives 1.
  if ((a & b) == 0) return 1;
  return x2 < x1 ? 1 : 0;
}

SINT ch2_CheckBoundBoxInMeters(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc) {
  const POINT lb = mc->sMapView.sLeftBottomInMM, rt = mc->sMapView.sRightTopInMM;
  // The pixel-named box fields hold metres here; the type 19 metres branch and the 41/42/45
  // headers store metres in them.
  return ch2_CheckBoundingBoxesInMeters(fc->iLowerLeftLonInPixels, fc->iLowerLeftLatInPixels,
                                        fc->iUpperRightLonInPixels, fc->iUpperRightLatInPixels, lb.x, lb.y, rt.x, rt.y);
}

SINT ch2_CheckBoundBoxInPixels(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc) {
  const SINT w = mc->sVideoSize.iWidth, h = mc->sVideoSize.iHeight;
  SINT x1 = fc->iLowerLeftLonInPixels, x2 = fc->iUpperRightLonInPixels;
  SINT y1 = fc->iLowerLeftLatInPixels, y2 = fc->iUpperRightLatInPixels;
  // Corners are ordered first, so a box stored with swapped corners is tested the same way.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // With w=100, a box from x 90 to 120 overlaps the view and gives 1, and one from 100 to 120
  // gives 0.
  if (x2 < 0 || x1 > w - 1 || y2 < 0 || y1 > h - 1) return 0;
  return (x1 >= 0 && x2 <= w - 1 && y1 >= 0 && y2 <= h - 1) ? 2 : 1;
}

SINT ch2_PointWithoutFilter(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc) {
  const POINT m{fc->sFeatureRecordInfo.lLongitudeCoordinates, fc->sFeatureRecordInfo.lLatitudeCoordinates};
  POINT abs{}, rel{};
  // Metres become absolute pixels, then pixels relative to the view; the result is stored and
  // always reported as a pass.
  ch2_MeterToPixel(mc, &m, &abs);
  ch2_RelativePixels(mc, &abs, &rel);
  fc->sFeatureRecordInfo.lxViewCoordinates = rel.x;
  fc->sFeatureRecordInfo.lyViewCoordinates = rel.y;
  return 2;
}

SINT ch2_PointWithinView(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc) {
  const POINT lb = mc->sMapView.sLeftBottomInMM, rt = mc->sMapView.sRightTopInMM;
  // A point outside the view returns 0 before its view coordinates are computed.
  if (ch2_CheckPointAgainstRectInMeter(fc->sFeatureRecordInfo.lLongitudeCoordinates,
                                       fc->sFeatureRecordInfo.lLatitudeCoordinates, lb.x, lb.y, rt.x, rt.y) != 0)
    return 0;
  return ch2_PointWithoutFilter(mc, fc);
}

UINT32 ch2_ReadNumberOfLineSegments(RECORDCONTEXT2* rc) {
  // The count is read at the cursor as it stands, in the record's length width.
  rc->sChartContext.ReadingType = 3;
  return readCount(&rc->sChartContext, rc->ucNoOfBytesForLengthsWithinRecord);
}

U32 ch2_GetFeature(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, SINT flags) {
  // The run object lives for the whole call and covers every read below.
  CHART_CACHE_RUN run;
  // A layer with no layer set gives CH2_NO_LAYER, and a layer already ended gives
  // CH2_END_OF_LAYER. A newly set layer starts at its first feature record; any other state
  // resumes at ulAddressOfNextFeature.
  switch (lc->usCurrentState) {
    case LAYERSTATE_NONESPECIFIED2:
      return CH2_NO_LAYER;
    case LAYERSTATE_LAYERSPECIFIED2:
      lc->ulAddressOfNextFeature = lc->sLayerInformation.ulAddressOfFirstFeatureRecord;
      fc->bIsFeatureRecord = TRUE;
      break;
    case LAYERSTATE_ENDOF_LAYER2:
      return CH2_END_OF_LAYER;
    default:
      break;
  }
  lc->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  RECORDCONTEXT2* rc = &mc->sRecordContext;
  CHARTCONTEXT2* cc = &rc->sChartContext;
  FEATUREINFO2& fi = fc->sFeatureRecordInfo;
  const bool view = (flags & CH2_FILTER_VIEW) != 0;
  for (;;) {
    // Inside a group, a 0 from groupItem means the group ended and bIsFeatureRecord is TRUE again,
    // so the loop goes on to read the next record.
    if (!fc->bIsFeatureRecord) {
      if (groupItem(mc, lc, fc, cc, flags)) return accepted(lc, fc, cc);
      continue;
    }
    const UINT32 at = lc->ulAddressOfNextFeature;
    cc->Address = at;
    cc->ReadingType = 3;
    const SINT type = CH2_s32ReadRecordInFile(rc);
    // A record running past the end of the file ends the whole layer.
    if (type < 0) {
      log_me("chart %d: feature record at %u runs past the end of the file", cc->ChartId, at);
      lc->usCurrentState = LAYERSTATE_ENDOF_LAYER2;
      return CH2_END_OF_LAYER;
    }
    const UINT32 end = rc->ulNextRecordAddress;
    // By default the walk moves to the record's end; a skip or a group header moves it elsewhere.
    lc->ulAddressOfNextFeature = end;
    // Deleted records are passed over only after the next address is set, so the walk still moves
    // forward.
    if (IsRecordDeleted(rc)) continue;
    fc->usRecordTypeOfFeature = (UINT16)type;
    fi.bGroupFlag = (rc->usRecordType >> 14) & 1;
    fc->ulEndOfRecord = end;
    // The length width is kept so group items can read their counts after the record context moves
    // on.
    fc->ucLengthWidth = rc->ucNoOfBytesForLengthsWithinRecord;
    switch (type) {
      case 0:
        lc->usCurrentState = LAYERSTATE_ENDOF_LAYER2;
        return CH2_END_OF_LAYER;
      case 19: {
        // Boxes in metres are four longs plus the skip address (20 bytes); grid boxes are four
        // words plus the skip (12 bytes). A type 19 record is never returned itself.
        const bool metres = (rc->usRecordType & 0x300) != 0;
        if (!fits(cc, end, metres ? 20 : 12)) break;
        SINT test;
        if (metres) {
          fc->iLowerLeftLonInPixels = (SLONG)ch2_ReadLong(cc);
          fc->iLowerLeftLatInPixels = (SLONG)ch2_ReadLong(cc);
          fc->iUpperRightLonInPixels = (SLONG)ch2_ReadLong(cc);
          fc->iUpperRightLatInPixels = (SLONG)ch2_ReadLong(cc);
          test = view ? ch2_CheckBoundBoxInMeters(mc, fc) : 2;
        } else {
          readGridBox(mc, cc, fc);
          test = view ? ch2_CheckBoundBoxInPixels(mc, fc) : 2;
        }
        const UINT32 skip = ch2_ReadLong(cc);
        // A skip goes forward only; one that does not is not taken.
        if (test == 0 && skip > at) lc->ulAddressOfNextFeature = skip;
        break;
      }
      case 24:
      case 32: {
        // 10 bytes: an 8-byte grid box, the S57 type and the zoom byte. A record rejected by view,
        // zoom or attribute fit falls through to the next record.
        if (!fits(cc, end, 10)) break;
        readGridBox(mc, cc, fc);
        fi.ucS57Type = (UCHAR)ch2_ReadByte(cc);
        readZoom(cc, fc);
        if (view && ch2_CheckBoundBoxInPixels(mc, fc) == 0) break;
        if (!zoomPasses(mc, fc, flags) || !readAttributes(cc, fc)) break;
        fc->ulVectorOrRelationDataAddress = cc->Address;
        return accepted(lc, fc, cc);
      }
      case 40:
      case 44: {
        // The S57 type and zoom come first, then the attributes, then 8 bytes of position,
        // preceded by a 2-byte depth for type 44.
        if (!fits(cc, end, 2)) break;
        fi.ucS57Type = (UCHAR)ch2_ReadByte(cc);
        readZoom(cc, fc);
        if (!zoomPasses(mc, fc, flags) || !readAttributes(cc, fc)) break;
        if (!fits(cc, end, type == 44 ? 10 : 8)) break;
        if (type == 44) fi.fValue = ch2_DecodeDepth((UINT16)ch2_ReadWord(cc));
        fi.lLongitudeCoordinates = (SLONG)ch2_ReadLong(cc);
        fi.lLatitudeCoordinates = (SLONG)ch2_ReadLong(cc);
        // With the view flag clear, the point is not tested and only gets view coordinates.
        if (!pointPasses(mc, fc, view)) break;
        return accepted(lc, fc, cc);
      }
      case 54: {
        if (!fits(cc, end, 1)) break;
        fi.ucS57Type = (UCHAR)ch2_ReadByte(cc);
        if (!readAttributes(cc, fc)) break;
        fc->ulVectorOrRelationDataAddress = cc->Address;
        // The relation data runs from after the attributes to the record's end, capped at 0xFFFF;
        // with 70000 bytes left the length is 0xFFFF.
        fc->usLengthOfRelationData = (UINT16)(end - cc->Address > 0xFFFF ? 0xFFFF : end - cc->Address);
        return accepted(lc, fc, cc);
      }
      case 25:
      case 26:
      case 33:
      case 34: {
        const bool headZoom = type == 26 || type == 34;
        // A 9-byte head, the box and the S57 type, plus a zoom byte for types 26 and 34.
        if (!fits(cc, end, headZoom ? 10 : 9)) break;
        readGridBox(mc, cc, fc);
        fi.ucS57Type = (UCHAR)ch2_ReadByte(cc);
        if (view && ch2_CheckBoundBoxInPixels(mc, fc) == 0) break;
        if (headZoom) {
          readZoom(cc, fc);
          if (!zoomPasses(mc, fc, flags)) break;
        }
        lc->ulAddressOfNextFeature = cc->Address;
        // Leaving the switch returns to the top of the loop, where groupItem reads the first item
        // from here.
        fc->bIsFeatureRecord = FALSE;
        break;
      }
      case 41:
      case 42:
      case 45: {
        // Type 41 has 8 bytes of origin, 4 of size and a zoom byte (13); types 42 and 45 add an
        // S57 type byte (14).
        if (!fits(cc, end, type == 41 ? 13 : 14)) break;
        fc->slLowerLeftLonInMercatorMeters = (SLONG)ch2_ReadLong(cc);
        fc->slLowerLeftLatInMercatorMeters = (SLONG)ch2_ReadLong(cc);
        const SLONG w = ch2_ReadWord(cc), h = ch2_ReadWord(cc);
        fc->iLowerLeftLonInPixels = fc->slLowerLeftLonInMercatorMeters;
        fc->iLowerLeftLatInPixels = fc->slLowerLeftLatInMercatorMeters;
        // The corner is summed in 64 bits before narrowing.
        fc->iUpperRightLonInPixels = (SINT)((S64)fc->slLowerLeftLonInMercatorMeters + w);
        fc->iUpperRightLatInPixels = (SINT)((S64)fc->slLowerLeftLatInMercatorMeters + h);
        if (type != 41) fi.ucS57Type = (UCHAR)ch2_ReadByte(cc);
        readZoom(cc, fc);
        if (!zoomPasses(mc, fc, flags)) break;
        // The attributes of type 45 are read once here and shared by every item of the group.
        if (type == 45 && !readAttributes(cc, fc)) break;
        const SINT test = view ? ch2_CheckBoundBoxInMeters(mc, fc) : 2;
        if (test == 0) break;
        // With the view filter off, test is 2, so items are never tested against the view.
        fc->bCheckWithinView = test == 1 ? TRUE : FALSE;
        lc->ulAddressOfNextFeature = cc->Address;
        fc->bIsFeatureRecord = FALSE;
        break;
      }
      default:
        break;
    }
  }
}

U32 ch2_GetRelationData(SINT chartId, FEATURECONTEXT2* fc, RELATIONBUFFER2* buffer, SINT start) {
  CHART_CACHE_RUN run;
  // Only type 54 records hold relation data.
  if (fc->usRecordTypeOfFeature != 54) return CH2_NOT_RELATION;
  const UINT32 end = fc->ulVectorOrRelationDataAddress + fc->usLengthOfRelationData;
  // A start of 1 begins at the relation data; any other value resumes from the address left in the
  // buffer.
  CHARTCONTEXT2 cc{chartId, start == 1 ? fc->ulVectorOrRelationDataAddress : buffer->ulNextAddress, 3};
  buffer->iCount = 0;
  // Each entry is 5 bytes, a kind byte and a long address; fewer than 5 trailing bytes are
  // ignored.
  while (fits(&cc, end, 5)) {
    // The full test comes before a 129th read. A list of exactly 128 entries returns CH2_OK; a
    // longer one returns CH2_BUFFER_FULL with the resume address saved.
    if (buffer->iCount == 128) {
      buffer->ulNextAddress = cc.Address;
      return CH2_BUFFER_FULL;
    }
    RELATIONENTRY2& e = buffer->sEntry[buffer->iCount++];
    e.ucKind = (UCHAR)ch2_ReadByte(&cc);
    e.ulAddress = ch2_ReadLong(&cc);
  }
  buffer->ulNextAddress = cc.Address;
  return CH2_OK;
}

// ---- attributes ----

namespace {

// Where attribute bytes come from: the chart cache at a cursor (the caller
// holds a run), or the bytes held in the feature context. Both keep the
// file address of the next byte.
struct CACHE_SOURCE {
  CHARTCONTEXT2* cc;
  U32 address() const { return cc->Address; }
  void skip(U32 n) { cc->Address += n; }
  U32 byte() { return (U32)ch2_ReadByte(cc); }
  U32 word() { return (U32)ch2_ReadWord(cc); }
  U32 lng() { return ch2_ReadLong(cc); }
  void block(void* out, U32 n) { ch2_ReadBlock(out, (SINT)n, cc); }
};

// The held bytes; every read is checked against the attributes' end
// first, and the held bytes reach that end.
struct HELD_SOURCE {
  const U8* bytes;
  U32 first;  // the file address of bytes[0]
  U32 at;
  U32 address() const { return at; }
  void skip(U32 n) { at += n; }
  // take does no bounds check of its own; callers test the bytes against the attributes' end
  // before reading.
  const U8* take(U32 n) {
    const U8* p = bytes + (at - first);
    at += n;
    return p;
  }
  U32 byte() { return take(1)[0]; }
  U32 word() {
    const U8* p = take(2);
    // The value is assembled little-endian; bytes 0x34 0x12 give 0x1234.
    return p[0] | (U32)p[1] << 8;
  }
  U32 lng() {
    const U8* p = take(4);
    return p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24;
  }
  void block(void* out, U32 n) { memcpy(out, take(n), n); }
};

template <class SOURCE>
struct ATTRIBUTE_BYTES {
  SOURCE& src;
  UINT32 end;
  bool ok = true;
  bool fits(U64 n) const { return (U64)src.address() + n <= end; }
  U32 take(U32 n) {
    if (!ok || !fits(n)) {
      ok = false;
      return 0;
    }
    // Any width other than 1 or 2 reads four bytes.
    return n == 1 ? src.byte() : n == 2 ? src.word() : src.lng();
  }
  // Passes over n bytes; false (and not ok) when they do not fit.
  void pass(U32 n) {
    if (!fits(n)) ok = false;
    else src.skip(n);
  }
};

UINT32 attributeEnd(const FEATURECONTEXT2* fc) {
  return fc->ulAddressOfStartOfAttributes + fc->usLengthOfAttributeData;
}

SINT zoomLevels(const FEATURECONTEXT2* fc) {
  // The count of levels from min to max inclusive, at least 1; for example, 3 to 10 gives 8.
  const SINT n = fc->sFeatureRecordInfo.cMaxZoomLevel - fc->sFeatureRecordInfo.cMinZoomLevel + 1;
  return n < 1 ? 1 : n;
}

// Passes over one attribute of the storage letter; false when it cannot.
template <class SOURCE>
bool skipAttribute(ATTRIBUTE_BYTES<SOURCE>* b, char letter, const FEATURECONTEXT2* fc) {
  switch (letter) {
    case 'A':
    case 'L':
    case 'S': {
      U32 n = b->take(1);
      // The counts 254 and 255 have no bytes after them.
      if (n >= 254) n = 0;
      if (b->ok) b->pass(n);
      return true;
    }
    case 'D':
      // The first level is 5 bytes. A later level is a byte that, as 0xFF, means "same as before";
      // otherwise 4 more bytes follow. Three levels with 0xFF at the second take 5+1+5 = 11 bytes.
      for (SINT i = 0; i < zoomLevels(fc) && b->ok; i++) {
        if (i > 0 && b->take(1) == 0xFF) continue;
        if (b->ok) b->pass(i > 0 ? 4 : 5);
      }
      return true;
    case 'E':
      b->take(1);
      return true;
    case 'I':
    case 'K':
    case 'M':
    case 'P':
      b->take(4);
      return true;
    case 'B':
    case 'T':
    case 'G':
    case 'H':
    case 'J':
    case 'N':
    case 'O':
      b->take(2);
      return true;
    // Unknown letters, including the 0 for an unknown code, stop the caller's walk.
    default:
      return false;
  }
}

}  // namespace

namespace {

// The first position from p on whose bit is set in the mask (position 0 is
// the top bit of the first word); 64 or more when there is none.
SINT nextPresent(const ATTRIBUTESPRESENT2& m, SINT p) {
  if (p >= 64) return p;
  if (p < 32) {
    // The mask clears the bits before p; for p=3 it is 0x1FFFFFFF, and the count of leading zeros
    // of the result is the position.
    const U32 w = (U32)m.ulAttributeBitMask1 & (0xFFFFFFFFu >> p);
    if (w != 0) return std::countl_zero(w);
    p = 32;
  }
  const U32 w = (U32)m.ulAttributeBitMask2 & (0xFFFFFFFFu >> (p - 32));
  return w != 0 ? 32 + std::countl_zero(w) : 64;
}

}  // namespace

namespace {

template <class SOURCE>
U32 decodeAttribute(SOURCE& src, const FEATURECONTEXT2* fc, SINT code, ATTRIBUTEINFO2* out) {
  const char letter = ch2_GetAttributeStorageType(code);
  if (letter == 0) return CH2_UNKNOWN_ATTRIBUTE;
  SINT16 divisor = 0;
  UCHAR unit = 0, flag = 0;
  ch2_GetAttributeDetailsFromAttributeCode(code, &divisor, &unit, &flag);
  // The divisor scales only the numeric letters; a divisor of 0 or 1, and the letters E and L, use
  // 1.
  const double div = (divisor == 0 || divisor == 1 || letter == 'E' || letter == 'L') ? 1.0 : divisor;
  out->usAttributeCode = (UINT16)code;
  // Unit 2 is replaced by the layer's unit when the layer sets one.
  out->ucUnitOfMeasure = (unit == 2 && fc->ucUnitOfMeasure != 0) ? fc->ucUnitOfMeasure : unit;
  auto& v = out->uAttributeValue;
  // b wraps the same source that the block copies use, so its fit tests see every byte read.
  ATTRIBUTE_BYTES<SOURCE> b{src, attributeEnd(fc)};
  U32 status = CH2_OK;
  // A raw value equal to the marker means unknown, and one less means below unknown; for J, 0xFFFF
  // and 0xFFFE.
  auto special = [&](U32 value, U32 unknown) {
    if (value == unknown) status = CH2_VALUE_UNKNOWN;
    else if (value == unknown - 1) status = CH2_VALUE_BELOW_UNKNOWN;
  };
  switch (letter) {
    case 'A':
    case 'S':
    case 'L': {
      const U32 n = b.take(1);
      special(n, 255);
      // The counts 254 and 255 give an empty value while still setting the below-unknown and
      // unknown status.
      const U32 count = n >= 254 ? 0 : n;
      // The whole payload is tested against the attributes' end before the block copy, which is
      // the only bound on a held-bytes copy.
      if (b.ok && !b.fits(count)) b.ok = false;
      if (!b.ok) break;
      if (letter == 'L') {
        out->ucAttributeType = 2;
        v.sList.iNoInList = (SINT)count;
        src.block(v.sList.ucAttributeListValue, count);
      } else {
        out->ucAttributeType = 7;
        v.sString.iNoOfCharsInString = (SINT)count;
        src.block(v.sString.cString, count);
        v.sString.cString[count] = 0;
      }
      break;
    }
    case 'E':
      out->ucAttributeType = 1;
      v.ucEnum = (UCHAR)b.take(1);
      special(v.ucEnum, 255);
      break;
    case 'B':
    case 'T':
    case 'G':
      out->ucAttributeType = letter == 'G' ? 3 : 8;
      v.ulUnsignedInteger = b.take(2);
      // These letters use 1 and 2 as markers instead of the top values.
      if (v.ulUnsignedInteger == 1) status = CH2_VALUE_UNKNOWN;
      else if (v.ulUnsignedInteger == 2) status = CH2_VALUE_BELOW_UNKNOWN;
      break;
    case 'H': {
      const U32 raw = b.take(2);
      out->ucAttributeType = 4;
      // The raw word is sign-extended; 0xFFF6 with divisor 10 gives -1.0.
      v.fFloat = (S16)raw / div;
      special(raw, 0x7FFF);
      break;
    }
    case 'J': {
      const U32 raw = b.take(2);
      out->ucAttributeType = 4;
      v.fFloat = raw / div;
      special(raw, 0xFFFF);
      break;
    }
    case 'K': {
      const U32 raw = b.take(4);
      out->ucAttributeType = 4;
      v.fFloat = raw / div;
      special(raw, 0xFFFFFFFFu);
      break;
    }
    case 'M': {
      const U32 raw = b.take(4);
      out->ucAttributeType = 4;
      v.fFloat = (S32)raw / div;
      special(raw, 0x7FFFFFFF);
      break;
    }
    case 'I': {
      const U32 raw = b.take(4);
      out->ucAttributeType = 5;
      // The divisor is truncated to an integer and the quotient rounds toward zero; -25 with 10
      // gives -2.
      v.slSignedInteger = (S32)((S64)(S32)raw / (S64)div);
      special(raw, 0x7FFFFFFF);
      break;
    }
    case 'N': {
      const U32 raw = b.take(2);
      out->ucAttributeType = 5;
      // N has no unknown marker.
      v.slSignedInteger = (S32)(raw / (U32)div);
      break;
    }
    case 'O': {
      const U32 raw = b.take(2);
      out->ucAttributeType = 6;
      v.ulUnsignedInteger = raw / (U32)div;
      special(raw, 0xFFFF);
      break;
    }
    case 'P': {
      const U32 raw = b.take(4);
      out->ucAttributeType = 6;
      v.ulUnsignedInteger = raw / (U32)div;
      special(raw, 0xFFFFFFFFu);
      break;
    }
    case 'D': {
      out->ucAttributeType = 9;
      // The array holds at most 16 levels.
      const SINT levels = zoomLevels(fc) > 16 ? 16 : zoomLevels(fc);
      v.sDisplayControl.iNoInDisplayControl = levels;
      for (SINT i = 0; i < levels && b.ok; i++) {
        ATTRIBUTEDSPCNT2& d = v.sDisplayControl.sForZoomLevel[i];
        U32 first = b.take(1);
        // 0xFF after the first level copies the previous level.
        if (i > 0 && first == 0xFF) {
          d = v.sDisplayControl.sForZoomLevel[i - 1];
          continue;
        }
        d.ucDirectionAlignmentAndJustification = (UCHAR)first;
        d.iSymbolSizeAndRotation = (SINT)b.take(2);
        d.cOffsetX = (SCHAR)b.take(1);
        d.cOffsetY = (SCHAR)b.take(1);
      }
      break;
    }
    default:
      out->ucAttributeType = 0;
      return CH2_UNKNOWN_STORAGE;
  }
  // Any failed read turns the result into CH2_CORRUPT, whatever status was set; the output may be
  // partly filled.
  return b.ok ? status : CH2_CORRUPT;
}

// The held bytes of the feature's attributes when they are those of its
// attribute fields now, else null.
const U8* heldAttributes(const FEATURECONTEXT2* fc) {
  // Both the length and the start address must match, so bytes held for another feature are not
  // used.
  return fc->ucHeldAttributeBytes != 0 && fc->ucHeldAttributeBytes == fc->usLengthOfAttributeData &&
                 fc->ulHeldAttributesAddress == fc->ulAddressOfStartOfAttributes
             ? fc->aucHeldAttributes
             : nullptr;
}

}  // namespace

U32 GetAttributeIntoAttributeInfo(CHARTCONTEXT2* cc, const FEATURECONTEXT2* fc, SINT, SINT code,
                                  ATTRIBUTEINFO2* out) {
  // The read goes through the cache at cc's address; the caller holds the run.
  CACHE_SOURCE src{cc};
  return decodeAttribute(src, fc, code, out);
}

U32 ch2_GetAttribute(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, ATTRIBUTEINFO2* out, SINT first) {
  // A first of 1 rewinds to the first attribute.
  if (first == 1) {
    fc->ulAddressOfNextAttribute = fc->ulAddressOfStartOfAttributes;
    fc->slCurrentAttributePosition = -1;
  }
  SINT p = fc->slCurrentAttributePosition + 1;
  // The clamp keeps a stored position below -1 from starting the search at a negative position.
  if (p < 0) p = 0;
  p = nextPresent(fc->sAttributesPresentMask, p);
  // Iteration ends when no set bit is left or the cursor reaches the attributes' end.
  if (p >= 64 || fc->ulAddressOfNextAttribute >= attributeEnd(fc)) return CH2_NO_MORE_ATTRIBUTES;
  const SINT type = fc->sFeatureRecordInfo.ucS57Type;
  const SINT code = ch2_AttributeAtPositionForS57(type, p);
  fc->slCurrentAttributePosition = p;
  if (code == 0) return CH2_NO_ATTRIBUTE_CODE;
  // Held bytes are decoded from memory without taking the cache, and the advanced address is
  // written back.
  if (const U8* held = heldAttributes(fc)) {
    HELD_SOURCE src{held, fc->ulAddressOfStartOfAttributes, fc->ulAddressOfNextAttribute};
    const U32 status = decodeAttribute(src, fc, code, out);
    fc->ulAddressOfNextAttribute = src.at;
    return status;
  }
  // The cache is held only for the reads: the end of the list, found above
  // from the feature context alone, takes no lock.
  CHART_CACHE_RUN run;
  CHARTCONTEXT2 cc{mc->sRecordContext.sChartContext.ChartId, fc->ulAddressOfNextAttribute, 3};
  const U32 status = GetAttributeIntoAttributeInfo(&cc, fc, type, code, out);
  // The cursor is left after the decoded attribute for the next call.
  fc->ulAddressOfNextAttribute = cc.Address;
  return status;
}

namespace {

template <class SOURCE>
U32 specificAttribute(SOURCE& src, const FEATURECONTEXT2* fc, ATTRIBUTEINFO2* out, SINT code) {
  const SINT type = fc->sFeatureRecordInfo.ucS57Type;
  const ATTRIBUTESPRESENT2& m = fc->sAttributesPresentMask;
  auto present = [&](SINT p) {
    return ((p < 32 ? m.ulAttributeBitMask1 : m.ulAttributeBitMask2) & (0x80000000u >> (p % 32))) != 0;
  };
  const SINT wanted = ch2_PositionOfAttributeInList(type, code);
  // The wanted code must map to a position whose bit is set.
  if (wanted < 0 || !present(wanted)) return CH2_ATTRIBUTE_NOT_PRESENT;
  ATTRIBUTE_BYTES<SOURCE> b{src, attributeEnd(fc)};
  // Set positions are walked in order, skipping each earlier attribute's bytes; src and b share
  // one cursor, so a match decodes from the right place.
  for (SINT p = 0; p < 64; p++) {
    if (!present(p)) continue;
    const SINT c = ch2_AttributeAtPositionForS57(type, p);
    if (c == code) return decodeAttribute(src, fc, code, out);
    // An earlier attribute of unknown storage makes the rest of the list unreadable.
    if (!skipAttribute(&b, ch2_GetAttributeStorageType(c), fc)) return CH2_UNKNOWN_STORAGE;
    if (!b.ok) return CH2_CORRUPT;
  }
  return CH2_ATTRIBUTE_NOT_FOUND;
}

}  // namespace

U32 ch2_GetSpecificAttribute(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, ATTRIBUTEINFO2* out, SINT code) {
  if (fc->usLengthOfAttributeData == 0) return CH2_NO_ATTRIBUTES;
  if (const U8* held = heldAttributes(fc)) {
    // The search starts at the attribute start and never moves the ch2_GetAttribute cursor.
    HELD_SOURCE src{held, fc->ulAddressOfStartOfAttributes, fc->ulAddressOfStartOfAttributes};
    return specificAttribute(src, fc, out, code);
  }
  CHART_CACHE_RUN run;
  CHARTCONTEXT2 cc{mc->sRecordContext.sChartContext.ChartId, fc->ulAddressOfStartOfAttributes, 3};
  CACHE_SOURCE src{&cc};
  return specificAttribute(src, fc, out, code);
}

U32 ch2_DecodeAttributeDisplayControl(const ATTRIBUTEDSPCNT2* d, SINT* direction, SINT* alignment,
                                      SINT* justificationFlag, SINT* topBit, SINT* size, SINT* rotation,
                                      SINT* offsetX, SINT* offsetY) {
  // Bit 7 is the top bit, bits 6 and 5 the direction, bit 4 the justification and bits 0 to 3 the
  // alignment; for example, 0xB5 gives 1, 1, 1 and 5.
  const U32 b = d->ucDirectionAlignmentAndJustification;
  *direction = (SINT)((b >> 5) & 3);
  *alignment = (SINT)(b & 0xF);
  *justificationFlag = (SINT)((b >> 4) & 1);
  *topBit = (SINT)(b >> 7);
  // Bits 9 to 13 are the size and the low 9 bits the rotation; 0x0A2D gives size 5 and rotation
  // 45.
  const U32 v = (U32)d->iSymbolSizeAndRotation;
  *size = (SINT)((v >> 9) & 0x1F);
  *rotation = (SINT)(v & 0x1FF);
  *offsetX = d->cOffsetX;
  *offsetY = d->cOffsetY;
  return CH2_OK;
}
