// Feature search over the layers of one map context.
#include "source/chartengine/ch2_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "source/chartengine/ch2_text.h"

namespace {

// Compares all six bytes, the terminator included, which find copies in when a search starts.
bool started(const SEARCHCONTEXT2* sc) { return std::memcmp(sc->ucValidString, "VALID", 6) == 0; }

// The search position in relative pixels of the map context.
POINT searchPixels(const MAPCONTEXT2* mc, const SEARCHCRITERIA2& c) {
  // Longitude becomes x and latitude y. The point is taken to absolute and then relative pixels,
  // so it can be compared with the feature's pixel box and polyline points.
  const POINT m{c.lLongitudeCoordinates, c.lLatitudeCoordinates};
  POINT abs{}, rel{};
  ch2_MeterToPixel(mc, &m, &abs);
  ch2_RelativePixels(mc, &abs, &rel);
  return rel;
}

// Every polyline piece of the feature's first reference list (the points
// and the status after it); false and the status when the reader failed.
template <class PIECE>
U32 forEachPiece(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, PIECE&& piece) {
  VECTORCONTEXT2 vc{};
  // The layer state is set to a retrieved feature before reading and set back afterwards. The loop
  // goes on only while the reader reports a full or returned buffer. An error returns at once and
  // leaves the state as ch2_GetVector set it.
  lc->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  while (lc->usCurrentState != LAYERSTATE_ENDOF_RECORD2) {
    MAPDATA2 out{};
    const U32 st = ch2_GetVector(mc, lc, fc, &vc, &out);
    if (CH2_bIsError(st)) return st;
    if (!piece(out, st)) break;
    if (lc->usCurrentState != LAYERSTATE_BUFFER_FULL2 && lc->usCurrentState != LAYERSTATE_BUFFER_RETURNED2) break;
  }
  lc->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
  return CH2_OK;
}

// Walks the taking-part layers of one kind (point 0, line 1, area 2; -1
// any) and their features; visit returns an error status to stop, CH2_OK
// to go on, or CH2_END_OF_LAYER to end the whole walk.
template <class VISIT>
U32 walkFeatures(MAPCONTEXT2* mc, SINT kind, SINT wanted, SINT allLayers, SINT flags, VISIT&& visit) {
  // One layer context serves every layer. The index counts all layers, including those skipped
  // below, because ch2_GetLayer advances on each call.
  LAYERCONTEXT2 lc{};
  for (UINT32 index = 1;; index++) {
    U32 st = ch2_GetLayer(mc, &lc, index);
    if (st == CH2_NO_MORE_LAYERS) return CH2_OK;
    if (CH2_bIsError(st)) return st;
    const SINT code = lc.sLayerInformation.ucLayerCode;
    if (kind >= 0 && ch2_GetLayerTypeFromLayerCode(code) != kind) continue;
    if (!ch2_LayerMatching(mc, code, wanted, allLayers)) continue;
    FEATURECONTEXT2 fc{};
    for (;;) {
      st = ch2_GetFeature(mc, &lc, &fc, flags);
      if (st == CH2_END_OF_LAYER) break;
      if (CH2_bIsError(st)) return st;
      const U32 v = visit(&lc, &fc);
      // A visitor's CH2_END_OF_LAYER stops the whole walk with CH2_OK, not just the current layer.
      if (v == CH2_END_OF_LAYER) return CH2_OK;
      if (CH2_bIsError(v)) return v;
    }
  }
}

U32 find(SINT kind, MAPCONTEXT2* mc, SINT layerCode, FEATURECONTEXT2* out, SEARCHCONTEXT2* sc, SINT start,
         SINT viewFilter, SINT allLayers, SINT mode) {
  // A start of 0 continues a search and hands out the rest of the nearest table one entry per
  // call. A new pass runs only when the last table was full (10 entries). Fewer than 10 means
  // every match was already given.
  if (start == 0 && !started(sc)) return CH2_SEARCH_NOT_STARTED;
  SINT first = 1;
  if (start != 0) {
    std::memcpy(sc->ucValidString, "VALID", 6);
    // Line and area searches clear usVALFLAG at the start. Point searches keep the caller's value.
    if (kind != 0) sc->sCriteria.usVALFLAG = 0;
  } else {
    if (sc->iNearestIdx < sc->iNearestCount) {
      *out = sc->sNearestTable[sc->iNearestIdx++];
      return CH2_OK;
    }
    if (sc->iNearestCount < 10) return CH2_END_OF_LAYER;
    first = 0;
  }
  const U32 st = kind == 0   ? ch2_SearchPoints(mc, layerCode, sc, first, viewFilter, allLayers)
                 : kind == 1 ? ch2_SearchLines(mc, layerCode, sc, first, viewFilter, allLayers, mode)
                             : ch2_SearchAreas(mc, layerCode, sc, first, viewFilter, allLayers, mode);
  if (CH2_bIsError(st)) return st;
  if (sc->iNearestCount == 0) return CH2_END_OF_LAYER;
  *out = sc->sNearestTable[0];
  sc->iNearestIdx = 1;
  return st;
}

// A feature without the unique-id attribute never matches.
bool hasId(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, ULONG id) {
  ATTRIBUTEINFO2 ai{};
  return ch2_GetSpecificAttribute(mc, fc, &ai, CH2_ATTRIBUTE_UNIQID) == CH2_OK &&
         ai.uAttributeValue.ulUnsignedInteger == id;
}

// Everything but the chart id is reset, so each search by id begins with no map selected.
void clearContext(MAPCONTEXT2* mc, SINT chartId) {
  ch2_ClearMapHeader(mc);
  ch2_ClearMapZoom(mc);
  ch2_ClearMapView(mc);
  ch2_ClearChartView(mc);
  mc->sRecordContext = RECORDCONTEXT2{};
  mc->sRecordContext.sChartContext.ChartId = chartId;
}

bool mapOverlaps(const MAPHEADER2& h, SLONG x1, SLONG y1, SLONG x2, SLONG y2) {
  // The box test is run both ways round, and the maps overlap when either call gives a non-zero
  // result.
  return ch2_CheckBoundingBoxesInMeters(h.slLeftInMercatorMeters, h.slBottomInMercatorMeters, h.slRightInMercatorMeters,
                                        h.slTopInMercatorMeters, x1, y1, x2, y2) != 0 ||
         ch2_CheckBoundingBoxesInMeters(x1, y1, x2, y2, h.slLeftInMercatorMeters, h.slBottomInMercatorMeters,
                                        h.slRightInMercatorMeters, h.slTopInMercatorMeters) != 0;
}

// Walks the maps of the chart in the directory (those overlapping the
// area when one is given) with every feature offered to visit.
template <class VISIT>
U32 walkMaps(SINT chartId, const MAPDIRECTORY2* dir, MAPCONTEXT2* mc, const SLONG* area, VISIT&& visit) {
  // Only maps of this chart are walked. Every layer is taken, whatever its on/off flag. A
  // visitor's true stops at once; otherwise CH2_NO_OBJECT_WITH_ID follows the last map.
  for (SINT i = 0; i < dir->iNumOfMaps; i++) {
    const MAPHEADER2& h = dir->sMapHeader[i];
    if (h.iChartDeviceId != chartId) continue;
    if (area != nullptr && !mapOverlaps(h, area[0], area[1], area[2], area[3])) continue;
    // Each map replaces the previous header in the same context.
    ch2_SetMapHeader(mc, &h);
    bool done = false;
    const U32 st = walkFeatures(mc, -1, 0, 1, area != nullptr ? CH2_FILTER_VIEW : 0,
                                [&](LAYERCONTEXT2*, FEATURECONTEXT2* fc) -> U32 {
                                  done = visit(fc);
                                  return done ? CH2_END_OF_LAYER : CH2_OK;
                                });
    if (CH2_bIsError(st)) return st;
    if (done) return CH2_OK;
  }
  return CH2_NO_OBJECT_WITH_ID;
}

}  // namespace

// Bit 0 means above the top, bit 1 below the bottom, bit 2 right of the right edge and bit 3 left
// of the left edge. A point beyond the right edge and above the top gives 5. A point inside or on
// an edge gives 0.
SINT ch2_CheckPointAgainstRect(SLONG x, SLONG y, SLONG left, SLONG bottom, SLONG right, SLONG top) {
  SINT code = 0;
  if (y > top) code |= 1;
  if (y < bottom) code |= 2;
  if (x > right) code |= 4;
  if (x < left) code |= 8;
  return code;
}

// Only these fields are cleared. The group flag, masks, pixel box and held attribute bytes keep
// their old values.
U32 ch_ResetFeatureContext(FEATURECONTEXT2* fc) {
  FEATUREINFO2& fi = fc->sFeatureRecordInfo;
  fi.ucS57Type = 0;
  fi.cMinZoomLevel = fi.cMaxZoomLevel = 0;
  fi.lLatitudeCoordinates = fi.lLongitudeCoordinates = 0;
  fi.lxViewCoordinates = fi.lyViewCoordinates = 0;
  fi.fValue = 0;
  fc->usRecordTypeOfFeature = 0;
  fc->ulVectorOrRelationDataAddress = 0;
  fc->usLengthOfAttributeData = 0;
  fc->ulAddressOfStartOfAttributes = 0;
  return CH2_OK;
}

// A later pass raises the skip budget by 10 and takes the last pass's tenth distance as the skip
// threshold.
U32 ch2_InitNearest(SEARCHCONTEXT2* sc, SINT first) {
  if (first != 0) {
    sc->iSameDistNum = 0;
    sc->fMaxDist = 0;
  } else {
    sc->iSameDistNum += 10;
    sc->fMaxDist = sc->fDistanceTable[9];
  }
  sc->iNearestCount = sc->iNearestIdx = sc->iSameDistIdx = 0;
  return CH2_OK;
}

U32 ch2_AddNewNearest(SEARCHCONTEXT2* sc, SINT first, double x, const FEATURECONTEXT2* fc) {
  // In a later pass, features no farther than that threshold (within 0.0001) are skipped until the
  // budget is spent. After a pass whose tenth entry lay at 5.0, the next pass drops the first 10
  // such features.
  if (first == 0 && sc->iSameDistIdx < sc->iSameDistNum &&
      (x < sc->fMaxDist || std::fabs(x - sc->fMaxDist) < 0.0001)) {
    sc->iSameDistIdx++;
    return CH2_OK;
  }
  SINT place = 0;
  while (place < sc->iNearestCount && sc->fDistanceTable[place] <= x) place++;
  if (place >= 10) return CH2_OK;
  const SINT last = sc->iNearestCount < 10 ? sc->iNearestCount : 9;
  for (SINT i = last; i > place; i--) {
    sc->sNearestTable[i] = sc->sNearestTable[i - 1];
    sc->fDistanceTable[i] = sc->fDistanceTable[i - 1];
  }
  sc->sNearestTable[place] = *fc;
  sc->fDistanceTable[place] = x;
  if (sc->iNearestCount < 10) sc->iNearestCount++;
  return CH2_OK;
}

SINT ch2_LayerMatching(const MAPCONTEXT2* mc, SINT layerCode, SINT wanted, SINT allLayers) {
  // A wanted code of 0 accepts any layer. A non-zero allLayers ignores the layer's on/off flag.
  return (wanted == 0 || wanted == layerCode) && (allLayers != 0 || ch2_IsLayerOn(mc, layerCode)) ? 1 : 0;
}

SINT ch2_FeatureMatching(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, const SEARCHCRITERIA2* c) {
  // A zero criterion means any value. usVALFLAG 0 drops record types 44 and 45, 1 drops types
  // 40–42, and other values drop none.
  if (c->ucS57Type != 0 && c->ucS57Type != fc->sFeatureRecordInfo.ucS57Type) return 0;
  if (c->ulUNIQID != 0 && !hasId(mc, fc, c->ulUNIQID)) return 0;
  const UINT16 t = fc->usRecordTypeOfFeature;
  if (c->usVALFLAG == 0 && (t == 44 || t == 45)) return 0;
  if (c->usVALFLAG == 1 && t >= 40 && t <= 42) return 0;
  return 1;
}

U32 ch2_SearchPoints(MAPCONTEXT2* mc, SINT layerCode, SEARCHCONTEXT2* sc, SINT first, SINT viewFilter,
                     SINT allLayers) {
  ch2_InitNearest(sc, first);
  const SEARCHCRITERIA2& c = sc->sCriteria;
  const POINT at{c.lLongitudeCoordinates, c.lLatitudeCoordinates};
  // The distance is computed in metres between the feature's position and the criteria point. A
  // viewFilter gives flags 3, the view and the zoom range. fMaxDistance 0 sets no limit, and a
  // feature whose distance cannot be computed is skipped.
  return walkFeatures(mc, 0, layerCode, allLayers, viewFilter ? 3 : 0, [&](LAYERCONTEXT2*, FEATURECONTEXT2* fc) {
    if (!ch2_FeatureMatching(mc, fc, &c)) return CH2_OK;
    const POINT p{fc->sFeatureRecordInfo.lLongitudeCoordinates, fc->sFeatureRecordInfo.lLatitudeCoordinates};
    FLOAT d = 0;
    if (CH2_bIsError(ch2_LinearDistance(mc, &p, &at, 1, &d))) return CH2_OK;
    if (c.fMaxDistance == 0 || d <= c.fMaxDistance) ch2_AddNewNearest(sc, first, d, fc);
    return CH2_OK;
  });
}

U32 ch2_SearchLines(MAPCONTEXT2* mc, SINT layerCode, SEARCHCONTEXT2* sc, SINT first, SINT viewFilter, SINT allLayers,
                    SINT mode) {
  ch2_InitNearest(sc, first);
  const SEARCHCRITERIA2& c = sc->sCriteria;
  const POINT at = searchPixels(mc, c);
  return walkFeatures(mc, 1, layerCode, allLayers, viewFilter ? 3 : 0, [&](LAYERCONTEXT2* lc, FEATURECONTEXT2* fc) {
    if (!ch2_FeatureMatching(mc, fc, &c)) return CH2_OK;
    // Mode 0 takes only lines whose pixel box holds the search point and also measures to the foot
    // on each segment. Other modes measure to vertices only.
    if (mode == 0 && ch2_CheckPointAgainstRect(at.x, at.y, fc->iLowerLeftLonInPixels, fc->iLowerLeftLatInPixels,
                                               fc->iUpperRightLonInPixels, fc->iUpperRightLatInPixels) != 0)
      return CH2_OK;
    double best = -1;
    auto offer = [&](double d) {
      if (best < 0 || d < best) best = d;
    };
    const U32 st = forEachPiece(mc, lc, fc, [&](const MAPDATA2& out, U32) {
      // iBuf holds x,y pairs, so a piece of fewer than 4 values has no segment and adds nothing.
      if (out.iCount < 4) return true;
      for (SINT i = 0; i < out.iCount; i += 2) {
        const double x1 = out.iBuf[i], y1 = out.iBuf[i + 1];
        offer(std::hypot(at.x - x1, at.y - y1));
        if (mode != 0 || i + 3 >= out.iCount) continue;
        const double x2 = out.iBuf[i + 2], y2 = out.iBuf[i + 3];
        const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
        if (len2 == 0) continue;
        // The foot is rounded to whole pixels and kept only within the segment's box. For segment
        // (0,0)–(10,0) and point (4,3): t = 0.4, the foot is (4,0) and the distance is 3.
        const double t = ((at.x - x1) * dx + (at.y - y1) * dy) / len2;
        const double fx = std::round(x1 + t * dx), fy = std::round(y1 + t * dy);
        if (fx < std::fmin(x1, x2) || fx > std::fmax(x1, x2) || fy < std::fmin(y1, y2) || fy > std::fmax(y1, y2))
          continue;
        offer(std::hypot(at.x - fx, at.y - fy));
      }
      return true;
    });
    if (CH2_bIsError(st)) return st;
    // The best value, the smallest over every piece, is in pixels and is compared with
    // fMaxDistance as it stands.
    if (best >= 0 && (c.fMaxDistance == 0 || best <= c.fMaxDistance)) ch2_AddNewNearest(sc, first, best, fc);
    return CH2_OK;
  });
}

U32 ch2_SearchAreas(MAPCONTEXT2* mc, SINT layerCode, SEARCHCONTEXT2* sc, SINT first, SINT viewFilter, SINT allLayers,
                    SINT mode) {
  ch2_InitNearest(sc, first);
  const SEARCHCRITERIA2& c = sc->sCriteria;
  const POINT at = searchPixels(mc, c);
  return walkFeatures(mc, 2, layerCode, allLayers, viewFilter ? 3 : 0, [&](LAYERCONTEXT2* lc, FEATURECONTEXT2* fc) {
    if (!ch2_FeatureMatching(mc, fc, &c)) return CH2_OK;
    FLOAT d = -1;
    // Box mode measures from the search point to the feature's pixel box, giving 0 inside. Its
    // CH2_END_OF_LAYER ends the whole walk after the first matching feature.
    if (mode == 1) {
      // The nearest point of the box, back in metres.
      const SINT l = std::min(fc->iLowerLeftLonInPixels, fc->iUpperRightLonInPixels);
      const SINT r = std::max(fc->iLowerLeftLonInPixels, fc->iUpperRightLonInPixels);
      const SINT b = std::min(fc->iLowerLeftLatInPixels, fc->iUpperRightLatInPixels);
      const SINT t = std::max(fc->iLowerLeftLatInPixels, fc->iUpperRightLatInPixels);
      // Clamping to the box: with l = 10, r = 20 and at.x = 25, near.x is 20.
      const POINT near{at.x < l ? l : at.x > r ? r : at.x, at.y < b ? b : at.y > t ? t : at.y};
      POINT absAt{}, absNear{}, mAt{}, mNear{};
      ch2_AbsolutePixels(mc, &at, &absAt);
      ch2_AbsolutePixels(mc, &near, &absNear);
      if (CH2_bIsError(ch2_PixelToMeter(mc, &absAt, &mAt)) || CH2_bIsError(ch2_PixelToMeter(mc, &absNear, &mNear)) ||
          CH2_bIsError(ch2_LinearDistance(mc, &mNear, &mAt, 1, &d)))
        return CH2_OK;
      ch2_AddNewNearest(sc, first, d, fc);
      return CH2_END_OF_LAYER;
    }
    // Polygon mode gives 0 for a containing area and −1 otherwise. So only containing areas are
    // added, all at distance 0, in the order they were found.
    const U32 st = ch2_PointInsidePolygon(mc, lc, fc, &at, &d);
    if (CH2_bIsError(st)) return st;
    if (d >= 0) ch2_AddNewNearest(sc, first, d, fc);
    return CH2_OK;
  });
}

// Even-odd test per ring. A ring ends with a piece that the reader returns as CH2_OK, one that is
// not continued. The first ring decides outside when it misses the point; any later ring that
// holds the point decides outside. Reading stops once decided.
U32 ch2_PointInsidePolygon(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, const POINT* p, FLOAT* out) {
  *out = -1.0;
  std::vector<POINT> ring;
  SINT rings = 0;
  bool inside = false, decided = false;
  const double px = p->x, py = p->y;
  auto closeRing = [&] {
    if (ring.empty()) return;
    SINT crossings = 0;
    for (size_t i = 0; i < ring.size(); i++) {
      // The ring is closed from the last point back to the first. A repeated first point only adds
      // a zero-length edge, which never counts.
      const POINT a = ring[i], b = ring[(i + 1) % ring.size()];
      const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
      // Counts edges that cross the horizontal line through the point to its left. The half-open
      // test counts a vertex lying exactly on that line once and never divides by zero, since y1 ≠
      // y2 there.
      if (((y1 < py && y2 >= py) || (y2 < py && y1 >= py)) && px > (py - y1) * (x2 - x1) / (y2 - y1) + x1)
        crossings++;
    }
    ring.clear();
    const bool odd = (crossings & 1) != 0;
    if (rings++ == 0) {
      inside = odd;
      if (!odd) decided = true;
    } else if (odd) {
      inside = false;
      decided = true;
    }
  };
  const U32 st = forEachPiece(mc, lc, fc, [&](const MAPDATA2& out, U32 status) {
    for (SINT i = 0; i < out.iCount; i += 2) ring.push_back(POINT{out.iBuf[i], out.iBuf[i + 1]});
    if (status == CH2_OK) closeRing();
    return !decided;
  });
  if (CH2_bIsError(st)) return st;
  // A ring still open when the pieces ran out is tested here.
  if (!decided) closeRing();
  *out = inside ? 0.0 : -1.0;
  return CH2_OK;
}

U32 ch2_FindPoint(MAPCONTEXT2* mc, SINT layerCode, FEATURECONTEXT2* out, SEARCHCONTEXT2* sc, SINT start,
                  SINT viewFilter, SINT allLayers) {
  // A start of 1 begins a new search and 0 gives the next result. Each call yields one feature, or
  // CH2_END_OF_LAYER when none remain.
  return find(0, mc, layerCode, out, sc, start, viewFilter, allLayers, 0);
}
U32 ch2_FindLine(MAPCONTEXT2* mc, SINT layerCode, FEATURECONTEXT2* out, SEARCHCONTEXT2* sc, SINT start,
                 SINT viewFilter, SINT allLayers, SINT distanceMode) {
  return find(1, mc, layerCode, out, sc, start, viewFilter, allLayers, distanceMode);
}
U32 ch2_FindArea(MAPCONTEXT2* mc, SINT layerCode, FEATURECONTEXT2* out, SEARCHCONTEXT2* sc, SINT start,
                 SINT viewFilter, SINT allLayers, SINT boxMode) {
  return find(2, mc, layerCode, out, sc, start, viewFilter, allLayers, boxMode);
}

U32 ch2_FindPointByID(SINT chartId, const MAPDIRECTORY2* dir, SINT id, MAPCONTEXT2* mc, FEATURECONTEXT2* out) {
  // Searches every map of the chart and every layer, without the view filter, for the first
  // feature carrying the id.
  clearContext(mc, chartId);
  return walkMaps(chartId, dir, mc, nullptr, [&](FEATURECONTEXT2* fc) {
    if (!hasId(mc, fc, (ULONG)id)) return false;
    *out = *fc;
    return true;
  });
}

U32 ch2_FindPointByIDInArea(SINT chartId, SLONG x1, SLONG y1, SLONG x2, SLONG y2, const MAPDIRECTORY2* dir, SINT id,
                            MAPCONTEXT2* mc, FEATURECONTEXT2* out) {
  clearContext(mc, chartId);
  // The area becomes the view, so the view filter applies. Maps whose box does not overlap the
  // area are skipped.
  mc->sMapView.sLeftBottomInMM = POINT{x1, y1};
  mc->sMapView.sRightTopInMM = POINT{x2, y2};
  const SLONG area[4] = {x1, y1, x2, y2};
  return walkMaps(chartId, dir, mc, area, [&](FEATURECONTEXT2* fc) {
    if (!hasId(mc, fc, (ULONG)id)) return false;
    *out = *fc;
    return true;
  });
}

U32 ch2_FindPointByMultipeIDsInArea(SINT chartId, SLONG x1, SLONG y1, SLONG x2, SLONG y2, const MAPDIRECTORY2* dir,
                                    const SINT* ids, SINT count, MULTIPLEIDRESULT2* result) {
  // Results already in the table are kept when their count is 0–10, and a count outside that range
  // starts over. The slots from the count up to 10 are cleared.
  if (result->iCount < 0 || result->iCount > 10) result->iCount = 0;
  for (SINT i = result->iCount; i < 10; i++) clearContext(&result->sMapContext[i], chartId);
  // Each hit raises the count, so the same id found in several features counts more than once
  // toward the goal.
  const SINT goal = result->iCount + count;
  MAPCONTEXT2 mc{};
  clearContext(&mc, chartId);
  mc.sMapView.sLeftBottomInMM = POINT{x1, y1};
  mc.sMapView.sRightTopInMM = POINT{x2, y2};
  const SLONG area[4] = {x1, y1, x2, y2};
  const U32 st = walkMaps(chartId, dir, &mc, area, [&](FEATURECONTEXT2* fc) {
    ATTRIBUTEINFO2 ai{};
    if (ch2_GetSpecificAttribute(&mc, fc, &ai, CH2_ATTRIBUTE_UNIQID) != CH2_OK) return false;
    for (SINT i = 0; i < count; i++) {
      if ((ULONG)ids[i] != ai.uAttributeValue.ulUnsignedInteger) continue;
      if (result->iCount < 10) {
        // A copy of the map context as it is at the hit is stored beside the feature.
        result->sMapContext[result->iCount] = mc;
        result->sFeature[result->iCount] = *fc;
        result->iCount++;
      }
      break;
    }
    return result->iCount >= goal || result->iCount >= 10;
  });
  if (CH2_bIsError(st)) return st;
  // CH2_OK whenever the table holds any entry, including entries from before this call.
  return result->iCount > 0 ? CH2_OK : CH2_NO_OBJECT_WITH_ID;
}
