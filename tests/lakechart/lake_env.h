// Lake-chart tests: a host root of the test program's own with a card
// folder written by the card generator, and a private heap lent for the
// length of one test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lakechart/cl_chart.h"
#include "lakechart/cl_heap.h"
#include "tools/lakecard/lake_card.h"

namespace lake_test {

inline const std::string& Root() {
  static const std::string r = [] {
    std::string d = std::filesystem::temp_directory_path() / ("lakechart_test." + std::to_string(getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    setenv("TESSIX_HOST_ROOT", d.c_str(), 1);
    // Removed when the test program ends (not when a death test's child
    // does).
    static const pid_t owner = getpid();
    static const std::string* const folder = new std::string(d);  // outlives the statics
    std::atexit([] {
      if (getpid() == owner) {
        std::error_code ignored;
        std::filesystem::remove_all(*folder, ignored);
      }
    });
    return d;
  }();
  return r;
}

// Writes the card as unit folder /<name>/Limnora/; the card path "/<name>/".
inline std::string WriteCard(const lakecard::Card& card, const std::string& name) {
  std::filesystem::remove_all(Root() + "/" + name);
  card.Write(Root() + "/" + name + "/Limnora");
  return "/" + name + "/";
}

inline void WriteFile(const std::string& unitPath, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(Root() + unitPath).parent_path());
  std::ofstream(Root() + unitPath, std::ios::binary) << bytes;
}

// A heap lent for the test's length.
class LakeTest : public ::testing::Test {
 protected:
  explicit LakeTest(size_t bytes = 8 << 20) : heap_(bytes) {}
  void SetUp() override {
    Root();
    void* old;
    ClReleaseHeap(&old);
    ASSERT_TRUE(ClSetHeap(heap_.data(), (U32)heap_.size()));
  }
  void TearDown() override {
    void* old;
    ClReleaseHeap(&old);
  }
  std::vector<U8> heap_;
};

}  // namespace lake_test
