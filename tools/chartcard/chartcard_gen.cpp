// Writes a generated chart card into a slot folder:
//   chartcard_gen FOLDER            the synthetic card of every record kind
//   chartcard_gen --areas FOLDER    the presentation's card of areas and lines
//   chartcard_gen --points FOLDER   the presentation's card of points
//   chartcard_gen --demo FOLDER [SHORELINE_FILE]
//                                   the demonstration card around the simulator's
//                                   start, from the binned shoreline file (by
//                                   default the one of gmt-gshhg-full); without
//                                   it the invented demonstration card
//   chartcard_gen --invented-demo FOLDER
//                                   the invented demonstration card
//   chartcard_gen --described FOLDER
//                                   the invented demonstration card with the
//                                   objects the cursor info window describes
//                                   in words around the simulator's start: a
//                                   named lateral buoy with its light and
//                                   topmark, a wreck, a depth area, a
//                                   cardinal buoy and a light alone
//   chartcard_gen --aerial KIND --demo ... (or --invented-demo ...)
//                                   the demonstration card with its aerial
//                                   photo as KIND: jpg (default), tpg, jp2,
//                                   jp2-tiled (256-pixel tiles) or all (four
//                                   photos, one of each kind, in the
//                                   quarters of the photo's square)
//   chartcard_gen --panoramic ... (before --demo, --invented-demo or --ports)
//                                   the demonstration card with the
//                                   panoramic-photo companion DEMO.PP (a photo
//                                   point at the simulator's start) and its
//                                   photo 42_VIEW.JPG; with --ports the main
//                                   port's services name that photo point as
//                                   the port's own photo
//   chartcard_gen --ports FOLDER    the invented demonstration card with the
//                                   generated port services around the
//                                   simulator's start (in the chart file and
//                                   as its separate port-services file)
//   chartcard_gen --xtide --ports FOLDER
//                                   the same with real stations of Debian's
//                                   xtide-data at its tide and current
//                                   station sites: San Francisco's tides and
//                                   Baltimore Harbor Approach's currents
//   chartcard_gen --admiralty standard|secondary --ports FOLDER
//                                   the same with the generated Admiralty
//                                   standard port (fixed constants) or its
//                                   secondary port (constant differences) at
//                                   the tide station site and the Admiralty
//                                   stream at the current station site
// then `tools/sdcard.sh insert 0 FOLDER` puts it into slot 0 of the unit.
#include <chrono>
#include <cstdio>
#include <string>

#include "tools/chartcard/demo_card.h"
#include "tools/chartcard/present_cards.h"
#include "tools/chartcard/synth_card.h"
#include "tools/tidegen/tcd_station.h"
#ifdef TESSIX_COASTLINE
#include "tools/chartcard/coast_card.h"
#endif

namespace {

// The two real stations of the --xtide card, from Debian's xtide-data.
bool LoadRealStations() {
  static const char* const kFile = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";
  static const char* const kNames[] = {"San Francisco, San Francisco Bay, California",
                                       "Baltimore Harbor Approach (off Sandy Point), Maryland Current"};
  if (!open_tide_db((NV_CHAR*)kFile)) {
    std::fprintf(stderr, "chartcard_gen: cannot open %s (Debian's xtide-data)\n", kFile);
    return false;
  }
  auto& stations = chartcard::PortCard::FirstStations();
  stations.clear();
  for (const char* name : kNames) {
    TIDE_RECORD r;
    const NV_INT32 n = find_station((NV_CHAR*)name);
    if (n < 0 || read_tide_record(n, &r) < 0) {
      std::fprintf(stderr, "chartcard_gen: no station \"%s\" in %s\n", name, kFile);
      close_tide_db();
      return false;
    }
    stations.push_back(tidegen::CardStation(r));
  }
  close_tide_db();
  return true;
}

bool WriteDemo(const std::string& folder, const std::string& shoreline) {
#ifdef TESSIX_COASTLINE
  const auto t0 = std::chrono::steady_clock::now();
  chartcard::CardImage card;
  chartcard::CoastSummary s;
  std::string error;
  if (chartcard::BuildCoastCard(shoreline.empty() ? chartcard::kShorelineFile : shoreline, &card, &s, &error)) {
    if (!chartcard::PresentCard::WriteFolder(folder, chartcard::DemoCard::kName, card) ||
        !chartcard::DemoCard::WritePhoto(folder))
      return false;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("chartcard_gen: demonstration card from %s: %d bins, %d segments, %d points; %d areas, %d lines, "
                "%d soundings, %d headlands; %zu bytes in %.1f s\n",
                s.source.c_str(), s.bins, s.segments, s.points, s.areas, s.lines, s.soundings, s.headlands,
                card.data().size(), secs);
    return true;
  }
  std::fprintf(stderr,
               "chartcard_gen: no shoreline data (%s; the Debian package gmt-gshhg-full provides it): "
               "writing the invented demonstration card\n",
               error.c_str());
#else
  (void)shoreline;
  std::fprintf(stderr,
               "chartcard_gen: built without libnetcdf, so without the shoreline data: "
               "writing the invented demonstration card\n");
#endif
  return chartcard::DemoCard::Write(folder);
}

}  // namespace

int main(int argc, char** argv) {
  // First --aerial KIND: the demonstration card's aerial photo as jpg, tpg,
  // jp2, jp2-tiled or all; --panoramic: its panoramic photo too (either order).
  for (bool more = true; more;) {
    more = false;
    if (argc >= 3 && std::string(argv[1]) == "--aerial") {
      chartcard::AerialKind() = argv[2];
      argv += 2, argc -= 2, more = true;
    } else if (argc >= 2 && std::string(argv[1]) == "--panoramic") {
      chartcard::PanoramicWanted() = true;
      argv += 1, argc -= 1, more = true;
    } else if (argc >= 2 && std::string(argv[1]) == "--xtide") {
      if (!LoadRealStations()) return 1;
      argv += 1, argc -= 1, more = true;
    } else if (argc >= 3 && std::string(argv[1]) == "--admiralty") {
      const std::string which = argv[2];
      if (which != "standard" && which != "secondary") {
        std::fprintf(stderr, "chartcard_gen: --admiralty takes standard or secondary, not \"%s\"\n", argv[2]);
        return 2;
      }
      chartcard::PortCard::UseAdmiraltyStations(which == "secondary");
      argv += 2, argc -= 2, more = true;
    }
  }
  const std::string kind = argc >= 3 ? argv[1] : "";
  const bool ok_args = (argc == 2 && argv[1][0] != '-') ||
                       (argc == 3 && (kind == "--areas" || kind == "--points" || kind == "--demo" ||
                                      kind == "--invented-demo" || kind == "--ports" || kind == "--described")) ||
                       (argc == 4 && kind == "--demo");
  if (!ok_args) {
    std::fprintf(stderr, "usage: chartcard_gen [--areas | --points | --invented-demo | --described | [--xtide | --admiralty standard|secondary] --ports] FOLDER\n"
                         "       chartcard_gen [--aerial jpg|tpg|jp2|jp2-tiled|all] [--panoramic] --demo FOLDER [SHORELINE_FILE]\n");
    return 2;
  }
  const char* folder = argc == 2 ? argv[1] : argv[2];
  bool ok;
  if (kind == "--areas") ok = chartcard::PresentCard::WriteFolder(folder, "AREAS", chartcard::AreasCard());
  else if (kind == "--demo") ok = WriteDemo(folder, argc == 4 ? argv[3] : "");
  else if (kind == "--invented-demo") ok = chartcard::DemoCard::Write(folder);
  else if (kind == "--described") ok = chartcard::DemoCard::WriteDescribed(folder);
  else if (kind == "--ports") ok = chartcard::DemoCard::WriteWithPorts(folder);
  else if (kind == "--points") ok = chartcard::PresentCard::WriteFolder(folder, "POINTS", chartcard::PointsCard());
  else ok = chartcard::SynthCard::Write(folder);
  if (!ok) {
    std::fprintf(stderr, "chartcard_gen: cannot write %s\n", folder);
    return 1;
  }
  return 0;
}
