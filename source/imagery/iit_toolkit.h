// The image toolkit: the one entry through which the unit reads photo
// files. A caller names a file, a source rectangle in the file's pixels and
// a destination rectangle in an image of its own; the toolkit draws the one
// scaled into the other. The kind of file comes from its extension.
//
// The toolkit takes no lock: every caller holds mutex 44 (RES_IIT) around
// each call, set-up and shut-down included.
#pragma once

#include "source/base/types.h"
#include "source/imagery/itl_image.h"

struct ImageInfo {
  int width;
  int height;
  int depth;  // colour components of the file
};

// Keeps the load buffer (the scratch area of every reader; never freed
// here) and builds the copy library's weight table. A null load buffer
// shuts the toolkit down and gives IIT_ERR_NO_MEMORY. The tile caches of
// the tiled readers are not built yet: the cache arguments are accepted
// and no cache is made.
int iitInitToolkit(void* loadBuffer, int loadBufferSize, int cacheCount, const int* tileSizes, const int* tileCounts,
                   void** cacheMemory);
// Forgets the load buffer: every read fails for want of room afterwards.
void iitShutdown(void);

// 0 unrecognised, 1 JPEG (jpg, jpeg, g1), 2 JPEG 2000 (jp2, g2), 3 TPG
// (tpg); the text after the last '.', in any case.
int TypeFromExtension(const char* path);

// Draws srcRect of the file scaled into dstRect of dst; the caller's
// rectangles are not changed, and pixels of dst outside the drawn area keep
// their values. 0, or a negative status (IIT_ERR_*). JPEG 2000 and TPG
// files are not read yet (IIT_ERR_UNKNOWN_TYPE and IIT_ERR_NOT_DRAWN, as
// without a reader's room).
int iitReadImage(const char* path, ItlImage* dst, const ItlRect* srcRect, const ItlRect* dstRect);
// Width, height and colour components; info is written only on success.
int iitGetImageInfo(const char* path, ImageInfo* info);

// A threshold from 1.0 to 2.0 is kept halved and the previous one returned
// doubled; any other value changes nothing and gives -1.0.
float iitSetResamplingThreshold(float threshold);
// Stores the copy method (ITL_NEAREST, ITL_BILINEAR, ITL_PLAIN) unchecked
// and returns the previous one.
int iitSetInterpolationMethod(int method);

// The toolkit's JPEG reader: the whole file is decoded into the load buffer
// and the clipped source rectangle copied into the destination rectangle
// (both rectangles are clipped in place). 0 (also when nothing is left to
// draw), IIT_ERR_JPEG (no readable header), IIT_ERR_TOO_LARGE (does not fit
// the load buffer), IIT_ERR_DECODE. A greyscale file draws nothing.
int ReadJPGImage(const char* path, ItlImage* dst, ItlRect* src, ItlRect* dstRect);
