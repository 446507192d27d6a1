// Small lake-chart card folders for the tests and the host run: the setup,
// grid definition and parameter files, the lake list, the depth-symbol list,
// the sub-file tables and tile files with a two-level index, each tile a
// bitmap (header, palette of depth codes, pixels from south to north),
// run-length coded and then LZO1X-compressed. A synthetic lake: a bowl 40
// units deep at most, an island in its north-east, a road with overlay
// entries, a strip of standard-resolution and high-definition area markers.
#pragma once

#include <lzo/lzo1x.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/fonts.h"

namespace lakecard {

using Bytes = std::vector<uint8_t>;

// Removes the folder when the program ends.
inline void RemoveAtExit(const std::string& folder) {
  static const std::string* const kept = new std::string(folder);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(*kept, ignored);
  });
}

inline void Put32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((uint8_t)((uint32_t)v >> (8 * i)));
}
inline void Put16(Bytes& b, int16_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)((uint16_t)v >> 8));
}
inline void PutF64(Bytes& b, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  for (int i = 0; i < 8; i++) b.push_back((uint8_t)(v >> (8 * i)));
}

// Run-length stream: positive count c then c literal bytes, negative -n
// then one byte repeated n times.
inline Bytes RunLength(const Bytes& in) {
  Bytes out;
  size_t i = 0;
  while (i < in.size()) {
    size_t run = 1;
    while (i + run < in.size() && run < 128 && in[i + run] == in[i]) run++;
    if (run >= 3) {
      out.push_back((uint8_t)(int8_t)-(int)run);
      out.push_back(in[i]);
      i += run;
      continue;
    }
    size_t start = i, n = 0;
    while (i < in.size() && n < 127) {
      if (i + 2 < in.size() && in[i] == in[i + 1] && in[i] == in[i + 2]) break;
      i++;
      n++;
    }
    out.push_back((uint8_t)n);
    out.insert(out.end(), in.begin() + start, in.begin() + start + n);
  }
  return out;
}

inline Bytes Lzo(const Bytes& in) {
  static bool ready = lzo_init() == LZO_E_OK;
  (void)ready;
  Bytes out(in.size() + in.size() / 16 + 64 + 3);
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint got = out.size();
  lzo1x_1_compress(in.data(), in.size(), out.data(), &got, work.data());
  out.resize(got);
  return out;
}

// Tile palette entries (blue, green, red, reserved).
struct Entry {
  uint8_t b, g, r, x;
};
constexpr int kMinSym = 100;
// Depth code c as a palette entry; hd: high-definition data.
inline Entry CodeEntry(int code, bool hd) {
  const int v = code + 32768;
  return Entry{(uint8_t)(hd ? 255 : 254), (uint8_t)(v >> 8), (uint8_t)(v & 0xFF), 0};
}

// The depth-symbol table: codes 100.. bands [4i, 4i+4] for i 0..9, then
// contours at 2, 4, ..., 38.
inline std::vector<std::pair<int16_t, int16_t>> Symbols() {
  std::vector<std::pair<int16_t, int16_t>> s;
  for (int i = 0; i < 10; i++) s.push_back({(int16_t)(4 * i), (int16_t)(4 * i + 4)});
  for (int i = 1; i <= 19; i++) s.push_back({(int16_t)(2 * i), 0});
  return s;
}
inline int BandCode(int i) { return kMinSym + i; }
inline int ContourCode(int depth) { return kMinSym + 10 + depth / 2 - 1; }

// Palette indexes of the synthetic tiles: land, road, the two area
// markers, white, ten bands from kBand0, nineteen contours from kContour0.
enum : uint8_t { kLand = 0, kRoad = 1, kStdArea = 2, kHdArea = 3, kWhite = 4, kBand0 = 5, kContour0 = 15 };

inline std::vector<Entry> LakePalette() {
  std::vector<Entry> p(256, Entry{0, 0, 0, 0});
  p[kLand] = Entry{150, 200, 215, 0};     // khaki land
  p[kRoad] = Entry{40, 40, 200, 1};       // a road, keyed during overlays
  p[kStdArea] = Entry{240, 240, 0, 0};    // standard-resolution area marker
  p[kHdArea] = Entry{251, 128, 0, 0};     // high-definition area marker
  p[kWhite] = Entry{255, 255, 255, 0};    // white, no depth
  for (int i = 0; i < 10; i++) {
    const Entry e = CodeEntry(BandCode(i), true);
    p[kBand0 + i] = e;
  }
  for (int d = 2; d <= 38; d += 2) p[kContour0 + d / 2 - 1] = CodeEntry(ContourCode(d), true);
  return p;
}

struct Lake {
  double cx = 461600, cy = 5149700;  // UTM zone 15, near 46.5 N 93.5 W
  double radius = 700;
  double depth(double x, double y) const {
    const double dx = x - cx, dy = (y - cy) * 1.3;  // taller than wide
    double r2 = (dx * dx + dy * dy) / (radius * radius);
    // An island in the north-east.
    const double ix = x - (cx + 260), iy = y - (cy + 200);
    if (ix * ix + iy * iy < 90 * 90) return -1;
    return r2 >= 1 ? -1 : 40 * (1 - r2);
  }
  // Index of a world point.
  uint8_t index(double x, double y, double metresPerPixel) const {
    if (std::fabs(y - (cy - 650)) < 1.5 * metresPerPixel && x > cx - 900 && x < cx + 200) return kRoad;
    if (x > cx + 780 && x < cx + 860) return y > cy ? kHdArea : kStdArea;
    const double d = depth(x, y);
    if (d < 0) return x < cx - 850 ? kWhite : kLand;
    // A contour where a neighbour one pixel east or north lies across a
    // multiple of 2.
    const int step = (int)(d / 2);
    const double de = depth(x + metresPerPixel, y), dn = depth(x, y + metresPerPixel);
    for (double n : {de, dn}) {
      if (n >= 0 && (int)(n / 2) != step) {
        const int level = 2 * std::max(step, (int)(n / 2));
        if (level >= 2 && level <= 38) return (uint8_t)(kContour0 + level / 2 - 1);
      }
    }
    return (uint8_t)(kBand0 + std::min((int)(d / 4), 9));
  }
};

struct GridSpec {
  int32_t id;
  int32_t minX, minY, tileMetres, cols, rows;
  int pixels;  // tile side in pixels
  double metresPerPixel() const { return (double)tileMetres / pixels; }
};

// The tile bitmap: 54-byte header, 1024-byte palette, pixels south to north.
// A picture of its own for a grid (index, world x, y, metres per pixel):
// the palette index there, or -1 for the lake's.
using Picture = std::function<int(int grid, double x, double y, double metresPerPixel)>;

inline Bytes TileBitmap(const GridSpec& g, int32_t id, const Lake& lake, const std::vector<Entry>& palette,
                        const Picture& picture = nullptr, int grid = 0) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  for (const Entry& e : palette) b.insert(b.end(), {e.b, e.g, e.r, e.x});
  const double x0 = g.minX + (double)(id % g.cols) * g.tileMetres, y0 = g.minY + (double)(id / g.cols) * g.tileMetres;
  const double m = g.metresPerPixel();
  for (int py = 0; py < g.pixels; py++)
    for (int px = 0; px < g.pixels; px++) {
      const double x = x0 + (px + 0.5) * m, y = y0 + (py + 0.5) * m;
      const int own = picture ? picture(grid, x, y, m) : -1;
      b.push_back(own >= 0 ? (uint8_t)own : lake.index(x, y, m));
    }
  return b;
}

inline Bytes Compress(const Bytes& bitmap) { return Lzo(RunLength(bitmap)); }

// A tile file: the records in ascending id order ending with a negative
// length, the second index level, the root block, the trailer.
inline Bytes TileFile(int w, int h, const std::map<int32_t, Bytes>& records, int k = 0) {
  const int n = (int)records.size();
  if (k == 0) {
    k = 2;
    while (k * k < n) k++;
  }
  Bytes f;
  std::vector<std::pair<int32_t, int32_t>> at;
  for (const auto& [id, data] : records) {
    at.push_back({id, (int32_t)f.size()});
    Put32(f, id);
    Put32(f, (int32_t)data.size());
    f.insert(f.end(), data.begin(), data.end());
  }
  Put32(f, 0x7FFFFFFF);
  Put32(f, -1);
  std::vector<std::pair<int32_t, int32_t>> blocks;
  for (int i = 0; i < n; i += k) {
    blocks.push_back({at[i].first, (int32_t)f.size()});
    for (int j = 0; j <= k; j++) {
      if (i + j < n && j < k) {
        Put32(f, at[i + j].first);
        Put32(f, at[i + j].second);
      } else {
        Put32(f, 0x7FFFFFFF);
        Put32(f, -1);  // an empty entry
      }
    }
  }
  const int32_t root = (int32_t)f.size();
  for (int j = 0; j <= k; j++) {
    if (j < (int)blocks.size() && j < k) {
      Put32(f, blocks[j].first);
      Put32(f, blocks[j].second);
    } else {
      Put32(f, 0x7FFFFFFF);
      Put32(f, -1);
    }
  }
  for (int32_t v : {w, h, k, 2, root, 0}) Put32(f, v);
  return f;
}

// A keyed cell file: blocks {key, length, bytes} in ascending key order
// ending with a negative length, an index of two levels of k entries (and
// one ignored entry each), the trailer {key space, k, 2, root, 0}.
inline Bytes KeyedFile(int32_t keySpace, const std::map<int32_t, Bytes>& blocks, int k = 0) {
  const int n = (int)blocks.size();
  if (k == 0) {
    k = 2;
    while (k * k < n) k++;
  }
  Bytes f;
  std::vector<std::pair<int32_t, int32_t>> at;
  for (const auto& [key, data] : blocks) {
    at.push_back({key, (int32_t)f.size()});
    Put32(f, key);
    Put32(f, (int32_t)data.size());
    f.insert(f.end(), data.begin(), data.end());
  }
  Put32(f, 0x7FFFFFFF);
  Put32(f, -1);
  auto entry = [&](int32_t key, int32_t offset) {
    Put32(f, key);
    Put32(f, offset);
  };
  std::vector<std::pair<int32_t, int32_t>> leaves;
  for (int i = 0; i < std::max(n, 1); i += k) {
    leaves.push_back({n > 0 ? at[i].first : 0x7FFFFFFF, (int32_t)f.size()});
    for (int j = 0; j <= k; j++) {
      if (i + j < n && j < k) {
        entry(at[i + j].first, at[i + j].second);
      } else {
        entry(0x7FFFFFFF, -1);
      }
    }
  }
  const int32_t root = (int32_t)f.size();
  for (int j = 0; j <= k; j++) {
    if (j < (int)leaves.size() && j < k && n > 0) {
      entry(leaves[j].first, leaves[j].second);
    } else {
      entry(0x7FFFFFFF, -1);
    }
  }
  for (int32_t v : {keySpace, k, 2, root, 0}) Put32(f, v);
  return f;
}

// A font file of the lake charts from a compiled-in font: the glyphs of
// characters 32 to 126, '?' again as the default glyph (code 1), one byte a
// pixel from the bottom row, 0 ink and 255 background.
inline Bytes FontFile(const FONT_DEF& font) {
  std::vector<std::pair<int32_t, Bytes>> glyphs;
  auto add = [&](int32_t code, const CHAR_DESC* d) {
    if (d == nullptr || d->pBuffer == nullptr) return;
    const int w = (int)d->u32Width, h = (int)font.u32Height, pitch = (w + 7) / 8;
    Bytes image;
    for (int r = h - 1; r >= 0; r--)
      for (int x = 0; x < w; x++) image.push_back((d->pBuffer[r * pitch + x / 8] & (0x80 >> (x % 8))) ? 0 : 255);
    glyphs.push_back({code, image});
  };
  for (int c = 32; c < 127; c++) add(c, font.pCharTable[c]);
  add(1, font.pCharTable[(int)'?']);
  const int32_t n = (int32_t)glyphs.size();
  Bytes head, images;
  for (const auto& [code, image] : glyphs) {
    const CHAR_DESC* d = font.pCharTable[code == 1 ? (int)'?' : code];
    Put32(head, code);
    Put32(head, 8 + 16 * n + (int32_t)images.size());
    Put32(head, (int32_t)d->u32Width);
    Put32(head, (int32_t)font.u32Height);
    images.insert(images.end(), image.begin(), image.end());
  }
  Bytes f;
  Put32(f, 4 + (int32_t)head.size() + (int32_t)images.size());
  Put32(f, n);
  f.insert(f.end(), head.begin(), head.end());
  f.insert(f.end(), images.begin(), images.end());
  return f;
}

// An 8-bit bitmap file: rows from the bottom, padded to 4 bytes; the
// palette entries red, green, blue.
inline Bytes BitmapFile(int w, int h, const std::vector<std::array<uint8_t, 3>>& palette,
                        const std::function<uint8_t(int x, int row)>& pixel) {
  const int stride = (w + 3) & ~3;
  const int32_t offset = 54 + 4 * (int32_t)palette.size();
  Bytes b = {'B', 'M'};
  Put32(b, offset + stride * h);
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, w);
  Put32(b, h);
  Put16(b, 1);
  Put16(b, 8);
  Put32(b, 0);
  Put32(b, stride * h);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, (int32_t)palette.size());
  Put32(b, 0);
  for (const auto& c : palette) b.insert(b.end(), {c[2], c[1], c[0], 0});
  for (int r = 0; r < h; r++)
    for (int x = 0; x < stride; x++) b.push_back(x < w ? pixel(x, r) : 0);
  return b;
}

// Chart texts and objects of a card, in world metres.
struct Label {
  std::string text;  // the characters; "!" marks the label unfiltered
  double x, y;       // the first character
  int angle;         // tenths of a degree, counter-clockwise
  int size;
};
struct PointObject {
  int id;  // negative: a shield
  int textKind;
  double x, y;
  std::string name;
  int32_t textKey;
};
struct PlaceName {
  int32_t population;
  int kind;  // 1 city, 2 lake
  double x, y;
  std::string name;
  std::string code;  // two digits
};

struct Card {
  int32_t zone = 15;
  int32_t hemisphere = 1;
  int setupSize = 24;  // 24, 28 or more
  std::string name = "LAKES TEST";
  char maxSub = 'B';
  std::vector<GridSpec> grids;
  // The metric marker and the marker of a card that supports contour
  // following.
  std::vector<uint32_t> markers = {0x7f73e4c3u, 0x21435446u};
  // Ids left out per grid index.
  std::map<int, std::set<int32_t>> missing;
  // Grids whose tiles exist only where the grid after them misses tiles.
  std::set<int> onlyUnderHoles;
  std::string parm = "READBUF=1048576\n";
  std::string lakes =
      "Name\tCounty\tLatitude\tLongitude\tWidth\tHeight\tAcres\tKind\n"
      "LAKE OF THE woods\tLake\t46.5\t-93.5\t1400\t1080\t420\tHD lake\n"
      "o'neil pond\tAitkin\t46.52\t-93.48\t300\t200\t12\tSR\n"
      "mirror LAKE\tCrow Wing\t46.48\t-93.52\t500\t400\t60\tSR";
  Lake lake;
  // Tiles of a picture of their own where it answers.
  Picture picture;
  // Grid layers below this one carry names in the cursor info, not depths.
  int32_t depthLayer = 2;
  // The grid (index) whose cells key the contour texts and objects.
  int textGrid = 3;
  std::vector<Label> labels;
  std::vector<PointObject> points;
  std::vector<PlaceName> names;
  std::map<int32_t, std::string> longTexts;
  std::string objectNames = "|5,Buoy\r|6,Public access\r|9,Marina\r";
  bool textFiles = true;
  // The font list: heights 12 and 14 in the small font, 16 and 18 in the
  // large one.
  std::string fontList = "12 ,lfsmall.fnt\r\n14 ,lfsmall.fnt\r\n16 ,lflarge.fnt\r\n18 ,lflarge.fnt\r\n";

  // Depth labels along the contours of 8, 12, 20 and 28, round the lake.
  void AddContourLabels() {
    const double pi = 3.14159265358979;
    for (int depth : {8, 12, 20, 28}) {
      const double a = lake.radius * std::sqrt(1 - depth / 40.0), b = a / 1.3;
      for (int step = 0; step < 6; step++) {
        const double t = (step * 60 + depth * 3) * pi / 180;
        const double x = lake.cx + a * std::cos(t), y = lake.cy + b * std::sin(t);
        if (lake.depth(x, y) < 0) continue;
        int angle = (int)std::lround(std::atan2(b * std::cos(t), -a * std::sin(t)) * 1800 / pi);
        angle = ((angle % 3600) + 3600) % 3600;
        labels.push_back(Label{std::to_string(depth), x, y, angle, 12});
      }
    }
  }
  void AddObjects() {
    points = {{5, 0, lake.cx - 200, lake.cy + 100, "", 0},
              {6, 1, lake.cx - 420, lake.cy - 380, "PUBLIC ACCESS", 0},
              {9, 2, lake.cx + 150, lake.cy - 300, "", 77},
              {-7, 0, lake.cx - 600, lake.cy - 650, "35", 0},
              {-7, 0, lake.cx - 350, lake.cy - 650, "35", 0}};
    longTexts[77] = "Harbour marina\tFuel and water";
    names = {{1000, 2, lake.cx, lake.cy, "LAKE OF THE WOODS", "07"},
             {10, 2, lake.cx + 30, lake.cy + 20, "MIRROR BAY", "12"},
             {5000, 1, lake.cx - 700, lake.cy + 600, "AITKIN", "00"},
             {800, 1, lake.cx + 700, lake.cy - 700, "MCGREGOR", "00"}};
  }

  // Four grids of 16, 8, 4 and 2 metres per pixel, 64-pixel tiles over
  // 2048 m around the lake; grid 3 misses one tile on land.
  static Card Standard() {
    Card c;
    const int32_t minX = (int32_t)c.lake.cx - 1024, minY = (int32_t)c.lake.cy - 1024;
    int metres = 1024;
    for (int i = 0; i < 4; i++, metres /= 2) c.grids.push_back(GridSpec{i + 1, minX, minY, metres, 2048 / metres, 2048 / metres, 64});
    c.missing[3] = {0};
    c.AddContourLabels();
    c.AddObjects();
    return c;
  }
  // The same lake around the simulated boat's start, about 50.68 N
  // 1.053 W (UTM zone 30, easting and northing by cs2cs), with its lake list
  // there: a card for the host run and the program tests.
  static Card AtSimulatorStart() {
    Card c;
    c.zone = 30;
    c.lake.cx = 637550;
    c.lake.cy = 5616050;
    c.lakes =
        "Name\tCounty\tLatitude\tLongitude\tWidth\tHeight\tAcres\tKind\n"
        "LAKE OF THE woods\tLake\t50.68\t-1.053\t1400\t1080\t420\tHD lake\n"
        "o'neil pond\tAitkin\t50.7\t-1.03\t300\t200\t12\tSR\n"
        "mirror LAKE\tCrow Wing\t50.66\t-1.07\t500\t400\t60\tSR\n"
        // One or more of each letter group (mixed case), high-definition
        // lakes with the card's code, a name beginning with a digit and one
        // with an accented capital (in no letter group).
        "Deer lake\tCass\t50.69\t-1.06\t600\t500\t80\tHD lake\n"
        "alder pond\tCass\t50.67\t-1.04\t200\t150\t9\tSR\n"
        "Big Sandy\tAitkin\t50.71\t-1.05\t900\t800\t310\tSR\n"
        "Fish Lake\tPine\t50.65\t-1.05\t400\t300\t40\tSR\n"
        "Round LAKE\tCrow Wing\t50.72\t-1.06\t350\t300\t30\tHD lake\n"
        "Sand lake\tItasca\t50.64\t-1.04\t450\t380\t55\tSR\n"
        "Whitefish\tCrow Wing\t50.73\t-1.02\t1200\t900\t700\tHD lake\n"
        "7 Mile pond\tPine\t50.63\t-1.03\t250\t200\t15\tSR\n"
        "\xC9tang Clair\tPine\t50.62\t-1.06\t220\t180\t11\tSR";
    const Card s = Standard();
    const int32_t dx = (int32_t)c.lake.cx - (int32_t)s.lake.cx, dy = (int32_t)c.lake.cy - (int32_t)s.lake.cy;
    c.grids = s.grids;
    for (GridSpec& g : c.grids) {
      g.minX += dx;
      g.minY += dy;
    }
    c.missing = s.missing;
    c.AddContourLabels();
    c.AddObjects();
    return c;
  }
  // The standard card without texts, objects and names.
  static Card Plain() {
    Card c = Standard();
    c.textFiles = false;
    return c;
  }
  // Eight grids, the finest (7) missing a block of tiles in the lake that
  // grid 6 fills.
  static Card Deep() {
    Card c = Standard();
    c.grids.clear();
    const int32_t minX = 461600 - 1024, minY = 5149700 - 1024;
    for (int i = 0; i < 8; i++) {
      const int metres = i < 6 ? 1024 : (i == 6 ? 256 : 128);
      c.grids.push_back(GridSpec{i + 1, minX, minY, metres, 2048 / metres, 2048 / metres, 64});
    }
    // Grid 7 (16 x 16 tiles of 128 m): a 3 x 3 hole west of the centre.
    for (int r = 6; r < 9; r++)
      for (int col = 5; col < 8; col++) c.missing[7].insert(col + 16 * r);
    c.onlyUnderHoles = {6};
    return c;
  }

  Bytes Setup() const {
    Bytes b;
    Put32(b, zone);
    Put32(b, depthLayer);
    b.push_back('m');
    b.push_back('n');
    b.push_back((uint8_t)maxSub);
    b.push_back(0);
    char field[12] = {};
    std::strncpy(field, name.c_str(), 11);
    b.insert(b.end(), field, field + 12);
    if (setupSize == 28) {
      Put32(b, hemisphere);
    } else if (setupSize > 28) {
      b.push_back(0);
      Put32(b, hemisphere);
      b.resize(setupSize, 0);
    }
    return b;
  }

  Bytes GridDefs() const {
    Bytes b;
    Put32(b, (int32_t)grids.size());
    for (const GridSpec& g : grids) {
      for (int32_t v : {g.id, g.minX, g.minY, g.minX + g.tileMetres * g.cols, g.minY + g.tileMetres * g.rows,
                        g.tileMetres, g.tileMetres, g.cols, g.rows})
        Put32(b, v);
      PutF64(b, g.metresPerPixel());
    }
    for (uint32_t m : markers) Put32(b, (int32_t)m);
    return b;
  }

  // Whether grid index i holds the tile id.
  bool HasTile(int i, int32_t id) const {
    if (missing.count(i) && missing.at(i).count(id)) return false;
    if (onlyUnderHoles.count(i) && i + 1 < (int)grids.size()) {
      const GridSpec& g = grids[i];
      const GridSpec& f = grids[i + 1];
      const int32_t x0 = g.minX + (id % g.cols) * g.tileMetres, y0 = g.minY + (id / g.cols) * g.tileMetres;
      for (int32_t hole : missing.count(i + 1) ? missing.at(i + 1) : std::set<int32_t>{}) {
        const int32_t hx = f.minX + (hole % f.cols) * f.tileMetres, hy = f.minY + (hole / f.cols) * f.tileMetres;
        if (hx >= x0 && hx < x0 + g.tileMetres && hy >= y0 && hy < y0 + g.tileMetres) return true;
      }
      return false;
    }
    return true;
  }

  void Write(const std::string& folder) const {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    auto save = [&](const std::string& file, const Bytes& b) {
      std::ofstream(folder + "/" + file, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    };
    auto text = [&](const std::string& file, const std::string& t) { save(file, Bytes(t.begin(), t.end())); };
    save("setup.bin", Setup());
    save("mngrddef.bin", GridDefs());
    text("XJParm.txt", parm);
    text("lakelist.txt", lakes);
    Bytes sym;
    const auto s = Symbols();
    Put16(sym, kMinSym);
    Put16(sym, (int16_t)(kMinSym + s.size() - 1));
    for (auto [a, b] : s) {
      Put16(sym, a);
      Put16(sym, b);
    }
    save("symls2.bin", sym);
    const std::vector<Entry> palette = LakePalette();
    for (size_t i = 0; i < grids.size(); i++) {
      const GridSpec& g = grids[i];
      // Sub-file A: the western columns, B: the eastern ones.
      const int half = (g.cols + 1) / 2;
      Bytes table;
      std::map<int32_t, Bytes> parts[2];
      for (int32_t id = 0; id < g.cols * g.rows; id++) {
        if (!HasTile((int)i, id)) continue;
        parts[(id % g.cols) >= half ? 1 : 0][id] = Compress(TileBitmap(g, id, lake, palette, picture, (int)i));
      }
      for (int p = 0; p < 2; p++) {
        const int32_t c0 = p == 0 ? 0 : half, c1 = p == 0 ? half : g.cols;
        for (int32_t v : {g.minX + c0 * g.tileMetres, g.minY, g.minX + c1 * g.tileMetres, g.minY + g.rows * g.tileMetres})
          Put32(table, v);
        if (p == 1 && maxSub == 'A') break;
        save("mn" + std::to_string(g.id) + (p == 0 ? "A" : "B") + ".bin", TileFile(g.pixels, g.pixels, parts[p]));
      }
      save("mn" + std::to_string(g.id) + "X.bin", table);
    }
    // Texts only on a card that has the grid they are keyed by.
    if (textFiles && textGrid >= 0 && textGrid < (int)grids.size()) WriteTexts(save);
    save("fonts.txt", Bytes(fontList.begin(), fontList.end()));
    save("lfsmall.fnt", FontFile(tessix_9x13_font_def));
    save("lflarge.fnt", FontFile(tessix_11x14_font_def));
    // Symbols: a red buoy (5) and a blue marina (9) on white, which the
    // chart leaves out; the shield of route 7, a green plate.
    const auto disc = [](int x, int r) { return (uint8_t)((x - 6) * (x - 6) + (r - 6) * (r - 6) <= 30 ? 1 : 0); };
    save("mn5.bmp", BitmapFile(13, 13, {{255, 255, 255}, {220, 20, 20}}, disc));
    save("mn9.bmp", BitmapFile(13, 13, {{255, 255, 255}, {20, 40, 220}}, disc));
    save("sh7a.bmp", BitmapFile(26, 20, {{255, 255, 255}, {30, 140, 60}, {250, 250, 250}}, [](int x, int r) {
           return (uint8_t)(x == 0 || r == 0 || x == 25 || r == 19 ? 1 : 2);
         }));
  }

  // The cell of a world point on the text grid and the point in ten-
  // thousandths of the cell from its west edge and from its north (north:
  // true) or south edge.
  void CellOf(double x, double y, bool north, int32_t* cell, int16_t* cx, int16_t* cy) const {
    const GridSpec& g = grids[textGrid];
    const int col = (int)std::floor((x - g.minX) / g.tileMetres), row = (int)std::floor((y - g.minY) / g.tileMetres);
    *cell = col + row * g.cols;
    *cx = (int16_t)std::lround((x - (g.minX + col * g.tileMetres)) * 10000 / g.tileMetres);
    const double fromSouth = (y - (g.minY + row * g.tileMetres)) * 10000 / g.tileMetres;
    *cy = (int16_t)std::lround(north ? 10000 - fromSouth : fromSouth);
  }

  template <typename Save>
  void WriteTexts(Save save) const {
    const GridSpec& g = grids[textGrid];
    const double pi = 3.14159265358979;
    std::map<int32_t, Bytes> text;
    for (const Label& l : labels) {
      // Characters 7 pixels apart along the label's angle.
      const double step = 7 * g.metresPerPixel();
      int i = 0;
      int32_t first = -1;
      for (char ch : l.text) {
        const int n = ch == '!' ? i - 1 : i;
        const double x = l.x + n * step * std::cos(l.angle * pi / 1800), y = l.y + n * step * std::sin(l.angle * pi / 1800);
        int32_t cell;
        int16_t cx, cy;
        CellOf(l.x, l.y, true, &cell, &cx, &cy);
        if (first < 0) first = cell;
        // Later characters keep to the first one's cell.
        const double cw = g.tileMetres;
        cx = (int16_t)std::lround(cx + (x - l.x) * 10000 / cw);
        cy = (int16_t)std::lround(cy - (y - l.y) * 10000 / cw);
        Bytes& b = text[first];
        Put32(b, (int32_t)((i == 0 ? 0 : 1) | ((uint8_t)ch << 16)));
        Put16(b, cx);
        Put16(b, cy);
        Put16(b, (int16_t)l.size);
        Put16(b, (int16_t)l.angle);
        if (ch != '!') i++;
      }
    }
    save("mnctextA.bin", KeyedFile(g.id, text));
    Bytes index;
    for (int32_t v : {g.minX, g.minY, g.minX + g.cols * g.tileMetres, g.minY + g.rows * g.tileMetres}) Put32(index, v);
    save("ctextX.bin", index);
    std::map<int32_t, Bytes> pnts, shields;
    for (const PointObject& p : points) {
      int32_t cell;
      int16_t cx, cy;
      CellOf(p.x, p.y, false, &cell, &cx, &cy);
      Bytes& b = p.id < 0 ? shields[cell] : pnts[cell];
      Put32(b, p.textKey);
      Put16(b, (int16_t)p.id);
      Put16(b, (int16_t)p.textKind);
      Put16(b, cx);
      Put16(b, cy);
      char name[64] = {};
      std::strncpy(name, p.name.c_str(), 64);
      b.insert(b.end(), name, name + 64);
    }
    save("mnpnts.bin", KeyedFile(g.id, pnts));
    for (const GridSpec& s : grids) save("mn" + std::to_string(s.id) + "S.bin", KeyedFile(g.id, shields));
    for (int kind : {1, 2}) {
      std::vector<PlaceName> sorted;
      for (const PlaceName& n : names)
        if (n.kind == kind) sorted.push_back(n);
      std::stable_sort(sorted.begin(), sorted.end(),
                       [](const PlaceName& a, const PlaceName& b) { return a.population > b.population; });
      std::map<int32_t, Bytes> cells;
      for (const PlaceName& n : sorted) {
        int32_t cell;
        int16_t cx, cy;
        CellOf(n.x, n.y, false, &cell, &cx, &cy);
        Bytes& b = cells[cell];
        Put32(b, n.population);
        Put16(b, (int16_t)n.kind);
        Put16(b, (int16_t)n.name.size());
        Put16(b, cx);
        Put16(b, cy);
        b.push_back(n.code.size() > 0 ? (uint8_t)n.code[0] : 0);
        b.push_back(n.code.size() > 1 ? (uint8_t)n.code[1] : 0);
        Put16(b, 0);
        char name[68] = {};
        std::strncpy(name, n.name.c_str(), 68);
        b.insert(b.end(), name, name + 68);
      }
      save(kind == 1 ? "mncities.bin" : "mnlnames.bin", KeyedFile(g.id, cells));
    }
    std::map<int32_t, Bytes> longs;
    for (const auto& [key, t] : longTexts) longs[key] = Bytes(t.begin(), t.end());
    save("mntext.bin", KeyedFile(0, longs));
    save("objlst.txt", Bytes(objectNames.begin(), objectNames.end()));
  }
};

}  // namespace lakecard
