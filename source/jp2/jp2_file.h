// The JP2 file format: the signature and file type boxes, the header box
// and its children, and the boxes around the codestream.
#pragma once

#include "source/base/types.h"
#include "source/jp2/jp2_cache.h"

// 1 with the component count of the image header box, 0 when the source is
// not a JP2 file with one.
int JP2_File_Get_Number_Components(JP2_Cache* cache, int* count);
