// Writes a TPG tiled photo from a PPM (P6) or PNG picture.
//   tpggen [--tile T] [--header common|builtin|none] [--empty C,R]...
//          [--magic XXXXXXXX] [--quality Q] INPUT OUTPUT
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/tpggen/tpg_writer.h"

namespace {

// Only a binary P6 header with maxval 255 and a positive size is accepted; the header's fields are
// read as whitespace-separated numbers.
bool ReadPpm(const std::string& path, std::vector<uint8_t>* rgb, int* w, int* h) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(in >> magic >> *w >> *h >> maxval) || magic != "P6" || maxval != 255 || *w <= 0 || *h <= 0) return false;
  // Skips the single whitespace byte after maxval so that the pixel bytes start at the next read.
  in.get();
  rgb->resize((size_t)*w * (size_t)*h * 3);
  // Fails when fewer than w*h*3 bytes follow the header.
  return (bool)in.read(reinterpret_cast<char*>(rgb->data()), (std::streamsize)rgb->size());
}

bool ReadPng(const std::string& path, std::vector<uint8_t>* rgb, int* w, int* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  // The format is set before PNG_IMAGE_SIZE so the buffer holds three bytes per pixel, the packed
  // RGB rows Write expects.
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 lets libpng use the packed width times three.
  if (png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) == 0) return false;
  *w = (int)image.width;
  *h = (int)image.height;
  return true;
}

// Exit code 2 for a bad command line, unlike 1 for a read or write failure.
int Usage() {
  std::cerr << "usage: tpggen [--tile T] [--header common|builtin|none] [--empty C,R]... [--magic XXXXXXXX]"
               " [--quality Q] INPUT.ppm|INPUT.png OUTPUT.tpg\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tpggen::Options o;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    // An option takes its value only when another argument follows; otherwise it falls through to
    // Usage.
    const bool more = i + 1 < argc;
    if (a == "--tile" && more) {
      // atoi gives 0 for text that is not a number, which the tile < 1 check below rejects.
      o.tile = std::atoi(argv[++i]);
    } else if (a == "--header" && more) {
      const std::string m = argv[++i];
      if (m == "common") o.mode = tpggen::SharedHeader::Common;
      else if (m == "builtin") o.mode = tpggen::SharedHeader::Builtin;
      else if (m == "none") o.mode = tpggen::SharedHeader::None;
      else return Usage();
    } else if (a == "--empty" && more) {
      int c = 0, r = 0;
      // For example "--empty 2,1" marks column 2, row 1.
      if (std::sscanf(argv[++i], "%d,%d", &c, &r) != 2) return Usage();
      o.empty.insert({c, r});
    } else if (a == "--magic" && more) {
      o.magic = argv[++i];
      if (o.magic.size() != 8) return Usage();
    } else if (a == "--quality" && more) {
      o.quality = std::atoi(argv[++i]);
    } else if (!a.empty() && a[0] != '-') {
      files.push_back(a);
    } else {
      return Usage();
    }
  }
  if (files.size() != 2 || o.tile < 1) return Usage();
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  const std::string& in = files[0];
  // Only ".png" or ".PNG" selects libpng; "photo.Png" or any other name is read as PPM.
  const bool png = in.size() > 4 && (in.substr(in.size() - 4) == ".png" || in.substr(in.size() - 4) == ".PNG");
  if (!(png ? ReadPng(in, &rgb, &w, &h) : ReadPpm(in, &rgb, &w, &h))) {
    std::cerr << "tpggen: cannot read " << in << "\n";
    return 1;
  }
  const std::vector<uint8_t> file = tpggen::Write(rgb.data(), w, h, o);
  std::ofstream out(files[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), (std::streamsize)file.size());
  // A file that failed to open also ends up here, since writing to it sets the stream's failure
  // state.
  if (!out) {
    std::cerr << "tpggen: cannot write " << files[1] << "\n";
    return 1;
  }
  return 0;
}
