// Layers of a map, the features of a layer filtered against the view and
// zoom of a map context, and the decoding of coordinate records into view
// pixel polylines.
#pragma once

#include "source/chartengine/ch2_view.h"

constexpr U32 CH2_NO_MORE_LAYERS = 0x10008110u;
constexpr U32 CH2_END_OF_LAYER = 0x10008111u;
constexpr U32 CH2_BUFFER_FULL = 0x10008103u;
constexpr U32 CH2_PIECE_CONTINUES = 0x10008112u;
constexpr U32 CH2_NO_LAYER = 0x8119u;
constexpr U32 CH2_NO_ATTRIBUTES = 0x10008116u;
constexpr U32 CH2_ATTRIBUTE_NOT_PRESENT = 0x10008117u;
constexpr U32 CH2_NO_MORE_ATTRIBUTES = 0x10008118u;
constexpr U32 CH2_VALUE_UNKNOWN = 0x10008119u;
constexpr U32 CH2_VALUE_BELOW_UNKNOWN = 0x1000811Au;
constexpr U32 CH2_NOT_RELATION = 0x811Au;
constexpr U32 CH2_UNKNOWN_STORAGE = 0x811Du;
constexpr U32 CH2_UNKNOWN_ATTRIBUTE = 0x811Eu;
constexpr U32 CH2_ATTRIBUTE_NOT_FOUND = 0x811Fu;
constexpr U32 CH2_NO_ATTRIBUTE_CODE = 0x8120u;
// Feature flags of ch2_GetFeature.
constexpr SINT CH2_FILTER_VIEW = 1;
constexpr SINT CH2_FILTER_ZOOM = 2;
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
  // The feature's attribute bytes as they were when the feature was found,
  // when they were no more than the buffer holds and lay in the block read
  // then (count 0 otherwise): its attributes are then decoded from here,
  // without the chart cache. Held only for the attributes starting at the
  // address noted, of the length noted.
  UINT32 ulHeldAttributesAddress;
  UCHAR ucHeldAttributeBytes;
  UCHAR aucHeldAttributes[48];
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

// The next feature of the layer that passes the filters (flags: bit 0 the
// view, bit 1 the zoom range): 0x10008111 at the end of the layer, 0x8119
// when the layer context holds no layer. A record that does not fit its
// layer or file ends its group or the layer.
U32 ch2_GetFeature(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, SINT flags);
SINT ch2_NoFilter(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc);
SINT ch2_WithinZoomRange(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc);
SINT ch2_CheckBoundBoxInMeters(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc);
SINT ch2_CheckBoundBoxInPixels(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc);
SINT ch2_PointWithinView(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc);
SINT ch2_PointWithoutFilter(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc);
UINT32 ch2_ReadNumberOfLineSegments(RECORDCONTEXT2* rc);
// The same as ch2_GetVector for the second reference list of a feature
// that carries two.
U32 ch2_GetVectorForBridge(MAPCONTEXT2* mc, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, VECTORCONTEXT2* vc, MAPDATA2* out);

struct RELATIONENTRY2 {
  UCHAR ucKind;
  UINT32 ulAddress;
};
struct RELATIONBUFFER2 {
  SINT iCount;
  RELATIONENTRY2 sEntry[128];
  UINT32 ulNextAddress;
};
U32 ch2_GetRelationData(SINT chartId, FEATURECONTEXT2* fc, RELATIONBUFFER2* buffer, SINT start);

struct ATTRIBUTEDSPCNT2 {
  UCHAR ucDirectionAlignmentAndJustification;
  SINT iSymbolSizeAndRotation;
  SCHAR cOffsetX;
  SCHAR cOffsetY;
};

struct ATTRIBUTEINFO2 {
  UINT16 usAttributeCode;
  UCHAR ucAttributeType;
  union {
    SLONG slSignedInteger;
    ULONG ulUnsignedInteger;
    FLOAT fFloat;
    ULONG ulResourceId;
    UCHAR ucEnum;
    struct {
      SINT iNoOfCharsInString;
      char cString[256];
    } sString;
    struct {
      SINT iNoInList;
      UCHAR ucAttributeListValue[256];
    } sList;
    struct {
      SINT iNoInDisplayControl;
      ATTRIBUTEDSPCNT2 sForZoomLevel[16];
    } sDisplayControl;
  } uAttributeValue;
  UCHAR ucUnitOfMeasure;
};

// The first (first = 1) or next attribute of the feature.
U32 ch2_GetAttribute(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, ATTRIBUTEINFO2* out, SINT first);
U32 ch2_GetSpecificAttribute(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, ATTRIBUTEINFO2* out, SINT code);
// Decodes the attribute at the cursor; its bytes must end by the feature's
// attribute end.
U32 GetAttributeIntoAttributeInfo(CHARTCONTEXT2* cc, const FEATURECONTEXT2* fc, SINT objectType, SINT code,
                                  ATTRIBUTEINFO2* out);
U32 ch2_DecodeAttributeDisplayControl(const ATTRIBUTEDSPCNT2* d, SINT* direction, SINT* alignment,
                                      SINT* justificationFlag, SINT* topBit, SINT* size, SINT* rotation,
                                      SINT* offsetX, SINT* offsetY);
// Outcodes and the metre box test shared with the search.
SINT ch2_CheckBoundingBoxesInMeters(SLONG x1, SLONG y1, SLONG x2, SLONG y2, SLONG left, SLONG bottom, SLONG right,
                                    SLONG top);
