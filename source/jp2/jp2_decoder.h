// The JPEG 2000 decoder's interface: a handle opened on a JP2 file or a raw
// codestream through the caller's read callback, its properties read and
// set, regions decoded through the caller's write callback, and the
// handle ended. Every function returns 0 or a negative decoder error; a
// handle is used by one thread at a time and nothing here keeps global
// state.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_cache.h"
#include "source/jp2/jp2_decomp.h"
#include "source/jp2/jp2_memory.h"

typedef JP2_Decomp* JP2_Decomp_Handle;

// Property ids of GetProp and SetProp.
enum {
  JP2_PROP_WIDTH = 1,
  JP2_PROP_HEIGHT = 2,
  JP2_PROP_COMPONENTS = 3,
  JP2_PROP_PRECISION = 4,
  JP2_PROP_NO_PRECISION = 5,
  JP2_PROP_TILE_WIDTH = 6,
  JP2_PROP_TILE_HEIGHT = 7,
  JP2_PROP_TILES = 8,
  JP2_PROP_IS_JP2 = 9,
  JP2_PROP_XSIZ = 10,
  JP2_PROP_YSIZ = 11,
  JP2_PROP_XOSIZ = 12,
  JP2_PROP_YOSIZ = 13,
  JP2_PROP_XTOSIZ = 14,
  JP2_PROP_YTOSIZ = 15,
  JP2_PROP_WIDE = 16,
  JP2_PROP_COLOUR_SPACE = 20,
  JP2_PROP_BYTE_ORDER = 21,
  JP2_PROP_REDUCE = 23,
  JP2_PROP_ENLARGE = 24,
  JP2_PROP_CACHE_STYLE = 25,
  JP2_PROP_WRITE = 50,
  JP2_PROP_WRITE_PARAM = 51,
  JP2_PROP_LINE_CALLBACK = 52,
  JP2_PROP_LINE_PARAM = 53,
  JP2_PROP_SOP_EPH = 60,
  JP2_PROP_ORDER = 61,
  JP2_PROP_LAYERS = 62,
  JP2_PROP_GUARD_BITS = 70,
  JP2_PROP_REVERSIBLE = 71,
  JP2_PROP_LEVELS = 72,
  JP2_PROP_BLOCK_WIDTH = 73,
  JP2_PROP_BLOCK_HEIGHT = 74,
  JP2_PROP_BLOCK_STYLE = 75,
};

// Error codes of the interface (the others are in jp2_memory.h and beside
// the modules that raise them).
enum {
  JP2_ERR_COMPONENT_INDEX = -7,
  JP2_ERR_VALUE = -8,
  JP2_ERR_UNKNOWN_PROPERTY = -9,
  JP2_ERR_COLOUR_SPACE = -14,
  JP2_ERR_TILE_INDEX = -16,
  JP2_ERR_RESOLUTION = -17,
  JP2_ERR_READ_ONLY = -22,
  JP2_ERR_NOT_SUPPORTED = -26,
  JP2_ERR_NO_READ_CALLBACK = -30,
  JP2_ERR_SCALE = -40,
  JP2_ERR_RESOLUTION_UNIT = -42,
  JP2_ERR_RESOLUTION_KIND = -43,
  JP2_ERR_CSPEC_INDEX = -55,
};

// Opens a decoder on the source the read callback delivers: the file's
// boxes and the codestream's main header read, the output channels mapped.
// Null allocation or release callbacks take the memory service's. −5 for a
// null handle pointer, −30 without a read callback; on any failure the
// handle stays null.
int JP2_Decompress_Start(JP2_Decomp_Handle* handle, JP2_Alloc_Func alloc, long allocParam, JP2_Free_Func release,
                         long releaseParam, JP2_Read_Func read, long readParam);
// Property id of output channel (or codestream component) comp in tile.
int JP2_Decompress_GetProp(JP2_Decomp_Handle h, int id, long* value, int tile, U16 comp);
int JP2_Decompress_SetProp(JP2_Decomp_Handle h, int id, long value);
// Decodes [x0, x1) x [y0, y1) of output channel 0 after scaling (x0 = x1
// with y0 = y1: the whole image) through the write callback.
int JP2_Decompress_Region(JP2_Decomp_Handle h, U32 x0, U32 x1, U32 y0, U32 y1);
int JP2_Decompress_Image(JP2_Decomp_Handle h);
// Releases everything of the handle; the first failing release ends it.
int JP2_Decompress_End(JP2_Decomp_Handle h);

// The palette (null without one) and the output channels' definitions:
// channel type and association per output channel.
int JP2_Decompress_GetPalette(JP2_Decomp_Handle h, JP2_Palette** palette);
int JP2_Decompress_GetChannelDefs(JP2_Decomp_Handle h, U32 (**entries)[2], U32* count);
// The colour boxes in file order: code (one higher with a palette),
// precedence, approximation.
int JP2_Decompress_GetColorSpec(JP2_Decomp_Handle h, U32* count, U32 (**entries)[3]);
int JP2_Decompress_SetColorSpec(JP2_Decomp_Handle h, U32 index);
int JP2_Decompress_No_Colour_Transform(JP2_Decomp_Handle h);
// The capture (kind 0) or display (kind 1) resolution in grid points per
// metre (unit 2), that times 100 (unit 1) or per inch (unit 0), with the
// stored record when one is asked for.
int JP2_Decompress_GetResolution(JP2_Decomp_Handle h, U32* vertical, U32* horizontal, JP2_Resolution_Box* record,
                                 int kind, int unit);
int JP2_Decompress_GetPrecinct(JP2_Decomp_Handle h, U32* ppx, U32* ppy, int tile, U16 comp, int resolution);
// A copy of the current ICC profile the caller may change.
int JP2_Decompress_GetICC(JP2_Decomp_Handle h, U8** profile, U32* length);
int JP2_Decompress_GetLAB(JP2_Decomp_Handle h, U32* parameters);
// Metadata: the counts of the boxes behind the codestream (and of the main
// header's comments), and their contents in the handle's one buffer, valid
// until the next data getter. −54 for an index not below the count; 10
// when fewer bytes could be read than the box announced (what was read is
// returned). A box whose length is 0 runs to the end of the source.
enum { JP2_ERR_META_INDEX = -54, JP2_WARN_META_SHORT = 10 };
int JP2_Decompress_GetUUID_Num(JP2_Decomp_Handle h, U32* count);
int JP2_Decompress_GetUUID_Id(JP2_Decomp_Handle h, U32 index, U8* id);
int JP2_Decompress_GetUUID_Data(JP2_Decomp_Handle h, U32 index, U8** data, U32* length);
int JP2_Decompress_GetUUID_Info_Num(JP2_Decomp_Handle h, U32* count);
// The identifier list of a UUID info box (count and 16-byte identifiers)
// and its URL.
int JP2_Decompress_GetUUID_Info_Data(JP2_Decomp_Handle h, U32 index, U8** ids, U16* idCount, U8** url, U32* urlLength);
int JP2_Decompress_GetIP_Num(JP2_Decomp_Handle h, U32* count);
int JP2_Decompress_GetIP_Data(JP2_Decomp_Handle h, U32 index, U8** data, U32* length);
int JP2_Decompress_GetXML_Num(JP2_Decomp_Handle h, U32* count);
int JP2_Decompress_GetXML_Data(JP2_Decomp_Handle h, U32 index, U8** data, U32* length);
int JP2_Decompress_GetCOM_Num(JP2_Decomp_Handle h, U32* count);
int JP2_Decompress_GetCOM_Data(JP2_Decomp_Handle h, U32 index, U16* registration, U8** data, U32* length);
// The UUID boxes of IPTC metadata.
int JP2_Decompress_GetIPTC_Num(JP2_Decomp_Handle h, U32* count);
int JP2_Decompress_GetIPTC_Data(JP2_Decomp_Handle h, U32 index, U8** data, U32* length);

// Whether a profile is one the caller can use (1: a restricted profile, or
// an RGB, YCbCr or grey one), without a handle.
int JP2_General_CheckICC(const U8* profile, U32 length, U32* supported, U32* restricted, U32* channels);
