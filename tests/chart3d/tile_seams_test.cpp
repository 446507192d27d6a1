// Neighbouring tiles of the generated dataset refined as the 3D view
// refines them, each on its own, for a camera that looks across their
// common edge: the two are refined differently, yet where a triangle's
// corner lies on another triangle's edge (of its own tile, of its other
// tree or of the neighbour), it must lie on that edge in height too, or
// the surfaces part there and the background shows through a thin gap.
// The dataset's per-point errors make both sides of every split agree.
#include "source/terrain/damlib.h"
#include "tests/terrain/terrain_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr S32 kCapacity = 12384;

struct SeamCase {
  const char* name;
  double nearX, nearY;  // a point of the nearer tile (dataset units)
  double farX, farY;    // a point of its neighbour
  float camera[3], look[3];
  float exaggeration;
};

void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }

class TileSeams : public ::testing::TestWithParam<SeamCase> {
 protected:
  void SetUp() override {
    static std::vector<U8> load(1 << 20), memory(4096 * 512);
    ASSERT_TRUE(InitDamLib((S32)load.size(), load.data(), 512, 4096, memory.data()));
    ASSERT_TRUE(OpenDataset((terrain_files::GeneratedCharts() + "DEMO3D.DDS").c_str()));
    char path[DAM_PATH_CHARS + 8];
    GetDataPath(path);
    SetDataPath((std::string(path) + "3D/").c_str());
  }
  void TearDown() override { ShutDownDamLib(); }

  // The tile's triangles, appended to `mesh`; the tile's vertex count.
  S32 Refine(double x, double y, std::vector<DF_Point3d>* mesh) {
    const S32 tile = GetTileByPos(x, y, 1);
    EXPECT_GE(tile, 0);
    EXPECT_EQ(LoadTile(tile), 1);
    std::vector<DF_Point3d> v(kCapacity);
    std::vector<S32> tex(2 * kCapacity);
    const S32 n = RefineTileMesh_Fix(tile, v.data(), nullptr, tex.data(), kCapacity);
    EXPECT_EQ(ReleaseTile(tile), 1);
    mesh->insert(mesh->end(), v.begin(), v.begin() + std::max<S32>(n - n % 3, 0));
    return n;
  }
};

struct Crack {
  DF_Point3d corner, from, to;
  double edgeZ;
};

// Corners lying strictly inside another triangle's edge (in x and y) at a
// height off that edge.
std::vector<Crack> Cracks(const std::vector<DF_Point3d>& mesh) {
  std::vector<Crack> cracks;
  for (size_t t = 0; t < mesh.size(); t += 3)
    for (int k = 0; k < 3; ++k) {
      const DF_Point3d p = mesh[t + (size_t)k], q = mesh[t + (size_t)(k + 1) % 3];
      const S64 dx = (S64)q.x - p.x, dy = (S64)q.y - p.y;
      const S64 len2 = dx * dx + dy * dy;
      if (len2 == 0) continue;
      for (const DF_Point3d& v : mesh) {
        const S64 rx = (S64)v.x - p.x, ry = (S64)v.y - p.y;
        if (rx * dy - ry * dx != 0) continue;  // off the line
        const S64 along = rx * dx + ry * dy;
        if (along <= 0 || along >= len2) continue;  // not strictly between
        const double z = p.z + (double)(q.z - p.z) * (double)along / (double)len2;
        if (std::abs(z - v.z) > 1.0) cracks.push_back({v, p, q, z});
      }
    }
  return cracks;
}

TEST_P(TileSeams, CornersOnAnEdgeLieOnItInHeightToo) {
  const SeamCase& c = GetParam();
  SetVerticalExageration(c.exaggeration);
  SetScreenError(22.0f);
  SetFieldOfViewParams(60, 60, 800);
  SetCameraPos(c.camera[0], c.camera[1], c.camera[2]);
  SetCameraViewDirection(c.look[0], c.look[1], c.look[2]);
  std::vector<DF_Point3d> mesh;
  const S32 nearCount = Refine(c.nearX, c.nearY, &mesh);
  const S32 farCount = Refine(c.farX, c.farY, &mesh);
  // Refined: more than each tile's two triangles.
  ASSERT_GT(nearCount, 6) << c.name;
  ASSERT_GT(farCount, 6) << c.name;
  const std::vector<Crack> cracks = Cracks(mesh);
  for (size_t i = 0; i < std::min<size_t>(cracks.size(), 5); ++i) {
    const Crack& k = cracks[i];
    ADD_FAILURE() << c.name << ": corner (" << k.corner.x << ", " << k.corner.y << ", " << k.corner.z
                  << ") on the edge (" << k.from.x << ", " << k.from.y << ", " << k.from.z << ") to (" << k.to.x
                  << ", " << k.to.y << ", " << k.to.z << "), which passes at height " << k.edgeZ;
  }
  EXPECT_EQ(cracks.size(), 0u) << c.name;
}

// A tile seen from over its half next to its neighbour, looking east or
// north across the common edge and down: the neighbour lies farther. The
// camera stands above the terrain: triangles outside the view are emitted
// whole, and there the surfaces may part unseen.
const SeamCase kSeams[] = {
    {"tile 0_0 to 1_0", 512, 512, 1536, 512, {700, 512, 600}, {1, 0, -0.6f}, 1.0f},
    {"tile 1_0 to 1_1", 1536, 512, 1536, 1536, {1536, 900, 600}, {0, 1, -0.6f}, 1.0f},
    {"tile 2_1 to 2_2", 2560, 1536, 2560, 2560, {2560, 1900, 600}, {0, 1, -0.6f}, 1.0f},
    {"tile 1_1 to 2_1, raised three times", 1536, 1536, 2560, 1536, {1900, 1536, 2000}, {1, 0, -0.6f}, 3.0f},
    {"tile 0_2 to 1_2, raised three times", 512, 2560, 1536, 2560, {800, 2560, 2000}, {1, 0, -0.6f}, 3.0f},
};

INSTANTIATE_TEST_SUITE_P(Seams, TileSeams, ::testing::ValuesIn(kSeams));

}  // namespace
