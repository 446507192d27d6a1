// Lists what the chart engine reads from the chart files of a card folder
// (every ".ZV2" file of "ZAVIDODA/CHARTS/" with its ".AP" index):
//   chartcard_list FOLDER
// The folder is read as the card in slot 0, through the block cache.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/chartcard/card_walk.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fprintf(stderr, "usage: chartcard_list FOLDER\n");
    return 2;
  }
  std::error_code ec;
  const fs::path folder = fs::absolute(argv[1], ec);
  char pattern[] = "/tmp/chartcard-list-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string root = pattern;
  fs::create_directories(root + "/mnt", ec);
  fs::create_directory_symlink(folder, root + "/mnt/mmc0", ec);
  setenv("TESSIX_HOST_ROOT", root.c_str(), 1);
  int status = 1;
  for (const auto& e : fs::directory_iterator(folder / "ZAVIDODA" / "CHARTS", ec)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
    if (ext != ".ZV2") continue;
    const std::string base = e.path().stem().string();
    std::printf("%s", chartcard::CardWalk::List(0, base).c_str());
    status = 0;
  }
  fs::remove_all(root, ec);
  if (status != 0) std::fprintf(stderr, "chartcard_list: no chart file in %s/ZAVIDODA/CHARTS\n", argv[1]);
  return status;
}
