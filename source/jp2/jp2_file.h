// The JP2 file format: the signature and file type boxes, the header box
// and its children, and the boxes around the codestream.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_cache.h"

// 1 with the component count of the image header box, 0 when the source is
// not a JP2 file with one, −1 when the cache had no memory to tell.
int JP2_File_Get_Number_Components(JP2_Cache* cache, int* count);

struct JP2_Decomp;
struct JP2_CSpec_List;

// 1 for a JP2 file (signature, then a file type box naming 'jp2 ' or
// 'jpx '), with the end of the file type box; 0 otherwise.
int JP2_File_Check_Format(JP2_Decomp* decomp, U32* ftypEnd, U32 pos);
// Walks the boxes from start to the codestream box, reading the header box.
int JP2_File_Read_To_Codestream_Box(JP2_Decomp* decomp, U32* offset, U32 start);
// The boxes behind the codestream (metadata lists).
int JP2_File_Read_Additional_Boxes(JP2_Decomp* decomp);

void JP2_File_CSpec_Init(JP2_CSpec_List* list);
int JP2_File_CSpec_Add(JP2_Decomp* decomp, JP2_CSpec_List* list, U32 code, S32 precedence, U32 approximation,
                       U8* profile, U32 profileLength);
int JP2_File_CSpec_Set(JP2_Decomp* decomp, JP2_CSpec_List* list, U32 index);
int JP2_File_CSpec_Free(JP2_Decomp* decomp, JP2_CSpec_List* list);
// The output channel map, after the main header: −59 a mapping without a
// palette, −61 a palette without one, −62 a mapping that does not fit the
// palette, −63 a colour channel without its definition.
int JP2_File_Build_Component_Map(JP2_Decomp* decomp);
// Releases the palette, component mapping and channel definitions.
int JP2_File_Free_Header_Boxes(JP2_Decomp* decomp);
