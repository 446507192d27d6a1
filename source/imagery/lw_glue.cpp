// The JPEG 2000 glue: the decoder of source/jp2 over a file in the load
// buffer or read from its file, with memory from the memory service.
#include "source/imagery/lw_glue.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "source/imagery/iit_state.h"
#include "source/jp2/jp2_decoder.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"

namespace {

// The decoder handle and what it reads from and writes to, shared by every function below; only
// one decode is open at a time.
struct Glue {
  JP2_Decomp_Handle handle = nullptr;
  LwMemInput memory{};
  FILE* file = nullptr;
  LwOutput output{};
};
Glue s_glue;
// Counts files read into the load buffer; it goes up before the read, so a failed read is counted
// too.
long s_loads = 0;

// Returns 1 when the decoder starts, and also when the start fails without giving a handle, so the
// caller keeps its file while bProp fails every query; a failed start that left a handle ends it
// and returns 0.
int nStart(JP2_Read_Func read, long param) {
  const int st = JP2_Decompress_Start(&s_glue.handle, Lw_Malloc, 0, Lw_Free, 0, read, param);
  if (st == 0) return 1;
  log_me("PHOTO: JPEG 2000 decoder not started (%d)", st);
  if (s_glue.handle == nullptr) return 1;  // the file is there, no decoder: every query fails
  (void)JP2_Decompress_End(s_glue.handle);
  s_glue.handle = nullptr;
  return 0;
}

// Clears the handle after ending it, so a second call does nothing.
void vEnd(void) {
  if (s_glue.handle != nullptr) (void)JP2_Decompress_End(s_glue.handle);
  s_glue.handle = nullptr;
}

// Leaves value as it was when there is no decoder or the property cannot be read.
bool bProp(int id, int* value) {
  long v = 0;
  if (s_glue.handle == nullptr || JP2_Decompress_GetProp(s_glue.handle, id, &v, 0, 0) != 0) return false;
  *value = (int)v;
  return true;
}

}  // namespace

// Reads the whole file into the tail of the load buffer and starts the decoder on it; e.g. a
// 1000-byte buffer and a 300-byte file put the file at offset 700.
int LwMemOpen(const char* path) {
  s_glue.memory = LwMemInput{};
  s_glue.handle = nullptr;
  FILE* f = path != nullptr ? PLATFORM_pFileOpen(path, "rb") : nullptr;
  if (f == nullptr) return 0;
  const IitState& st = IitToolkitState();
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  // Refuses a size that cannot be measured, a failed seek back to the start, a missing buffer or a
  // file larger than the buffer.
  if (size < 0 || fseek(f, 0, SEEK_SET) != 0 || st.loadBuffer == nullptr || size > st.loadBufferSize) {
    if (size > st.loadBufferSize) log_me("PHOTO: %s does not fit the load buffer (%ld bytes)", path, size);
    fclose(f);
    return 0;
  }
  U8* at = st.loadBuffer + (st.loadBufferSize - size);
  s_loads++;
  const bool read = fread(at, 1, (size_t)size, f) == (size_t)size;
  fclose(f);
  if (!read) return 0;
  // The memory input is set only after a complete read, so LwMemBytes reports 0 otherwise.
  s_glue.memory = LwMemInput{(int)size, at};
  const int started = nStart(Lw_Decomp_MemRead, (long)&s_glue.memory);
  // The file is in memory already: the decoder reads it there instead of
  // keeping a second copy in the memory service's blocks, whose few large
  // ones a big photo would use up.
  if (s_glue.handle != nullptr) (void)JP2_Decompress_SetProp(s_glue.handle, JP2_PROP_CACHE_STYLE, 0);
  return started;
}

namespace {

// The description of the file described last, with its size and time of
// change: a read of the same file, unchanged, opens nothing.
struct Described {
  char path[260] = "";
  off_t size = -1;
  struct timespec changed {};
  LwImageInfo info{};
};
Described s_described;

// Compares size and change time down to the nanosecond.
bool bSameFile(const struct stat& st) {
  return st.st_size == s_described.size && st.st_mtim.tv_sec == s_described.changed.tv_sec &&
         st.st_mtim.tv_nsec == s_described.changed.tv_nsec;
}

}  // namespace

// Answers from the cache when the same path names an unchanged file that still fits the load
// buffer; otherwise reads the header through a decoder over the open file, which is closed again
// before returning.
int LwReadInfo(const char* path, LwImageInfo* info) {
  struct stat file {};
  const bool bStat = path != nullptr && stat(PLATFORM_sResolvePath(path).c_str(), &file) == 0;
  const IitState& st = IitToolkitState();
  if (bStat && strcmp(path, s_described.path) == 0 && bSameFile(file) && st.loadBuffer != nullptr &&
      file.st_size <= st.loadBufferSize) {
    *info = s_described.info;
    return 1;
  }
  // Cleared first, so a failed read leaves no stale description behind.
  s_described.path[0] = 0;
  FILE* f = path != nullptr ? PLATFORM_pFileOpen(path, "rb") : nullptr;
  if (f == nullptr) return 0;
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size < 0 || st.loadBuffer == nullptr || size > st.loadBufferSize) {
    if (size > st.loadBufferSize) log_me("PHOTO: %s does not fit the load buffer (%ld bytes)", path, size);
    fclose(f);
    return 0;
  }
  s_glue.file = f;
  s_glue.handle = nullptr;
  const int ok = nStart(Lw_Decomp_Read, (long)&s_glue.file) == 1 ? LwGetInfo(info) : 0;
  (void)LwFileClose();
  // Cached only when stat succeeded and the path fits the array with its terminator; the same file
  // under another path string is read again.
  if (ok == 1 && bStat && strlen(path) < sizeof s_described.path) {
    strcpy(s_described.path, path);
    s_described.size = file.st_size;
    s_described.changed = file.st_mtim;
    s_described.info = *info;
  }
  return ok;
}

// The decoder reads the file on demand through Lw_Decomp_Read; the file stays open until
// LwFileClose.
int LwFileOpen(const char* path) {
  s_glue.file = nullptr;
  s_glue.handle = nullptr;
  s_glue.file = path != nullptr ? PLATFORM_pFileOpen(path, "rb") : nullptr;
  if (s_glue.file == nullptr) return 0;
  return nStart(Lw_Decomp_Read, (long)&s_glue.file);
}

// All seven properties must be read. A tile count of 0 means a single tile covering the image;
// otherwise the tile height must be read, while a failed tile width leaves it at 0. Any failure
// ends the decoder.
int LwGetInfo(LwImageInfo* info) {
  LwImageInfo i{};
  const bool ok = bProp(JP2_PROP_WIDTH, &i.width) && bProp(JP2_PROP_HEIGHT, &i.height) &&
                  bProp(JP2_PROP_COMPONENTS, &i.components) && bProp(JP2_PROP_PRECISION, &i.precision) &&
                  bProp(JP2_PROP_NO_PRECISION, &i.noPrecision) && bProp(JP2_PROP_COLOUR_SPACE, &i.colourSpace) &&
                  bProp(JP2_PROP_TILES, &i.tiles);
  if (ok && i.tiles == 0) {
    i.tiles = 1, i.tileWidth = i.width, i.tileHeight = i.height;
    *info = i;
    return 1;
  }
  if (ok) {
    (void)bProp(JP2_PROP_TILE_WIDTH, &i.tileWidth);
    if (bProp(JP2_PROP_TILE_HEIGHT, &i.tileHeight)) {
      *info = i;
      return 1;
    }
  }
  vEnd();
  return 0;
}

int LwCompatible(const LwImageInfo* info) {
  return info->precision == 8 && info->noPrecision != 1 && (info->colourSpace == 10 || info->colourSpace == 20) ? 1 : 0;
}

int LwDecompress(ItlImage* out, const ItlRect* region, int factor) {
  if (s_glue.handle == nullptr) return 0;
  // Kept in s_glue so the pointer given to the decoder stays valid for the whole decode.
  s_glue.output = LwOutput{out->width, out->height, out->depth, out->data};
  int st = JP2_Decompress_SetProp(s_glue.handle, JP2_PROP_WRITE_PARAM, (long)&s_glue.output);
  if (st == 0) st = JP2_Decompress_SetProp(s_glue.handle, JP2_PROP_WRITE, (long)&Lw_Decomp_Write);
  if (st == 0) st = JP2_Decompress_SetProp(s_glue.handle, JP2_PROP_REDUCE, factor);
  // The region goes as start and end-exclusive bounds: left 100, width 50 gives columns 100 to
  // 150.
  if (st == 0)
    st = JP2_Decompress_Region(s_glue.handle, (U32)region->left, (U32)(region->left + region->width), (U32)region->top,
                               (U32)(region->top + region->height));
  if (st == 0) return 1;
  log_me("PHOTO: JPEG 2000 region %d,%d %dx%d at 1/%d not decoded (%d%s)", region->left, region->top, region->width,
         region->height, factor, st, st == JP2_ERR_MALFORMED ? ": malformed codestream" : "");
  // After a failed decode every later call returns 0 until the file is opened again.
  vEnd();
  return 0;
}

void LwMemClose(void) { vEnd(); }

// Returns fclose's result, or 0 when no file is open.
int LwFileClose(void) {
  vEnd();
  if (s_glue.file == nullptr) return 0;
  const int r = fclose(s_glue.file);
  s_glue.file = nullptr;
  return r;
}

long LwFilesLoaded(void) { return s_loads; }

int LwMemBytes(void) { return s_glue.memory.data != nullptr ? s_glue.memory.size : 0; }

// A size of 0 or less gets no block and is logged like a failed allocation.
void* Lw_Malloc(long size, long) {
  void* block = size > 0 ? H_MEMORY_pvMallocNoWait((size_t)size) : nullptr;
  if (block == nullptr) log_me("PHOTO: JPEG 2000 decoder: no memory block of %ld bytes", size);
  return block;
}

int Lw_Free(void* block, long) {
  H_MEMORY_vFree(block);
  return 0;
}

// input holds the address of a FILE pointer; a position beyond the range of long, or a failed
// seek, reads nothing.
long Lw_Decomp_Read(U8* buffer, U32 position, U32 count, long input) {
  FILE* f = input != 0 ? *(FILE**)input : nullptr;
  if (f == nullptr || position > 0x7FFFFFFFu || fseek(f, (long)position, SEEK_SET) != 0) return 0;
  return (long)fread(buffer, 1, count, f);
}

// A read that runs past the end copies what is there, zero-fills the rest and returns the bytes
// copied: with size 100, position 90 and count 20, 10 bytes are copied, 10 zeroed, and 10 is
// returned.
long Lw_Decomp_MemRead(U8* buffer, U32 position, U32 count, long input) {
  const LwMemInput* in = (const LwMemInput*)input;
  if (in == nullptr || in->data == nullptr || position >= (U32)in->size) return 0;
  const U32 left = (U32)in->size - position;
  if (count <= left) {
    memcpy(buffer, in->data + position, count);
    return (long)count;
  }
  memset(buffer, 0, count);
  memcpy(buffer, in->data + position, left);
  return (long)left;
}

// Writes a run of one channel's samples along a line; successive samples land depth bytes apart in
// the interleaved pixels. Returns -3 when no output is given.
int Lw_Decomp_Write(const U8* samples, U16 channel, U32 line, U32 x, U32 count, long output) {
  const LwOutput* out = (const LwOutput*)output;
  if (out == nullptr) return -3;
  // Samples outside the image or its channels have no place: dropped.
  if ((int)channel >= out->depth || line >= (U32)out->height || x >= (U32)out->width) return 0;
  // Cuts the run at the right edge: width 100, x 95, count 10 writes 5.
  if (count > (U32)out->width - x) count = (U32)out->width - x;
  U8* to = out->data + ((size_t)line * out->width + x) * out->depth + channel;
  for (U32 i = 0; i < count; i++, to += out->depth) *to = samples[i];
  return 0;
}
