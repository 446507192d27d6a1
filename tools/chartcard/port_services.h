// A port-services database for chart cards, built byte by byte: the
// directory and table headers, languages with their token tables, graphic
// modes with their icon tables, service groups and items, sites with
// their names, positions, icons, ranges and service lists in a name index
// and a geographic index, and further tables given as raw records.
// Offsets are from the database's base B (the address given at set-up);
// all numbers are little-endian.
//
// The same database can be placed three ways: inside a chart file at an
// address (format 2), in an older chart layout (format 1) or as a separate
// file (format 3, with or without the leading mark).
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/chartcard/card_image.h"

namespace chartcard {

struct PortDb {
  struct Language {
    uint16_t code;
    std::string name;
    std::vector<std::string> tokens;  // token n is tokens[n - 1]
  };
  struct Icon {
    uint16_t code;
    std::vector<uint8_t> bytes;  // record size - 2 bytes (shorter ones padded)
  };
  struct GraphicMode {
    uint16_t code;
    std::vector<Icon> icons;
    uint16_t iconBytes = 8;
  };
  struct Service {  // a group or an item
    uint16_t icon, token, parent;
  };
  struct Entry {
    uint16_t item;
    uint32_t reference;
  };
  struct Site {
    std::string name;
    uint16_t kind = 0;      // kind code (bits 5-11 of the flags)
    uint16_t rangeExp = 0;  // bits 0-4
    int32_t x = 0, y = 0;
    int16_t iconDx = 0, iconDy = 0;
    int main = -1;  // index of the main port in sites, -1 for none
    std::vector<Entry> services;
  };
  // A table listed in the directory given as its records and a heap after
  // them (offsets inside it are the caller's).
  struct Raw {
    uint16_t type;
    uint16_t recordSize;
    uint16_t count;
    Bytes records;  // count x recordSize bytes, then any heap
  };

  std::vector<Language> languages;
  std::vector<GraphicMode> modes;
  std::vector<Service> groups, items;
  std::vector<Site> sites;
  std::vector<Raw> extra;        // further listed tables (types 11 to 17, unknown types)
  bool listTypes3And5 = true;    // the two tables nothing reads
  std::vector<uint16_t> omitTypes;  // directory types 2 to 10 left out

  // The database as bytes from B: 8 bytes before the directory (for a
  // separate file with the mark: a 16-bit length e, the mark, 2 bytes, then
  // e more bytes).
  std::vector<uint8_t> Build(bool separateWithMark = false, uint16_t e = 0) const {
    Bytes pre;
    if (separateWithMark) {
      pre.u16(e).u32(CardImage::kMagic).u16(0);
      for (int i = 0; i < e; i++) pre.u8(0xEE);
    } else {
      pre.u16(0).u32(0).u16(0);
    }
    struct Table {
      uint16_t type;
      std::vector<uint8_t> bytes;
      bool listed;
    };
    std::vector<Table> tables;
    // Token tables and icon tables first, right after the directory (not
    // listed in it: reached through their language and mode records).
    auto header = [](uint16_t type, uint16_t recordSize, uint16_t count, const Bytes& body) {
      Bytes h;
      h.u32(12 + (uint32_t)body.size()).u16(type).u16(0).u16(recordSize).u16(count);
      h.raw(body.data());
      return h.data();
    };
    std::vector<size_t> tokenIdx, iconIdx;
    for (const Language& l : languages) {
      Bytes recs, heap;
      const uint32_t heapAt = 12 + 2 * (uint32_t)l.tokens.size();
      for (const std::string& t : l.tokens) {
        recs.u16(heapAt + (uint32_t)heap.size());
        heap.text(t).u8(0);
      }
      tokenIdx.push_back(tables.size());
      tables.push_back({0x100, header(0x100, 2, (uint16_t)l.tokens.size(), recs.raw(heap.data())), false});
    }
    for (const GraphicMode& m : modes) {
      Bytes recs;
      for (const Icon& i : m.icons) {
        recs.u16(i.code);
        for (int k = 0; k < m.iconBytes; k++) recs.u8(k < (int)i.bytes.size() ? i.bytes[k] : 0);
      }
      iconIdx.push_back(tables.size());
      tables.push_back({0x101, header(0x101, m.iconBytes + 2, (uint16_t)m.icons.size(), recs), false});
    }
    auto add = [&](uint16_t type, uint16_t recordSize, uint16_t count, const Bytes& body) {
      if (std::find(omitTypes.begin(), omitTypes.end(), type) != omitTypes.end()) return;
      tables.push_back({type, header(type, recordSize, count, body), true});
    };
    // Placement: the directory, then the tables in order; offsets of the
    // unlisted tables are needed by the language and mode records.
    const uint32_t dirAt = (uint32_t)pre.size();
    auto offsetOf = [&](size_t index, uint32_t dirSize) {
      uint32_t at = dirAt + dirSize;
      for (size_t k = 0; k < index; k++) at += (uint32_t)tables[k].bytes.size();
      return at;
    };
    // The directory's size depends on how many tables are listed: count
    // them first.
    size_t listedCount = 9 - omitTypes.size() - (listTypes3And5 ? 0 : 2) + extra.size();
    const uint32_t dirSize = 4 + 4 * (uint32_t)listedCount;

    {  // languages (2)
      Bytes recs, heap;
      const uint32_t heapAt = 12 + 8 * (uint32_t)languages.size();
      for (size_t i = 0; i < languages.size(); i++) {
        recs.u16(languages[i].code).u32(offsetOf(tokenIdx[i], dirSize)).u16(heapAt + (uint32_t)heap.size());
        heap.text(languages[i].name).u8(0);
      }
      add(2, 8, (uint16_t)languages.size(), recs.raw(heap.data()));
    }
    if (listTypes3And5) add(3, 0, 0, Bytes());
    {  // graphic modes (4)
      Bytes recs;
      for (size_t i = 0; i < modes.size(); i++) recs.u16(modes[i].code).u32(offsetOf(iconIdx[i], dirSize));
      add(4, 6, (uint16_t)modes.size(), recs);
    }
    if (listTypes3And5) add(5, 0, 0, Bytes());
    auto services = [&](uint16_t type, const std::vector<Service>& v) {
      Bytes recs;
      for (const Service& s : v) recs.u16(s.icon).u16(s.token).u16(s.parent);
      add(type, 6, (uint16_t)v.size(), recs);
    };
    services(6, groups);
    services(7, items);
    // Sites: geographic order (x ascending, stable) and name order
    // (without regard to case, then bytes).
    const size_t n = sites.size();
    std::vector<size_t> geo(n), byName(n), geoRank(n), nameRank(n);
    for (size_t i = 0; i < n; i++) geo[i] = byName[i] = i;
    std::stable_sort(geo.begin(), geo.end(), [&](size_t a, size_t b) { return sites[a].x < sites[b].x; });
    std::stable_sort(byName.begin(), byName.end(), [&](size_t a, size_t b) {
      const std::string la = Lower(sites[a].name), lb = Lower(sites[b].name);
      return la != lb ? la < lb : sites[a].name < sites[b].name;
    });
    for (size_t k = 0; k < n; k++) geoRank[geo[k]] = k, nameRank[byName[k]] = k;
    auto headerOffset = [&](size_t i) { return 12 + 12 * (uint32_t)i; };
    {  // geographic index (8)
      Bytes recs;
      for (size_t k = 0; k < n; k++) recs.s32(sites[geo[k]].x).s32(sites[geo[k]].y).u32(headerOffset(geo[k]));
      add(8, 12, (uint16_t)n, recs);
    }
    {  // name index (9)
      Bytes recs, heap;
      const uint32_t heapAt = 12 + 12 * (uint32_t)n;
      for (size_t k = 0; k < n; k++) {
        const Site& s = sites[byName[k]];
        recs.u32(heapAt + (uint32_t)heap.size()).u32(s.main >= 0 ? headerOffset((size_t)s.main) : 0);
        recs.u32(headerOffset(byName[k]));
        heap.text(s.name).u8(0);
      }
      add(9, 12, (uint16_t)n, recs.raw(heap.data()));
    }
    {  // site headers and data blocks (10)
      Bytes recs, heap;
      const uint32_t heapAt = 12 + 12 * (uint32_t)n;
      for (size_t i = 0; i < n; i++) {
        const Site& s = sites[i];
        recs.u32(heapAt + (uint32_t)heap.size()).u32(12 + 12 * (uint32_t)geoRank[i]).u32(12 + 12 * (uint32_t)nameRank[i]);
        heap.u16((uint32_t)(s.rangeExp & 0x1F) | (uint32_t)(s.kind & 0x7F) << 5).u16((uint16_t)s.iconDx).u16((uint16_t)s.iconDy);
        heap.u16((uint32_t)s.services.size());
        for (const Entry& e : s.services) heap.u16(e.item).u32(e.reference);
      }
      add(10, 12, (uint16_t)n, recs.raw(heap.data()));
    }
    for (const Raw& r : extra) tables.push_back({r.type, header(r.type, r.recordSize, r.count, r.records), true});

    Bytes out;
    out.raw(pre.data());
    std::vector<uint32_t> listed;
    uint32_t at = dirAt + dirSize;
    for (const Table& t : tables) {
      if (t.listed) listed.push_back(at);
      at += (uint32_t)t.bytes.size();
    }
    out.u16(0).u16((uint32_t)listed.size());
    for (uint32_t o : listed) out.u32(o);
    // A shorter directory than counted (types left out) keeps its size.
    for (size_t k = listed.size(); k < listedCount; k++) out.u32(0);
    for (const Table& t : tables) out.raw(t.bytes);
    return out.data();
  }

  // A chart file (format 2) with the database at address base (past the
  // file's identification record).
  CardImage InChart(uint32_t base) const {
    CardImage img;
    img.Pad(base - img.Here());
    img.Append(Build());
    return img;
  }
  // An older chart layout (format 1): the marks at 4 and 6, the header word
  // 58 at 0 and the base at 0x36.
  CardImage InFormat1(uint32_t base) const {
    CardImage img{CardImage::Empty{}};
    img.Pad(base);
    img.Append(Build());
    const uint8_t head[] = {0x3A, 0, 0, 0, 0x53, 0x97, 0x42, 0x86};
    for (uint32_t i = 0; i < 8; i++) img.Patch8(i, head[i]);
    img.Patch32(0x36, base);
    return img;
  }
  // A separate port-services file (format 3).
  CardImage Separate(bool withMark, uint16_t e = 0) const {
    CardImage img{CardImage::Empty{}};
    img.Append(Build(withMark, e));
    return img;
  }

  static std::string Lower(std::string s) {
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
  }

};

}  // namespace chartcard
