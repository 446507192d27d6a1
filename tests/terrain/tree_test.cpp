// Triangle-tree refinement: heights and water depths at points against the
// height function, mode-0 meshes covering the tile, budgets, screen
// refinement as the camera rises, and records that lie.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "source/terrain/dam_camera.h"
#include "source/terrain/dam_tile.h"
#include "source/terrain/dam_tree.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

using terrain_test::TerrainTest;
using tilegen::Blocks;

// Describes one way of writing the tile: the block encoding, whether normals are stored, and a
// base value passed both to the options and to OneTile.
struct Form {
  const char* name;
  Blocks blocks;
  bool normals;
  uint32_t base;
};

// The three block encodings without normals, plus zlib blocks with normals and a nonzero base of
// 777.
const Form kForms[] = {
    {"raw", Blocks::Raw, false, 0},
    {"zlib", Blocks::Zlib, false, 0},
    {"fixed", Blocks::Fixed, false, 0},
    {"normals_in_supertile", Blocks::Zlib, true, 777},
};

// Mode-0 mesh of tile 0 in grid coordinates x 8.
std::vector<DamVertex> FullMesh(DamTile* t) {
  // 40000 vertices is the room given to both trees. Each refine call returns how many vertices it
  // wrote and takes the remaining room as its budget.
  std::vector<DamVertex> v(40000);
  // The value-initialised DamRefine leaves mode at 0, which the tests call the mode-0 mesh.
  DamRefine r{};
  r.vertices = v.data();
  S32 n = DamTree_RefineTreeScreen(&t->tree[0], &r, (S32)v.size());
  // The output pointer moves past tree 0's vertices, so tree 1 appends after them in the remaining
  // room, and n ends as the total for both trees.
  r.vertices += n;
  n += DamTree_RefineTreeScreen(&t->tree[1], &r, (S32)v.size() - n);
  v.resize((size_t)n);
  return v;
}

// Samples a lattice with steps of 1.25 and 1.75 grid units, mostly off grid points. Each height
// must be within one eighth of tilegen::Height, and each depth must be kWater minus the height,
// floored at 0.
TEST_F(TerrainTest, HeightsAndDepthsFollowTheSurfaceInEveryBlockForm) {
  for (const Form& f : kForms) {
    SCOPED_TRACE(f.name);
    tilegen::Options o;
    o.blocks = f.blocks;
    o.normals = f.normals;
    o.base = f.base;
    OneTile(o, f.base);
    ASSERT_EQ(LoadTile(0), 1);
    DamTile* t = DatasetMgr_GetTile(0);
    for (double gy = 0; gy <= 32; gy += 1.75)
      for (double gx = 0; gx <= 32; gx += 1.25) {
        S32 h = -1, d = -1;
        // Grid units become eighths, truncated: gx = 1.25 gives 10.
        ASSERT_TRUE(DamTile_GetMeshValue(t, (S32)(gx * 8), (S32)(gy * 8), 3, &h, &d, nullptr)) << gx << "," << gy;
        const double want = tilegen::Height(gx, gy);
        EXPECT_NEAR(h / 8.0, want, 0.125) << gx << "," << gy;
        EXPECT_NEAR(d / 8.0, std::max(0.0, tilegen::kWater - want), 0.125) << gx << "," << gy;
      }
    // No tile form may add to the bad-node count.
    EXPECT_EQ(DamTree_BadNodes(), 0u);
    ReleaseTile(0);
  }
}

TEST_F(TerrainTest, ModeZeroMeshCoversTheTileWithTheSurfaceHeights) {
  for (const Form& f : kForms) {
    SCOPED_TRACE(f.name);
    tilegen::Options o;
    o.blocks = f.blocks;
    o.normals = f.normals;
    o.base = f.base;
    OneTile(o, f.base);
    ASSERT_EQ(LoadTile(0), 1);
    // With screenError at 0, every mesh vertex is expected to lie exactly on the surface.
    gDamCamera.screenError = 0;
    const std::vector<DamVertex> v = FullMesh(DatasetMgr_GetTile(0));
    ASSERT_EQ(v.size() % 3, 0u);
    double area = 0;
    for (size_t i = 0; i < v.size(); i += 3) {
      // a is half the cross product of two edges. Its sign gives the triangle's turning direction,
      // and positive must hold for all of them.
      const double a = ((double)(v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) -
                        (double)(v[i + 1].y - v[i].y) * (v[i + 2].x - v[i].x)) /
                       2.0;
      EXPECT_GT(a, 0) << "every triangle turns the same way";
      area += std::fabs(a);
    }
    // A side is 32 cells x 8 eighths = 256, so the areas must sum to exactly 65536.
    EXPECT_EQ(area, 256.0 * 256.0);  // 32 cells x 8 a side
    // The vertices are grid points, so dividing x and y by 8 gives their grid coordinates.
    for (const DamVertex& p : v) EXPECT_EQ(p.z, tilegen::Fix(tilegen::Height(p.x / 8, p.y / 8)));
    ReleaseTile(0);
  }
}

// The same surface is written raw, zlib and fixed, meshed with the same camera, and compared
// vertex by vertex in output order, so even the order must match.
TEST_F(TerrainTest, CompressedAndRawCopiesGiveIdenticalMeshes) {
  std::vector<std::vector<DamVertex>> meshes;
  for (Blocks b : {Blocks::Raw, Blocks::Zlib, Blocks::Fixed}) {
    tilegen::Options o;
    o.blocks = b;
    OneTile(o);
    ASSERT_EQ(LoadTile(0), 1);
    SetCameraPos(1040, 2030, 30);
    meshes.push_back(FullMesh(DatasetMgr_GetTile(0)));
    ReleaseTile(0);
  }
  ASSERT_GT(meshes[0].size(), 3u);
  for (size_t m = 1; m < meshes.size(); m++) {
    ASSERT_EQ(meshes[m].size(), meshes[0].size());
    for (size_t i = 0; i < meshes[0].size(); i++)
      EXPECT_EQ(std::tie(meshes[m][i].x, meshes[m][i].y, meshes[m][i].z),
                std::tie(meshes[0][i].x, meshes[0][i].y, meshes[0][i].z));
  }
}

// The camera rises from 0 to 4000 in steps of 50. The vertex count may never grow, and it must end
// below the count at height 0.
TEST_F(TerrainTest, RaisingTheCameraNeverAddsVertices) {
  tilegen::Options o;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  DamTile* t = DatasetMgr_GetTile(0);
  size_t last = SIZE_MAX, first = 0;
  for (int z = 0; z <= 4000; z += 50) {
    DamRefine r{};
    std::vector<DamVertex> v(40000);
    r.vertices = v.data();
    r.camX = 100 * 8, r.camY = 60 * 8, r.camZ = z * 8;
    r.mode = 24;
    // 64 x 4800 / 24 = 307200 / 24 = 12800.
    r.errorScale = 64 * 4800 / 24;
    const size_t n = (size_t)DamTree_RefineTreeScreen(&t->tree[0], &r, (S32)v.size());
    if (z == 0) first = n;
    EXPECT_LE(n, last) << "camera at " << z;
    last = n;
  }
  EXPECT_GT(first, last) << "the camera's height matters";
}

// Budgets count vertices, and only whole triangles are written: budget 3 writes 0, 4 writes 3, and
// 7 writes 6. With the camera very high, mode 24 stops at one triangle, so budget 7 gives min(6,
// 3) = 3, while mode 0 fills the budget.
TEST_F(TerrainTest, BudgetOfThreeWritesNothingAndFourOneTriangle) {
  tilegen::Options o;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  DamTile* t = DatasetMgr_GetTile(0);
  for (auto [budget, want] : {std::pair{0, 0}, {3, 0}, {4, 3}, {7, 6}}) {
    for (S32 mode : {24, 0}) {
      DamVertex v[8];
      DamRefine r{};
      r.vertices = v;
      r.camZ = mode != 0 ? 1000000 * 8 : 0;
      r.mode = mode;
      r.errorScale = 1;
      const S32 n = DamTree_RefineTreeScreen(&t->tree[0], &r, budget);
      EXPECT_EQ(n, mode != 0 ? std::min(want, 3) : want) << "budget " << budget << " mode " << mode;
    }
  }
}

// Coordinates are in eighths, and the tile spans 0 to 256. Points on the edge the two trees share,
// such as (128, 128), belong to both trees, and anything outside 0 to 256 belongs to neither.
TEST_F(TerrainTest, PointsOnEdgesAndSplitLines) {
  tilegen::Options o;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  DamTile* t = DatasetMgr_GetTile(0);
  struct Case {
    S32 x, y;
    bool tree0, tree1;
  } cases[] = {
      {0, 0, true, false},          // corner V0
      {128, 0, true, false},        // south edge
      {0, 200, true, false},        // west edge
      {128, 128, true, true},       // on the diagonal: both contain it
      {256, 100, false, true},      // east edge
      {257, 100, false, false},     // just outside
      {-1, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DamTree_Contains(&t->tree[0], c.x, c.y) != 0, c.tree0) << c.x << "," << c.y;
    EXPECT_EQ(DamTree_Contains(&t->tree[1], c.x, c.y) != 0, c.tree1) << c.x << "," << c.y;
    S32 h, d;
    // Every point tree 0 contains must also give it a mesh value.
    if (c.tree0) EXPECT_TRUE(DamTree_GetMeshValue(&t->tree[0], c.x, c.y, &h, &d, nullptr, nullptr));
  }
  // Points on split lines (the diagonal y = x splits the root and, below
  // it, every node whose long edge it halves) take one side; either side's
  // face gives the surface there.
  for (S32 k = 0; k <= 32; k += 3) {
    S32 h, d;
    // Points (k, k) for k = 0, 3, ..., 30 lie on the diagonal, and each must resolve to a face and
    // give the surface height.
    ASSERT_TRUE(DamTile_GetMeshValue(t, k * 8, k * 8, 3, &h, &d, nullptr)) << k;
    EXPECT_NEAR(h / 8.0, tilegen::Height(k, k), 0.125) << k;
  }
}

TEST_F(TerrainTest, DryGroundHasNoDepthAndNormalsAreUnitLength) {
  tilegen::Options o;
  o.normals = true;
  OneTile(o);
  ASSERT_EQ(LoadTile(0), 1);
  DamTile* t = DatasetMgr_GetTile(0);
  S32 h, d;
  float n[3];
  // (30, 30) is far above the water surface at -8.
  ASSERT_TRUE(DamTree_GetMeshValue(&t->tree[1], 30 * 8, 30 * 8, &h, &d, n, nullptr));
  EXPECT_EQ(d, 0);
  EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-5);
}

// Records that lie: each ends its subtree, nothing is read outside a block
// or the stack. Tree 1's root record is replaced by the case's bytes.
void PutRoot(tilegen::Tile& t, std::vector<uint8_t> rec) {
  // Tree 0's blocks come first, blocks0 of them, so blockStarts[blocks0] is where tree 1's first
  // block, and so its root record, begins.
  std::copy(rec.begin(), rec.end(), t.bytes.begin() + t.blockStarts[(size_t)t.blocks0]);
}
// A reference packs a block number above 14 bits of offset, so 1000 << 14 means block 1000 at
// offset 0, and 0x3FFF means block 0 at the largest offset.
std::vector<uint8_t> Refs(uint8_t code, uint32_t left, uint32_t right) {
  // flags (S8 delta, U16 error), delta 0, error 0, then two 3-byte references
  std::vector<uint8_t> r = {(uint8_t)(0x10 | code), 0, 0, 0};
  for (uint32_t ref : {left, right})
    for (int i = 0; i < 3; i++) r.push_back((uint8_t)(ref >> (8 * i)));
  return r;
}

// Each spoiled tile still loads. Meshing must count at least one more bad node, keep tree 0's half
// of the area, and still give the right height on tree 0's side.
TEST_F(TerrainTest, BadRecordsEndTheirSubtree) {
  struct Case {
    const char* name;
    std::function<void(tilegen::Tile&)> spoil;
  } cases[] = {
      {"local child past the block", [](tilegen::Tile& t) { PutRoot(t, {0x13, 0, 0, 0, 0xF0, 0x3F}); }},
      {"block the tile does not have",
       [](tilegen::Tile& t) { PutRoot(t, Refs(0x0F, 1000u << 14, 1000u << 14)); }},
      {"reference to itself, deeper than the stack",
       [](tilegen::Tile& t) {
         // Points at offset 0 of tree 1's first block, which is the root record itself, so
         // following either reference leads back to the same record.
         const uint32_t self = (uint32_t)t.blocks0 << 14;
         PutRoot(t, Refs(0x0F, self, self));
       }},
      {"offset past the block in another block",
       [](tilegen::Tile& t) { PutRoot(t, Refs(0x0F, 0x3FFF, 0x3FFF)); }},
      {"unknown reference code", [](tilegen::Tile& t) { PutRoot(t, Refs(0x0C, 0, 0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tilegen::Options o;
    o.blocks = Blocks::Fixed;
    tilegen::Tile tile = tilegen::Write(o);
    c.spoil(tile);
    const std::string p = Put("bad.dam", tile);
    Table({terrain_test::Record(p, 0, 0, 0, 256)});
    ASSERT_EQ(LoadTile(0), 1);
    DamTile* t = DatasetMgr_GetTile(0);
    gDamCamera.screenError = 0;
    const U32 before = DamTree_BadNodes();
    const std::vector<DamVertex> v = FullMesh(t);
    EXPECT_GT(DamTree_BadNodes(), before);
    // Tree 0 is untouched: its half of the tile is still there, exact.
    double area = 0;
    // The i + 2 bound keeps a short trailing group from being read as a triangle.
    for (size_t i = 0; i + 2 < v.size(); i += 3)
      area += std::fabs(((double)(v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) -
                         (double)(v[i + 1].y - v[i].y) * (v[i + 2].x - v[i].x)) / 2.0);
    EXPECT_GE(area, 256.0 * 256.0 / 2);
    S32 h, d;
    EXPECT_TRUE(DamTile_GetMeshValue(t, 10 * 8, 10 * 8, 3, &h, &d, nullptr));
    EXPECT_NEAR(h / 8.0, tilegen::Height(10, 10), 0.125);
    (void)DamTree_GetMeshValue(&t->tree[1], 30 * 8, 30 * 8, &h, &d, nullptr, nullptr);
    ReleaseTile(0);
  }
}

}  // namespace
