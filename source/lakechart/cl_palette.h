// Palettes of the lake-chart pictures and the depth colours: a tile's
// palette entries are codes (depths and bands through the depth-symbol
// table, area markers, overlay entries, plain colours) that are rewritten
// into display colours before the tile is drawn.
#pragma once

#include "source/base/types.h"
#include "source/lakechart/cl_chart.h"

struct ImageTile;
struct BmImage;

// Destination index of each source index during one copy.
struct ClPaletteMap {
  U8 index[256];
  U8 known[32];
};

void PaletteClear(ClPalette* palette);
void PaletteCopy(ClPalette* destination, const ClPalette* source);
// colour: red + 256 green + 65536 blue.
bool PaletteColorAdd(ClPalette* palette, U32 colour, int* index);
void PaletteCopyFromRgbQuad(ClPalette* palette, const U8 (*entries)[4], int n);
void PaletteCopyToRgbQuad(U8 (*entries)[4], int n, const ClPalette* palette);
void PaletteMapInit(ClPaletteMap* map);
bool PaletteColorIndexGet(BmImage* image, ClPaletteMap* map, U32 colour, int sourceIndex, U8* pixel);

// Render settings of the depth colours.
extern S32 DepthOffset, DepthFactor, ShowHazardAreas, HazardDepth;
extern const void* g_bRenderingOverlay;
extern int g_eLayerType;

// Tile palette classes (blue, green, red, reserved).
extern const U8 StandardResColorIn[4];
extern const U8 ProvastoColorIn[4];
extern const U8 HighlightDepthColor[4];
extern const U8 ContourLineColor[4];
extern const U8 KeyColor[4];
extern const U8 WaterColor[4];

// The depth code of a palette entry, or -1 when it is none (or outside the
// depth table).
int ClDepthCode(const U8 entry[4]);
U32 ColorOfDepth(S32 depth);
void DepthColor(S32 lo, S32 hi, S32 highlight, S32 range, S32 shadingOn, U8 out[4]);
bool ConvertQuorvaneColors(int count, U8 (*palette)[4]);
void GetLeastUsedPaletteEntry(ImageTile* tile);
int GetPaletteIndexForColor(U32 colour, const ImageTile* tile);
