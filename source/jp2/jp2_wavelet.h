// Wavelet synthesis: the inverse transform of one tile-component, line by
// line from the top. Each decomposition level keeps a window of a few rows
// and pulls coefficient lines from its band buffers and from the level
// below only when a row needs them; rows are synthesised horizontally as
// they arrive and the vertical lifting steps run as soon as their
// neighbours are there, with the whole-sample symmetric extension at every
// edge.
//
// Four data paths: the 5-3 filter on 16-bit or 32-bit integers, the 9-7
// filter in 16-bit fixed point or single-precision floating point, chosen
// by the tile-component's filter and its 32-bit samples flag.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_decomp.h"
#include "source/jp2/jp2_memory.h"

constexpr U32 JP2_WAVELET_RING = 8;  // rows a level holds

struct JP2_Wavelet_Level {
  JP2_Level_Size size;
  struct JP2_Resolution* resolution;  // resolution NL - i
  U32 arrived;                        // rows of this level made so far
  U32 delivered;                      // rows handed on
  U32 next[5];                        // per lifting step: the next row it applies to
  U8 stage[JP2_WAVELET_RING];         // per ring row: the last lifting step applied
  U32 stride;                         // samples per row, spares included
  U8* rows;                           // the ring, then one row of zeros
};

struct JP2_Wavelet_Decomp {
  JP2_Decomp* decomp;
  U32 tile, comp;
  U32 delivered;  // lines of the tile-component handed on
  U32 levels;     // NL
  U32 start;      // the first level synthesised: NL less the levels decoded
  U32 wide;       // 32-bit samples
  U32 reversible;
  int error;                 // the first error of a band's line (0: none)
  JP2_Wavelet_Level* level;  // NL + 1 records
};

// The synthesis state of component c of tile t, whose band buffers exist.
// −1 when out of memory: *wavelet then holds what was made (or null).
int JP2_Wavelet_Decomp_New(JP2_Wavelet_Decomp** wavelet, JP2_Memory* mem, JP2_Decomp* d, U32 t, U32 c);
int JP2_Wavelet_Decomp_Delete(JP2_Wavelet_Decomp** wavelet, JP2_Memory* mem);
// The next line of the tile-component at the decoded resolution (16-bit or
// 32-bit samples, by its flag); null for an empty level. Past the last line
// *line is left alone. Valid until the next call. 0, or the first error of
// a band's lines (a code-block that could not be decoded).
int JP2_Wavelet_Decomp_Next_Line(JP2_Wavelet_Decomp* wavelet, void** line);
// The lines of the tile-component at the decoded resolution.
U32 JP2_Wavelet_Decomp_Get_Line_Count(const JP2_Wavelet_Decomp* wavelet);
U32 JP2_Wavelet_Decomp_Get_Width(const JP2_Wavelet_Decomp* wavelet);

// One row synthesised horizontally from its low and high halves (either
// may be null: zeros), by the path's arithmetic: out[0] is the sample at the
// level's first column, whose parity is q; out[-1] and out[width] are
// written (the extension samples). `scratch` holds 2 × (width + 4) samples
// of the path. Exposed for the tests.
void JP2_Wavelet_Synthesis_Horizontal(int reversible, int wide, U32 q, U32 width, const void* low, const void* high,
                                      void* out, void* scratch);
