// The demonstration card of `make run`: one map 65536 m square (one grid
// unit a metre) centred on the simulator's start position (about 50.68° N,
// 1.05° W), with a coast and its land to the north, an island with its
// depth contours north-east of the start, a lake and a river on the land,
// depth areas, a buoyed channel and soundings, so that the boat's square
// of 1000 m lies in open water with chart all around it.
#pragma once

#include <cmath>
#include <string>

#include "tools/chartcard/aerial_photo.h"
#include "tools/chartcard/panoramic_photo.h"
#include "tools/chartcard/port_card.h"
#include "tools/chartcard/present_cards.h"

namespace chartcard {

class DemoCard {
 public:
  static constexpr const char* kName = "DEMO";
  // The simulator's start position in Mercator metres.
  static constexpr int32_t kStartX = -117220, kStartY = 6532084;
  static constexpr int kHalf = 32768;

  static bool Write(const std::string& folder) {
    return PresentCard::WriteFolder(folder, kName, Chart()) && WritePhoto(folder);
  }
  // The same card with the objects the cursor info window describes in
  // words, around the start (offsets in metres east and north):
  //   ( 450,  450) a named red port-hand buoy of IALA A, can shaped,
  //                carrying a red flashing light of 4 s and a red can topmark
  //                (one group: buoy, light, topmark)
  //   (-450, -450) a dangerous wreck, 3.4 m over it, always under water
  //   ( 900, -900) a depth area from 5 to 10 m (a square of 400 m)
  //   (-450,  450) a cardinal buoy, pillar, black over yellow
  //   (   0,  900) a white light alone, group flashing (2) every 10 s
  //   ( 450, -450) a named yellow special-purpose buoy, pillar shaped,
  //                carrying a yellow flashing light of 5 s and a siren as
  //                its fog signal (one group: buoy, light, fog signal)
  //   (-1350,   0) a port-services guide site with its name, address and
  //                telephone, in the chart and in the chart's guide chart
  //                DEMO.PSG (which holds the texts of its name and address)
  static constexpr int kLateralDx = 450, kLateralDy = 450;
  static constexpr int kWreckDx = -450, kWreckDy = -450;
  static constexpr int kDepthAreaDx = 900, kDepthAreaDy = -900;
  static constexpr int kCardinalDx = -450, kCardinalDy = 450;
  static constexpr int kLightDx = 0, kLightDy = 900;
  static constexpr int kFogDx = 450, kFogDy = -450;
  static constexpr int kGuideDx = -1350, kGuideDy = 0;
  static bool WriteDescribed(const std::string& folder) {
    return PresentCard::WriteFolder(folder, kName, Chart(nullptr, true)) && WritePhoto(folder) &&
           WriteGuide(folder);
  }
  // The same card with the generated port-services database around the
  // start: inside the chart file (its ports, stations and services) and as
  // the chart's separate port-services file DEMO.ZP2 (with the leading
  // mark).
  static bool WriteWithPorts(const std::string& folder) {
    const PortDb db = PortCard::Db(kStartX, kStartY);
    return PresentCard::WriteFolder(folder, kName, Chart(&db)) && WritePhoto(folder) &&
           db.Separate(true).Save(folder + "/ZAVIDODA/CHARTS/" + kName + ".ZP2");
  }
  // The aerial photo: 3000 m square round the start, over the boat's square;
  // when wanted, the panoramic photo whose point stands at the start (the
  // first photo the main port's services name, when the card has them).
  static bool WritePhoto(const std::string& folder) {
    return WriteAerialPhoto(folder, kName, kStartX, kStartY, 3000, 768) &&
           (!PanoramicWanted() || WritePanoramicPhotos(folder, kName, kStartX - kHalf, kStartY - kHalf,
                                                       {{kStartX, kStartY, 42, PortCard::kFirstPhotoId}}));
  }

  // The guide chart paired with the chart by its name: the guide site, with
  // its name, street and city among the guide chart's texts.
  static bool WriteGuide(const std::string& folder) {
    PresentCard g;
    g.Place(kStartX - kHalf, kStartY - kHalf, 65536);
    const std::vector<Attr> attrs = GuideSite(g);
    g.Layer(188);
    const auto site = std::make_pair(kStartX + kGuideDx, kStartY + kGuideDy);
    g.Point(PSGIIO, attrs, site.first, site.second);
    return g.Build().Save(folder + "/ZAVIDODA/CHARTS/" + kName + ".PSG");
  }

  static CardImage Chart(const PortDb* ports = nullptr, bool described = false) {
    PresentCard c;
    if (ports != nullptr) c.PortServices(ports->Build());
    c.Place(kStartX - kHalf, kStartY - kHalf, 65536);
    // Map grid coordinates of a point (dx, dy) metres from the start.
    auto at = [](int dx, int dy) { return std::make_pair(kHalf + dx, kHalf + dy); };
    // Point features hold Mercator metres, not grid coordinates.
    auto mm = [](int dx, int dy) { return std::make_pair(kStartX + dx, kStartY + dy); };
    // A wobbly closed ring around (cx, cy).
    auto blob = [&](int cx, int cy, int rx, int ry, int n, double wobble, double phase) {
      Ring r;
      for (int i = 0; i <= n; i++) {
        const double a = 2 * 3.14159265358979 * (i % n) / n;
        const double k = 1.0 + wobble * std::sin(3 * a + phase) + 0.5 * wobble * std::cos(5 * a + 2 * phase);
        r.push_back(at(cx + (int)(rx * k * std::cos(a)), cy + (int)(ry * k * std::sin(a))));
      }
      return r;
    };
    // The coast: land north of a wavy line about 7 km north of the start.
    Ring coast, land;
    for (int x = -30000; x <= 30000; x += 1500)
      coast.push_back(at(x, 7000 + (int)(1800 * std::sin(x / 4300.0) + 700 * std::cos(x / 1700.0))));
    land = coast;
    land.push_back(at(30000, 30000));
    land.push_back(at(-30000, 30000));
    land.push_back(coast.front());

    c.Layer(38, 0, 50);
    c.Area(DEPARE, {}, {blob(4200, 2600, 2600, 2000, 36, 0.10, 0.4)});
    c.Layer(38, 50, 200);
    c.Area(DEPARE, {}, {blob(4200, 2600, 4200, 3300, 36, 0.12, 1.1)});
    c.Layer(62);
    c.Area(LNDARE, {}, {land});
    // The two islands, one area of two outlines with water between them.
    c.Area(LNDARE, {}, {blob(4200, 2600, 1300, 900, 30, 0.15, 0.0), blob(-6500, -4200, 700, 500, 24, 0.2, 2.0)});
    c.Layer(58);
    c.Area(LAKARE, {List(STATUS, {0})}, {blob(-3500, 11500, 1400, 800, 30, 0.12, 0.7)});
    c.Layer(37);
    c.Line(DEPCNT, {Number(VALDCO, 5)}, blob(4200, 2600, 2000, 1500, 36, 0.10, 0.4));
    c.Line(DEPCNT, {Number(VALDCO, 10)}, blob(4200, 2600, 3400, 2700, 36, 0.12, 1.1));
    c.Line(DEPCNT, {Number(VALDCO, 5)}, blob(-6500, -4200, 1300, 1000, 24, 0.15, 2.0));
    Ring shelf;
    for (int x = -30000; x <= 30000; x += 1500)
      shelf.push_back(at(x, 4500 + (int)(1500 * std::sin(x / 4300.0 + 0.3) + 500 * std::cos(x / 2100.0))));
    c.Line(DEPCNT, {Number(VALDCO, 10)}, shelf);
    c.Layer(173);
    c.Line(RIVERS, {List(STATUS, {1})},
           {at(-3500, 12300), at(-2600, 14500), at(-3100, 17000), at(-1800, 19500), at(-2200, 23000)});
    c.Layer(121);
    c.Line(ROAEDG, {Enum(CATROA, 2)},
           {at(-20000, 11000), at(-9000, 12800), at(0, 10500), at(9000, 12500), at(20000, 11500)});
    c.Layer(88);
    for (int i = 0; i < 6; i++) {
      c.Point(BOYLAT, {List(COLOUR, {3}), Enum(MARSYS, 1)}, mm(-2000 + 900 * i, 1500 + 700 * i).first,
              mm(-2000 + 900 * i, 1500 + 700 * i).second);
      c.Point(BOYLAT, {List(COLOUR, {4}), Enum(MARSYS, 1)}, mm(-1400 + 900 * i, 1100 + 700 * i).first,
              mm(-1400 + 900 * i, 1100 + 700 * i).second);
    }
    c.Layer(140);
    for (int i = 0; i < 24; i++) {
      const int dx = -9000 + (i % 6) * 3300 + (i / 6) * 400, dy = -7000 + (i / 6) * 2900;
      c.Sounding(8.0 + (i * 7) % 23, mm(dx, dy).first, mm(dx, dy).second);
    }
    if (described) Described(c);
    return c.Build();
  }

 private:
  // Attribute and object codes only the described objects use.
  enum : uint8_t { BOYCAR = 11, BOYSPP = 16, FOGSIG = 56, TOPMAR = 143 };
  enum : uint16_t {
    NATION = 106, ZIPCDE = 202, TELNUM = 221, STRNAM = 223, CITYNM = 224,
    BOYSHP = 2, CATFOG = 26, CATLAM = 34, COLPAT = 73, DRVAL1 = 82, DRVAL2 = 83, LITCHR = 101, SIGGRP = 127, SIGPER = 128,
    TOPSHP = 135
  };

  // The guide site's name and address: the texts go into the guide chart g
  // (text ids count up from the same start in every card, so the chart's
  // own site, whose texts are read from the guide chart, names the same).
  static std::vector<Attr> GuideSite(PresentCard& g) {
    const uint16_t name = g.AddText("Harbour Office");
    const uint16_t street = g.AddText("1 Quay Street");
    const uint16_t city = g.AddText("Yarmouth");
    return {Text(OBJNAM, name), String(TELNUM, "01983 760321"), Text(STRNAM, street), Text(CITYNM, city),
            String(NATION, "GB"), String(ZIPCDE, "PO41 0NT")};
  }

  static void Described(PresentCard& c) {
    auto mm = [](int dx, int dy) { return std::make_pair(kStartX + dx, kStartY + dy); };
    auto at = [](int dx, int dy) { return std::make_pair(kHalf + dx, kHalf + dy); };
    c.Layer(38, 50, 100);
    c.Area(DEPARE, {Number(DRVAL1, 5), Number(DRVAL2, 10)},
           {{at(kDepthAreaDx - 200, kDepthAreaDy - 200), at(kDepthAreaDx + 200, kDepthAreaDy - 200),
             at(kDepthAreaDx + 200, kDepthAreaDy + 200), at(kDepthAreaDx - 200, kDepthAreaDy + 200),
             at(kDepthAreaDx - 200, kDepthAreaDy - 200)}});
    c.Layer(88);
    const uint16_t name = c.AddText("North Spit");
    const uint16_t flash = c.AddText("(1)");
    const auto lateral = mm(kLateralDx, kLateralDy);
    c.Point(BOYLAT,
            {Enum(BOYSHP, 2), Enum(CATLAM, 1), List(COLOUR, {3}), Enum(MARSYS, 1), Text(OBJNAM, name)},
            lateral.first, lateral.second, true);
    c.Point(LIGHTS, {Enum(LITCHR, 2), List(COLOUR, {3}), Text(SIGGRP, flash), Number(SIGPER, 4)}, lateral.first,
            lateral.second, true);
    c.Point(TOPMAR, {Enum(TOPSHP, 5), List(COLOUR, {3})}, lateral.first, lateral.second);
    const auto cardinal = mm(kCardinalDx, kCardinalDy);
    c.Point(BOYCAR, {Enum(BOYSHP, 4), List(COLOUR, {2, 6}), List(COLPAT, {1})}, cardinal.first, cardinal.second);
    const auto light = mm(kLightDx, kLightDy);
    const uint16_t twice = c.AddText("(2)");
    c.Point(LIGHTS, {Enum(LITCHR, 2), List(COLOUR, {1}), Text(SIGGRP, twice), Number(SIGPER, 10)}, light.first,
            light.second);
    const auto fog = mm(kFogDx, kFogDy);
    const uint16_t outfall = c.AddText("Outfall");
    c.Point(BOYSPP, {Enum(BOYSHP, 4), List(COLOUR, {6}), Text(OBJNAM, outfall)}, fog.first, fog.second, true);
    c.Point(LIGHTS, {Enum(LITCHR, 2), List(COLOUR, {6}), Text(SIGGRP, flash), Number(SIGPER, 5)}, fog.first,
            fog.second, true);
    c.Point(FOGSIG, {Enum(CATFOG, 3)}, fog.first, fog.second);
    c.Layer(188);
    PresentCard guide;
    const auto site = mm(kGuideDx, kGuideDy);
    c.Point(PSGIIO, GuideSite(guide), site.first, site.second);
    c.Layer(176);
    const auto wreck = mm(kWreckDx, kWreckDy);
    c.Point(WRECKS, {Enum(CATWRK, 2), Number(VALSOU, 3.4), Enum(WATLEV, 3)}, wreck.first, wreck.second);
  }
};

}  // namespace chartcard
