// The reference decoder of the imagery tests: djpeg (libjpeg-turbo-progs)
// run on a stream, with the fast integer DCT as the unit's decoders use.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace djpeg {

struct Picture {
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> pixels;  // rows top first, no gap
};

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// Decodes the stream at 1/denominator (1, 2, 4 or 8) in folder; an empty
// picture when djpeg writes none.
inline Picture Decode(const std::vector<uint8_t>& stream, int denominator, const std::string& folder) {
  const std::string in = folder + "/djpeg_in.jpg", out = folder + "/djpeg_out.pnm";
  WriteFile(in, stream);
  std::remove(out.c_str());
  const std::string cmd = "djpeg -dct fast -scale 1/" + std::to_string(denominator) + " -pnm -outfile " + out + " " +
                          in + " 2>/dev/null";
  (void)std::system(cmd.c_str());  // warnings (a stream cut short) give status 2
  Picture p;
  std::ifstream f(out, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(f >> magic >> p.width >> p.height >> maxval)) return Picture{};
  f.get();
  p.components = magic == "P6" ? 3 : 1;
  p.pixels.resize((size_t)p.width * p.height * p.components);
  f.read(reinterpret_cast<char*>(p.pixels.data()), (std::streamsize)p.pixels.size());
  return p;
}

}  // namespace djpeg
