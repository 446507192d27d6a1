// Keyed cell files: the card's contour texts, point objects, names, shields
// and long texts share one layout. A trailer (the last 20 bytes: key space,
// index block entry count less one, index depth, root offset, a spare word)
// names a tree of index blocks of {key, offset} entries, keys ascending, an
// offset below 0 marking an unused entry; the leaves point into runs of
// blocks {key, byte length L, L bytes} that a negative length ends. For
// grid-based files the key space is the id of the grid whose cell numbers
// are the keys.
#pragma once

#include <cstdio>

#include "source/base/types.h"
#include "source/lakechart/cl_tiles.h"

struct ClKeyedTrailer {
  S32 keySpace;
  S32 n;      // index entries examined per block
  S32 depth;  // index levels
  S32 root;   // offset of the root block
};

// Index blocks of more entries, or trees deeper than this, are refused.
constexpr S32 CL_MAX_KEYED_ENTRIES = 1024;
constexpr S32 CL_MAX_KEYED_DEPTH = 8;

// The file's trailer; false when it cannot be read or is out of bounds.
bool ClReadKeyedTrailer(FILE* file, ClKeyedTrailer* trailer);

enum ClKeyedResult { CL_KEY_FOUND, CL_KEY_ABSENT, CL_KEY_FAILED };

// Looks key up. Found: length gets the block's byte length and the file is
// placed at its first byte. Absent: jump gets the next key the index knows
// (-1 none). Failed: a read failed.
ClKeyedResult ClKeyedLookup(FILE* file, const ClKeyedTrailer& trailer, S32 key, S32* length, S32* jump);

// The scan over the cells of the current grid that meet a square, in rows
// from the south, each row from the west, skipping runs of absent cells by
// the index. Rows restart and jumps land against the square itself (not
// against the picture bounds of the last render, which a lone enumeration
// would find stale).
struct ClCellScan {
  ClBounds square;
  S32 x, y;
  S32 cell;  // the cell last found, -1 before the first
};

// Starts the scan one cell west of the square's south-west corner.
void ClBeginCellScan(ClCellScan* scan, const ClBounds& square);
// The next cell of the file whose block is present: its number, with the
// block's length and the file placed at its first byte; -1 at the end of
// the scan or after a failed read (failed set).
S32 ClNextCell(ClCellScan* scan, FILE* file, const ClKeyedTrailer& trailer, S32* length, bool* failed);

// The index of the grid definition with this id, -1 none.
S32 ClGridIndexOfId(S32 id);
