// Writes the synthetic chart card into a slot folder:
//   chartcard_gen FOLDER
// then `tools/sdcard.sh insert 0 FOLDER` puts it into slot 0 of the unit.
#include <cstdio>

#include "tools/chartcard/synth_card.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: chartcard_gen FOLDER\n");
    return 2;
  }
  if (!chartcard::SynthCard::Write(argv[1])) {
    std::fprintf(stderr, "chartcard_gen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
