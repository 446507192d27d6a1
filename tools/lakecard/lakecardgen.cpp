// Writes a small lake-chart card for the host run: lakecardgen CARD_FOLDER
// [deep|start] puts the card folder "Limnora/" into CARD_FOLDER (a folder
// that tools/sdcard.sh can insert); "start" puts the lake around the
// simulated boat's start position.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/lakecard/lake_card.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lakecardgen CARD_FOLDER [deep|start]\n");
    return 1;
  }
  const char* kind = argc > 2 ? argv[2] : "";
  const lakecard::Card card = std::strcmp(kind, "deep") == 0    ? lakecard::Card::Deep()
                              : std::strcmp(kind, "start") == 0 ? lakecard::Card::AtSimulatorStart()
                                                                : lakecard::Card::Standard();
  card.Write(std::string(argv[1]) + "/Limnora");
  std::printf("%s/Limnora: %zu grids\n", argv[1], card.grids.size());
  return 0;
}
