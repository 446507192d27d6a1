// Aerial photos of the generated cards: a picture made up here (water with
// shoals, a grid of dark lines every 64 pixels and an arrow pointing
// north), compressed with the unit's own JPEG glue, and the photo index
// (".AP" beside the chart file) that names it.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "source/chartengine/ap_index.h"
#include "source/imagery/jpeg_glue.h"
#include "tools/chartcard/card_image.h"
#include "tools/tpggen/tpg_writer.h"

namespace chartcard {

// w x h pixels of R, G, B.
inline std::vector<uint8_t> AerialPicture(int w, int h) {
  std::vector<uint8_t> px((size_t)w * h * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const double u = (double)x / w, v = (double)y / h;
      double r = 30 + 20 * std::sin(u * 17 + v * 5), g = 95 + 25 * std::sin(v * 13 - u * 3), b = 125 + 20 * std::cos(u * 7);
      // Two sand shoals.
      const double s1 = std::pow((u - 0.3) / 0.18, 2) + std::pow((v - 0.65) / 0.08, 2);
      const double s2 = std::pow((u - 0.72) / 0.07, 2) + std::pow((v - 0.3) / 0.2, 2);
      if (s1 < 1 || s2 < 1) r = 205, g = 185, b = 125;
      // The grid, square to the chart's north.
      if (x % 64 < 2 || y % 64 < 2) r *= 0.35, g *= 0.35, b *= 0.35;
      // An arrow up the middle of the top half, pointing north.
      const int cx = w / 2, dx = std::abs(x - cx);
      if ((y > h / 8 + 40 && y < h / 2 && dx < 6) || (y >= h / 8 && y <= h / 8 + 40 && dx <= (y - h / 8)))
        r = 250, g = 250, b = 250;
      uint8_t* p = &px[((size_t)y * w + x) * 3];
      p[0] = (uint8_t)r, p[1] = (uint8_t)g, p[2] = (uint8_t)b;
    }
  return px;
}

// w x h pixels of R, G, B as a JPEG file; false on a write error.
inline bool WriteJpegPicture(const std::string& path, const std::vector<uint8_t>& px, int w, int h) {
  std::vector<uint8_t> out(px.size() + 4096);
  JpegDesc d{};
  d.width = w, d.height = h, d.components = 3, d.quality = 85;
  d.input = px.data();
  d.inputSize = (int)px.size();
  d.output = out.data();
  d.outputSize = (int)out.size();
  if (TJpegCompress(&d) != 1) return false;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), d.compressedSize);
  return (bool)f;
}

// The picture as a JPEG file; false on a write error.
inline bool WriteAerialJpeg(const std::string& path, int w, int h) {
  return WriteJpegPicture(path, AerialPicture(w, h), w, h);
}

// One photo of an index: the Mercator metres l, b, r, t it covers, its
// xres x yres pixels and its file name in "TOPDOWN/".
struct AerialEntry {
  int32_t l, b, r, t;
  uint32_t xres, yres;
  std::string name;
};

// A photo index of the photos, each shown over all zoom levels.
inline CardImage AerialIndex(const std::vector<AerialEntry>& photos) {
  CardImage img{CardImage::Empty{}};
  Bytes info;
  info.u32(AP_MAGIC);
  while (info.size() < 130) info.u8(0);
  img.Record(16, info, 1);
  const uint32_t first = img.Record(4, Bytes().u32(0));
  img.Patch32(first, img.Here());
  for (const AerialEntry& e : photos) {
    Bytes p;
    p.u32(0).s32(e.l).s32(e.b).s32(e.r).s32(e.t).u32(0).u32(e.xres).u32(e.yres).u32(0).u32(40).u32(0).u32(0).u32(0);
    p.u8(2);
    for (int k = 0; k < 32; k++) p.u8(0x55);
    p.u8((uint32_t)e.name.size()).text(e.name);
    img.Record(17, p);
  }
  img.Record(0, Bytes());
  return img;
}
inline CardImage AerialIndex(int32_t l, int32_t b, int32_t r, int32_t t, uint32_t xres, uint32_t yres,
                             const std::string& name) {
  return AerialIndex({AerialEntry{l, b, r, t, xres, yres, name}});
}

// The kind of file the aerial photo is written as: "jpg" (the default),
// "tpg" (256-pixel tiles), "jp2" (untiled), "jp2-tiled" (256-pixel tiles)
// or "all" (the square in four quarters, one photo of each kind); the
// JPEG 2000 files are made by opj_compress (libopenjp2-tools).
inline std::string& AerialKind() {
  static std::string kind = "jpg";
  return kind;
}

// The picture as a TPG file of 256-pixel tiles, with a metadata section:
// key 1 the area it covers (left, bottom, right, top in Mercator metres),
// key 2 a note that it is made up.
inline bool WriteAerialTpg(const std::string& path, int w, int h, const int32_t area[4]) {
  const std::vector<uint8_t> px = AerialPicture(w, h);
  tpggen::Options o;
  o.tile = 256;
  std::vector<uint8_t> corners;
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 4; k++) corners.push_back((uint8_t)((uint32_t)area[i] >> (8 * k)));
  const std::string note = "made-up aerial photo";
  o.metadata = {{1, 4, corners}, {2, 1, std::vector<uint8_t>(note.begin(), note.end())}};
  const std::vector<uint8_t> file = tpggen::Write(px.data(), w, h, o);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(file.data()), (std::streamsize)file.size());
  return (bool)f && !file.empty();
}

// The picture as a lossless JPEG 2000 file, in 256-pixel tiles or not.
inline bool WriteAerialJp2(const std::string& path, int w, int h, bool tiled) {
  const std::vector<uint8_t> px = AerialPicture(w, h);
  const std::string ppm = path + ".ppm";
  {
    std::ofstream f(ppm, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(px.data()), (std::streamsize)px.size());
  }
  std::remove(path.c_str());
  const std::string cmd =
      "opj_compress -i '" + ppm + "' -o '" + path + "'" + (tiled ? " -t 256,256" : "") + " >/dev/null 2>&1";
  const bool ok = std::system(cmd.c_str()) == 0;
  std::remove(ppm.c_str());
  return ok && std::filesystem::exists(path);
}

// One photo of the kind (see AerialKind) over the area, written into the
// folder TOPDOWN/ of the card; its file name, empty on a write error.
inline std::string WriteAerialKind(const std::string& topdown, const std::string& kind, const int32_t area[4],
                                   int pixels) {
  const std::string name = kind == "tpg"         ? "AERIAL.TPG"
                           : kind == "jp2-tiled" ? (AerialKind() == "all" ? "AERIALT.JP2" : "AERIAL.JP2")
                           : kind == "jp2"       ? "AERIAL.JP2"
                                                 : "AERIAL.JPG";
  const std::string path = topdown + "/" + name;
  const bool written = kind == "tpg"                  ? WriteAerialTpg(path, pixels, pixels, area)
                       : kind.rfind("jp2", 0) == 0 ? WriteAerialJp2(path, pixels, pixels, kind == "jp2-tiled")
                                                      : WriteAerialJpeg(path, pixels, pixels);
  return written ? name : std::string();
}

// The photo "TOPDOWN/AERIAL.<kind>" over the square of side metres centred
// on (cx, cy) and its index CHARTS/<card>.AP in the card folder. Of kind
// "all", the square's four quarters: the JPEG north-west, the tiled JPEG
// 2000 (AERIALT.JP2) north-east, the untiled one south-west and the TPG
// south-east, each of the pixels.
inline bool WriteAerialPhoto(const std::string& folder, const std::string& card, int32_t cx, int32_t cy,
                             int32_t side, int pixels) {
  const std::string charts = folder + "/ZAVIDODA/CHARTS";
  std::error_code ec;
  std::filesystem::create_directories(charts + "/TOPDOWN", ec);
  if (ec) return false;
  std::vector<AerialEntry> photos;
  auto add = [&](const std::string& kind, int32_t l, int32_t b, int32_t r, int32_t t) {
    const int32_t area[4] = {l, b, r, t};
    const std::string name = WriteAerialKind(charts + "/TOPDOWN", kind, area, pixels);
    if (!name.empty()) photos.push_back({l, b, r, t, (uint32_t)pixels, (uint32_t)pixels, name});
    return !name.empty();
  };
  const int32_t l = cx - side / 2, b = cy - side / 2, r = cx + side / 2, t = cy + side / 2;
  const bool written = AerialKind() != "all"
                           ? add(AerialKind(), l, b, r, t)
                           : add("jpg", l, cy, cx, t) && add("jp2-tiled", cx, cy, r, t) && add("jp2", l, b, cx, cy) &&
                                 add("tpg", cx, b, r, cy);
  return written && AerialIndex(photos).Save(charts + "/" + card + ".AP");
}

}  // namespace chartcard
