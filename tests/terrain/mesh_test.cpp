// Tile meshes: vertex conversion, texture coordinates, the capacity shared
// by the two trees, the indexed and floating variants, point queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "source/terrain/dam_camera.h"
#include "source/terrain/dam_tile.h"
#include "source/terrain/dam_tile_mesh.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

using terrain_test::TerrainTest;

// The camera far above: each tree gives its root as one triangle.
void FarAway() { SetCameraPos_Fix(0, 0, 1 << 30); }

// With gridSize 129 the tile has 128 cells of 8 units, so it is 1024 units a side. Texture
// coordinates are S32 values where 0x10000 is 1.0. A vertex on the east edge is expected to get s
// = 0xFFFF, while the flipped t on the south edge reaches 0x10000 exactly.
TEST_F(TerrainTest, ShiftSixTextureCoordinatesOfA129Grid) {
  tilegen::Options o;
  o.gridSize = 129;
  OneTile(o);  // 1024 units a side
  ASSERT_EQ(LoadTile(0), 1);
  FarAway();
  DF_Point3d v[7];
  // Two S32 per vertex (s then t), so room for 7 vertices takes 14 entries.
  S32 tex[14];
  // A capacity of 7 leaves more than 3 for tree one after tree 0's root uses 3, so both roots are
  // written: 6 vertices.
  ASSERT_EQ(RefineTileMesh_Fix(0, v, nullptr, tex, 7), 6);
  // Tree 0's root: apex V0 (0, 0), B = V1 (128, 0), C = V3 (0, 128).
  EXPECT_EQ(tex[0], 0);
  EXPECT_EQ(tex[1], 0x10000) << "south edge: t flipped to 1.0";
  EXPECT_EQ(tex[2], 0xFFFF) << "east edge";
  EXPECT_EQ(tex[3], 0x10000);
  EXPECT_EQ(tex[4], 0);
  // V3 is on the north edge (grid y 128), so its flipped t is 0x10000 - 0xFFFF = 1.
  EXPECT_EQ(tex[5], 0x10000 - 0xFFFF);
  // W3D scale 256: grid x 0 is the tile's west edge exactly.
  EXPECT_EQ(v[0].x, 1000 * 8);
  // Vertex coordinates are dataset units times 8: the tile's south edge at 2000 gives 16000.
  EXPECT_EQ(v[0].y, 2000 * 8);
  // B lies 128 cells of 8 units east of the apex: (1000 + 1024) * 8 = 16192.
  EXPECT_EQ(v[1].x, (1000 + 1024) * 8);
  // The fixture set exaggeration 1.0, so z is the generated height converted unscaled.
  EXPECT_EQ(v[0].z, tilegen::Fix(tilegen::Height(0, 0)));
  // The strip variant leaves t unflipped.
  U16 idx[16];
  // The fields are the index buffer, its slot count and the index count the call writes.
  DamIndexRecord rec{idx, 16, 0};
  // The two root triangles share the diagonal V1–V3, so their 6 indices name only 4 distinct
  // vertices.
  ASSERT_EQ(RefineTileStrip_Fix(0, v, nullptr, tex, 7, &rec), 4) << "the diagonal's ends are shared";
  EXPECT_EQ(rec.count, 6);
  // V0's t is 0 here, where the plain mesh gave 0x10000.
  EXPECT_EQ(tex[1], 0);
}

// The default grid gives 32 cells, so the east corner is 32 cells from the west one.
TEST_F(TerrainTest, ExaggerationAndW3DScaleInTheVertices) {
  tilegen::Options o;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  FarAway();
  SetVerticalExageration(2.0f);
  DF_Point3d v[4];
  ASSERT_EQ(RefineTileMesh_Fix(0, v, nullptr, nullptr, 4), 3);
  // Exact equality with twice the converted height shows the factor is applied to the converted
  // value.
  EXPECT_EQ(v[0].z, 2 * tilegen::Fix(tilegen::Height(0, 0)));
  // The camera's global scale is read on the next refine: 256 gave 8 per unit, 128 halves that.
  gDamCamera.w3dScale = 128;
  ASSERT_EQ(RefineTileMesh_Fix(0, v, nullptr, nullptr, 4), 3);
  // step 64 -> 32, west 8000 -> 32 * (8000 / 64) = 4000
  EXPECT_EQ(v[0].x, 4000);
  EXPECT_EQ(v[1].x, 4000 + 32 * 32);
}

TEST_F(TerrainTest, CapacityLeftForTreeOne) {
  tilegen::Options o;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  FarAway();
  DF_Point3d v[8];
  // Each root takes 3 vertices, and tree one is written only if more than 3 remain after tree 0.
  // So 3 gives 0, 4 and 6 give 3 (3 or fewer left), and 7 and 8 give 6.
  for (auto [cap, want] : {std::pair{3, 0}, {4, 3}, {6, 3}, {7, 6}, {8, 6}})
    EXPECT_EQ(RefineTileMesh_Fix(0, v, nullptr, nullptr, cap), want) << "capacity " << cap;
  // Indexed: a triangle needs 4 index slots left and a budget above 3.
  U16 idx[8];
  // Each triangle needs 4 free slots. With 3 slots nothing is written. With 6, 3 slots remain
  // after the first triangle, too few for the second. With 7, both fit, giving 6 indices over 4
  // vertices.
  for (auto [slots, vertices, indices] : {std::tuple{3, 0, 0}, {6, 3, 3}, {7, 4, 6}}) {
    // The count starts at -1 and comes back as 0, 3 or 6, so the call sets it rather than adding
    // to it.
    DamIndexRecord rec{idx, slots, -1};
    EXPECT_EQ(RefineTileStrip_Fix(0, v, nullptr, nullptr, 8, &rec), vertices) << slots << " slots";
    EXPECT_EQ(rec.count, indices) << slots << " slots";
  }
}

TEST_F(TerrainTest, IndexedAndFloatingMeshesMatchThePlainOne) {
  tilegen::Options o;
  o.normals = true;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  // A camera 20 units above a point inside the tile makes the trees refine well past their roots
  // (more than 30 vertices).
  SetCameraPos(1060, 2050, 20);
  std::vector<DF_Point3d> plain(20000), shared(20000);
  std::vector<S32> depth(20000);
  const S32 n = RefineTileMesh_Fix(0, plain.data(), depth.data(), nullptr, 20000);
  ASSERT_GT(n, 30);
  std::vector<U16> idx(30000);
  DamIndexRecord rec{idx.data(), (S32)idx.size(), 0};
  const S32 m = RefineTileStrip_Fix(0, shared.data(), nullptr, nullptr, 20000, &rec);
  // The strip writes one index for each vertex of the plain mesh, in the same order.
  EXPECT_EQ(rec.count, n);
  EXPECT_LT(m, n) << "shared corners are written once";
  for (S32 i = 0; i < n; i++) {
    const DF_Point3d& a = plain[(size_t)i];
    // Following index i into the shared array must give the plain mesh's vertex i.
    const DF_Point3d& b = shared[idx[(size_t)i]];
    EXPECT_EQ(std::tie(a.x, a.y, a.z), std::tie(b.x, b.y, b.z)) << i;
    // Depth is the water level minus the height, never below 0. The 0.125 tolerance is one fixed
    // step of 1/8 unit.
    const double want = std::max(0.0, tilegen::kWater - a.z / 8.0);
    EXPECT_NEAR(depth[(size_t)i] / 8.0, want, 0.125);
  }
  std::vector<float> fv(3 * 20000), fn(3 * 20000), ft(2 * 20000);
  // The float variant returns the same count, in units, as the fixed values divided by 8.
  ASSERT_EQ(RefineTileMesh(0, fv.data(), fn.data(), nullptr, ft.data(), 20000), n);
  for (S32 i = 0; i < n; i++) {
    EXPECT_FLOAT_EQ(fv[3 * (size_t)i], plain[(size_t)i].x / 8.0f);
    EXPECT_FLOAT_EQ(fv[3 * (size_t)i + 2], plain[(size_t)i].z / 8.0f);
    // Each normal must be of unit length.
    EXPECT_NEAR(fn[3 * (size_t)i] * fn[3 * (size_t)i] + fn[3 * (size_t)i + 1] * fn[3 * (size_t)i + 1] +
                    fn[3 * (size_t)i + 2] * fn[3 * (size_t)i + 2],
                1.0, 1e-5);
    EXPECT_GE(ft[2 * (size_t)i], 0.0f);
    EXPECT_LE(ft[2 * (size_t)i], 1.0f);
  }
}

TEST_F(TerrainTest, PointQueriesOfATile) {
  tilegen::Options o;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  DamTile* t = DatasetMgr_GetTile(0);
  S32 h, w;
  struct Case {
    const char* name;
    S32 x, y, mode;
    bool found;
  } cases[] = {
      {"dataset", (1000 + 40) * 8, (2000 + 72) * 8, 1, true},
      {"tile-relative", 40 * 8, 72 * 8, 2, true},
      {"grid", 5 * 8, 9 * 8, 3, true},
      {"mode 4", 5 * 8, 9 * 8, 4, false},
      {"outside", 40 * 8, 72 * 8, 1, false},
  };
  // Mode 1 takes dataset coordinates, mode 2 tile-relative ones, and mode 3 grid indices times 8.
  // The first three cases all name grid point (5, 9): 40 / 8 = 5 and 72 / 8 = 9. The "outside"
  // case uses tile-relative numbers as dataset coordinates, which fall south-west of the tile.
  for (const Case& c : cases) {
    // The sentinel makes a query that reports success without writing h fail the height check.
    h = -12345;
    EXPECT_EQ(DamTile_GetMeshValue(t, c.x, c.y, c.mode, &h, &w, nullptr) != 0, c.found) << c.name;
    if (c.found) EXPECT_NEAR(h / 8.0, tilegen::Height(5, 9), 0.125) << c.name;
  }
  float f[16];
  // The point lies 3/8 and 2/8 of a cell inside cell (5, 9).
  ASSERT_TRUE(DamTile_GetFace2D(t, 5 * 8 + 3, 9 * 8 + 2, f));
  // 5.375 is the query's grid x (5 + 3/8), which must lie between face entries 12 and 14.
  EXPECT_LE(f[12], 5.375f);
  EXPECT_GE(f[14], 5.375f);
  EXPECT_FLOAT_EQ(f[6], f[2] - f[0]);
  // Only touching the tile's edge: no rectangle.
  DF_Point3d v[4];
  // The rectangle's east edge at 8000 only meets the tile's west edge, so no vertices are written.
  EXPECT_EQ(DamTile_GetTileMesh_Fix(t, 0, 0, 1000 * 8, 4000 * 8, v, 0, 4), 0);
}

// The tile spans 1000–1256 east and 2000–2256 north. Point 4 at x 1300 is east of it, so the run
// ends there and point 5 is never reached, though it lies inside.
TEST_F(TerrainTest, HeightsAlongARunStopAtTheTilesEdge) {
  tilegen::Options o;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  // West to east across both trees, then out of the tile.
  const float xs[] = {1004, 1100, 1180, 1255, 1300, 1010};
  const float ys[] = {2010, 2200, 2030, 2250, 2100, 2010};
  S32 heights[6] = {-1, -1, -1, -1, -1, -1};
  S32 index = 1;
  DamTile_GetZProfile(DatasetMgr_GetTile(0), xs, ys, 6, heights, &index);
  EXPECT_EQ(index, 4) << "the point outside is where the run stopped";
  EXPECT_EQ(heights[0], -1) << "the run started at index 1";
  // Grid coordinates are fractional, (x - 1000) / 8, so interpolated heights are compared.
  for (int i = 1; i < 4; i++)
    EXPECT_NEAR(heights[i] / 8.0, tilegen::Height((xs[i] - 1000) / 8, (ys[i] - 2000) / 8), 0.125) << i;
  EXPECT_EQ(heights[5], -1);
}

TEST_F(TerrainTest, TreeZeroAnswersForThePointsBothContain) {
  tilegen::Options o;
  o.blocks = tilegen::Blocks::Fixed;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  DamTile* t = DatasetMgr_GetTile(0);
  S32 h, w;
  // Grid (16, 16) is the centre, which lies on the diagonal shared by both root triangles.
  ASSERT_TRUE(DamTile_GetMeshValue(t, 16 * 8, 16 * 8, 3, &h, &w, nullptr));
  EXPECT_LT(t->slot[0], 0 + 1000);
  EXPECT_GE(t->slot[0], 0) << "tree 0's root block was read";
  // A slot of -1 means tree one's root block was never loaded into the block cache.
  EXPECT_EQ(t->slot[t->tree[1].rootBlock], -1) << "tree 1 was not asked";
}

}  // namespace
