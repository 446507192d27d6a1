// Writes a TPG file from an RGB picture: the picture is cut into T x T
// tiles (edge tiles clipped), each tile encoded by libjpeg (three
// components, the tile's own size, fixed Huffman tables so that the tiles'
// leading bytes are alike), then the 52-byte header, the tile table (one
// 24-byte record per tile, row after row), the shared header and the tile
// data. Used by tools/tpggen and by the tests.
#pragma once

#include <jpeglib.h>
#include <stdio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tpggen {

enum class SharedHeader {
  Common,   // the longest prefix common to all tile streams, up to the frame header
  Builtin,  // offset 0, length 10: FF D8 FF E0 00 10 'JFIF'
  None,     // length 0: whole streams per tile
};

struct Options {
  int tile = 256;
  SharedHeader mode = SharedHeader::Common;
  std::set<std::pair<int, int>> empty;  // (column, row) of tiles written without data
  std::string magic = "TPG100a0";
  int quality = 80;
  // Keys of the metadata section written after the tiles (none: no
  // section): id, element size and the value's bytes.
  struct Key {
    int32_t id, elementSize;
    std::vector<uint8_t> value;
  };
  std::vector<Key> metadata;
};

// One JPEG stream of w x h RGB pixels (grey ones with components 1) taken
// from rows of stride bytes.
inline std::vector<uint8_t> EncodeJpeg(const uint8_t* rgb, size_t stride, int w, int h, int quality,
                                       int components = 3) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  c.optimize_coding = FALSE;
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < h; y++) {
    JSAMPROW row = const_cast<uint8_t*>(rgb + (size_t)y * stride);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}

// The offset of the first frame header (SOF0 to SOF15 but DHT, JPG, DAC)
// of a stream; its length when none.
inline size_t FramePosition(const std::vector<uint8_t>& s) {
  size_t i = 2;
  while (i + 4 <= s.size() && s[i] == 0xFF) {
    const uint8_t m = s[i + 1];
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return i;
    i += 2 + ((size_t)s[i + 2] << 8 | s[i + 3]);
  }
  return s.size();
}

inline void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int k = 0; k < 4; k++) b[at + k] = (uint8_t)((uint32_t)v >> (8 * k));
}

// The whole file; streams (or null) receives each tile's full JPEG stream,
// row after row (empty for a tile written without data).
inline std::vector<uint8_t> Write(const uint8_t* rgb, int width, int height, const Options& o,
                                  std::vector<std::vector<uint8_t>>* streams = nullptr) {
  const int T = o.tile, across = (width + T - 1) / T, down = (height + T - 1) / T;
  std::vector<std::vector<uint8_t>> tiles;
  for (int r = 0; r < down; r++) {
    for (int c = 0; c < across; c++) {
      const int w = std::min(T, width - c * T), h = std::min(T, height - r * T);
      if (o.empty.count({c, r}) != 0) tiles.emplace_back();
      else tiles.push_back(EncodeJpeg(rgb + ((size_t)r * T * width + (size_t)c * T) * 3, (size_t)width * 3, w, h,
                                      o.quality));
    }
  }
  std::vector<uint8_t> shared;
  if (o.mode == SharedHeader::Builtin) {
    static const uint8_t kJfif[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    shared.assign(kJfif, kJfif + 10);
  } else if (o.mode == SharedHeader::Common) {
    bool first = true;
    for (const auto& t : tiles) {
      if (t.empty()) continue;
      if (first) {
        shared.assign(t.begin(), t.begin() + (long)FramePosition(t));
        first = false;
        continue;
      }
      size_t n = 0;
      while (n < shared.size() && n < t.size() && shared[n] == t[n]) n++;
      shared.resize(n);
    }
  }
  const size_t tableAt = 52, sharedAt = tableAt + tiles.size() * 24;
  std::vector<uint8_t> file(sharedAt, 0);
  std::memcpy(file.data(), o.magic.data(), std::min<size_t>(8, o.magic.size()));
  Put32(file, 8, T);
  Put32(file, 20, width);
  Put32(file, 24, height);
  Put32(file, 28, across);
  Put32(file, 32, down);
  Put32(file, 36, (int32_t)tableAt);
  Put32(file, 40, o.mode == SharedHeader::Common ? (int32_t)sharedAt : 0);
  Put32(file, 44, (int32_t)shared.size());
  if (o.mode == SharedHeader::Common) file.insert(file.end(), shared.begin(), shared.end());
  for (size_t i = 0; i < tiles.size(); i++) {
    const int c = (int)(i % across), r = (int)(i / across);
    const size_t rec = tableAt + i * 24;
    Put32(file, rec, c * T);
    Put32(file, rec + 4, r * T);
    Put32(file, rec + 8, std::min(T, width - c * T));
    Put32(file, rec + 12, std::min(T, height - r * T));
    if (tiles[i].empty()) continue;
    Put32(file, rec + 16, (int32_t)file.size());
    Put32(file, rec + 20, (int32_t)(tiles[i].size() - shared.size()));
    file.insert(file.end(), tiles[i].begin() + (long)shared.size(), tiles[i].end());
  }
  if (!o.metadata.empty()) {
    // "0100", the key count, the directory, the values in key order.
    const size_t start = file.size();
    Put32(file, 48, (int32_t)start);
    file.insert(file.end(), {'0', '1', '0', '0'});
    file.resize(file.size() + 4 + o.metadata.size() * 16);
    Put32(file, start + 4, (int32_t)o.metadata.size());
    for (size_t i = 0; i < o.metadata.size(); i++) {
      const Options::Key& k = o.metadata[i];
      const size_t e = start + 8 + i * 16;
      Put32(file, e, k.id);
      Put32(file, e + 4, k.elementSize);
      Put32(file, e + 8, (int32_t)(file.size() - start));
      Put32(file, e + 12, k.elementSize > 0 ? (int32_t)(k.value.size() / (size_t)k.elementSize) : 0);
      file.insert(file.end(), k.value.begin(), k.value.end());
    }
  }
  if (streams != nullptr) *streams = std::move(tiles);
  return file;
}

}  // namespace tpggen
