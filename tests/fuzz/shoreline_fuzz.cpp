// Fuzzer of the binned shoreline reader over variables made from the
// input: the bins, segments and points of the box around the simulator's
// start, with the bin layout of the real file (or, when the first byte is
// odd, a layout from the input too). Each variable's values come from the
// input at a place of its own, as 1, 2 or 4 byte numbers; the segment and
// point variables have lengths from the input, below 4096 (the work of an
// input grows with them).
// Nothing may read out of place, hang or take memory beyond the lengths
// given; every polygon the reader makes is closed and lies in its bin.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/chartcard/shoreline.h"

namespace {

class FuzzSource : public chartcard::ShoreSource {
 public:
  FuzzSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Ints(const char* name, size_t start, size_t count, std::vector<int>* v, std::string* error) override {
    const Var var = find(name);
    if (var.length == 0 && var.width == 0) {
      *error = std::string("no variable ") + name;
      return false;
    }
    if (start > var.length || count > var.length - start) {
      *error = std::string(name) + ": index beyond its length";
      return false;
    }
    v->assign(count, 0);
    for (size_t i = 0; i < count; i++) (*v)[i] = value(var, start + i);
    return true;
  }
  std::string Text(const char*) override { return "fuzz"; }
  // The unit of the relative coordinates: the real file's, or one from the
  // input when the first byte's second bit is set.
  std::string VarText(const char*, const char*) override {
    if ((byte(0) & 2) == 0) return "1/65535 of the bin";
    return "1/" + std::to_string(u16(5)) + " of the bin";
  }

 private:
  struct Var {
    size_t length;
    int width;  // bytes; 0 for a fixed value
    int fixed;
    size_t at;
  };
  uint8_t byte(size_t i) const { return size_ == 0 ? 0 : data_[i % size_]; }
  size_t u16(size_t i) const { return byte(i) | (size_t)byte(i + 1) << 8; }

  Var find(const char* name) const {
    const bool fixedLayout = (byte(0) & 1) == 0;
    struct Scalar {
      const char* name;
      int value;
    };
    const Scalar scalars[] = {{"Bin_size_in_minutes", 60},
                              {"N_bins_in_360_longitude_range", 360},
                              {"N_bins_in_180_degree_latitude_range", 180},
                              {"N_bins_in_file", 64800}};
    for (size_t k = 0; k < 4; k++)
      if (std::strcmp(name, scalars[k].name) == 0)
        return fixedLayout ? Var{1, 0, scalars[k].value, 0} : Var{1, 4, 0, 1 + 4 * k};
    struct Array {
      const char* name;
      int width;
      int lengthFrom;  // -1: the bins; else the place of a 12-bit length
    };
    const Array arrays[] = {{"Id_of_first_segment_in_a_bin", 2, -1},
                            {"Embedded_node_levels_in_a_bin", 2, -1},
                            {"N_segments_in_a_bin", 1, -1},
                            {"Embedded_npts_levels_exit_entry_for_a_segment", 4, 17},
                            {"Id_of_first_point_in_a_segment", 2, 17},
                            {"Relative_longitude_from_SW_corner_of_bin", 2, 19},
                            {"Relative_latitude_from_SW_corner_of_bin", 2, 19}};
    for (size_t k = 0; k < sizeof arrays / sizeof arrays[0]; k++) {
      if (std::strcmp(name, arrays[k].name) != 0) continue;
      size_t length = 64800;
      if (arrays[k].lengthFrom >= 0) length = u16((size_t)arrays[k].lengthFrom) % 4096;
      return Var{length, arrays[k].width, 0, 21 + 97 * k};
    }
    return Var{0, 0, 0, 0};
  }

  int value(const Var& v, size_t i) const {
    if (v.width == 0) return v.fixed;
    const size_t at = v.at + i * (size_t)v.width;
    uint32_t x = 0;
    for (int b = 0; b < v.width; b++) x |= (uint32_t)byte(at + (size_t)b) << (8 * b);
    if (v.width == 2) return (int)(int16_t)x;
    if (v.width == 1) return (int)(int8_t)x;
    return (int)x;
  }

  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSource source(data, size);
  chartcard::Shorelines out;
  std::string error;
  if (!chartcard::ReadShorelines(source, 50.49, -1.35, 50.87, -0.75, &out, &error)) return 0;
  for (const chartcard::ShorePolygon& p : out.polygons) {
    if (p.ring.size() < 2 || p.ring.front().lon != p.ring.back().lon || p.ring.front().lat != p.ring.back().lat)
      __builtin_trap();
    for (const chartcard::GeoPoint& g : p.ring)
      if (g.lat < 49 || g.lat > 52 || g.lon < -3 || g.lon > 1) __builtin_trap();
  }
  return 0;
}
