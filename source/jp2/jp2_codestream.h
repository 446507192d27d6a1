// The codestream's marker segments: the main header once per handle, a
// tile-part header at every SOT, and the TLM table of tile-part lengths.
//
// The segments fill the image, tile and tile-component records under the
// precedence of their source (main COD/QCD, main COC/QCC, tile-part
// COD/QCD, tile-part COC/QCC), and each tile-part header says where its
// packet headers and bodies lie: in the stream, in PPT segments of the tile
// or in the image's PPM segments. Values the later stages divide by or
// index with are refused here with −19.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_decomp.h"

enum : U16 {
  JP2_SOC = 0xFF4F,
  JP2_SOT = 0xFF90,
  JP2_SOD = 0xFF93,
  JP2_EOC = 0xFFD9,
  JP2_SIZ = 0xFF51,
  JP2_COD = 0xFF52,
  JP2_COC = 0xFF53,
  JP2_TLM = 0xFF55,
  JP2_PLM = 0xFF57,
  JP2_PLT = 0xFF58,
  JP2_QCD = 0xFF5C,
  JP2_QCC = 0xFF5D,
  JP2_RGN = 0xFF5E,
  JP2_POC = 0xFF5F,
  JP2_PPM = 0xFF60,
  JP2_PPT = 0xFF61,
  JP2_CRG = 0xFF63,
  JP2_COM = 0xFF64,
  JP2_SOP = 0xFF91,
  JP2_EPH = 0xFF92,
};

// *start holds the codestream's first byte; it receives the first SOT's.
int JP2_Codestream_Read_Main_Header(JP2_Decomp* decomp, U32* start);
// Reads the tile-part header at pos; *next is the next tile-part's position
// (0: this one runs to the end of the codestream).
int JP2_Codestream_Read_Tile_Header(JP2_Decomp* decomp, U32* next, U32 pos, U32* tile);

int JP2_TLM_Marker_Array_Read_and_Add_Marker(JP2_TLM_Marker_Array* tlm, JP2_Cache* cache, U32 pos, U32 length,
                                             U32 numTiles);
