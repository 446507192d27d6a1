// Fuzzer of the TPG metadata reader: arbitrary bytes as a TPG file, its
// section read, every key's value fetched, and the section written back
// into a copy of the file and read again.
#include <stdio.h>

#include <vector>

#include "source/imagery/tpg_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  TpgMetadataSection section;
  TpgMetadata_InitMetadataSection(&section);
  if (TpgMetadata_Read(f, &section) == 0) {
    for (int i = 0; i < section.count; i++) {
      // A file may name one id twice: the value fetched is the first key's
      // of that id, so the buffer is sized from it.
      int elementSize = 0, count = 0;
      if (TpgMetadata_GetKeyInfo(&section, section.keys[i]->id, &elementSize, &count) != 0) continue;
      std::vector<uint8_t> value((size_t)elementSize * (size_t)count);
      (void)TpgMetadata_GetValue(&section, section.keys[i]->id, 0, count, value.data());
    }
    std::vector<uint8_t> copy(data, data + size);
    copy.resize(size + 64 * 1024);
    FILE* w = fmemopen(copy.data(), copy.size(), "r+b");
    if (w != nullptr) {
      if (TpgMetadata_Write(w, &section) == 0) {
        TpgMetadataSection again;
        TpgMetadata_InitMetadataSection(&again);
        (void)TpgMetadata_Read(w, &again);
        TpgMetadata_ReleaseMetadataSection(&again);
      }
      fclose(w);
    }
  }
  TpgMetadata_ReleaseMetadataSection(&section);
  fclose(f);
  return 0;
}
