// Writes a small lake-chart card for the host run: lakecardgen CARD_FOLDER
// [deep] puts the card folder "Limnora/" into CARD_FOLDER (a folder that
// tools/sdcard.sh can insert).
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lakecard/lake_card.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lakecardgen CARD_FOLDER [deep]\n");
    return 1;
  }
  const bool deep = argc > 2 && std::strcmp(argv[2], "deep") == 0;
  const lakecard::Card card = deep ? lakecard::Card::Deep() : lakecard::Card::Standard();
  card.Write(std::string(argv[1]) + "/Limnora");
  std::printf("%s/Limnora: %zu grids\n", argv[1], card.grids.size());
  return 0;
}
