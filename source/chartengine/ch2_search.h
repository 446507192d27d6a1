// Finding chart objects near a position: the nearest points, the nearest
// lines, the areas that hold the position, and objects by their
// identifier. A search keeps the ten best candidates, hands them out one by
// one and searches again for the next ten.
#pragma once

#include "source/chartengine/ch2_feature.h"

constexpr U32 CH2_NO_OBJECT_WITH_ID = 0x1000812Bu;
constexpr U32 CH2_SEARCH_NOT_STARTED = 0x8104u;
// The identifier attribute of every object.
constexpr SINT CH2_ATTRIBUTE_UNIQID = 191;

struct SEARCHCRITERIA2 {
  UCHAR ucS57Type;
  ULONG ulUNIQID;
  UINT16 usVALFLAG;
  SLONG lLatitudeCoordinates;
  SLONG lLongitudeCoordinates;
  FLOAT fMaxDistance;
};

struct SEARCHCONTEXT2 {
  char ucValidString[6];
  SEARCHCRITERIA2 sCriteria;
  FEATURECONTEXT2 sNearestTable[10];
  FLOAT fDistanceTable[10];
  FLOAT fMaxDist;
  SINT iNearestCount;
  SINT iNearestIdx;
  SINT iSameDistNum;
  SINT iSameDistIdx;
};

struct MULTIPLEIDRESULT2 {
  SINT iCount;
  MAPCONTEXT2 sMapContext[10];
  FEATURECONTEXT2 sFeature[10];
};

U32 ch2_FindPoint(MAPCONTEXT2* mc, SINT layerCode, FEATURECONTEXT2* out, SEARCHCONTEXT2* sc, SINT start,
                  SINT viewFilter, SINT allLayers);
U32 ch2_FindLine(MAPCONTEXT2* mc, SINT layerCode, FEATURECONTEXT2* out, SEARCHCONTEXT2* sc, SINT start,
                 SINT viewFilter, SINT allLayers, SINT distanceMode);
U32 ch2_FindArea(MAPCONTEXT2* mc, SINT layerCode, FEATURECONTEXT2* out, SEARCHCONTEXT2* sc, SINT start,
                 SINT viewFilter, SINT allLayers, SINT boxMode);
U32 ch2_FindPointByID(SINT chartId, const MAPDIRECTORY2* dir, SINT id, MAPCONTEXT2* mc, FEATURECONTEXT2* out);
U32 ch2_FindPointByIDInArea(SINT chartId, SLONG x1, SLONG y1, SLONG x2, SLONG y2, const MAPDIRECTORY2* dir, SINT id,
                            MAPCONTEXT2* mc, FEATURECONTEXT2* out);
U32 ch2_FindPointByMultipeIDsInArea(SINT chartId, SLONG x1, SLONG y1, SLONG x2, SLONG y2, const MAPDIRECTORY2* dir,
                                    const SINT* ids, SINT count, MULTIPLEIDRESULT2* result);

U32 ch2_SearchPoints(MAPCONTEXT2* mc, SINT layerCode, SEARCHCONTEXT2* sc, SINT first, SINT viewFilter, SINT allLayers);
U32 ch2_SearchLines(MAPCONTEXT2* mc, SINT layerCode, SEARCHCONTEXT2* sc, SINT first, SINT viewFilter, SINT allLayers,
                    SINT mode);
U32 ch2_SearchAreas(MAPCONTEXT2* mc, SINT layerCode, SEARCHCONTEXT2* sc, SINT first, SINT viewFilter, SINT allLayers,
                    SINT mode);
U32 ch2_InitNearest(SEARCHCONTEXT2* sc, SINT first);
U32 ch2_AddNewNearest(SEARCHCONTEXT2* sc, SINT first, double distance, const FEATURECONTEXT2* fc);
SINT ch2_FeatureMatching(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, const SEARCHCRITERIA2* criteria);
SINT ch2_LayerMatching(const MAPCONTEXT2* mc, SINT layerCode, SINT wanted, SINT allLayers);
SINT ch2_CheckPointAgainstRect(SLONG x, SLONG y, SLONG left, SLONG bottom, SLONG right, SLONG top);
U32 ch_ResetFeatureContext(FEATURECONTEXT2* fc);
// 0.0 when the position (relative pixels) lies inside the area, -1.0 when
// not; rings after the first are holes.
U32 ch2_PointInsidePolygon(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, const POINT* p, FLOAT* out);
