// Tile files for the terrain tests, written from a known height function:
// a tilted plane with a ridge along one grid line, under a water surface
// over its low corner. Both triangle trees are written node by node with
// every child-reference form (records side by side, in other blocks, or
// left out where the surface below them is flat), both value scales, stored
// and inherited errors and water levels; blocks fixed-size, variable-size
// raw or zlib-compressed. The tests check the library against the height
// function itself, never against what this writer computed.
#pragma once

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tilegen {

// Heights in units at grid point (gx, gy): linear within every grid cell
// half, so the mesh interpolates it exactly. Grid heights are multiples of
// 1/4 unit.
inline double Height(double gx, double gy) {
  const double ridge = std::max(0.0, 4.0 - std::fabs(gx - 16.0));
  return 0.25 * gx + 0.5 * gy - 12.0 + ridge;
}
// The water surface (units): flat, over the corner where the plane is low.
constexpr double kWater = -8.0;

inline int32_t Fix(double v) { return (int32_t)std::floor(v * 8.0 + 0.5); }

enum class Blocks { Fixed, Raw, Zlib };

struct Stream {
  std::vector<uint8_t> bytes;
  uint16_t size = 0, coding = 0;
};

struct Options {
  int gridSize = 33;          // 2^k + 1
  int levelsOverride = -1;    // header's level count when >= 0
  Blocks blocks = Blocks::Raw;
  int blockSize = 4096;
  bool normals = false;
  uint32_t base = 0;          // bytes before the tile (a ".tdm" file)
  // kind-1 auxiliary entries, 4 levels each (1/16 unit): the surface at kWater
  std::vector<int32_t> water = {-128, -128, -128, -128};
  int extraAuxKind = 0;       // an entry of another kind first when nonzero
  std::vector<uint8_t> validity;  // uncompressed validity bits, empty: none
  int stages = 0;
  Stream rgb, hmap, shade;
  float hmapLow = 0, hmapHigh = 0;
  bool storeSecondaries = true;
  // Children in blocks of their own only every 7 levels (about 260 blocks
  // for a full tree of 65 x 65 points, within a tile's 1024), not also at
  // most levels 1 modulo 4.
  bool fewBlocks = false;
  // Heights and water at grid points (units); the defaults above.
  std::function<double(double, double)> height = Height;
  double water_level = kWater;
  // The lowest and highest height of the tile (units), in its header.
  double lowest = -16.0, highest = 20.0;
};

struct Tile {
  std::vector<uint8_t> bytes;  // the whole file
  int blocks0 = 0, blocks1 = 0, levels = 0;
  std::vector<uint32_t> blockStarts;  // where each block lies in the file
  uint32_t blockOffsetTable = 0;      // file position of the offsets (variable blocks)
};

namespace detail {

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void set16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
inline void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}
inline void setf(std::vector<uint8_t>& b, size_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  set32(b, at, v);
}
inline void setd(std::vector<uint8_t>& b, size_t at, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  set32(b, at, (uint32_t)v);
  set32(b, at + 4, (uint32_t)(v >> 32));
}

struct P {
  int x, y;
};

struct Writer {
  const Options& o;
  int levels;
  std::vector<std::vector<uint8_t>> blocks;
  int32_t waterFix;

  int32_t z(P p) const { return Fix(o.height(p.x, p.y)); }

  struct Node {
    P a, b, c;
    int level;
    uint32_t path;
  };
  static P mid(const Node& n) { return P{(n.b.x + n.c.x) / 2, (n.b.y + n.c.y) / 2}; }
  Node child(const Node& n, int side) const {
    const bool takesC = (side == 1 && n.level % 2 == 0) || (side == 0 && n.level % 2 == 1);
    Node c;
    c.a = mid(n);
    c.b = takesC ? n.c : n.a;
    c.c = takesC ? n.a : n.b;
    c.level = n.level + 1;
    c.path = n.path * 2 + (uint32_t)side;
    return c;
  }
  int32_t delta(const Node& n) const { return z(mid(n)) - ((z(n.b) + z(n.c)) >> 1); }
  // The error of n's long-edge midpoint (1/8 unit): the largest deviation
  // below it on both sides of that edge, the triangle on the far side
  // being of the other tree or of the neighbouring tile (the height
  // function goes on past the tile). Both triangles that split at a point
  // then carry the same error, and a parent at least its children's, so
  // the refinement splits both or neither: two tiles, and the two trees of
  // one, meet without gaps.
  int32_t err(const Node& n) const { return vertexErr(n.a, n.b, n.c, n.level); }
  int32_t vertexErr(P apex, P b, P c, int level) const {
    const P m{(b.x + c.x) / 2, (b.y + c.y) / 2};
    const auto key = std::make_pair(m.x, m.y);
    if (const auto found = errors.find(key); found != errors.end()) return found->second;
    int32_t e = std::abs(z(m) - ((z(b) + z(c)) >> 1));
    if (level < levels) {
      const P across{b.x + c.x - apex.x, b.y + c.y - apex.y};
      for (const P x : {apex, across})
        for (const P y : {b, c}) e = std::max(e, vertexErr(m, x, y, level + 1));
    }
    errors.emplace(key, e);
    return e;
  }
  mutable std::map<std::pair<int, int>, int32_t> errors;
  // A child may be left out where nothing below it deviates.
  bool omit(const Node& n, int side) const {
    const Node c = child(n, side);
    if (err(c) != 0) return false;
    return ((c.path * 2654435761u) >> 7) % 3 != 0;
  }
  bool remote(const Node& n, int side, int blockRootLevel) const {
    const int lc = n.level + 1;
    if (lc - blockRootLevel >= 7) return true;
    if (o.fewBlocks) return false;
    return lc % 4 == 1 && ((n.path + (uint32_t)side) % 3 != 0);
  }

  // The record of n and its local descendants; remote children get blocks.
  std::vector<uint8_t> encode(const Node& n, int32_t parentErr, int blockRootLevel) {
    std::vector<uint8_t> r;
    const int32_t d = delta(n);
    const int32_t e = err(n);
    const bool hasSec = o.storeSecondaries && n.level % 3 == 0;
    const int32_t sec = waterFix;
    bool scale4 = d % 4 == 0 && (!hasSec || sec % 4 == 0) && d / 4 >= -128 && d / 4 <= 127;
    if (n.level % 5 == 2) scale4 = false;  // both scales in every tile
    auto enc = [&](int32_t v) { return scale4 ? v / 4 : v * 2; };
    auto encErr = [&](int32_t v) { return scale4 ? (v + 3) / 4 : v * 2; };
    const int32_t storedErr = encErr(e);
    const int32_t decodedErr = scale4 ? storedErr * 4 : storedErr >> 1;
    bool inherit = !hasSec && n.level > 1 && parentErr == decodedErr;
    // An inherited error must equal what the parent decoded.
    uint8_t flags = scale4 ? 0x80 : 0;
    const int32_t dv = enc(d);
    const bool small = dv >= -128 && dv <= 127;
    if (small) flags |= 0x10;
    bool smallErr = storedErr <= 255;
    if (hasSec) flags |= 0x60;
    else if (inherit) flags |= 0x40;
    else if (smallErr) flags |= 0x20;
    // children
    bool exists[2] = {false, false}, far[2] = {false, false};
    if (n.level < levels)
      for (int s = 0; s < 2; s++) {
        exists[s] = !omit(n, s);
        far[s] = exists[s] && remote(n, s, blockRootLevel);
      }
    int code = 0;
    if (exists[0] && exists[1]) code = far[0] && far[1] ? 15 : far[0] ? 7 : far[1] ? 11 : 3;
    else if (exists[0]) code = far[0] ? 5 : 1;
    else if (exists[1]) code = far[1] ? 10 : 2;
    flags |= (uint8_t)code;
    r.push_back(flags);
    if (hasSec) put16(r, (uint16_t)(int16_t)enc(sec));
    if (small) r.push_back((uint8_t)(int8_t)dv);
    else put16(r, (uint16_t)(int16_t)dv);
    if (hasSec || !inherit) {
      if (!hasSec && smallErr) r.push_back((uint8_t)storedErr);
      else put16(r, (uint16_t)std::min(storedErr, 65535));
    }
    if (o.normals) put16(r, (uint16_t)((n.level * 37) & 0x3F80));
    const int32_t myErr = (flags & 0x40) && !(hasSec) ? parentErr : decodedErr;
    std::vector<uint8_t> local[2];
    uint32_t ref[2] = {0, 0};
    for (int s = 0; s < 2; s++) {
      if (!exists[s]) continue;
      if (far[s]) {
        const int number = (int)blocks.size();
        blocks.emplace_back();
        std::vector<uint8_t> sub = encode(child(n, s), myErr, n.level + 1);
        blocks[(size_t)number] = sub;
        ref[s] = ((uint32_t)number << 14);
      } else {
        local[s] = encode(child(n, s), myErr, blockRootLevel);
      }
    }
    auto put24 = [&](uint32_t v) {
      r.push_back((uint8_t)v);
      r.push_back((uint8_t)(v >> 8));
      r.push_back((uint8_t)(v >> 16));
    };
    switch (code) {
      case 1: r.insert(r.end(), local[0].begin(), local[0].end()); break;
      case 2: r.insert(r.end(), local[1].begin(), local[1].end()); break;
      case 3:
        put16(r, (uint32_t)local[0].size());
        r.insert(r.end(), local[0].begin(), local[0].end());
        r.insert(r.end(), local[1].begin(), local[1].end());
        break;
      case 5: put24(ref[0]); break;
      case 7:
        put24(ref[0]);
        r.insert(r.end(), local[1].begin(), local[1].end());
        break;
      case 10: put24(ref[1]); break;
      case 11:
        put24(ref[1]);
        r.insert(r.end(), local[0].begin(), local[0].end());
        break;
      case 15:
        put24(ref[0]);
        put24(ref[1]);
        break;
      default: break;
    }
    return r;
  }
};

}  // namespace detail

// Node codes and values the file used, for the tests that want every form.
inline Tile Write(const Options& o) {
  using namespace detail;
  const int n = o.gridSize - 1;
  int k = 0;
  while ((1 << k) < n) k++;
  const int levels = 2 * k;
  Writer w{o, levels, {}, Fix(o.water_level), {}};
  const P v[4] = {{0, 0}, {n, 0}, {n, n}, {0, n}};
  // tree 0: apex V0, B = V1, C = V3; tree 1: apex V2, B = V3, C = V1
  const Writer::Node roots[2] = {{v[0], v[1], v[3], 1, 0}, {v[2], v[3], v[1], 1, 0}};
  int counts[2];
  for (int t = 0; t < 2; t++) {
    const size_t first = w.blocks.size();
    w.blocks.emplace_back();
    std::vector<uint8_t> root = w.encode(roots[t], 0, 1);
    w.blocks[first] = root;
    counts[t] = (int)(w.blocks.size() - first);
  }
  Tile tile;
  tile.blocks0 = counts[0];
  tile.blocks1 = counts[1];
  tile.levels = o.levelsOverride >= 0 ? o.levelsOverride : levels;
  std::vector<uint8_t> f(o.base, 0xA5);
  const size_t h = f.size();
  f.resize(h + 192, 0);
  auto rel = [&]() { return (uint32_t)(f.size() - h); };
  setd(f, h + 40, o.lowest);
  setd(f, h + 48, o.highest);
  for (int i = 0; i < 4; i++) {
    set32(f, h + 56 + 12 * i, (uint32_t)v[i].x);
    set32(f, h + 60 + 12 * i, (uint32_t)v[i].y);
    setf(f, h + 64 + 12 * i, (float)o.height(v[i].x, v[i].y));
  }
  set16(f, h + 104, (uint32_t)o.gridSize);
  f[h + 106] = (uint8_t)tile.levels;
  f[h + 107] = o.normals ? 1 : 0;
  set16(f, h + 116, (uint32_t)counts[0]);
  set16(f, h + 118, (uint32_t)counts[1]);
  set16(f, h + 124, (uint32_t)o.blockSize);
  f[h + 126] = o.blocks == Blocks::Fixed ? 1 : o.blocks == Blocks::Zlib ? 2 : 0;
  f[h + 127] = (uint8_t)o.stages;
  if (o.stages > 0) {
    set32(f, h + 128, rel());
    for (int s = 0; s < o.stages; s++) {
      put32(f, 0), put32(f, 0), put32(f, (uint32_t)std::min(counts[0], 1)), put32(f, (uint32_t)counts[0]);
      put32(f, 0), put32(f, (uint32_t)std::min(counts[1], 1)), put32(f, 0);
    }
  }
  if (!o.water.empty() || o.extraAuxKind != 0) {
    const size_t entries = o.water.size() / 4 + (o.extraAuxKind != 0 ? 1 : 0);
    set32(f, h + 132, rel());
    const size_t table = f.size();
    put32(f, (uint32_t)entries);
    f.resize(f.size() + 12 * entries, 0);
    size_t e = table + 4;
    if (o.extraAuxKind != 0) {
      set32(f, e, (uint32_t)o.extraAuxKind);
      set32(f, e + 4, 0);
      e += 12;
    }
    for (size_t i = 0; i < o.water.size() / 4; i++, e += 12) {
      set32(f, e, 1);
      set32(f, e + 4, rel());
      for (int c = 0; c < 4; c++) put32(f, (uint32_t)o.water[4 * i + (size_t)c]);
    }
  }
  auto stream = [&](const Stream& s, size_t at) {
    if (s.coding == 0) return;
    set32(f, h + at, rel());
    set32(f, h + at + 4, (uint32_t)s.bytes.size());
    set16(f, h + at + 8, s.size);
    set16(f, h + at + 10, s.coding);
    f.insert(f.end(), s.bytes.begin(), s.bytes.end());
  };
  stream(o.rgb, 136);
  stream(o.hmap, 156);
  stream(o.shade, 180);
  setf(f, h + 168, o.hmapLow);
  setf(f, h + 172, o.hmapHigh);
  if (!o.validity.empty()) {
    uLongf len = compressBound(o.validity.size());
    std::vector<uint8_t> z(len);
    compress2(z.data(), &len, o.validity.data(), o.validity.size(), 9);
    set32(f, h + 148, rel());
    set32(f, h + 152, (uint32_t)len);
    f.insert(f.end(), z.begin(), z.begin() + (long)len);
  }
  const int total = counts[0] + counts[1];
  set32(f, h + 120, rel());
  if (o.blocks == Blocks::Fixed) {
    const size_t field = f.size();
    put32(f, 0);
    put32(f, 0xDEADBEEF);  // the blocks start after a gap
    set32(f, field, rel());
    for (auto& b : w.blocks) {
      tile.blockStarts.push_back((uint32_t)f.size());
      b.resize((size_t)o.blockSize, 0);
      f.insert(f.end(), b.begin(), b.end());
    }
  } else {
    tile.blockOffsetTable = (uint32_t)f.size();
    const size_t table = f.size();
    f.resize(f.size() + 4 * ((size_t)total + 1), 0);
    for (int i = 0; i < total; i++) {
      set32(f, table + 4 * (size_t)i, rel());
      tile.blockStarts.push_back((uint32_t)f.size());
      const auto& b = w.blocks[(size_t)i];
      if (o.blocks == Blocks::Zlib) {
        uLongf len = compressBound(b.size());
        std::vector<uint8_t> z(len);
        compress2(z.data(), &len, b.data(), b.size(), 9);
        f.insert(f.end(), z.begin(), z.begin() + (long)len);
      } else {
        f.insert(f.end(), b.begin(), b.end());
      }
    }
    set32(f, table + 4 * (size_t)total, rel());
  }
  tile.bytes = f;
  return tile;
}

inline void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

}  // namespace tilegen
