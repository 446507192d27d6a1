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
// here), builds the copy library's weight table and makes cacheCount tile
// caches, cache i of tileCounts[i] tiles of tileSizes[i] pixels in the
// caller's block cacheMemory[i] (TileCacheBytes of iit_tiles.h). A null
// load buffer shuts the toolkit down and gives IIT_ERR_NO_MEMORY; else 0,
// IIT_ERR_NO_MEMORY (no cache table) or IIT_ERR_BAD_ARGUMENT (a count
// outside 1 to 1000).
int iitInitToolkit(void* loadBuffer, int loadBufferSize, int cacheCount, const int* tileSizes, const int* tileCounts,
                   void** cacheMemory);
// Forgets the load buffer and releases the caches: every read fails for
// want of room afterwards, and none touches the caches' blocks.
void iitShutdown(void);
// The first cache of that tile size emptied, or re-made with tileCount
// tiles in memory (unchanged when the count is); IIT_ERR_BAD_ARGUMENT
// without such a cache or for a count outside 1 to 1000.
int iitEmptyCache(int tileSize);
int iitResizeCache(int tileSize, int tileCount, void* memory);
// An image of width x height x depth from the memory service holding
// srcRect of the file, or null; the caller frees pixels and record.
ItlImage* iitGetImage(const char* path, const ItlRect* srcRect, int width, int height, int depth);
// Closes whatever file a reader left open.
void iitForceFileClose(void);

// 0 unrecognised, 1 JPEG (jpg, jpeg, g1), 2 JPEG 2000 (jp2, g2), 3 TPG
// (tpg); the text after the last '.', in any case.
int TypeFromExtension(const char* path);

// Draws srcRect of the file scaled into dstRect of dst; the caller's
// rectangles are not changed, and pixels of dst outside the drawn area keep
// their values. 0, or a negative status (IIT_ERR_*).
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
// the load buffer), IIT_ERR_DECODE (also a greyscale file, which no copy
// can draw).
int ReadJPGImage(const char* path, ItlImage* dst, ItlRect* src, ItlRect* dstRect);
