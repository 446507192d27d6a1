// Makes the chart presentation's icon tables (4-bit, a nibble a pixel, the
// high nibble first, rows bottom row first, nibble n drawn in chart palette
// entry n, 7 transparent), their pivot tables and the five 1-bit pattern
// tables, and writes data/chart_symbols.cpp and data/chart_symbols.h.
//
//   chartsymgen <output folder>
//
// The drawings are made here from simple shapes: each table has its own
// shape family (buoys, lights, rocks, arrows, photo directions...), and
// within a table every icon differs by colour and by a row of index marks
// along its bottom so that no two icons look the same. The output is
// committed; run this only to change the artwork.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kClear = 7;
// Chart palette entries used by the drawings.
constexpr int kInk = 0, kRed = 9, kGreen = 10, kWhite = 11, kYellow = 5, kGrey = 8, kBlue = 12, kOrange = 4;

struct Canvas {
  int w, h;
  std::vector<int> px;  // row 0 the top
  Canvas(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_, kClear) {}
  void set(int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = c;
  }
  void fill(const std::function<bool(double, double)>& inside, int c) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (inside(x + 0.5, y + 0.5)) set(x, y, c);
  }
  // Outline of what fill would cover: pixels inside with a neighbour outside.
  void outline(const std::function<bool(double, double)>& inside, int c) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        if (!inside(x + 0.5, y + 0.5)) continue;
        bool edge = false;
        for (int d = 0; d < 4; d++) {
          const int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || !inside(nx + 0.5, ny + 0.5)) edge = true;
        }
        if (edge) set(x, y, c);
      }
  }
  void line(double x0, double y0, double x1, double y1, int c) {
    const int n = (int)std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= n; i++)
      set((int)std::lround(x0 + (x1 - x0) * i / n), (int)std::lround(y0 + (y1 - y0) * i / n), c);
  }
  // Index marks: the bits of n as dots along the bottom row.
  void marks(int n) {
    for (int b = 0; b < 8 && (n >> b) != 0; b++)
      if ((n >> b) & 1) set(w - 1 - 2 * b, h - 1, kInk);
  }
};

const int kColours[] = {kRed, kGreen, kYellow, kWhite, kOrange, kBlue, kGrey};
int colourOf(int i) { return kColours[i % 7]; }

struct Table {
  std::string name;
  int w, h, bytes, count;
  std::function<void(Canvas&, int)> draw;
  std::function<std::pair<int, int>(int, int)> pivot;  // (w, h) -> anchor
};

// The look of the navaid icons the presentation names: shape (0 cone, 1
// can, 2 sphere, 3 beacon), body colour and band colour (-1 none). The
// large set holds buoys from 141, the small set topmarks from 142.
struct Look {
  int shape, body, band;
};
Look navaidLook(bool large, int i) {
  constexpr int kBlack = kInk, kMagenta = 13;
  switch (i) {
    case 1: return {3, kRed, -1};
    case 2: return {3, kGreen, -1};
    case 3: return {3, kYellow, -1};
    case 4: return {3, kGrey, kBlack};
    case 5: return {3, kOrange, -1};
    case 6: return {3, kGrey, -1};
    case 13: return {3, kBlack, kRed};
    case 14: return {3, kRed, kWhite};
    case 19:
    case 21: return {3, kRed, kWhite};
    case 20:
    case 22: return {3, kGreen, kWhite};
    default: break;
  }
  if (large) switch (i) {
      case 81: return {0, kYellow, kBlack};
      case 141: return {2, kGrey, -1};
      case 142: return {0, kRed, -1};
      case 143: return {1, kGreen, -1};
      case 144: return {2, kYellow, -1};
      case 145: return {0, kRed, kGreen};
      case 146: return {1, kGreen, kRed};
      case 147: return {2, kBlack, kRed};
      case 148: return {2, kRed, kWhite};
      case 149: return {0, kRed, kGreen};
      case 150: return {1, kGreen, kRed};
      case 151:
      case 159:
      case 160:
      case 161:
      case 162:
      case 156: return {3, kMagenta, -1};
      case 157:
      case 158: return {1, kRed, kYellow};
      default: break;
    }
  else
    switch (i) {
      case 77: return {0, kYellow, kBlack};
      case 138:
      case 139: return {1, kRed, kYellow};
      default: break;
    }
  return {i % 4, colourOf(i), colourOf(i / 7 + 1)};
}

// A buoy or beacon: body shape, colour band, black outline.
void navaid(Canvas& c, int i, bool large) {
  const Look look = navaidLook(large, i);
  const double cx = c.w / 2.0, base = c.h - 3.0, top = c.h * 0.25;
  const int shape = look.shape;
  auto body = [&](double x, double y) {
    if (y < top || y > base) return false;
    const double t = (y - top) / (base - top);
    switch (shape) {
      case 0: return std::fabs(x - cx) <= 2 + t * c.w * 0.3;                                                // cone
      case 1: return std::fabs(x - cx) <= c.w * 0.22;                                                       // can
      case 2: return std::hypot((x - cx) / (c.w * 0.3), (y - (top + base) / 2) / ((base - top) / 2)) <= 1;  // sphere
      default: return std::fabs(x - cx) <= 1.5 + (1 - std::fabs(t - 0.5) * 2) * c.w * 0.15;                 // beacon
    }
  };
  c.fill(body, look.body);
  const double mid = (top + base) / 2;
  if (look.band >= 0)
    c.fill([&](double x, double y) { return body(x, y) && y > mid - (base - top) / 10 && y < mid + (base - top) / 10; },
           look.band);
  c.outline(body, kInk);
  c.line(cx - c.w * 0.35, base + 1, cx + c.w * 0.35, base + 1, kInk);
  c.marks(i);
}

// The light colour of a light icon: white (shown light yellow), red,
// green, yellow by the light rules' indexes.
int lightColour(bool small, int i) {
  if (i >= 10 && i <= 13)
    i -= 9;  // floating lights 10-13
  else if (small)
    i += 1;
  switch (i) {
    case 1: return kWhite;
    case 2: return kRed;
    case 3: return kGreen;
    case 4: return kYellow;
    default: return colourOf(i);
  }
}

void light(Canvas& c, int i, bool small) {
  // A flare: a tear drop pointing up-right from the anchor.
  const double ax = 3, ay = c.h - 3.0;
  auto flare = [&](double x, double y) {
    const double dx = x - ax, dy = ay - y;
    const double along = (dx + dy) / std::sqrt(2.0), across = (dx - dy) / std::sqrt(2.0);
    const double len = std::min(c.w, c.h) * 0.95;
    return along > 0 && along < len && std::fabs(across) < along * 0.3 * (1 - along / len) + 1.0;
  };
  c.fill(flare, lightColour(small, i));
  c.outline(flare, kInk);
  c.marks(i);
}

void rock(Canvas& c, int i) {
  const double cx = c.w / 2.0, cy = c.h / 2.0;
  auto cross = [&](double x, double y) {
    return (std::fabs(x - cx) < 1.2 && std::fabs(y - cy) < c.h * 0.4) ||
           (std::fabs(y - cy) < 1.2 && std::fabs(x - cx) < c.w * 0.4);
  };
  if (i % 3 == 1)
    c.outline([&](double x, double y) { return std::hypot((x - cx) / (c.w * 0.45), (y - cy) / (c.h * 0.45)) <= 1; },
              kInk);
  if (i % 3 == 2)
    c.fill([&](double x, double y) { return std::fabs(y - cy) < 1 && std::fabs(x - cx) < c.w * 0.45; }, kBlue);
  if (i >= 6) {
    // A hull for wrecks.
    c.fill(
        [&](double x, double y) { return y > cy && y < cy + c.h * 0.25 && std::fabs(x - cx) < c.w * 0.4 - (y - cy); },
        kGrey);
  }
  c.fill(cross, kInk);
  c.marks(i);
}

void arrow(Canvas& c, int i, int steps, int wrap) {
  // Direction i (of steps, clockwise from north) as an arrow; two-way
  // arrows for the second range.
  const double cx = c.w / 2.0, cy = c.h / 2.0, r = std::min(c.w, c.h) * 0.42;
  const double a = 2 * M_PI * ((i - 1) % wrap) / steps;
  const double dx = std::sin(a), dy = -std::cos(a);
  c.line(cx - dx * r, cy - dy * r, cx + dx * r, cy + dy * r, i > wrap ? kBlue : kInk);
  for (int end = 0; end < (i > wrap ? 2 : 1); end++) {
    const double s = end ? -1 : 1;
    const double hx = cx + s * dx * r, hy = cy + s * dy * r;
    for (double b : {2.5, -2.5}) {
      const double bx = -s * dx * 5 + b * -dy, by = -s * dy * 5 + b * dx;
      c.line(hx, hy, hx + bx, hy + by, i > wrap ? kBlue : kInk);
    }
  }
  c.marks(i);
}

void point(Canvas& c, int i) {
  // A framed square with a coloured disc.
  const double cx = c.w / 2.0, cy = c.h / 2.0;
  auto frame = [&](double x, double y) { return std::fabs(x - cx) < c.w * 0.4 && std::fabs(y - cy) < c.h * 0.35; };
  c.fill(frame, kWhite);
  c.outline(frame, kInk);
  c.fill([&](double x, double y) { return std::hypot(x - cx, y - cy) < c.w * 0.22; }, colourOf(i));
  c.marks(i);
}

void service(Canvas& c, int i) {
  const double cx = c.w / 2.0, cy = c.h / 2.0;
  auto disc = [&](double x, double y) { return std::hypot(x - cx, y - cy) < c.w * 0.46; };
  c.fill(disc, kBlue);
  c.outline(disc, kWhite);
  c.fill([&](double x, double y) { return std::fabs(x - cx) < 2 && std::fabs(y - cy) < c.h * 0.3; }, colourOf(i));
  c.marks(i);
}

void camera(Canvas& c, int i) {
  const double cx = c.w / 2.0, cy = c.h / 2.0;
  auto body = [&](double x, double y) { return std::fabs(x - cx) < 5 && std::fabs(y - cy) < 4; };
  c.fill(body, kInk);
  const double a = 2 * M_PI * i / 16;
  c.line(cx, cy, cx + std::sin(a) * 10, cy - std::cos(a) * 10, kRed);
  c.marks(i);
}

// The port-services icons the chart task draws over a finished image: a
// port (an anchor on a white disc), a tide station (waves under a
// level mark) and a current station (an arrow), each ringed in ink.
void disc(Canvas& c) {
  const double cx = c.w / 2.0, cy = c.h / 2.0, r = c.w / 2.0 - 0.5;
  auto in = [&](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
  c.fill(in, kWhite);
  c.outline(in, kInk);
}

void port(Canvas& c, int) {
  disc(c);
  const int cx = c.w / 2;
  for (int y = 6; y <= 20; y++) c.set(cx, y, kBlue), c.set(cx - 1, y, kBlue);
  for (int x = cx - 5; x <= cx + 4; x++) c.set(x, 9, kBlue);
  c.outline([&](double x, double y) { return std::hypot(x - cx, y - 5) <= 2.2; }, kBlue);
  for (double a = 0.15; a < M_PI - 0.15; a += 0.02) {
    const int x = (int)std::lround(cx - 0.5 + 7.5 * std::cos(a)), y = (int)std::lround(13 + 7.5 * std::sin(a));
    c.set(x, y, kBlue);
    c.set(x, y - 1, kBlue);
  }
}

void tide(Canvas& c, int) {
  disc(c);
  for (int x = 5; x < c.w - 5; x++) c.set(x, 5, kInk);
  for (int k = 0; k < 2; k++)
    for (int x = 4; x < c.w - 4; x++)
      c.set(x, 10 + 4 * k + (int)std::lround(1.2 * std::sin((x - 4) * M_PI / 3.0)), kBlue);
}

void current(Canvas& c, int) {
  disc(c);
  c.line(5, 14, 14, 5, kRed);
  c.line(5, 15, 15, 5, kRed);
  c.line(9, 5, 14, 5, kRed);
  c.line(14, 5, 14, 10, kRed);
  c.line(9, 6, 14, 6, kRed);
  c.line(13, 5, 13, 10, kRed);
}

std::vector<uint8_t> pack(const Canvas& c, int bytes) {
  std::vector<uint8_t> out((size_t)bytes, 0x77);
  const int rowBytes = bytes / c.h;
  for (int r = 0; r < c.h; r++) {
    const int y = c.h - 1 - r;  // bottom row first
    for (int x = 0; x < c.w; x++) {
      uint8_t& b = out[(size_t)r * rowBytes + x / 2];
      const int n = c.px[(size_t)y * c.w + x] & 15;
      b = (x & 1) ? (uint8_t)((b & 0xF0) | n) : (uint8_t)((b & 0x0F) | (n << 4));
    }
  }
  return out;
}

// Pattern masks: rows top first, bit 0 of a byte the leftmost pixel.
std::vector<uint8_t> pattern(int w, int h, int bytes, const std::function<bool(int, int)>& on) {
  std::vector<uint8_t> out((size_t)bytes, 0);
  const int rowBytes = bytes / h;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (on(x, y)) out[(size_t)y * rowBytes + x / 8] |= (uint8_t)(1 << (x % 8));
  return out;
}

// The shape of large pattern k: hatches, dots, crosses, waves, tufts,
// anchors and bars in turn, with a spacing that grows with k.
bool bigPattern(int k, int x, int y, int size) {
  const int step = 7 + (k % 5) * 3;
  switch (k % 7) {
    case 0: return (x + y) % step == 0;
    case 1: return (x - y + size * 4) % step == 0;
    case 2: return x % step == step / 2 && y % step == step / 2;
    case 3: return (x % step == 0 && y % step < 3) || (y % step == 0 && x % step < 3);
    case 4: return y % step == (int)std::lround(2 * std::sin(x * 0.5)) + 3;
    case 5: {
      const int cx = x % (step * 2), cy = y % (step * 2);
      return (cx == step && cy > 2 && cy < step + 2) || (cy == step + 2 && cx > step - 3 && cx < step + 3);
    }
    default: return (x / step + y / step) % 2 == 0 && (x + 2 * y) % 3 == 0;
  }
}

void writeArray(std::ostringstream& cpp, const std::string& name, const std::vector<uint8_t>& data) {
  cpp << "const U8 " << name << "[" << data.size() << "] = {";
  for (size_t i = 0; i < data.size(); i++) {
    if (i % 16 == 0) cpp << "\n   ";
    char b[8];
    std::snprintf(b, sizeof b, " 0x%02X,", data[i]);
    cpp << b;
  }
  cpp << "\n};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: chartsymgen <output folder>\n");
    return 2;
  }
  auto centre = [](int w, int) { return std::make_pair(w / 2, 3); };
  auto corner = [](int, int) { return std::make_pair(3, 3); };
  auto middle = [](int w, int h) { return std::make_pair(w / 2, h / 2); };
  const std::vector<Table> tables = {
      {"Icon_Table_Navaids", 32, 28, 448, 179, [](Canvas& c, int i) { navaid(c, i, true); }, centre},
      {"Icon_Table_Point", 29, 33, 528, 54, point, middle},
      {"Icon_Table_SmallWRO", 14, 12, 96, 12, [](Canvas& c, int i) { rock(c, i + 1); }, middle},
      {"Icon_Table_Lights", 18, 18, 216, 14, [](Canvas& c, int i) { light(c, i, false); }, corner},
      {"Icon_Table_WRO", 28, 21, 336, 13, rock, middle},
      {"Icon_Table_TrackRoute", 30, 29, 464, 26, [](Canvas& c, int i) { arrow(c, i, 16, 16); }, middle},
      {"Icon_Table_SMNavaids", 24, 15, 180, 156, [](Canvas& c, int i) { navaid(c, i, false); }, centre},
      {"Icon_Table_Small_Lights", 21, 33, 396, 25, [](Canvas& c, int i) { light(c, i, true); }, corner},
      {"Icon_Table_Panoromic", 23, 23, 276, 16, camera, middle},
      {"Icon_Table_PSGII", 20, 20, 240, 29, service, middle},
      {"Icon_Table_Port", 26, 26, 338, 1, port, middle},
      {"Icon_Table_Tide", 20, 20, 200, 1, tide, middle},
      {"Icon_Table_Current", 20, 20, 200, 1, current, middle},
  };
  std::ostringstream cpp, h;
  cpp << "// The chart presentation's icon, pivot and pattern tables, made by\n"
         "// tools/icongen/chartsymgen; do not edit.\n#include \"data/chart_symbols.h\"\n\n";
  h << "// The chart presentation's icon tables (4-bit, 7 transparent), their pivot\n"
       "// tables ({x, y} anchor offsets, bottom-left origin) and the pattern tables,\n"
       "// made by tools/icongen/chartsymgen; do not edit.\n#pragma once\n\n#include \"source/base/types.h\"\n\n";
  for (const Table& t : tables) {
    std::vector<uint8_t> all, pivots;
    for (int i = 0; i < t.count; i++) {
      Canvas c(t.w, t.h);
      t.draw(c, i);
      const std::vector<uint8_t> one = pack(c, t.bytes);
      all.insert(all.end(), one.begin(), one.end());
      const auto p = t.pivot(t.w, t.h);
      pivots.push_back((uint8_t)p.first);
      pivots.push_back((uint8_t)p.second);
    }
    writeArray(cpp, t.name, all);
    std::string pivotName = t.name;
    pivotName.replace(0, 5, "Pivot_");
    writeArray(cpp, pivotName, pivots);
    h << "constexpr int " << t.name << "_Count = " << t.count << ";  // " << t.w << " x " << t.h << ", " << t.bytes
      << " bytes each\n";
    h << "extern const U8 " << t.name << "[" << all.size() << "];\n";
    h << "extern const U8 " << pivotName << "[" << pivots.size() << "];\n";
  }
  struct Pat {
    std::string name;
    int w, h, bytes, count;
  };
  for (const Pat& p : std::vector<Pat>{{"PL_Pattern_Table8x8", 8, 8, 8, 16},
                                       {"PL_Pattern_Table16x16", 16, 16, 32, 12},
                                       {"PL_Pattern_Table64x64", 64, 64, 512, 3},
                                       {"PL_Pattern_Table104x104", 104, 104, 1352, 3},
                                       {"PL_Pattern_Table105x105", 105, 105, 1470, 34}}) {
    std::vector<uint8_t> all;
    for (int k = 0; k < p.count; k++) {
      std::vector<uint8_t> one;
      if (p.w == 8) {
        // Dash styles: k dashes on, k off along each row, k = 0 solid.
        one = pattern(8, 8, 8, [&](int x, int) { return k == 0 || ((x / ((k % 4) + 1)) + k / 4) % 2 == 0; });
      } else {
        one = pattern(p.w, p.h, p.bytes, [&](int x, int y) { return bigPattern(k + p.w, x, y, p.w); });
      }
      all.insert(all.end(), one.begin(), one.end());
    }
    writeArray(cpp, p.name, all);
    h << "extern const U8 " << p.name << "[" << all.size() << "];  // " << p.count << " of " << p.w << " x " << p.h
      << "\n";
  }
  const std::string dir = argv[1];
  std::ofstream(dir + "/chart_symbols.cpp") << cpp.str();
  std::ofstream(dir + "/chart_symbols.h") << h.str();
  return 0;
}
