// Chart layer lists of the detail levels, the declutter set and the custom
// chart layers with their mask and keys.
#include <string>
#include <vector>

#include "source/chart/t_chart_layer.h"
#include "tests/chart/chart_test_env.h"

using namespace charttest;

namespace {

// Collects the first group list, which ends at 0xFF, and checks that the list pointer array holds
// a single list followed by a null entry.
std::vector<int> Groups() {
  std::vector<int> out;
  for (const U8* p = T_CHART_LAYERS_pu8GetGroupListPointer()[0]; *p != 0xFF; p++) out.push_back(*p);
  EXPECT_EQ(nullptr, T_CHART_LAYERS_pu8GetGroupListPointer()[1]);
  return out;
}
// Collects the first layer list, which ends at 0 rather than at 0xFF as the group list does.
std::vector<int> Layers() {
  std::vector<int> out;
  for (const U8* p = T_CHART_LAYERS_pu8GetLayerListPointer()[0]; *p != 0; p++) out.push_back(*p);
  return out;
}

// Deleting SLAY before each test means every test starts with the layer mask missing.
struct Layers_ : ::testing::Test {
  void SetUp() override { H_DATABASE_vDeleteEntry(K("SLAY")); }
};

TEST_F(Layers_, ListsByToken) {
  struct Case {
    const char* what;
    LAYER_TOKENS token;
    U32 slay;  // 0xDEAD: missing
    size_t groups, layers;
    std::vector<int> firstGroups;
  };
  // A missing SLAY gives the same 30 groups and 131 layers as an all-ones mask; a mask with only
  // bit 4 set leaves one group, 5, with 5 layers.
  const Case cases[] = {
      {"weather", GRP_WEATHER, 0xDEAD, 3, 5 + 3 + 3, {5, 11, 27}},
      {"basic", GRP_BASIC, 0xDEAD, 4, 5 + 15 + 8 + 9, {5, 1, 15, 20}},
      {"navigation", GRP_NAVIGATION, 0xDEAD, 12, 3 + 3 + 2 + 11 + 10 + 5 + 3 + 4 + 5 + 15 + 8 + 9, {13, 14, 17}},
      {"underwater", GRP_UNDERWATER, 0xDEAD, 17, 7 + 7 + 12 + 2 + 2 + 78, {29, 26, 28}},
      {"custom, every row on", GRP_CUSTOM, 0xFFFFFFFF, 30, 131, {1, 2, 3}},
      {"custom, SLAY missing: every row", GRP_CUSTOM, 0xDEAD, 30, 131, {1, 2, 3}},
      {"custom, only coastline", GRP_CUSTOM, 1u << 4, 1, 5, {5}},
      {"custom, nothing", GRP_CUSTOM, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.slay == 0xDEAD) H_DATABASE_vDeleteEntry(K("SLAY")); else SetU32("SLAY", c.slay);
    T_CHART_LAYER_vProcessLayerChange(K("XXXX"), TRUE);  // not a row key: ignored
    T_CHART_LAYERS_vSetupLayers(GRP_NOT_INITIALIZED);   // another token forces the next build
    T_CHART_LAYERS_vSetupLayers(c.token);
    const std::vector<int> g = Groups();
    EXPECT_EQ(c.groups, g.size());
    EXPECT_EQ(c.layers, Layers().size());
    // Only a prefix is compared, cut to the shorter of the built list and the expected one, so an
    // empty expectation checks nothing.
    EXPECT_EQ(c.firstGroups, std::vector<int>(g.begin(), g.begin() + (ptrdiff_t)std::min(g.size(), c.firstGroups.size())));
  }
}

TEST_F(Layers_, DeclutterAndReuse) {
  T_CHART_LAYERS_vSetupLayers(GRP_BASIC);
  // The declutter set replaces the basic lists with group 5 alone and five fixed layers.
  T_CHART_LAYERS_vSetupChartDeclutterLayer();
  EXPECT_EQ(std::vector<int>({5}), Groups());
  EXPECT_EQ(std::vector<int>({60, 61, 62, 16, 58}), Layers());
  // The same token with no change: the lists are not rebuilt.
  const U32 builds = T_CHART_LAYERS_u32Builds();
  T_CHART_LAYERS_vSetupLayers(GRP_BASIC);
  // The build counter shows that repeating the token without a pending change reuses the lists.
  EXPECT_EQ(builds, T_CHART_LAYERS_u32Builds());
  EXPECT_EQ(std::vector<int>({5}), Groups());
  // A layer change requests a rebuild.
  T_CHART_LAYER_vProcessLayerChange(K("JL00"), TRUE);
  T_CHART_LAYERS_vSetupLayers(GRP_BASIC);
  // After the change the basic token is built once more, and its 4 groups replace the declutter
  // set.
  EXPECT_EQ(builds + 1, T_CHART_LAYERS_u32Builds());
  EXPECT_EQ(4u, Groups().size());
}

TEST_F(Layers_, MaskAndKeys) {
  // SLAY missing: the first change starts from every row but 17.
  T_CHART_LAYER_vProcessLayerChange(K("JL03"), FALSE);
  // With SLAY missing, the starting mask is 0xFFFDFFFF, which is every bit except 17. Clearing row
  // 3 gives 0xFFFDFFF7.
  EXPECT_EQ(0xFFFDFFFFu & ~(1u << 3), U32Key("SLAY"));
  T_CHART_LAYER_vProcessLayerChange(K("JL17"), TRUE);
  // Setting row 17 turns on bit 17, giving 0xFFFFFFF7.
  EXPECT_EQ(0xFFFFFFFFu & ~(1u << 3), U32Key("SLAY"));
  EXPECT_TRUE(T_CHART_LAYER_bNatureOfSeabedOn());
  // With FALSE, the JL keys are written from the current mask.
  T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  BOOLEAN b = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(K("JL03"), &b));
  EXPECT_FALSE(b);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(K("JL17"), &b));
  EXPECT_TRUE(b);
  // With TRUE, the mask goes back to 0xFFFDFFFF and the JL keys follow it, so row 17 and nature of
  // seabed are off and creek beds are on.
  T_CHART_LAYER_vSetupDatabaseItems(TRUE);
  EXPECT_EQ(0xFFFDFFFFu, U32Key("SLAY"));
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(K("JL17"), &b));
  EXPECT_FALSE(b);
  EXPECT_FALSE(T_CHART_LAYER_bNatureOfSeabedOn());
  EXPECT_TRUE(T_CHART_LAYER_bCreekBedsOn());
}

}  // namespace
