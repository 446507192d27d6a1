// The chart presentation: turns the layers and features of a map into the
// pixels of a chart image. Layers are dispatched by type; areas and lines
// get their symbols from the symbolisation tables refined by object class
// and attributes, points an icon and a text, navaids and lights are
// collected by group and their light sectors drawn when a group ends.
//
// Colours (WL_COLOR) are chart palette numbers, or with bit 31 set a
// direct RGB565 colour. Every table is indexed by layer id / 4.
#pragma once

#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/ch2_text.h"
#include "source/chartengine/gr_context.h"
#include "source/chartengine/gr_fill.h"

typedef U32 WL_COLOR;
constexpr WL_COLOR PL_RGB = 0x80000000u;

constexpr U32 PL_OK = 0x80000000u;
constexpr U32 PL_STOPPED = 0x8100u;
constexpr U32 PL_BAD_UNITS = 0x8104u;
constexpr U32 PL_GROUP_FULL = 0x8122u;

enum PL_DEPTHUNIT : S32 { PL_METERS = 1, PL_FEET = 2, PL_FATHOMS = 3 };
enum PL_TOGGLE : S32 { PL_TOGGLE_OFF = 1, PL_TOGGLE_ON = 2, PL_TOGGLE_AUTO = 3 };
enum PL_PRESENTATION : S32 { PL_TOGGLE_US = 1, PL_TOGGLE_INT = 2 };
enum PL_DISPLAYMODE : S32 { PL_DISPMODE_DAY = 1, PL_DISPMODE_NIGHT = 2, PL_DISPMODE_BRIGHT = 3 };
enum PL_CHARTDETAIL : S32 { PL_STANDARD = 1, PL_DETAILED = 2, PL_USER = 3 };

constexpr SINT PL_GROUPS = 33;

struct PLTK_WINDOWINFO;
// Non-zero stops the drawing.
typedef SINT (*PL_CHECKPOINT_CALLBACK)(PLTK_WINDOWINFO* wi);
typedef void (*PL_LAYERCODE_CALLBACK)(PLTK_WINDOWINFO* wi, UCHAR code, UCHAR type);

struct PLTK_WINDOWINFO {
  BOOL pltGroupOn[PL_GROUPS];
  GR_CONTEXT* ptrGC;
  GP_ROTCONTEXT* ptrRotContext;
  POINT* ptrCenterRel;
  POINT* ptrCenterPixel;
  PL_CHECKPOINT_CALLBACK pCheckpointFunction;
  PL_LAYERCODE_CALLBACK LayerCodeCallback;
};

struct PLT_CONSTDBASE {
  PL_DEPTHUNIT DepthUnit;
  UCHAR ucDepthContour;
  UCHAR ucSafetyContour;
  GP_ROTCONTEXT* pRotateInfo;
  GL_POLYFILL* pPolyFillDescr;
  PL_TOGGLE LightSectorsOn;
  PL_PRESENTATION PresentationType;
  PL_TOGGLE PortogueseSeabedAreaOn;
  PL_DISPLAYMODE DispMode;
  PL_CHARTDETAIL ChartDetail;
};

struct PL_DRAW_FLAGS {
  UCHAR ucLayerType;
  BOOL bRequiredRedraw;
  BOOL bDrgAreaFound;
};

struct LINE_DATA {
  WL_COLOR LineColor;
  UCHAR LineType;
  UCHAR PixelSize;
  UCHAR Mode;
};
constexpr SINT PL_MAX_LINES = 10;
constexpr SINT PL_MAX_FILLS = 10;
struct LINE_LAYER_DATA {
  UCHAR NumOfLines;
  LINE_DATA LineData[PL_MAX_LINES];
};
struct AREA_DATA {
  WL_COLOR AreaColor;
  UCHAR AreaPttrnType;
  UCHAR AreaPttrnNdx;
};
struct AREA_LAYER_DATA {
  SINT DrawStyle;
  UCHAR NumOfLines;
  LINE_DATA BorderData[PL_MAX_LINES];
  UCHAR NumOfAreas;
  AREA_DATA AreaData[PL_MAX_FILLS];
};
enum : SINT { PL_DRAW_NOTHING = 1, PL_DRAW_FILL_BORDER = 2, PL_DRAW_BORDER = 3, PL_DRAW_FILL = 4 };

// What the area and line symbols know of the layer and the image.
struct PL_AREA_CONTEXT {
  UCHAR ucLayerCode;
  SLONG slLimitLower;
  SLONG slLimitUpper;
  UCHAR ucUnitOfMeasure;  // the card's depth unit: 2 metres, 3 feet, 4 fathoms
  UCHAR ucSafetyContour;
  PL_DEPTHUNIT DepthUnit;
  PL_DISPLAYMODE DispMode;
  PL_TOGGLE SeabedAreaOn;
  const RESOURCECONTEXT2* pResources;  // texts of INFORM
};
struct PL_LINE_CONTEXT {
  UCHAR ucLayerCode;
  UCHAR ucDepthContour;
  PL_DEPTHUNIT DepthUnit;
  PL_DISPLAYMODE DispMode;
};

// Icon tables (bitmap type ids).
enum : UCHAR {
  PL_ICON_NAVAIDS = 53,
  PL_ICON_POINT = 55,
  PL_ICON_SMALLWRO = 56,
  PL_ICON_LIGHTS = 57,
  PL_ICON_WRO = 58,
  PL_ICON_TRACKROUTE = 59,
  PL_ICON_SMNAVAIDS = 60,
  PL_ICON_SMALL_LIGHTS = 64,
  PL_ICON_PANORAMIC = 65,
  PL_ICON_PSGII = 66,
};
constexpr UCHAR PL_NO_ICON = 255;

struct GBITMAPINFO {
  UCHAR type;
  UCHAR ndx;
  UCHAR zx;
  UCHAR zy;
};
typedef GBITMAPINFO GBITMAPID;

constexpr SINT PL_TEXT_MAX = 1023;
struct PL_POINT_SYMBOL {
  GBITMAPINFO bitmap;
  char text[PL_TEXT_MAX + 1];
  PIXELPOS pivot;
};

constexpr SINT PL_GROUP_ENTRIES = 30;
constexpr SINT PL_LIST_VALUES = 15;
struct NAVAID_DATA {
  ULONG ulColour[PL_LIST_VALUES];
  ULONG ulCatras, ulTopshp, ulMarsys, ulBoyshp, ulBcnshp, ulCatcam;
  SINT iNoInList;
};
struct NAVAID_GROUPDATA {
  UCHAR ucObjtype[PL_GROUP_ENTRIES];
  NAVAID_DATA sNavaidData[PL_GROUP_ENTRIES];
  BOOL bIsFloating;
  SINT iIndex;
};
struct LIGHT_DATA {
  ULONG ulColour[PL_LIST_VALUES];
  ULONG ulCatlit[PL_LIST_VALUES];
  ULONG ulLitvis[PL_LIST_VALUES];
  FLOAT fValnmr;
};
struct SECTOR_DATA {
  FLOAT fSectr1;
  FLOAT fSectr2;
  BOOL bIsSectorPresent;
};
struct LIGHT_GROUPDATA {
  LIGHT_DATA sLightData[PL_GROUP_ENTRIES];
  SECTOR_DATA sSectorData[PL_GROUP_ENTRIES];
  SINT iIndex;
};

// ---------------------------------------------------------------- layers, areas, lines
// Registers the icon and pattern tables with the drawing library; the
// first error status, else success. Installed over the platform set-up's
// upward call plt_InstallPatternsAndBitmaps.
U32 pl_InstallPatternsAndBitmaps(void);
U32 pltr_InitWL(PLTK_WINDOWINFO* wi, GR_CONTEXT* gc, GP_ROTCONTEXT* rot, POINT* centreRel, POINT* centrePixel);
// groups: null-terminated array of 0xFF-ended group numbers; layers:
// null-terminated array of 0-ended layer codes. Mode 2 (or a null list)
// switches everything on.
U32 plt_SetLayerOnOff(PLTK_WINDOWINFO* wi, MAPCONTEXT2* mc, SINT mode, const UCHAR* const* groups,
                      const UCHAR* const* layers);
U32 pltr_DrawLayer(PLTK_WINDOWINFO* wi, MAPCONTEXT2* mc, const RESOURCECONTEXT2* rc, const PLT_CONSTDBASE* cd,
                   SINT first, PL_DRAW_FLAGS* flags);
U32 pltr_DrawAreaLayer(PLTK_WINDOWINFO* wi, MAPCONTEXT2* mc, const RESOURCECONTEXT2* rc, LAYERCONTEXT2* lc,
                       const PLT_CONSTDBASE* cd, BOOL* dredgedAreaFound);
U32 pltr_DrawLineLayer(PLTK_WINDOWINFO* wi, MAPCONTEXT2* mc, LAYERCONTEXT2* lc, const PLT_CONSTDBASE* cd);
// TRUE when the feature passes the user's chart-detail groups.
BOOL pl_ProcessUserChartDetail(const PLTK_WINDOWINFO* wi, const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, UCHAR code);
// The group that governs the feature: -1 always drawn, -2 never drawn.
SINT pl_UserChartDetailGroup(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, UCHAR code);

void pl_CreekBedsOn(BOOL on);
void pl_NatureOfSeabedOn(BOOL on);
BOOL pl_AreCreekBedsOn(void);
BOOL pl_IsNatureOfSeabedOn(void);
// Card unit 2 metres, 3 feet, 4 fathoms; display unit PL_DEPTHUNIT.
U32 pl_ConvertDepthValue(SLONG* value, SINT cardUnit, SINT displayUnit);

U32 plr_RotateVectorialData(const PLTK_WINDOWINFO* wi, const GP_ROTCONTEXT* rot, SINT* points, SINT count, BOOL rotate);
U32 plr_RotatePointOnChartArea(const PLTK_WINDOWINFO* wi, const POINT* p, BOOL rotate, POINT* out);
U32 plu_PrepareWLForDrawing(GR_CONTEXT* gc, UCHAR mode, SINT width, WL_COLOR colour, UCHAR type, UCHAR index);
U32 plr_PrepareWLForDrawingLines(const LINE_DATA* line, GR_CONTEXT* gc);
U32 plu_ResetWL(GR_CONTEXT* gc);
// buffer: a count of integers, then x, y pairs.
U32 plur_DrawLineBuffer(GR_CONTEXT* gc, const SINT* buffer);
GR_CONTEXT* plur_GetChartAreaGC(const PLTK_WINDOWINFO* wi);
inline SINT plu_GetIndex(SINT code) { return (code & 0xFF) >> 2; }

// ---------------------------------------------------------------- area and line symbols
U32 pl_ProcessAreaData(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, const PL_AREA_CONTEXT* ac, AREA_LAYER_DATA* out);
U32 pl_ProcessLineData(const MAPCONTEXT2* mc, FEATURECONTEXT2* fc, const PL_LINE_CONTEXT* lc, LINE_LAYER_DATA* out);
WL_COLOR plt_GetAreaLayerColor(SINT code);
// The AreaDrawData style and the LineDrawData style of a layer.
SINT plt_GetAreaDrawStyle(SINT code);
UCHAR plt_GetLineStyle(SINT code);

// ---------------------------------------------------------------- points
U32 pltr_DrawPointLayer(PLTK_WINDOWINFO* wi, const PLT_CONSTDBASE* cd, MAPCONTEXT2* mc, const RESOURCECONTEXT2* rc,
                        LAYERCONTEXT2* lc);
U32 plr_ProcessPointLayer(PLTK_WINDOWINFO* wi, const PLT_CONSTDBASE* cd, MAPCONTEXT2* mc, const RESOURCECONTEXT2* rc,
                          FEATURECONTEXT2* fc, UCHAR code, SINT objectInfo, PL_POINT_SYMBOL* symbol,
                          LIGHT_GROUPDATA* lights, NAVAID_GROUPDATA* navaids, UINT32 annotationCategory,
                          const POINT* pixel);
// Units 0 metres, 1 feet, 2 fathoms. flags: bit 0 no decimal, bit 1 drying.
U32 ConvertSpotSoundings(FLOAT value, SINT cardUnit, SINT displayUnit, SINT* whole, SINT* tenths, SINT* flags);
U32 PrintSpotSoundings(PLTK_WINDOWINFO* wi, SINT x, SINT y, BOOL drying, SINT whole, SINT tenths);
U32 plr_PrintText(PLTK_WINDOWINFO* wi, const char* text, SINT font, const POINT* pixel);
// The icon of a one-way (TRAFIC 3) or two-way (4) lane part by ORIENT.
UCHAR pl_TrackRouteIcon(SINT trafic, BOOL hasOrient, FLOAT orient);
// The panoramic direction icon for ORIENT on a chart turned by radians.
UCHAR pl_PanoramicIcon(BOOL hasOrient, FLOAT orient, DOUBLE rotation);
UCHAR pl_PortServiceIcon(SINT catser);

// ---------------------------------------------------------------- navaids and lights
U32 pl_DrawNavaids(MAPCONTEXT2* mc, FEATURECONTEXT2* fc, GR_CONTEXT* gc, GBITMAPINFO* symbol, PIXELPOS* pivot, SINT x,
                   SINT y, DOUBLE rotation, const RESOURCECONTEXT2* rc, PL_TOGGLE lightSectors,
                   PL_PRESENTATION presentation, NAVAID_GROUPDATA* navaids, LIGHT_GROUPDATA* lights, SINT perspective);
GBITMAPID pl_ProcessNavaidBitmaps(const MAPCONTEXT2* mc, SINT objectClass, const NAVAID_DATA* entry, PIXELPOS* pivot,
                                  PL_PRESENTATION presentation);
GBITMAPID pl_ProcessLightBitmaps(const MAPCONTEXT2* mc, SINT carrierClass, const LIGHT_DATA* entry, PIXELPOS* pivot,
                                 PL_PRESENTATION presentation, SINT perspective);
U32 plr_DrawOrientedBeam(GR_CONTEXT* gc, SINT x, SINT y, WL_COLOR colour, SINT length, SINT start, DOUBLE angle,
                         BOOL pattern, SINT patternIndex);
void pl_ClearNavaidGroupData(NAVAID_GROUPDATA* g);
void pl_ClearLightGroupData(LIGHT_GROUPDATA* g);
// The sectors of the group's lights at pixel (x, y).
U32 pl_DrawLightSectors(GR_CONTEXT* gc, const LIGHT_GROUPDATA* lights, SINT x, SINT y, DOUBLE rotation);
// The pivot of icon ndx of a table (0, 0 when unknown).
PIXELPOS pl_IconPivot(UCHAR type, UCHAR ndx);
