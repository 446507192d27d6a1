// Writes a texture-link index file ("D2T"): the 28-byte header (levels,
// entries per level, five level offsets) and the 32-byte entries, level by
// level in tile order, little-endian. Used by tools/terraingen and by the
// tests.
#pragma once

#include "tools/terraingen/dds_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace terraingen {

struct TextureLink {
  std::string photo;  // up to 16 characters; empty: no photo
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// links[level][tile]; every level holds the same number of entries.
inline std::vector<uint8_t> EncodeTextureLinks(const std::vector<std::vector<TextureLink>>& links) {
  const uint32_t levels = (uint32_t)links.size();
  const uint32_t tiles = levels > 0 ? (uint32_t)links[0].size() : 0;
  Bytes o;
  o.u32(levels);
  o.u32(tiles);
  for (uint32_t i = 0; i < 5; ++i) o.u32(i < levels ? 28 + i * tiles * 32 : 0);
  for (const auto& level : links)
    for (const TextureLink& l : level) {
      o.chars(l.photo, 16);
      o.u32((uint32_t)l.left);
      o.u32((uint32_t)l.top);
      o.u32((uint32_t)l.width);
      o.u32((uint32_t)l.height);
    }
  return o.b;
}

}  // namespace terraingen
