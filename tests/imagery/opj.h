// The JPEG 2000 tools of the imagery tests: opj_compress and
// opj_decompress (libopenjp2-tools) run on pictures written as PNM.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/imagery/djpeg.h"

namespace opj {

// Writes rgb (components 3) or grey (1) samples of depth bits as PNM and
// encodes them with opj_compress and its options; the file's bytes.
inline std::vector<uint8_t> Compress(const std::vector<uint8_t>& samples, int width, int height, int components,
                                     const std::string& options, const std::string& folder, int maxval = 255) {
  const std::string in = folder + "/opj_in." + (components == 3 ? "ppm" : "pgm"), out = folder + "/opj_out.jp2";
  {
    std::ofstream f(in, std::ios::binary);
    f << (components == 3 ? "P6" : "P5") << "\n" << width << " " << height << "\n" << maxval << "\n";
    f.write(reinterpret_cast<const char*>(samples.data()), (std::streamsize)samples.size());
  }
  std::remove(out.c_str());
  const std::string cmd = "opj_compress -i " + in + " -o " + out + " " + options + " >/dev/null 2>&1";
  (void)std::system(cmd.c_str());
  std::ifstream f(out, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The file decoded by opj_decompress with its lowest `reduce` levels left
// out (the picture 2^reduce times smaller).
inline djpeg::Picture Decompress(const std::string& file, int reduce, const std::string& folder) {
  const std::string out = folder + "/opj_out.ppm";
  std::remove(out.c_str());
  const std::string cmd =
      "opj_decompress -i " + file + " -o " + out + " -r " + std::to_string(reduce) + " >/dev/null 2>&1";
  (void)std::system(cmd.c_str());
  djpeg::Picture p;
  std::ifstream f(out, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> std::ws;
  while (f.peek() == '#') f.ignore(1 << 20, '\n');  // the tool's comment
  if (!(f >> p.width >> p.height >> maxval)) return djpeg::Picture{};
  f.get();
  p.components = 3;
  p.pixels.resize((size_t)p.width * p.height * 3);
  f.read(reinterpret_cast<char*>(p.pixels.data()), (std::streamsize)p.pixels.size());
  return p;
}

}  // namespace opj
