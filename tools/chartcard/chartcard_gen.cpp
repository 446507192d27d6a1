// Writes a generated chart card into a slot folder:
//   chartcard_gen FOLDER            the synthetic card of every record kind
//   chartcard_gen --areas FOLDER    the presentation's card of areas and lines
//   chartcard_gen --points FOLDER   the presentation's card of points
//   chartcard_gen --demo FOLDER     the demonstration card around the simulator's start
// then `tools/sdcard.sh insert 0 FOLDER` puts it into slot 0 of the unit.
#include <cstdio>
#include <string>

#include "tools/chartcard/demo_card.h"
#include "tools/chartcard/present_cards.h"
#include "tools/chartcard/synth_card.h"

int main(int argc, char** argv) {
  const std::string kind = argc == 3 ? argv[1] : "";
  if (argc < 2 || argc > 3 || (argc == 3 && kind != "--areas" && kind != "--points" && kind != "--demo")) {
    std::fprintf(stderr, "usage: chartcard_gen [--areas | --points | --demo] FOLDER\n");
    return 2;
  }
  const char* folder = argv[argc - 1];
  bool ok;
  if (kind == "--areas") ok = chartcard::PresentCard::WriteFolder(folder, "AREAS", chartcard::AreasCard());
  else if (kind == "--demo") ok = chartcard::DemoCard::Write(folder);
  else if (kind == "--points") ok = chartcard::PresentCard::WriteFolder(folder, "POINTS", chartcard::PointsCard());
  else ok = chartcard::SynthCard::Write(folder);
  if (!ok) {
    std::fprintf(stderr, "chartcard_gen: cannot write %s\n", folder);
    return 1;
  }
  return 0;
}
