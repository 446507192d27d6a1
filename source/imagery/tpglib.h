// The tiled photo format TPG and its decoder.
//
// A TPG file holds a large photo cut into square tiles of T x T pixels
// (edge tiles clipped), each a JPEG stream whose leading bytes, common to
// all tiles, are stored once. All integers are 32-bit little-endian signed.
//
//   header, 52 bytes at 0: magic "TPG100a0" (a later version compares
//     higher), T, two words not read, width, height, tiles across, tiles
//     down, tile table offset, shared header offset (0: the built-in 10
//     bytes FF D8 FF E0 00 10 'JFIF'), shared header length (0: none),
//     metadata offset (0: none)
//   tile table: across x down records of 24 bytes, row after row: left,
//     top, width, height, data offset, data length (0: no image data).
//     The record of a pixel is found by dividing its position by T.
//   tile data: the tile's JPEG stream without the shared leading bytes.
//
// One file is open at a time; the image toolkit's mutex serialises use.
#pragma once

#include <stdio.h>

#include "source/base/types.h"
#include "source/imagery/itl_image.h"

constexpr int TPG_HEADER_SIZE = 52;
constexpr int TPG_RECORD_SIZE = 24;
// The read buffer (T x T x 3 bytes) of a larger tile would exceed the
// memory service's largest block.
constexpr int TPG_MAX_TILE_SIZE = 565;
extern const U8 TPG_BUILTIN_HEADER[10];

struct TpgTile {
  int left, top, width, height, dataOffset, dataLength;
};

struct TpgDecomp {
  FILE* file;
  int width, height, tileSize, tilesAcross, tilesDown;
  TpgTile* tiles;
  U8* buffer;  // tileSize x tileSize x 3 bytes
  int headerLength;
  U8* header;
};

struct TpgInfo {
  int width, height, depth, tileSize, tilesAcross, tilesDown;
};

// The file functions: 1 for success, 0 for failure.
int TpgOpen(const char* path);
int TpgGetInfo(TpgInfo* info);
// Decodes region (full-size pixels) at 1/scale into out (24-bit); hasData
// becomes 1 when a touched tile held image data.
int TpgDecompress(ItlImage* out, const ItlRect* region, int scale, int* hasData);
int TpgClose(void);

// The decoder: 0 or a negative status (IIT_ERR_*).
int Tpg_Decompress_Start(TpgDecomp* decomp);
void Tpg_Decompress_End(TpgDecomp* decomp);
int Tpg_DecodeRegion(TpgDecomp* decomp, const ItlRect* region, ItlImage* out, int scale, int* hasData);
// One tile at 1/scale into pixels, which hold T x T x 3 bytes.
int Tpg_DecodeTile(TpgDecomp* decomp, int col, int row, U8* pixels, int scale, int* hasData);
int Tpg_GetTileRect(TpgDecomp* decomp, int col, int row, ItlRect* rect);
int Tpg_TileContainsData(TpgDecomp* decomp, int col, int row);
int Tpg_GetImageInfo(const char* path, int* width, int* height, int* tileSize);
// The decoder of the open file (the one TpgOpen started).
TpgDecomp* TpgCurrent(void);

// The 32-bit little-endian value at the cursor; the cursor moves on by 4.
int iitReadLong(const U8** cursor);
