// Writes a terrain dataset descriptor ("DDS"): the 112-byte header, the
// 80-byte tile records, the 8-byte placement entries and the 64-byte
// supertile records, little-endian field by field. Used by tools/terraingen
// and by the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace terraingen {

struct Extents {
  double west = 0, south = 0, east = 0, north = 0;
  uint32_t reserved0 = 0, reserved1 = 0;
};

struct Tile {
  std::string name;  // up to 15 characters (16 are written unterminated)
  Extents extents;   // dataset coordinates
  float zMin = 0, zMax = 0;
  double gridStep = 1.0;
  uint16_t gridSize = 65;
  uint16_t stages = 1;
  int32_t dataSize = 0;
  uint16_t supertile = 0;  // placement: the supertile whose file holds it
  uint32_t offset = 0;     // placement: its data's offset in that file
};

struct Supertile {
  Extents extents;   // dataset coordinates
  std::string name;  // up to 8 characters
  float zMin = 0, zMax = 0;
  uint16_t firstPart = 0;
  uint16_t count = 0;
  uint32_t firstBase = 0;
};

struct Dataset {
  Extents extents;  // world coordinates
  std::string version = "DNV200a0";
  double originX = 0, originY = 0;
  float zMin = 0, zMax = 0;
  double resolution = 1.0;
  uint16_t format = 0;
  uint16_t textureKinds = 0;
  uint16_t superCols = 0, superRows = 0;
  std::vector<Tile> tiles;
  std::vector<Supertile> supertiles;  // superCols x superRows of them
  std::optional<int32_t> tileCount;  // written instead of the number of tiles when set
};

class Bytes {
 public:
  std::vector<uint8_t> b;
  void u16(uint16_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
  }
  void u32(uint32_t v) {
    u16((uint16_t)v);
    u16((uint16_t)(v >> 16));
  }
  void u64(uint64_t v) {
    u32((uint32_t)v);
    u32((uint32_t)(v >> 32));
  }
  void f32(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    u32(u);
  }
  void f64(double d) {
    uint64_t u;
    memcpy(&u, &d, 8);
    u64(u);
  }
  void chars(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) b.push_back(i < s.size() ? (uint8_t)s[i] : 0);
  }
  void extents(const Extents& e) {
    u32(e.reserved0);
    u32(e.reserved1);
    f64(e.west);
    f64(e.south);
    f64(e.east);
    f64(e.north);
  }
};

constexpr uint32_t HEADER_BYTES = 112;
constexpr uint32_t TILE_BYTES = 80;
constexpr uint32_t PLACEMENT_BYTES = 8;
constexpr uint32_t SUPERTILE_BYTES = 64;

inline std::vector<uint8_t> EncodeDescriptor(const Dataset& d) {
  const uint32_t tiles = (uint32_t)d.tiles.size();
  const uint32_t tileOffset = HEADER_BYTES;
  const uint32_t placementOffset = tileOffset + tiles * TILE_BYTES;
  const uint32_t supertileOffset = placementOffset + tiles * PLACEMENT_BYTES;
  Bytes o;
  o.extents(d.extents);
  o.chars(d.version, 8);
  o.f64(d.originX);
  o.f64(d.originY);
  o.f32(d.zMin);
  o.f32(d.zMax);
  o.u32(0);
  o.u32(0);
  o.f64(d.resolution);
  o.u32(d.tileCount ? (uint32_t)*d.tileCount : tiles);
  o.u16(d.format);
  o.u16(d.textureKinds);
  o.u16(d.superCols);
  o.u16(d.superRows);
  o.u32(tileOffset);
  o.u32(placementOffset);
  o.u32(supertileOffset);
  for (const Tile& t : d.tiles) {
    o.chars(t.name, 16);
    o.extents(t.extents);
    o.f32(t.zMin);
    o.f32(t.zMax);
    o.f64(t.gridStep);
    o.u16(t.gridSize);
    o.u16(t.stages);
    o.u32((uint32_t)t.dataSize);
  }
  for (const Tile& t : d.tiles) {
    o.u16(0);
    o.u16(t.supertile);
    o.u32(t.offset);
  }
  for (const Supertile& s : d.supertiles) {
    o.extents(s.extents);
    o.chars(s.name, 8);
    o.f32(s.zMin);
    o.f32(s.zMax);
    o.u16(s.firstPart);
    o.u16(s.count);
    o.u32(s.firstBase);
  }
  return o.b;
}

// A grid of cols x rows square tiles of edge `size` (dataset coordinates
// from 0, 0), named "T<col>_<row>" (or another first letter), with the
// world extents and origin set to match. With supertiles each supertile
// holds a block of superEdge x superEdge tiles, stored one after the other
// in its file "S<col>_<row>".
inline Dataset GridDataset(int cols, int rows, double size, double originX, double originY, int superEdge = 0,
                           char letter = 'T') {
  Dataset d;
  d.originX = originX;
  d.originY = originY;
  d.extents = Extents{originX, originY, originX + cols * size, originY + rows * size};
  d.resolution = size / 64;
  if (superEdge <= 0) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        Tile t;
        t.name = letter + std::to_string(c) + "_" + std::to_string(r);
        t.extents = Extents{c * size, r * size, (c + 1) * size, (r + 1) * size};
        t.gridStep = d.resolution;
        d.tiles.push_back(t);
      }
    return d;
  }
  const int scols = (cols + superEdge - 1) / superEdge;
  const int srows = (rows + superEdge - 1) / superEdge;
  d.superCols = (uint16_t)scols;
  d.superRows = (uint16_t)srows;
  for (int sr = 0; sr < srows; ++sr)
    for (int sc = 0; sc < scols; ++sc) {
      Supertile s;
      s.name = "S" + std::to_string(sc) + "_" + std::to_string(sr);
      s.firstBase = (uint32_t)d.tiles.size();
      const int c0 = sc * superEdge, r0 = sr * superEdge;
      const int c1 = std::min(cols, c0 + superEdge), r1 = std::min(rows, r0 + superEdge);
      s.extents = Extents{c0 * size, r0 * size, c1 * size, r1 * size};
      uint32_t offset = 0;
      for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
          Tile t;
          t.name = letter + std::to_string(c) + "_" + std::to_string(r);
          t.extents = Extents{c * size, r * size, (c + 1) * size, (r + 1) * size};
          t.gridStep = d.resolution;
          t.supertile = (uint16_t)d.supertiles.size();
          t.offset = offset;
          offset += 4096;
          d.tiles.push_back(t);
        }
      s.count = (uint16_t)(d.tiles.size() - s.firstBase);
      d.supertiles.push_back(s);
    }
  return d;
}

}  // namespace terraingen
