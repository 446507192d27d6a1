// The decoder object a handle points to: the memory manager, the source
// and its cache, the image record, and what the box walk and the main
// header record for the getters.
#pragma once

#include "source/base/types.h"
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

struct JP2_Decomp {
  U32 magic;
  JP2_Memory* mem;
  JP2_Image* image;
  JP2_Read_Data* source;
  JP2_Cache* cache;
  U32 firstTilePart;  // position of the first SOT
  U32 lastBoxPos, lastBoxLen;
  JP2_Meta_List meta[JP2_META_LISTS];
  U32 codestreamStart;
  U32 lastMarkerPos, lastMarkerLen, lastMarkerFlag;
  U32 anyMct;  // some tile applies the multiple component transformation
};

// The component count before any header is read: from the JP2 header box,
// or Csiz at byte 40 of a codestream. −2 unreadable, −6 out of range.
int JP2_Codestream_Get_Number_Components(JP2_Cache* cache, int* count);
// Makes the object over an existing cache, sized for the count found.
int JP2_Decomp_New(JP2_Decomp** out, JP2_Cache* cache, JP2_Read_Data* source, JP2_Memory* mem);
int JP2_Decomp_Delete(JP2_Decomp** decomp);
int JP2_Decomp_Check_Handle_and_Timeout(const JP2_Decomp* decomp);

void JP2_File_Meta_Data_Init(JP2_Meta_List* list, int keepsIds);
int JP2_File_Meta_Data_Add(JP2_Decomp* decomp, JP2_Meta_List* list, U32 pos, U32 len, const U8* id);
int JP2_File_Meta_Data_Free(JP2_Decomp* decomp, JP2_Meta_List* list);
