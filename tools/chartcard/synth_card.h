// A small synthetic chart card: the card folder layout of a vendor chart
// card ("ZAVIDODA/CHARTS/" with a vector chart file and an aerial-photo
// index, the photos in "TOPDOWN/", and the empty file that names the card)
// written into a slot folder. The chart file holds every kind of record
// the engine reads: links and deleted records, every length width, a map
// directory with a map across the date line, layers with group boxes,
// every feature record type, coordinate records with every kind of
// command byte, attributes of every storage letter, an 8-bit and a 16-bit
// language, port services; the index holds photos and a group box.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/chartcard/aerial_photo.h"
#include "tools/chartcard/card_image.h"

namespace chartcard {

class SynthCard {
 public:
  static constexpr const char* kName = "SYNTH";

  // Writes the card into folder (made when missing); false on a write error.
  static bool Write(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder + "/ZAVIDODA/CHARTS/TOPDOWN", ec);
    if (ec) return false;
    std::ofstream(folder + "/" + kName).close();
    if (!WriteAerialJpeg(folder + "/ZAVIDODA/CHARTS/TOPDOWN/P1.JPG", 100, 100)) return false;
    return Chart().Save(folder + "/ZAVIDODA/CHARTS/SYNTH.ZV2") && Photos().Save(folder + "/ZAVIDODA/CHARTS/SYNTH.AP");
  }

  static CardImage Chart() {
    CardImage img;
    // A deleted map directory before the live one.
    img.Record(4, Bytes().u32(0xDEAD), 0, false);
    // The chain jumps over the data records to the directories.
    const uint32_t jump = img.Link(0);

    const Coords c = coordinates(img);
    const uint32_t en = englishTexts(img), ja = japaneseTexts(img);
    const uint32_t layers0 = layersOfMap0(img, c);
    const uint32_t layers1 = img.Here();
    img.Record(0, Bytes());

    MapHeaderFields m0;
    m0.code = 1;
    m0.left = 0, m0.bottom = 0, m0.right = 65536, m0.top = 65536;
    m0.title = 10, m0.notes = 11;
    m0.resX = m0.resY = 4;
    m0.firstLayer = layers0;
    const uint32_t h0 = img.Here();
    img.Record(17, m0.body());
    MapHeaderFields m1 = m0;
    m1.code = 2;
    m1.left = 20000000, m1.right = -20000000, m1.bottom = 1000000, m1.top = 1065536;
    m1.title = 12;
    m1.firstLayer = layers1;
    const uint32_t h1 = img.Here();
    img.Record(17, m1.body(), 1);

    img.Patch32(jump, img.Here());
    img.Record(5, Bytes().text("EN").u8(0).u32(en).text("JA").u8(1).u32(ja));
    img.Record(6, Bytes().u32(0x100).u32(0x200));
    img.Record(4, Bytes().u32(h0).u32(h1), 3);
    img.Link(CardImage::kEnd);
    return img;
  }

  static CardImage Photos() {
    CardImage img{CardImage::Empty{}};
    Bytes info;
    info.u32(0x1103EF70);
    while (info.size() < 130) info.u8(0);
    img.Record(16, info, 1);
    const uint32_t first = img.Record(4, Bytes().u32(0));
    img.Patch32(first, img.Here());
    photo(img, 0, 0, 1000, 1000, 10, 14, 1, "P1.JPG");
    // A group round the second photo, which is missing from the card.
    const uint32_t group = img.Record(19, Bytes().s32(50000).s32(50000).s32(51000).s32(51000).u32(0));
    photo(img, 50000, 50000, 51000, 51000, 13, 16, 0, "P2.JPG");
    img.Patch32(group + 16, img.Here());
    img.Record(0, Bytes());
    return img;
  }

 private:
  struct Coords {
    uint32_t square, hole, line, a, b, c, ring, bridge;
  };

  // A coordinate record: the first point, the command bytes, the 0 byte.
  static uint32_t coord(CardImage& img, uint16_t x, uint16_t y, const std::vector<uint8_t>& commands) {
    return img.Record(20, Bytes().u16(x).u16(y).raw(commands).u8(0));
  }

  static Coords coordinates(CardImage& img) {
    Coords c{};
    // 0x89: dx and dy from the next two bytes.
    c.square = coord(img, 0, 0, {0x89, 100, 0, 0x89, 0, 100, 0x89, 0x9C, 0, 0x89, 0, 0x9C});
    // 0x80: dx from the next byte, dy the low nibble; x8: dy from the next
    // byte; 0x88: an absolute point.
    c.hole = coord(img, 40, 40, {0x80, 20, 0x08, 20, 0x88, 40, 0, 60, 0, 0x08, 0xEC});
    // Nibble moves 0x17 and 0xF0, then 0x8A 0x80.
    c.line = coord(img, 10, 10, {0x17, 0xF0, 0x8A, 0x80});
    c.a = coord(img, 0, 0, {0x11, 0x11});
    c.b = coord(img, 200, 200, {0xFF});
    c.c = coord(img, 5, 5, {0x38, 0x05});
    c.ring = coord(img, 0, 0, {0x70, 0x07, 0x90, 0x09});
    c.bridge = coord(img, 3, 3, {0x22});
    return c;
  }

  static uint32_t englishTexts(CardImage& img) {
    const uint32_t first = img.Here();
    img.Record(48, text8(10, 12, {{10, "Synthetic Bay"}, {11, "Made for tests"}, {12, "Harbour"}}));
    img.Record(7, Bytes().u32(0));  // another record type, passed over
    img.Record(48, text8(20, 21, {{20, "Depth"}, {21, "Land"}}), 1);
    img.Record(0, Bytes());
    return first;
  }

  static uint32_t japaneseTexts(CardImage& img) {
    const uint32_t first = img.Here();
    // Text 10 in 16-bit characters; 11 and 12 only in English.
    img.Record(48, Bytes().u16(10).u16(10).u16(10).u16(4).u16(0x6E7E).u16(0x0041));
    img.Record(0, Bytes());
    return first;
  }

  static Bytes text8(uint16_t lo, uint16_t hi, const std::vector<std::pair<uint16_t, std::string>>& texts) {
    Bytes b;
    b.u16(lo).u16(hi);
    for (const auto& [id, s] : texts) b.u16(id).u16((uint32_t)s.size()).text(s);
    return b;
  }

  // The head of a grid feature body: box and object type; attribute and
  // reference counts follow in the record's length width.
  static Bytes grid(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t type) {
    Bytes b;
    b.u16(x1).u16(y1).u16(x2).u16(y2).u8(type);
    return b;
  }
  static Bytes& attrs(Bytes& b, int width, const Bytes& a) {
    Count(b, width, (uint32_t)a.size());
    return b.raw(a.data());
  }
  static Bytes& refs(Bytes& b, int width, const std::vector<uint32_t>& r) {
    Count(b, width, (uint32_t)r.size());
    for (uint32_t v : r) b.u32(v);
    return b;
  }
  static constexpr uint32_t kRing = 0x80000000u;

  static uint32_t layer(CardImage& img, uint8_t code, uint16_t desc, int32_t lo, int32_t hi,
                        const std::vector<LayerMask>& masks, uint32_t unitBits = 0) {
    return img.Record(18, LayerBody(code, desc, 0, lo, hi, masks), -1, true, unitBits << 8);
  }

  static uint32_t layersOfMap0(CardImage& img, const Coords& c) {
    // Feature chains first, each ended by a type-0 record.
    std::vector<uint32_t> first;
    // Depth areas: an area with a hole.
    first.push_back(img.Here());
    {
      Bytes b = grid(0, 0, 100, 100, 41);
      b.u8(0x0F);
      attrs(b, 0, Bytes().u32(1001).s32(25).s32(0x7FFFFFFF));
      refs(b, 0, {c.square | kRing, c.hole | kRing});
      img.Record(24, b);
      img.Record(0, Bytes());
    }
    // Land lines: a line with a U16 length, a deleted line, a group box,
    // line groups of both layouts.
    first.push_back(img.Here());
    {
      Bytes b = grid(0, 0, 50, 50, 29);
      b.u8(0x2A);
      attrs(b, 1, Bytes().u32(2001).u16(12));
      refs(b, 1, {c.line | kRing});
      img.Record(32, b, 1);
      img.Record(32, b, 1, false);
      const uint32_t box = img.Record(19, Bytes().u16(0).u16(0).u16(300).u16(300).u32(0));
      Bytes g = grid(0, 0, 200, 200, 29);
      g.u8(0x0F);
      attrs(g, 0, Bytes().u32(2002));
      refs(g, 0, {c.a | kRing});
      g.u8(0x1E);
      attrs(g, 0, Bytes().u32(2003));
      refs(g, 0, {c.b | kRing});
      img.Record(33, g);
      Bytes h = grid(0, 0, 20, 20, 29);
      h.u8(0x05);
      attrs(h, 0, Bytes().u32(2004));
      refs(h, 0, {c.c | kRing});
      img.Record(34, h);
      img.Patch32(box + 8, img.Here());
      img.Record(0, Bytes());
    }
    // Land areas: area groups of both layouts, with a second list.
    first.push_back(img.Here());
    {
      Bytes g = grid(0, 0, 16, 16, 74);
      g.u8(0x0F);
      attrs(g, 0, Bytes().u32(3001).u16(10));
      refs(g, 0, {c.ring | kRing});
      refs(g, 0, {c.bridge | kRing});
      img.Record(25, g);
      Bytes h = grid(0, 0, 16, 16, 74);
      h.u8(0x0F);
      attrs(h, 0, Bytes().u32(3002));
      refs(h, 0, {c.ring | kRing});
      refs(h, 0, {});
      img.Record(26, h);
      img.Record(0, Bytes());
    }
    // Navaids: a point with a U32 length, point groups of both layouts.
    first.push_back(img.Here());
    {
      Bytes p;
      p.u8(7).u8(0x0F);
      attrs(p, 2, Bytes().u32(4001).u8(1).u8(2).u8(3).u8(4));
      p.s32(1000).s32(2000);
      img.Record(40, p, 2);
      Bytes g;
      g.s32(30000).s32(30000).u16(1000).u16(1000).u8(0x0F);
      g.u8(14);
      attrs(g, 0, Bytes().u32(4002).u8(2));
      g.u16(10).u16(20);
      g.u8(7);
      attrs(g, 0, Bytes().u32(4003).u8(254));
      g.u16(500).u16(500);
      img.Record(41, g);
      Bytes h;
      h.s32(40000).s32(40000).u16(100).u16(100).u8(14).u8(0x0F);
      attrs(h, 0, Bytes().u32(4004).u8(255));
      h.u16(5).u16(5);
      img.Record(42, h);
      img.Record(0, Bytes());
    }
    // Soundings: one alone and a group sharing its attributes.
    first.push_back(img.Here());
    {
      Bytes s;
      s.u8(136).u8(0x0F);
      attrs(s, 0, Bytes().u32(5001));
      s.u16(0xC001).s32(5000).s32(5000);
      img.Record(44, s);
      Bytes g;
      g.s32(6000).s32(6000).u16(100).u16(100).u8(136).u8(0x0F);
      attrs(g, 0, Bytes().u32(5002));
      g.u16(0x2000).u16(1).u16(2);
      g.u16(0x4000).u16(3).u16(4);
      g.u16(0x0019).u16(5).u16(6);
      img.Record(45, g);
      img.Record(0, Bytes());
    }
    // Various: a point with an attribute of every storage letter, and a
    // relation.
    first.push_back(img.Here());
    {
      Bytes a;
      a.u32(6001);                                         // uniqid P
      a.u16(11);                                           // OBJNAM T
      a.u8(8).text("20260101");                            // DATEND A
      a.u8(1).u8(1);                                       // COLOUR L
      a.u8(3);                                             // BCNSHP E
      a.u16(16);                                           // COMCHA B
      a.u16(7);                                            // atrb1 G
      a.u16((uint16_t)-250);                               // VALMAG H /100
      a.u16(123);                                          // HEIGHT J /10
      a.u32(55);                                           // ELEVAT K /10
      a.s32(-1234);                                        // VALSOU M /100
      a.s32(-7);                                           // ofsetx I
      a.u16(42);                                           // grnend N
      a.u16(0xFFFE);                                       // avrspd O
      a.u8(5).text("08:00");                               // fropen S
      a.u8(0xA5).u16(0x0A2D).u8(0xFD).u8(4).u8(0xFF);      // dspcnt D, levels 1 and 2
      a.u8(0x10).u16(0).u8(0).u8(0);                       //   level 3
      a.u8(1);                                             // catmrk E
      a.u16(0);                                            // realen F
      Bytes p;
      p.u8(213).u8(0x13);
      attrs(p, 0, a);
      p.s32(7000).s32(8000);
      const uint32_t point = img.Record(40, p);
      Bytes r;
      r.u8(213);
      attrs(r, 0, Bytes().u32(6002));
      r.u8(1).u32(point).u8(2).u32(0x1234);
      img.Record(54, r);
      img.Record(0, Bytes());
    }

    const uint32_t chain = img.Here();
    // A group box round the whole map in the layer chain.
    const uint32_t box = img.Record(19, Bytes().s32(0).s32(0).s32(65536).s32(65536).u32(0));
    std::vector<uint32_t> bodies;
    bodies.push_back(layer(img, 38, 20, 0, 100, {{41, 0xE0000000u, 0}}, 1));
    bodies.push_back(layer(img, 61, 21, 0, 0, {{29, 0x82000000u, 0}}));
    bodies.push_back(layer(img, 62, 21, 0, 0, {{74, 0xA0000000u, 0}}));
    bodies.push_back(layer(img, 88, 0, 0, 0, {{7, 0xD0000000u, 0}, {14, 0xC0000000u, 0}}));
    bodies.push_back(layer(img, 140, 0, 0, 0, {{136, 0x80000000u, 0}}));
    bodies.push_back(layer(img, 160, 0, 0, 0, {{213, 0xFFFFC000u, 0}}));
    for (size_t i = 0; i < bodies.size(); i++) img.Patch32(bodies[i] + 3, first[i]);
    img.Patch32(box + 16, img.Here());
    img.Record(0, Bytes());
    return chain;
  }

  static void photo(CardImage& img, int32_t l, int32_t b, int32_t r, int32_t t, uint32_t lower, uint32_t upper,
                    uint8_t blocks, const std::string& name) {
    Bytes p;
    p.u32(0).s32(l).s32(b).s32(r).s32(t).u32(0).u32(100).u32(100).u32(0).u32(upper).u32(lower).u32(0).u32(0);
    p.u8(blocks);
    for (int i = 0; i < blocks * 16; i++) p.u8(0xEE);
    p.u8((uint32_t)name.size()).text(name);
    img.Record(17, p);
  }
};

}  // namespace chartcard
