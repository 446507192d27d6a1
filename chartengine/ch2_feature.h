// Layers of a map, the features of a layer filtered against the view and
// zoom of a map context, and the decoding of coordinate records into view
// pixel polylines.
#pragma once

#include "chartengine/ch2_view.h"

constexpr U32 CH2_NO_MORE_LAYERS = 0x10008110u;
constexpr U32 CH2_END_OF_LAYER = 0x10008111u;
constexpr U32 CH2_BUFFER_FULL = 0x10008103u;
constexpr U32 CH2_PIECE_CONTINUES = 0x10008112u;
constexpr U32 CH2_NO_LAYER = 0x8119u;
// A chart view scaling beyond the division tables (above 6).
constexpr U32 CH2_SCALING_BEYOND_TABLES = 0x8121u;

typedef S8 SCHAR;

struct ATTRIBUTESPRESENT2 {
  ULONG ulAttributeBitMask1;
  ULONG ulAttributeBitMask2;
};

struct MAPLAYER2 {
  UCHAR ucLayerCode;
  UINT16 usLayerDescription;
  SLONG slLimitLower;
  SLONG slLimitUpper;
  double dLimitLower;
  double dLimitUpper;
  UINT32 ulAddressOfFirstFeatureRecord;
  UINT32 ulAddressOfSpatialDataRecordOrCategoryOfAnnotation;
  ATTRIBUTESPRESENT2 sAttributesPresentMask[256];
};

enum PROCESSSTATE2 : U32 {
  LAYERSTATE_NONESPECIFIED2 = 0,
  LAYERSTATE_LAYERSPECIFIED2 = 1,
  LAYERSTATE_RETRIVED_FEATURE2 = 2,
  LAYERSTATE_ENDOF_RECORD2 = 3,
  LAYERSTATE_ENDOF_LAYER2 = 4,
  LAYERSTATE_BUFFER_FULL2 = 5,
  LAYERSTATE_BUFFER_RETURNED2 = 6,
};

struct LAYERCONTEXT2 {
  UCHAR ucUnitOfMeasure;
  UINT16 iLayerNumber;
  UINT16 iCurrentDepthLayerNumber;
  MAPLAYER2 sLayerInformation;
  UINT32 ulAddressOfNextFeature;
  PROCESSSTATE2 usCurrentState;
};

struct FEATUREINFO2 {
  SCHAR cMinZoomLevel;
  SCHAR cMaxZoomLevel;
  UCHAR ucS57Type;
  SLONG lLatitudeCoordinates;
  SLONG lLongitudeCoordinates;
  SLONG lxViewCoordinates;
  SLONG lyViewCoordinates;
  FLOAT fValue;
  BOOL bGroupFlag;
};

struct FEATURECONTEXT2 {
  FEATUREINFO2 sFeatureRecordInfo;
  UINT16 usRecordTypeOfFeature;
  UINT32 ulVectorOrRelationDataAddress;
  UINT16 usLengthOfRelationData;
  BOOL bIsFeatureRecord;
  BOOL bCheckWithinView;
  UINT16 usLengthOfAttributeData;
  UINT32 ulAddressOfStartOfAttributes;
  UINT32 ulAddressOfNextAttribute;
  SLONG slCurrentAttributePosition;
  ATTRIBUTESPRESENT2 sAttributesPresentMask;
  UCHAR ucUnitOfMeasure;
  SLONG slLowerLeftLonInMercatorMeters;
  SLONG slLowerLeftLatInMercatorMeters;
  SINT iLowerLeftLonInPixels;
  SINT iLowerLeftLatInPixels;
  SINT iUpperRightLonInPixels;
  SINT iUpperRightLatInPixels;
  // Where the current record ends (multi-item records, attribute checks).
  UINT32 ulEndOfRecord;
  UCHAR ucLengthWidth;
};

struct VECTORCONTEXT2 {
  SINT iAbsoluteX;
  SINT iAbsoluteY;
  SINT iRemdX;
  SINT iRemdY;
  UINT32 uiCurrentMemoryLocation;
  UINT32 ulAddressOfNextCOORDS;
  UINT32 ulNumberOfPointerInTheCOORDS;
  UINT32 ulCOORDSPointerCounter;
  UINT32 ulCurrentAddressOfSpatialData;
  BOOL bIsHiddenLine;
};

struct MAPDATA2 {
  SINT iCount;
  SINT iBuf[128];
};

U32 ch2_SetAllLayersOn(MAPCONTEXT2* mc);
U32 ch2_SetAllLayersOff(MAPCONTEXT2* mc);
U32 ch2_SetLayerOn(MAPCONTEXT2* mc, SINT n);
U32 ch2_SetLayerOff(MAPCONTEXT2* mc, SINT n);
BOOL ch2_IsLayerOn(const MAPCONTEXT2* mc, SINT n);
U32 ch2_CopyLayerOnOffFlags(MAPCONTEXT2* dst, const MAPCONTEXT2* src);
// Counts the map's consecutive layer records and collects the lower
// limits of depth layers (code 38) in metres, newest first, four kept.
U32 ch2_CountLayers(MAPCONTEXT2* mc);
// The next layer of the map (index 1 restarts at the first); group boxes
// wholly outside the view skip their stretch; 0x10008110 at the end, when
// the chain loops or leaves the file.
U32 ch2_GetLayer(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, UINT32 index);
// Depth code: a signed 14-bit number and a scale of 0.1, 1, 10 or 100.
FLOAT ch2_DecodeDepth(UINT16 code);
SINT ch2_CheckPointAgainstRectInMeter(SLONG x, SLONG y, SLONG left, SLONG bottom, SLONG right, SLONG top);

// The next polyline piece of the feature's coordinate references, in view
// pixels: at most 64 points; 0x10008103 when the output filled (the next
// call goes on with the last point), 0x10008112 when the next reference
// continues this piece.
U32 ch2_GetVector(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, VECTORCONTEXT2* vc, MAPDATA2* out);
