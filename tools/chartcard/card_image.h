// Builds chart card files byte by byte for tests and for the card
// generator: tagged records (U16 header, a length of 1, 2 or 4 bytes, a
// body) appended in order, link records, deleted records, and patches of
// addresses known only later. Numbers are little-endian.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace chartcard {

class Bytes {
 public:
  Bytes& u8(uint32_t v) { b_.push_back((uint8_t)v); return *this; }
  Bytes& u16(uint32_t v) { u8(v); return u8(v >> 8); }
  Bytes& u32(uint32_t v) { u16(v); return u16(v >> 16); }
  Bytes& s32(int32_t v) { return u32((uint32_t)v); }
  Bytes& raw(const std::vector<uint8_t>& v) { b_.insert(b_.end(), v.begin(), v.end()); return *this; }
  Bytes& text(const std::string& s) { b_.insert(b_.end(), s.begin(), s.end()); return *this; }
  const std::vector<uint8_t>& data() const { return b_; }
  size_t size() const { return b_.size(); }

 private:
  std::vector<uint8_t> b_;
};

class CardImage {
 public:
  static constexpr uint32_t kMagic = 0x081273AB;
  static constexpr uint32_t kEnd = 0xFFFFFFFF;

  // A file that starts with its identification record (type 1), whose body
  // holds the magic at address 4.
  CardImage() { Record(1, Bytes().u8(0).u32(kMagic)); }
  // A file without that record (the caller puts its magic at address 4).
  struct Empty {};
  explicit CardImage(Empty) {}

  uint32_t Here() const { return (uint32_t)bytes_.size(); }

  // Appends a record; width: 0 U8, 1 U16, 2 or 3 U32 length, -1 the
  // smallest that fits. Returns the address of the body.
  uint32_t Record(uint32_t type, const Bytes& body, int width = -1, bool live = true, uint32_t extraBits = 0) {
    const uint32_t n = (uint32_t)body.size();
    if (width < 0) width = n < 256 ? 0 : n < 65536 ? 1 : 2;
    Bytes h;
    h.u16((type & 0x3F) | ((uint32_t)width << 6) | (extraBits & 0x7F00) | (live ? 0x8000 : 0));
    if (width == 0) h.u8(n); else if (width == 1) h.u16(n); else h.u32(n);
    put(h);
    const uint32_t body_at = Here();
    put(body);
    return body_at;
  }
  // A link record to target (kEnd ends the chain); returns the address of
  // its target field, for a later patch.
  uint32_t Link(uint32_t target) { return Record(0, Bytes().u32(target)); }

  void Patch32(uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) bytes_[at + i] = (uint8_t)(v >> (8 * i));
  }
  void Pad(uint32_t n) { bytes_.resize(bytes_.size() + n, 0); }
  void Patch8(uint32_t at, uint8_t v) { bytes_[at] = v; }
  void Append(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }

  const std::vector<uint8_t>& data() const { return bytes_; }
  bool Save(const std::string& path) const {
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)bytes_.data(), (std::streamsize)bytes_.size());
    return (bool)f;
  }

 private:
  void put(const Bytes& b) { bytes_.insert(bytes_.end(), b.data().begin(), b.data().end()); }
  std::vector<uint8_t> bytes_;
};

// The 52-byte body of a map header record.
struct MapHeaderFields {
  uint16_t code = 1, type = 0;
  int32_t left = 0, bottom = 0, right = 0, top = 0;
  uint16_t title = 0, notes = 0;
  int32_t resX = 0, resY = 0;
  uint16_t usage = 0, limits = 0;
  int32_t rangeUpper = 0, rangeLower = 0;
  uint32_t spatial = 0, firstLayer = 0xFFFFFFFF;
  Bytes body() const {
    Bytes b;
    b.u16(code).u16(type).s32(left).s32(bottom).s32(right).s32(top).u16(title).u16(notes).s32(resX).s32(resY);
    b.u16(usage).u16(limits).s32(rangeUpper).s32(rangeLower).u32(spatial).u32(firstLayer);
    return b;
  }
};

// The body of a layer record: code, description, first feature, spatial
// data, limits, then the attribute masks of the object types it holds.
struct LayerMask {
  uint8_t objectType;
  uint32_t mask1, mask2;
};
inline Bytes LayerBody(uint8_t code, uint16_t description, uint32_t firstFeature, int32_t lower, int32_t upper,
                       const std::vector<LayerMask>& masks = {}) {
  Bytes b;
  b.u8(code).u16(description).u32(firstFeature).u32(0).s32(lower).s32(upper);
  for (const LayerMask& m : masks) b.u8(m.objectType).u32(m.mask1).u32(m.mask2);
  return b;
}

// A number of the width of a record's length field (0 U8, 1 U16, 2 U32).
inline Bytes& Count(Bytes& b, int width, uint32_t n) {
  return width == 0 ? b.u8(n) : width == 1 ? b.u16(n) : b.u32(n);
}

}  // namespace chartcard
