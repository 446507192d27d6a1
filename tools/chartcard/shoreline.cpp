// Reads a binned shoreline file through libnetcdf and assembles, bin by
// bin, the closed polygons of each level: a piece of shore that crosses a
// bin enters and leaves it through its sides, with the higher level on its
// left; walking the bin's border counter-clockwise from where a piece
// leaves to where the next piece of the same level enters closes the
// polygon, through the corners passed on the way.
#include "tools/chartcard/shoreline.h"

#include <netcdf.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <map>

namespace chartcard {

namespace {

class File : public ShoreSource {
 public:
  explicit File(const std::string& path) { ok_ = nc_open(path.c_str(), NC_NOWRITE, &id_) == NC_NOERR; }
  ~File() override {
    if (ok_) nc_close(id_);
  }
  bool ok() const { return ok_; }

  bool Ints(const char* name, size_t start, size_t count, std::vector<int>* v, std::string* error) override {
    int var = 0, dims = 0, dim = 0;
    size_t n = 0;
    if (nc_inq_varid(id_, name, &var) != NC_NOERR) {
      *error = std::string("no variable ") + name;
      return false;
    }
    if (nc_inq_varndims(id_, var, &dims) != NC_NOERR || dims != 1 || nc_inq_vardimid(id_, var, &dim) != NC_NOERR ||
        nc_inq_dimlen(id_, dim, &n) != NC_NOERR) {
      *error = std::string(name) + " is not a list";
      return false;
    }
    if (start > n || count > n - start) {
      *error = std::string(name) + ": index beyond its length";
      return false;
    }
    v->assign(count, 0);
    if (count == 0 || nc_get_vara_int(id_, var, &start, &count, v->data()) == NC_NOERR) return true;
    *error = std::string("cannot read ") + name;
    return false;
  }
  std::string Text(const char* attribute) override { return attributeText(NC_GLOBAL, attribute); }
  std::string VarText(const char* name, const char* attribute) override {
    int var = 0;
    if (nc_inq_varid(id_, name, &var) != NC_NOERR) return "";
    return attributeText(var, attribute);
  }

 private:
  std::string attributeText(int var, const char* attribute) const {
    size_t n = 0;
    nc_type type = NC_NAT;
    if (nc_inq_att(id_, var, attribute, &type, &n) != NC_NOERR || type != NC_CHAR || n > 4096) return "";
    std::string s(n, '\0');
    if (nc_get_att_text(id_, var, attribute, s.data()) != NC_NOERR) return "";
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
  }

  int id_ = -1;
  bool ok_ = false;
};

bool Scalar(ShoreSource& f, const char* name, int* v, std::string* error) {
  std::vector<int> one;
  if (!f.Ints(name, 0, 1, &one, error)) return false;
  *v = one[0];
  return true;
}


// A piece of shore in one bin, in the bin's relative units.
struct Piece {
  int level, entry, exit;  // sides 0 south, 1 east, 2 north, 3 west; 4 none (closed)
  std::vector<std::pair<int, int>> pts;
};

// The side a relative point lies on, or -1 inside; several may fit at a corner.
bool OnSide(const std::pair<int, int>& p, int side, int full) {
  switch (side) {
    case 0: return p.second == 0;
    case 1: return p.first == full;
    case 2: return p.second == full;
    case 3: return p.first == 0;
    default: return false;
  }
}

// Position along the border, counter-clockwise from the south-west corner:
// side s covers [s, s + 1).
double BorderPosition(const std::pair<int, int>& p, int side, int full) {
  const double f = full;
  switch (side) {
    case 0: return p.first / f;
    case 1: return 1 + p.second / f;
    case 2: return 2 + (f - p.first) / f;
    default: return 3 + (f - p.second) / f;
  }
}

// The closed polygons of level `level` and above in one bin.
void Assemble(const std::vector<Piece>& pieces, int level, int cornerLevel, int full,
              std::vector<std::vector<std::pair<int, int>>>* out) {
  const std::pair<int, int> kCorner[4] = {{0, 0}, {full, 0}, {full, full}, {0, full}};
  std::vector<size_t> open;
  for (size_t i = 0; i < pieces.size(); i++) {
    if (pieces[i].level != level) continue;
    if (pieces[i].entry == 4) {
      // A polygon wholly inside the bin; closed even when its last point
      // does not repeat its first.
      out->push_back(pieces[i].pts);
      if (out->back().front() != out->back().back()) out->back().push_back(out->back().front());
    } else {
      open.push_back(i);
    }
  }
  if (open.empty()) {
    // No piece of this level crosses the border: the bin is wholly inside
    // or wholly outside the region.
    if (cornerLevel >= level) out->push_back({kCorner[0], kCorner[1], kCorner[2], kCorner[3], kCorner[0]});
    return;
  }
  std::vector<bool> used(pieces.size(), false);
  for (size_t start : open) {
    if (used[start]) continue;
    std::vector<std::pair<int, int>> ring;
    size_t cur = start;
    for (size_t guard = 0; guard <= open.size(); guard++) {
      used[cur] = true;
      const Piece& p = pieces[cur];
      ring.insert(ring.end(), p.pts.begin(), p.pts.end());
      const double out_t = BorderPosition(p.pts.back(), p.exit, full);
      // The next entry counter-clockwise from here.
      size_t next = start;
      double best = 5;
      for (size_t k : open) {
        double d = BorderPosition(pieces[k].pts.front(), pieces[k].entry, full) - out_t;
        if (d < 0) d += 4;
        if (d < best) best = d, next = k;
      }
      for (int step = 1; step <= 4; step++) {
        const int corner = ((int)std::floor(out_t) + step) % 4;
        double d = corner - out_t;
        if (d <= 0) d += 4;
        if (d >= best) break;
        ring.push_back(kCorner[corner]);
      }
      if (next == start) break;
      if (used[next]) break;  // a broken chain: close what there is
      cur = next;
    }
    ring.push_back(ring.front());
    out->push_back(ring);
  }
}

}  // namespace

bool ReadShorelines(const std::string& path, double south, double west, double north, double east, Shorelines* out,
                    std::string* error) {
  File f(path);
  if (!f.ok()) {
    *error = "cannot open " + path + " as netCDF";
    return false;
  }
  return ReadShorelines(f, south, west, north, east, out, error);
}

bool ReadShorelines(ShoreSource& f, double south, double west, double north, double east, Shorelines* out,
                    std::string* error) {
  *out = Shorelines{};
  out->title = f.Text("title");
  out->version = f.Text("version");
  int minutes = 0, nx = 0, ny = 0, nbins = 0;
  if (!Scalar(f, "Bin_size_in_minutes", &minutes, error) || !Scalar(f, "N_bins_in_360_longitude_range", &nx, error) ||
      !Scalar(f, "N_bins_in_180_degree_latitude_range", &ny, error) || !Scalar(f, "N_bins_in_file", &nbins, error))
    return false;
  if (minutes <= 0 || minutes > 360 * 60 || nx <= 0 || ny <= 0 || (long long)nx * ny != nbins ||
      (long long)nx * minutes != 360 * 60 || (long long)ny * minutes != 180 * 60) {
    *error = "the bin layout of the file does not cover the earth";
    return false;
  }
  const double size = minutes / 60.0;
  out->binDegrees = size;
  // The relative coordinates' unit, "1/N" of the bin, from the variables'
  // own description; the file stores them as 16-bit numbers.
  int full = 0;
  for (const char* name : {"Relative_longitude_from_SW_corner_of_bin", "Relative_latitude_from_SW_corner_of_bin"}) {
    const std::string units = f.VarText(name, "units");
    int n = 0;
    if (std::sscanf(units.c_str(), "1/%d", &n) != 1 || n <= 0 || n > 65535 || (full != 0 && n != full)) {
      *error = std::string(name) + ": no unit of the form 1/N in \"" + units + "\"";
      return false;
    }
    full = n;
  }
  const int row0 = std::max(0, (int)std::floor((90 - north) / size)), row1 = std::min(ny - 1, (int)std::floor((90 - south) / size));
  const int col0 = (int)std::floor(west / size), col1 = (int)std::floor(east / size);
  // Which three bits of a piece's word name the side of its first point:
  // decided by the pieces themselves.
  int entryShift = -1;
  std::vector<std::vector<Piece>> bins;
  std::vector<std::pair<double, double>> corners;  // south-west corner of each bin read
  std::vector<int> binLevels;
  for (int row = row0; row <= row1; row++) {
    for (int c = col0; c <= col1; c++) {
      const int col = ((c % nx) + nx) % nx;
      const size_t bin = (size_t)row * nx + col;
      std::vector<int> first, nodes, count;
      if (!f.Ints("Id_of_first_segment_in_a_bin", bin, 1, &first, error) ||
          !f.Ints("Embedded_node_levels_in_a_bin", bin, 1, &nodes, error) ||
          !f.Ints("N_segments_in_a_bin", bin, 1, &count, error))
        return false;
      std::vector<int> info, start;
      if (!f.Ints("Embedded_npts_levels_exit_entry_for_a_segment", (size_t)first[0], (size_t)count[0], &info, error) ||
          !f.Ints("Id_of_first_point_in_a_segment", (size_t)first[0], (size_t)count[0], &start, error))
        return false;
      std::vector<Piece> pieces;
      for (int s = 0; s < count[0]; s++) {
        const int n = (int)((unsigned)info[s] >> 9);
        std::vector<int> xs, ys;
        if (n < 2 || !f.Ints("Relative_longitude_from_SW_corner_of_bin", (size_t)start[s], (size_t)n, &xs, error) ||
            !f.Ints("Relative_latitude_from_SW_corner_of_bin", (size_t)start[s], (size_t)n, &ys, error)) {
          if (n < 2) *error = "a segment of fewer than two points";
          return false;
        }
        Piece p;
        p.level = (info[s] >> 6) & 7;
        // The file stores the relative coordinates as 16-bit numbers.
        for (int i = 0; i < n; i++) {
          p.pts.push_back({xs[i] & 0xFFFF, ys[i] & 0xFFFF});
          if (p.pts.back().first > full || p.pts.back().second > full) {
            *error = "a point outside its bin";
            return false;
          }
        }
        const int lo = info[s] & 7, hi = (info[s] >> 3) & 7;
        if (lo == 4 || hi == 4) {
          p.entry = p.exit = 4;
        } else {
          if (entryShift < 0) {
            const bool loFirst = OnSide(p.pts.front(), lo, full) && OnSide(p.pts.back(), hi, full);
            const bool hiFirst = OnSide(p.pts.front(), hi, full) && OnSide(p.pts.back(), lo, full);
            if (loFirst != hiFirst) entryShift = loFirst ? 0 : 3;
          }
          p.entry = hi, p.exit = lo;  // fixed below once the layout is known
        }
        pieces.push_back(std::move(p));
      }
      out->segments += count[0];
      bins.push_back(std::move(pieces));
      corners.push_back({c * size, 90 - (row + 1) * size});
      // The corners' levels, three bits each: the region of a level with no
      // crossing piece holds all four corners or none.
      int level = 0;
      for (int k = 0; k < 4; k++) level = std::max(level, (nodes[0] >> (3 * k)) & 7);
      binLevels.push_back(level);
    }
  }
  if (entryShift == 0) {
    for (auto& pieces : bins)
      for (Piece& p : pieces) std::swap(p.entry, p.exit);
  }
  for (size_t b = 0; b < bins.size(); b++) {
    const double lon0 = corners[b].first, lat0 = corners[b].second;
    auto geo = [&](const std::pair<int, int>& p) { return GeoPoint{lon0 + p.first / (double)full * size, lat0 + p.second / (double)full * size}; };
    for (const Piece& p : bins[b]) {
      if (p.entry != 4 && (!OnSide(p.pts.front(), p.entry, full) || !OnSide(p.pts.back(), p.exit, full))) {
        *error = "a segment that crosses its bin does not start and end on the sides it names";
        return false;
      }
      ShoreLine line{p.level, {}};
      for (const auto& q : p.pts) line.points.push_back(geo(q));
      out->points += (int)p.pts.size();
      out->lines.push_back(std::move(line));
    }
    for (int level = 1; level <= 4; level++) {
      std::vector<std::vector<std::pair<int, int>>> rings;
      Assemble(bins[b], level, binLevels[b], full, &rings);
      for (const auto& r : rings) {
        ShorePolygon poly{level, {}};
        for (const auto& q : r) poly.ring.push_back(geo(q));
        out->polygons.push_back(std::move(poly));
      }
    }
  }
  out->bins = (int)bins.size();
  return true;
}

}  // namespace chartcard
