// Chart cards for the presentation: one map whose grid units, Mercator
// metres and view pixels coincide (a map of 65536 metres a side whose
// absolute pixels, resolution 4 times 2^14, are metres), so that a feature written at (x, y) lands on
// pixel (x, y) of a 1024 x 768 view with its origin at the map's corner.
// Layers hold area, line, point and sounding features with attributes
// encoded by the engine's own code tables, and an English text table
// holds the texts that OBJNAM, INFORM and COMCHA name.
#pragma once

#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "source/chartengine/ch2_text.h"
#include "tools/chartcard/card_image.h"

namespace chartcard {

// One attribute: its code and its encoded value.
struct Attr {
  uint16_t code;
  Bytes value;
};

inline Attr Enum(uint16_t code, uint8_t v) { return {code, Bytes().u8(v)}; }
inline Attr List(uint16_t code, const std::vector<uint8_t>& v) {
  Bytes b;
  b.u8((uint32_t)v.size());
  for (uint8_t x : v) b.u8(x);
  return {code, b};
}
// A text held in the attribute itself (storage letters S and A): its
// length, then its characters.
inline Attr String(uint16_t code, const std::string& text) {
  Bytes b;
  b.u8((uint32_t)text.size());
  for (char ch : text) b.u8((uint8_t)ch);
  return {code, b};
}
// A text-resource id (storage letters T and B).
inline Attr Text(uint16_t code, uint16_t id) { return {code, Bytes().u16(id)}; }
// A number in the attribute's storage letter and divisor.
inline Attr Number(uint16_t code, double v) {
  SINT16 divisor = 1;
  UCHAR unit = 0, flag = 0;
  ch2_GetAttributeDetailsFromAttributeCode(code, &divisor, &unit, &flag);
  if (divisor == 0) divisor = 1;
  const int64_t raw = (int64_t)std::llround(v * divisor);
  const char letter = ch2_GetAttributeStorageType(code);
  Bytes b;
  if (letter == 'J' || letter == 'H' || letter == 'N' || letter == 'O' || letter == 'G')
    b.u16((uint32_t)raw);
  else
    b.u32((uint32_t)raw);
  return {code, b};
}
// Display control for one zoom level: justification (bits 0-3), no text
// (bit 4), symbol size, offsets.
inline Attr DisplayControl(uint8_t justification, bool noText, uint8_t size, int8_t dx, int8_t dy) {
  Bytes b;
  b.u8(justification | (noText ? 0x10 : 0)).u16((uint32_t)size << 9).u8((uint8_t)dx).u8((uint8_t)dy);
  return {164, b};
}

class PresentCard {
 public:
  // Writes the chart file as a card folder (the vendor layout with the
  // empty file that names the card); false on a write error.
  static bool WriteFolder(const std::string& folder, const std::string& name, const CardImage& chart) {
    std::error_code ec;
    std::filesystem::create_directories(folder + "/ZAVIDODA/CHARTS", ec);
    if (ec) return false;
    std::ofstream(folder + "/" + name).close();
    return chart.Save(folder + "/ZAVIDODA/CHARTS/" + name + ".ZV2");
  }

  static constexpr int kWidth = 1024, kHeight = 768;
  // Features draw in zoom levels 0 to 15; annotations, whose display
  // control holds one entry, only at zoom level 9.
  static constexpr uint8_t kAllZooms = 0x0F, kZoom9 = 0x99;

  // Where the map lies: the Mercator metres of its lower left corner and
  // the resolution field of its header (the map is 65536 metres a side).
  void Place(int32_t left, int32_t bottom, int32_t resolution) {
    left_ = left, bottom_ = bottom, resolution_ = resolution;
  }

  // A port-services database carried inside the chart file (its bytes as
  // built, addresses relative to its start), listed in the file's
  // port-services directory.
  void PortServices(const std::vector<uint8_t>& db) { portServices_ = db; }

  // The map's title and notes: ids of texts added with AddText.
  void Title(uint16_t title, uint16_t notes) { title_ = title, notes_ = notes; }

  // An English text; returns its id.
  uint16_t AddText(const std::string& s) {
    texts_.push_back({nextText_, s});
    return nextText_++;
  }

  // Starts a layer (code, depth limits in tenths, unit bits 0 metres, 1
  // feet, 2 fathoms); category is the annotation category field.
  void Layer(uint8_t code, int32_t lower = 0, int32_t upper = 0, uint32_t unitBits = 0, uint32_t category = 0) {
    layers_.push_back(LayerDef{code, lower, upper, unitBits, category, {}, {}});
  }

  // zoom: the lowest zoom level in the high nibble, the highest in the low.
  void Area(uint8_t type, const std::vector<Attr>& attrs, const std::vector<std::vector<std::pair<int, int>>>& rings,
            uint8_t zoom = kAllZooms) {
    Feature f{24, type, zoom, attrs, rings, 0, 0, 0, false};
    add(f);
  }
  void Line(uint8_t type, const std::vector<Attr>& attrs, const std::vector<std::pair<int, int>>& points,
            uint8_t zoom = kAllZooms) {
    Feature f{32, type, zoom, attrs, {points}, 0, 0, 0, false};
    add(f);
  }
  // grouped: a later feature of the same navaid group follows.
  void Point(uint8_t type, const std::vector<Attr>& attrs, int x, int y, bool grouped = false,
             uint8_t zoom = kAllZooms) {
    Feature f{40, type, zoom, attrs, {}, x, y, 0, grouped};
    add(f);
  }
  // A spot sounding: depth code of a signed 14-bit number and a scale.
  void Sounding(double depth, int x, int y) {
    int scale = 0;
    double n = depth * 10;
    while (std::fabs(n) > 8191 && scale < 3) n /= 10, scale++;
    const uint16_t code = (uint16_t)(((uint32_t)scale << 14) | ((uint32_t)std::lround(n) & 0x3FFF));
    Feature f{44, 136, kAllZooms, {}, {}, x, y, code, false};
    add(f);
  }

  CardImage Build() const {
    CardImage img;
    const uint32_t jump = img.Link(0);
    // Texts, sorted by id, in records of a few each.
    const uint32_t en = img.Here();
    for (size_t i = 0; i < texts_.size(); i += 4) {
      Bytes b;
      const size_t end = std::min(texts_.size(), i + 4);
      b.u16(texts_[i].first).u16(texts_[end - 1].first);
      for (size_t k = i; k < end; k++)
        b.u16(texts_[k].first).u16((uint32_t)texts_[k].second.size()).text(texts_[k].second);
      img.Record(48, b);
    }
    img.Record(0, Bytes());
    std::vector<uint32_t> firstFeature;
    for (const LayerDef& l : layers_) {
      firstFeature.push_back(img.Here());
      for (const Feature& f : l.features) feature(img, f);
      img.Record(0, Bytes());
    }
    const uint32_t chain = img.Here();
    for (size_t i = 0; i < layers_.size(); i++) {
      const LayerDef& l = layers_[i];
      std::vector<LayerMask> masks;
      for (const auto& [type, mask] : l.masks) masks.push_back({type, mask.first, mask.second});
      Bytes b;
      b.u8(l.code).u16(0).u32(firstFeature[i]).u32(l.category).s32(l.lower).s32(l.upper);
      for (const LayerMask& m : masks) b.u8(m.objectType).u32(m.mask1).u32(m.mask2);
      img.Record(18, b, -1, true, l.unitBits << 8);
    }
    img.Record(0, Bytes());
    MapHeaderFields m;
    m.code = 1;
    m.left = left_, m.bottom = bottom_, m.right = left_ + 65536, m.top = bottom_ + 65536;
    m.resX = m.resY = resolution_;
    m.title = title_, m.notes = notes_;
    m.firstLayer = chain;
    const uint32_t header = img.Here();
    img.Record(17, m.body());
    img.Patch32(jump, img.Here());
    img.Record(5, Bytes().text("EN").u8(0).u32(en));
    img.Record(4, Bytes().u32(header));
    const uint32_t portDirectory = portServices_.empty() ? 0 : img.Record(6, Bytes().u32(0));
    img.Link(CardImage::kEnd);
    if (!portServices_.empty()) {
      img.Pad((4 - img.Here() % 4) % 4);
      img.Patch32(portDirectory, img.Here());
      img.Append(portServices_);
    }
    return img;
  }

 private:
  struct Feature {
    uint16_t record;
    uint8_t type, zoom;
    std::vector<Attr> attrs;
    std::vector<std::vector<std::pair<int, int>>> rings;
    int x, y;
    uint16_t depth;
    bool grouped;
  };
  struct LayerDef {
    uint8_t code;
    int32_t lower, upper;
    uint32_t unitBits, category;
    std::vector<Feature> features;
    std::map<uint8_t, std::pair<uint32_t, uint32_t>> masks;
  };

  // The attributes in the order of their positions, and their mask.
  static std::pair<Bytes, std::pair<uint32_t, uint32_t>> encode(uint8_t type, const std::vector<Attr>& attrs) {
    std::map<int, const Attr*> byPosition;
    for (const Attr& a : attrs) byPosition[ch2_PositionOfAttributeInList(type, a.code)] = &a;
    Bytes b;
    uint32_t m1 = 0, m2 = 0;
    for (const auto& [p, a] : byPosition) {
      if (p < 0) continue;
      (p < 32 ? m1 : m2) |= 0x80000000u >> (p % 32);
      b.raw(a->value.data());
    }
    return {b, {m1, m2}};
  }

  void add(const Feature& f) {
    LayerDef& l = layers_.back();
    const auto mask = encode(f.type, f.attrs).second;
    auto it = l.masks.find(f.type);
    // Every feature of a type in one layer carries the same attributes.
    if (it != l.masks.end() && it->second != mask) throw std::logic_error("attribute set differs within a layer");
    l.masks[f.type] = mask;
    l.features.push_back(f);
  }

  static void feature(CardImage& img, const Feature& f) {
    const Bytes attrs = encode(f.type, f.attrs).first;
    const uint32_t extra = f.grouped ? 0x4000 : 0;
    if (f.record == 40 || f.record == 44) {
      Bytes b;
      b.u8(f.type).u8(f.zoom);
      Count(b, 1, (uint32_t)attrs.size()).raw(attrs.data());
      if (f.record == 44) b.u16(f.depth);
      b.s32(f.x).s32(f.y);
      img.Record(f.record, b, 1, true, extra);
      return;
    }
    std::vector<uint32_t> refs;
    int x1 = 65535, y1 = 65535, x2 = 0, y2 = 0;
    for (const auto& ring : f.rings) {
      Bytes c;
      c.u16((uint32_t)ring[0].first).u16((uint32_t)ring[0].second);
      for (size_t i = 1; i < ring.size(); i++) c.u8(0x88).u16((uint32_t)ring[i].first).u16((uint32_t)ring[i].second);
      c.u8(0);
      refs.push_back(img.Record(20, c) | 0x80000000u);
      for (const auto& [x, y] : ring)
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
    Bytes b;
    b.u16((uint32_t)x1).u16((uint32_t)y1).u16((uint32_t)x2).u16((uint32_t)y2).u8(f.type).u8(f.zoom);
    Count(b, 1, (uint32_t)attrs.size()).raw(attrs.data());
    Count(b, 1, (uint32_t)refs.size());
    for (uint32_t r : refs) b.u32(r);
    img.Record(f.record, b, 1, true, extra);
  }

  std::vector<LayerDef> layers_;
  std::vector<std::pair<uint16_t, std::string>> texts_;
  uint16_t nextText_ = 100, title_ = 0, notes_ = 0;
  int32_t left_ = 0, bottom_ = 0, resolution_ = 4;
  std::vector<uint8_t> portServices_;
};

}  // namespace chartcard
