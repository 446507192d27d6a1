// The image, tile and tile-component records of a decoder, and the
// read-only context tables of its code-block decoder.
//
// One JP2_Image per decoder holds what the main header says about the whole
// image; under it the tile table (one JP2_Tile per tile, row by row) and
// under each tile one JP2_Component per component. The marker readers fill
// the coding parameters; the structures below a tile-component hang from
// it while the tile is decoded.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_memory.h"

// Quantisation values per tile-component: 3 per level and the LL band, for
// up to 32 levels.
constexpr int JP2_MAX_LEVELS = 32;
constexpr int JP2_MAX_BANDS = 3 * JP2_MAX_LEVELS + 1;
constexpr int JP2_MAX_COMPONENTS = 16384;
// Isot is 16 bits: a codestream cannot address more tiles.
constexpr U32 JP2_MAX_TILES = 65535;

// Where a tile-component's coding style or quantisation came from: a marker
// applies when its level is at least the stored one.
enum { JP2_SRC_MAIN_COD = 1, JP2_SRC_MAIN_COC = 2, JP2_SRC_TILE_COD = 3, JP2_SRC_TILE_COC = 4 };

struct JP2_Component {
  U8 roiShift;
  // Coding style.
  U8 codSource, xcb, ycb, levels, transform;  // transform 1: the 5-3 filter
  U8 styleBypass, styleReset, styleTermAll, styleCausal, stylePredictable, styleSegmark;
  // Quantisation.
  U8 qcdSource, quantStyle, guardBits;
  U32 exponent[JP2_MAX_BANDS], mantissa[JP2_MAX_BANDS];
  U8 precincts[JP2_MAX_LEVELS + 1];  // PPx in the low 4 bits, PPy in the high 4
  U32 x0, y0, x1, y1, width, height;
  struct JP2_Resolution* resolutions;  // the structures of the tile being decoded
  void* bandStore;                     // the line stores of its band buffers, in one block
  U32 wideSamples, simd;
  U32 outWidth, outHeight, linesFormatted, linesWritten, levelsToDecode, decodedWidth, decodedHeight;
  U32 levelSkip, reduceRest;
};

// One entry of a progression change list.
struct JP2_Progression {
  U8 resStart;
  U16 compStart;
  U16 layerEnd;
  U8 resEnd;
  U16 compEnd;
  U8 order;
};

// Packed packet-header segments (PPM of the image, PPT of a tile).
struct JP2_Packed_Headers {
  U32 count;  // one more than the largest index stored
  U32* positions;
  U32* lengths;
};

struct JP2_Tile {
  U8 codSource;
  U8 order;
  U16 layers;
  U8 mct, sop, eph;
  U32 x0, y0, x1, y1;
  JP2_Progression* changes;
  U32 changeCount, changeCapacity, changesFromTile, changeCurrent, changeCountSaved;
  U32 bodyPos, headerPos, headerEnd;
  // With PPM: the segment being read, and where this tile-part's headers
  // end (the segment and the position of the next tile-part's Nppm).
  U32 ppmSegment, ppmStopSegment, ppmStopPos;
  JP2_Component* comps;
  JP2_Packed_Headers ppt;
  U32 pptSegment, pptSegmentSaved, pptPosSaved;
  void* blockWork;
  U32 structures, inRegion;
  // The packet walk: the bounds the tile-part reader sets, the packet
  // being read, the code-block bytes the tile's packets announce and the
  // packets read.
  U16 compStart, compEnd, layerEnd;
  U8 resStart, resEnd;
  U16 layer, comp;
  U8 res;
  U32 precinct;
  U32 codeBytes, packets;
  U32 tilePartsRead;
};

struct JP2_TLM_Slot {
  U32 count;
  U16* tiles;
  U32* lengths;
};

struct JP2_TLM_Marker_Array {
  JP2_Memory* mem;
  JP2_TLM_Slot slots[256];
  U32 slotCount;
  U32 entriesRead;  // entries numbered by position so far (ST = 0)
};

struct JP2_Image {
  U16 Rsiz;
  U32 Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz;
  U16 Csiz;
  U16 componentsAllocated;  // the count the per-component arrays hold
  U8* precision;            // depth, or 256 - depth for a signed component
  U8* XRsiz;
  U8* YRsiz;
  U32 (*region)[4];
  U32 (*gridRegion)[4];
  U32 tilesAcross, tilesDown, numTiles;
  JP2_Packed_Headers ppm;
  U32 ppmSegment, ppmPos, ppmSet;  // where the next tile-part's Nppm lies
  U32 ppmSegmentSaved, ppmPosSaved, ppmSetSaved;
  JP2_Tile* tiles;
  U8* sigLL;  // zero-coding context + 1, by neighbour significance
  U8* sigHL;
  U8* sigHH;
  U32* signCtx;  // sign context + 1, XOR bit in bit 31
  void* work[3];
  void* mqStates;    // the MQ state table (JP2_MQ_State[94])
  U32* blockState;   // the code-block state array: flags and value per sample
  U32 blockStateWords;
  U32 blockStateUsed;            // words of it the last block may have left non-zero
  U32 blockStateW, blockStateH;  // the decoded block it holds, 0 x 0 for none
  U8* blockData;  // a code-block's bytes, all its layers in order
  U32 blockDataBytes;
  U32 isJP2;
  JP2_TLM_Marker_Array* tlm;
  U8 maxLevels;
  U32 rx0, rx1, ry0, ry1;
  U32 wide;
};

int JP2_Image_New(JP2_Image** out, JP2_Memory* mem, int components);
int JP2_Image_Delete(JP2_Image** image, JP2_Memory* mem);
int _JP2_Image_Generate_Band_Context_Tables(JP2_Image* image);
int _JP2_Image_Generate_Sign_Context_Tables(JP2_Image* image);

// The tile table of the SIZ values: bounds of every tile on the grid.
int JP2_Tile_Array_New(JP2_Tile** out, JP2_Memory* mem, const JP2_Image* image);
void _JP2_Tile_Array_Initialise(JP2_Tile* tiles, const JP2_Image* image);
int JP2_Tile_Array_Delete(JP2_Tile** tiles, JP2_Memory* mem, const JP2_Image* image);
// One record per component of tile t, with its bounds on its own grid.
int JP2_Component_Array_New(JP2_Component** out, JP2_Memory* mem, const JP2_Image* image, U32 t);
void _JP2_Component_Array_Initialise(JP2_Component* comps, const JP2_Image* image, U32 t);
int JP2_Component_Array_Delete(JP2_Component** comps, JP2_Memory* mem);

int JP2_TLM_Marker_Array_New(JP2_TLM_Marker_Array** out, JP2_Memory* mem);
int JP2_TLM_Marker_Array_Delete(JP2_TLM_Marker_Array** tlm);
U32 JP2_TLM_Marker_Array_Get_Num_Markers(const JP2_TLM_Marker_Array* tlm);

// ceil(a / b) in unsigned 32-bit arithmetic, as the codestream defines it.
inline U32 JP2_Ceil_Div(U32 a, U32 b) { return (U32)(((U64)a + b - 1) / b); }
