// The terrain camera: frustum planes from the view direction, the sphere
// test of boxes and tiles, the distance limit.
#include <gtest/gtest.h>

#include "source/terrain/dam_camera.h"
#include "source/terrain/dam_block_cache.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

using terrain_test::TerrainTest;

TEST_F(TerrainTest, StraightDownPlanes) {
  DamCamera_SetViewDirection(&gDamCamera, 0, 0, -1);
  EXPECT_EQ(gDamCamera.dirZ, -64);
  // Right (-64, 0, 0), up (0, -64, 0); half angles 43 (sin 32, cos 55) and
  // 21 (sin 16, cos 62) of the 64-scaled tables.
  const S32 want[4][3] = {{13, 0, 8}, {-14, 0, 8}, {0, -16, 4}, {0, 15, 4}};
  const S32* got[4] = {gDamCamera.plane1, gDamCamera.plane2, gDamCamera.plane3, gDamCamera.plane4};
  for (int p = 0; p < 4; p++)
    for (int i = 0; i < 3; i++) EXPECT_EQ(got[p][i], want[p][i]) << "plane " << p + 1 << " component " << i;
}

TEST_F(TerrainTest, DirectionRounding) {
  // (1, 1, 0) is normalised: 45.25 rounds to 45.
  DamCamera_SetViewDirection(&gDamCamera, 3, 3, 0);
  EXPECT_EQ(gDamCamera.dirX, 45);
  EXPECT_EQ(gDamCamera.dirY, 45);
}

TEST_F(TerrainTest, SpheresAheadAndFarLeft) {
  DamCamera_SetViewDirection(&gDamCamera, 0, 1, 0);
  const S32 eye = gDamCamera.z;  // 2000
  struct Case {
    const char* name;
    S32 x, y, z, hw, hd, dz, limit;
    S32 want;
  } cases[] = {
      {"straight ahead", 0, 8000, eye, 16, 16, 0, 0, 1},
      {"far left, beyond the half angle", -9000, 8000, eye, 16, 16, 0, 0, 0},
      {"far right", 9000, 8000, eye, 16, 16, 0, 0, 0},
      {"behind", 0, -8000, eye, 16, 16, 0, 0, 0},
      {"left but big enough to reach in", -5200, 8000, eye, 600, 600, 0, 0, 1},
      {"degenerate width", 0, 8000, eye, 0, 16, 0, 0, 0},
      {"degenerate depth", 0, 8000, eye, 16, 0, 0, 0, 0},
      {"limit 0 takes any distance", 0, 8000000, eye, 16, 16, 0, 0, 1},
      {"beyond the limit", 0, 8000, eye, 16, 16, 0, 4000, 0},
      {"within the limit", 0, 3000, eye, 16, 16, 0, 4000, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DamCamera_BoxIsInViewFrustum(&gDamCamera, c.x, c.y, c.z, c.hw, c.hd, c.dz, c.limit), c.want) << c.name;
}

TEST_F(TerrainTest, TilesBeforeAndAfterADirection) {
  Table({terrain_test::Record("/nonexistent/a.dam", 0, 0, 0, 256), terrain_test::Record("/nonexistent/b.dam", 0, 5000, 0, 256),
         terrain_test::Record("/nonexistent/c.dam", 0, 0, 1000, 0)});
  // Before any direction the planes are zero: every tile with an area is in.
  S32 out[8];
  EXPECT_EQ(GetTilesInViewFrustum(0, out, 8), 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1);
  EXPECT_FALSE(TileIsInViewFrustum(2, 0)) << "west equals east";
  EXPECT_EQ(GetTilesInViewFrustum(0, out, 0), 0);
  // Looking west from east of both: neither is in view.
  SetCameraPos(20000, 100, 250);
  SetCameraViewDirection(1, 0, 0);
  EXPECT_EQ(GetTilesInViewFrustum(0, out, 8), 0);
  SetCameraViewDirection(-1, 0, 0);
  EXPECT_EQ(GetTilesInViewFrustum(0, out, 8), 2);
  // A limit shorter than the way to tile 0 leaves only tile 1.
  EXPECT_EQ(GetTilesInViewFrustum(16000, out, 8), 1);
  EXPECT_EQ(out[0], 1);
}

TEST_F(TerrainTest, FieldOfViewWaitsForTheNextDirection) {
  DamCamera_SetViewDirection(&gDamCamera, 0, 1, 0);
  const S32 before = gDamCamera.plane1[0];
  SetFieldOfViewParams(90, 60, 800);
  EXPECT_EQ(gDamCamera.halfH, 64);
  EXPECT_EQ(gDamCamera.plane1[0], before);
  DamCamera_SetViewDirection(&gDamCamera, 0, 1, 0);
  EXPECT_NE(gDamCamera.plane1[0], before);
}

}  // namespace
