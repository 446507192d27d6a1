// The synthetic chart card walked end to end through the block cache and
// the engine, from slot 0: the listing of its texts, maps, layers,
// features, attributes, polylines and photos equals the checked-in
// listing, whose values come from the card's description and hand
// calculation. TESSIX_UPDATE_GOLDEN=1 rewrites the listing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/chartengine/chart_file_env.h"
#include "tools/chartcard/card_walk.h"
#include "tools/chartcard/synth_card.h"

namespace {

TEST(SyntheticCard, ListingOfEverythingTheEngineReads) {
  ASSERT_TRUE(chartcard::SynthCard::Write(chart_test::Root() + "/mnt/mmc0"));
  const std::string listing = chartcard::CardWalk::List(0, "SYNTH");
  const std::string path = std::string(TESSIX_SOURCE_DIR) + "/tests/chartengine/synthetic_card.txt";
  if (std::getenv("TESSIX_UPDATE_GOLDEN") != nullptr) std::ofstream(path) << listing;
  std::ifstream in(path);
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(want.str(), listing);
}

}  // namespace
