// The image toolkit's entry points and its state: one toolkit for the whole
// program, serialised by its callers.
#include "source/imagery/iit_toolkit.h"

#include <string.h>
#include <strings.h>

#include "source/imagery/iit_state.h"
#include "source/imagery/iit_tiles.h"
#include "source/imagery/jpeg_glue.h"
#include "source/imagery/lw_glue.h"
#include "source/imagery/tpglib.h"
#include "source/lsvc/lsvc.h"

// A function-local static is built on its first call, so code in any other unit that calls this
// gets the same state whatever order the units start in.
IitState& IitToolkitState(void) {
  static IitState s_state;
  return s_state;
}

namespace {

// This alias binds once, while this unit starts up, and every entry point in this file reads and
// writes the shared state through it.
IitState& s_toolkit = IitToolkitState();

}  // namespace

int iitInitToolkit(void* loadBuffer, int loadBufferSize, int cacheCount, const int* tileSizes, const int* tileCounts,
                   void** cacheMemory) {
  // The bilinear weight table is rebuilt before the buffer is checked, so it is ready even on the
  // shut-down path.
  itlInit();
  if (loadBuffer == nullptr) {
    iitShutdown();
    return IIT_ERR_NO_MEMORY;
  }
  s_toolkit.loadBuffer = static_cast<U8*>(loadBuffer);
  // A negative size is stored as 0, so every reader's size check then fails.
  s_toolkit.loadBufferSize = loadBufferSize > 0 ? loadBufferSize : 0;
  // The old caches are released first, so a second set-up replaces the earlier caches rather than
  // adding to them.
  ReleaseAllTileCaches();
  // With no caches requested, set-up succeeds with only the load buffer, and each tiled read
  // decodes its region whole into that buffer.
  if (cacheCount < 1 || tileSizes == nullptr || tileCounts == nullptr) return 0;
  return InitTileCaches(tileSizes, tileCounts, cacheMemory, cacheCount);
}

void iitShutdown(void) {
  s_toolkit.loadBuffer = nullptr;
  s_toolkit.loadBufferSize = 0;
  ReleaseAllTileCaches();
}

int iitEmptyCache(int tileSize) {
  // Only the first cache of that tile size is found; an unknown size is an argument error.
  TileCache* cache = FindTileCache(tileSize);
  if (cache == nullptr) return IIT_ERR_BAD_ARGUMENT;
  EmptyCache(cache);
  return 0;
}

int iitResizeCache(int tileSize, int tileCount, void* memory) {
  TileCache* cache = FindTileCache(tileSize);
  if (cache == nullptr) return IIT_ERR_BAD_ARGUMENT;
  return ResizeCache(cache, tileCount, memory);
}

ItlImage* iitGetImage(const char* path, const ItlRect* srcRect, int width, int height, int depth) {
  if (srcRect == nullptr || width < 1 || height < 1 || depth < 1) return nullptr;
  ItlImage* image = static_cast<ItlImage*>(H_MEMORY_pvMallocNoWait(sizeof(ItlImage)));
  if (image == nullptr) return nullptr;
  if (itlAllocateImage(image, width, height, depth, 0) == 0) {
    H_MEMORY_vFree(image);
    return nullptr;
  }
  // The whole new image is the destination, so srcRect is scaled to width x height; on any failure
  // everything made so far is freed before null is returned.
  const ItlRect whole{0, 0, width, height};
  if (iitReadImage(path, image, srcRect, &whole) != 0) {
    itlDeallocateImage(image);
    H_MEMORY_vFree(image);
    return nullptr;
  }
  return image;
}

void iitForceFileClose(void) {
  (void)TpgClose();
  (void)LwFileClose();
  CloseJPGFile();
}

int TypeFromExtension(const char* path) {
  if (path == nullptr) return 0;
  // The last dot decides: "a.tpg.JPG" gives "JPG", which matches case-insensitively and gives 1.
  const char* dot = strrchr(path, '.');
  if (dot == nullptr) return 0;
  const char* ext = dot + 1;
  if (strcasecmp(ext, "g1") == 0 || strcasecmp(ext, "jpeg") == 0 || strcasecmp(ext, "jpg") == 0) return 1;
  if (strcasecmp(ext, "g2") == 0 || strcasecmp(ext, "jp2") == 0) return 2;
  if (strcasecmp(ext, "tpg") == 0) return 3;
  return 0;
}

int ReadJPGImage(const char* path, ItlImage* dst, ItlRect* src, ItlRect* dstRect) {
  JpegDesc desc{};
  if (JpegGetFileInfo(path, &desc) != 1) {
    log_me("PHOTO: %s is not a readable JPEG", path);
    return IIT_ERR_JPEG;
  }
  // This record has no pixels, so rectangles are clipped against the file's size before anything
  // is decoded; when nothing is left to draw, 0 comes back without decoding.
  ItlImage photo{nullptr, desc.width, desc.height, desc.components, 0};
  if (itlCheckRects(&photo, dst, src, dstRect) == 0) return 0;
  // Only 3-component sources have copy routines (3 to 3 and 3 to 2 bytes).
  if (desc.components != 3) {
    log_me("PHOTO: %s has %d components: not drawn", path, desc.components);
    return IIT_ERR_DECODE;
  }
  // The size is computed in 64 bits to avoid overflow; 2048x512x3 is 3145728 bytes, which fills
  // the 3 MiB buffer exactly.
  const S64 bytes = (S64)desc.width * desc.height * desc.components;
  if (s_toolkit.loadBuffer == nullptr || bytes > s_toolkit.loadBufferSize) {
    log_me("PHOTO: %s does not fit the load buffer (%dx%d)", path, desc.width, desc.height);
    return IIT_ERR_TOO_LARGE;
  }
  desc.output = s_toolkit.loadBuffer;
  desc.outputSize = s_toolkit.loadBufferSize;
  if (JpegFileDecompress(path, &desc) != 1) {
    log_me("PHOTO: %s cannot be decoded", path);
    return IIT_ERR_DECODE;
  }
  photo.data = s_toolkit.loadBuffer;
  photo.imageSize = (unsigned)bytes;
  (void)itlCopyImage(&photo, dst, src, dstRect, s_toolkit.method);
  return 0;
}

int iitReadImage(const char* path, ItlImage* dst, const ItlRect* srcRect, const ItlRect* dstRect) {
  if (dst == nullptr || srcRect == nullptr || dstRect == nullptr) return IIT_ERR_BAD_ARGUMENT;
  // The readers clip rectangles in place, so they work on these copies and the caller's rectangles
  // stay as they were.
  ItlRect src = *srcRect, target = *dstRect;
  switch (TypeFromExtension(path)) {
    case 1:
      return ReadJPGImage(path, dst, &src, &target);
    case 2:
      return ReadJP2Image(path, dst, &src, &target);
    case 3:
      return ReadTpgImage(path, dst, &src, &target);
    default:
      return IIT_ERR_UNKNOWN_TYPE;
  }
}

int iitGetImageInfo(const char* path, ImageInfo* info) {
  if (info == nullptr) return IIT_ERR_BAD_ARGUMENT;
  switch (TypeFromExtension(path)) {
    case 1: {
      JpegDesc desc{};
      // Unlike the decoder calls, this one reports success as 0.
      if (ReadJPGInfo(path, &desc) != 0) {
        log_me("PHOTO: %s is not a readable JPEG", path);
        return IIT_ERR_FILE;
      }
      *info = ImageInfo{desc.width, desc.height, desc.components};
      return 0;
    }
    case 2: {
      if (LwMemOpen(path) != 1) {
        log_me("PHOTO: %s cannot be read", path);
        return IIT_ERR_FILE;
      }
      LwImageInfo lw{};
      const bool ok = LwGetInfo(&lw) == 1 && LwCompatible(&lw) == 1;
      // The file is closed before the result is checked, so neither outcome leaves it open.
      LwMemClose();
      if (!ok) {
        log_me("PHOTO: %s is not a JPEG 2000 photo the toolkit can read", path);
        return IIT_ERR_DECODE;
      }
      *info = ImageInfo{lw.width, lw.height, lw.components};
      return 0;
    }
    case 3: {
      TpgInfo tpg{};
      const bool ok = TpgOpen(path) == 1 && TpgGetInfo(&tpg) == 1;
      (void)TpgClose();
      if (!ok) {
        log_me("PHOTO: %s is not a readable TPG", path);
        return IIT_ERR_DECODE;
      }
      *info = ImageInfo{tpg.width, tpg.height, 3};
      return 0;
    }
    default:
      return IIT_ERR_UNKNOWN_TYPE;
  }
}

float iitSetResamplingThreshold(float threshold) {
  // The negated test also rejects NaN, since every comparison with NaN is false.
  if (!(threshold >= 1.0f && threshold <= 2.0f)) return -1.0f;
  // Values are stored halved; after setting 1.5, 0.75 is kept and the next call returns 1.5.
  const float previous = s_toolkit.threshold * 2.0f;
  s_toolkit.threshold = threshold * 0.5f;
  return previous;
}

int iitSetInterpolationMethod(int method) {
  const int previous = s_toolkit.method;
  // The method is not checked here, but when the rectangles are of equal size the copy switches to
  // ITL_PLAIN anyway.
  s_toolkit.method = method;
  return previous;
}
