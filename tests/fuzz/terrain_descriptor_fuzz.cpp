// Fuzzer of the dataset descriptor reader: arbitrary bytes as a descriptor
// file, and the same bytes laid over a sound descriptor with supertiles,
// through the bounds reader, the open and the point, rectangle and file
// queries of whatever opened.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_host_root.h"
#include "source/terrain/dataset_mgr.h"
#include "tools/terraingen/dds_writer.h"

namespace {

const std::string& Root() {
  static const std::string root = [] {
    FUZZ_vTempHostRoot("terrain_descriptor");
    return FUZZ_sHostRootBase();
  }();
  return root;
}

void Exercise(const std::vector<uint8_t>& bytes) {
  FILE* f = fopen((Root() + "/FUZZ.DDS").c_str(), "wb");
  if (f == nullptr) abort();
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  DamExtents e;
  (void)DatasetMgr_ReadDatasetBounds("/FUZZ.DDS", &e);
  if (DatasetMgr_OpenDataset("/FUZZ.DDS") != 1) return;
  const DamHeader& h = gDatasetMgr.header;
  const double xs[] = {0.0, 50.0, h.extents.west - h.originX, h.extents.east - h.originX, -1e9};
  for (double x : xs) (void)DatasetMgr_FindTileByPos(x, x);
  S32 out[32];
  for (S32 mode = 0; mode < 3; ++mode) {
    DamRect r{h.extents.west, h.extents.south, h.extents.east, h.extents.north};
    (void)DatasetMgr_GetTilesInRect(&r, mode, out, 32);
  }
  char path[DAM_PATH_CHARS];
  U32 offset;
  for (S32 t = -1; t <= gDatasetMgr.tileCount && t < 64; ++t) {
    (void)DatasetMgr_GetTileFileInfo(t, path, &offset);
    DatasetMgr_InitTileInfoFix(t);
  }
  for (S32 s = 0; s < gDatasetMgr.supertileCount && s < 64; ++s) DatasetMgr_InitSupertileInfoFix(s);
  DatasetMgr_CloseDataset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> sound =
      terraingen::EncodeDescriptor(terraingen::GridDataset(3, 3, 100.0, 1000.0, 2000.0, 2));
  Exercise(std::vector<uint8_t>(data, data + size));
  std::vector<uint8_t> laid = sound;
  for (size_t i = 0; i < size && i < laid.size(); ++i) laid[i] ^= data[i];
  if (size > laid.size()) laid.resize(size > 4096 ? 4096 : size);
  Exercise(laid);
  return 0;
}
