// The decoder object a handle points to: the memory manager, the source
// and its cache, the image record, and what the box walk and the main
// header record for the getters.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_bits.h"
#include "source/jp2/jp2_cache.h"
#include "source/jp2/jp2_image.h"
#include "source/jp2/jp2_memory.h"

constexpr U32 JP2_DECOMP_MAGIC = 67890;
constexpr U32 JP2_CACHE_BLOCK = 10240;

// Positions and lengths of boxes (or marker segments) of one kind; the data
// starts 8 bytes after a recorded position.
struct JP2_Meta_List {
  U32* positions;
  U32* lengths;
  U8 (*ids)[16];
  U32 keepsIds, count, capacity;
};

enum { JP2_META_XML, JP2_META_IPR, JP2_META_UUID, JP2_META_UINF, JP2_META_COM, JP2_META_LISTS };

// The colour boxes ("colr") of the file, in their order.
struct JP2_CSpec_List {
  U32* codes;
  U32* approximations;
  S32* precedences;
  U32* profileLengths;
  U8** profiles;
  U32 count, capacity;
  S32 chosen, highest;
};

struct JP2_Palette {
  U32 entries, columns;
  U8* depths;
  U8* signedFlags;
  U32** values;  // one array of `entries` values per column
};

struct JP2_Cmap_Entry {
  U32 cmp, mtyp, pcol, direct;
};

struct JP2_Cdef_Entry {
  U32 channel, type, association;
};

struct JP2_Resolution_Box {
  U16 vn, vd, hn, hd;
  S8 ve, he;
};

// What the header box says of the picture's colour.
struct JP2_Colour {
  U32 space;  // current colour space code (0: no colour box)
  U8* profile;
  U32 profileLength, profileRestricted, profileChannels;
  U32 lab[7];
  U32 labDefaults;
  JP2_Resolution_Box capture, display;
};

// The caller's write callback: (samples, output channel, line within the
// region, x offset within the region line, count, parameter).
typedef int (*JP2_Write_Callback)(const U8* samples, U16 channel, U32 line, U32 x, U32 count, long param);

// The scaling asked for and the working memory of one decode.
struct JP2_Scale {
  U32 noScaling;      // the factor last set is 1
  U32 reduce;         // 1 or a power of two
  U32 enlarge;        // 1 or a power of two up to 32
  U32 reduceInForce;  // the decode's reduce factor
  void* block;        // the decode's scaling memory
  U8* outLine;        // the formatter's packed output line
  S32** lineStore;    // per component: the gathered (or previous) lines
  S32* workLine;      // the reduced line, or the enlarged lines
  U32* originX;       // per component: its output origin
  U32* originY;
};

struct JP2_Decomp {
  U32 magic;
  JP2_Memory* mem;
  JP2_Image* image;
  JP2_Read_Data* source;
  JP2_Cache* cache;
  JP2_Read_Bits* bits;  // the packet-header reader
  U32 firstTilePart;  // position of the first SOT
  U32 lastBoxPos, lastBoxLen;
  JP2_Meta_List meta[JP2_META_LISTS];
  U32 codestreamStart;
  U32 lastMarkerPos, lastMarkerLen, lastMarkerFlag;
  U32 anyMct;  // some tile applies the multiple component transformation
  JP2_CSpec_List cspec;
  JP2_Cmap_Entry* cmap;
  U32 cmapCount;
  JP2_Palette* palette;
  JP2_Cdef_Entry* cdef;
  U32 cdefCount;
  JP2_Colour colour;
  // The output channels: the codestream component feeding each, and its
  // channel type and association (65535, 0 for unspecified).
  JP2_Scale scale;
  // The formatter: the line callback (asked before every line, non-zero
  // stops the decode), the output byte order (0 least significant byte
  // first), the inverse colour transform switched off, and its working
  // lines: one per component of the transform and one for the rest.
  int (*lineCallback)(long param, U32 tile, U32 comp);
  long lineParam;
  U32 byteOrder;
  U32 wideProcessing;  // every tile-component on the 32-bit path
  U32 noColourTransform;
  void* formatBlock;
  S32* work[4];
  U32 workWidth[3];
  JP2_Write_Callback write;
  long writeParam;
  U32 outputIndex;  // the output channel being written
  U32 outputCount;
  S32* channelMap;
  U32 (*channelDefs)[2];
  // What the getters hand out: the colour boxes' entries and a copy of the
  // ICC profile.
  U32 (*cspecEntries)[3];
  U8* iccCopy;
  // The metadata getters' one buffer.
  U8* scratch;
  U32 scratchSize;
};

// The component count before any header is read: from the JP2 header box,
// or Csiz at byte 40 of a codestream. −2 unreadable, −6 out of range.
int JP2_Codestream_Get_Number_Components(JP2_Cache* cache, int* count);
// Makes the object over an existing cache, sized for the count found.
int JP2_Decomp_New(JP2_Decomp** out, JP2_Cache* cache, JP2_Read_Data* source, JP2_Memory* mem);
int JP2_Decomp_Delete(JP2_Decomp** decomp);
int JP2_Decomp_Check_Handle_and_Timeout(const JP2_Decomp* decomp);
// Finds the codestream: *start becomes its first byte (0 for a raw one).
int JP2_Decomp_Read_To_Codestream_Box(JP2_Decomp* decomp, U32* start);

void JP2_File_Meta_Data_Init(JP2_Meta_List* list, int keepsIds);
int JP2_File_Meta_Data_Add(JP2_Decomp* decomp, JP2_Meta_List* list, U32 pos, U32 len, const U8* id);
int JP2_File_Meta_Data_Free(JP2_Decomp* decomp, JP2_Meta_List* list);
