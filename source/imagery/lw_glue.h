// The JPEG 2000 glue of the image toolkit: a file read whole into the end
// of the load buffer and a decoder started on it, its description, whether
// the toolkit can use it, and a region decoded at a reduced scale into an
// image of interleaved 8-bit samples. One decoder at a time; the toolkit
// opens, uses and closes it within one call.
#pragma once

#include "source/base/types.h"
#include "source/imagery/itl_image.h"

struct LwMemInput {
  int size;
  const U8* data;
};

// The write callback's parameter: sample c of pixel (x, line) is
// data[(line * width + x) * depth + c].
struct LwOutput {
  int width, height, depth;
  U8* data;
};

struct LwImageInfo {
  int width, height, components;
  int precision;    // bits of unsigned samples, as the decoder reports them
  int noPrecision;  // 1: components of differing precisions
  int colourSpace;  // 10 greyscale, 20 sRGB, 21 palette, ...
  int tiles, tileWidth, tileHeight;
};

// 1 when the file is in the load buffer (and a decoder started, unless the
// start gave no handle: every later query then fails); 0 when the file
// cannot be read or does not fit.
int LwMemOpen(const char* path);
// The description of a file that LwMemOpen would take, from its headers
// alone (the file is not read whole), or, for the file described last and
// unchanged since (size and time of change), from memory: 1 as LwGetInfo,
// 0 when the file cannot be read, does not fit the load buffer or is not
// described.
int LwReadInfo(const char* path, LwImageInfo* info);
// A decoder reading the file itself; the file stays open until LwFileClose.
int LwFileOpen(const char* path);
// 1 with the description; 0 (and the decoder ended) when a query fails. An
// image without tiles is one tile of its whole size.
int LwGetInfo(LwImageInfo* info);
// 1 for unsigned 8-bit samples of one precision in greyscale or sRGB.
int LwCompatible(const LwImageInfo* info);
// Decodes region (in the pixels of the image reduced by factor) into out;
// 1, or 0 with the decoder ended.
int LwDecompress(ItlImage* out, const ItlRect* region, int factor);
void LwMemClose(void);
int LwFileClose(void);
// The bytes of the load buffer's end the file in memory takes (0 without).
int LwMemBytes(void);
// Files read whole into the load buffer since start, for the tests.
long LwFilesLoaded(void);

// The callbacks given to the decoder.
void* Lw_Malloc(long size, long param);
int Lw_Free(void* block, long param);
long Lw_Decomp_Read(U8* buffer, U32 position, U32 count, long input);
long Lw_Decomp_MemRead(U8* buffer, U32 position, U32 count, long input);
int Lw_Decomp_Write(const U8* samples, U16 channel, U32 line, U32 x, U32 count, long output);
