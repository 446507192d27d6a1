// The chart presentation's generator cards: one of areas and lines, one of
// points (navaids, lights and sectors, rocks, wrecks, soundings, labels,
// panoramic and port-service points).
#pragma once

#include "tools/chartcard/present_card.h"

namespace chartcard {

typedef std::vector<std::pair<int, int>> Ring;

inline Ring Box(int x1, int y1, int x2, int y2) { return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}; }

// Object classes and attributes by the engine's codes.
enum : uint8_t {
  ACHARE = 1,
  BCNLAT = 7,
  BOYLAT = 14,
  CBLOHD = 25,
  CBLSUB = 26,
  COALNE = 29,
  DEPARE = 41,
  DEPCNT = 42,
  LAKARE = 70,
  LIGHTS = 71,
  LNDARE = 74,
  LNDRGN = 77,
  MIPARE = 93,
  OBSTRN = 96,
  RCTLPT = 116,
  RESARE = 120,
  RIVERS = 122,
  SOUNDG = 136,
  UWTROC = 154,
  VEGATN = 155,
  WRECKS = 159,
  ANNOTA = 201,
  ROAEDG = 208,
  PSGIIO = 214,
  PANPHO = 215
};
enum : uint16_t {
  CATACH = 7,
  CATLIT = 35,
  CATLND = 37,
  CATMPA = 40,
  CATOBS = 42,
  CATREA = 52,
  CATVEG = 67,
  CATWRK = 70,
  COLOUR = 72,
  COMCHA = 74,
  INFORM = 98,
  LITVIS = 102,
  MARSYS = 103,
  OBJNAM = 109,
  ORIENT = 110,
  RESTRN = 120,
  SECTR1 = 122,
  SECTR2 = 123,
  STATUS = 131,
  TRAFIC = 136,
  VALDCO = 138,
  VALSOU = 143,
  WATLEV = 151,
  CATROA = 158,
  SUBCAT = 199,
  CATSER = 204
};

// Areas and lines: depth bands drying, 0-5, 5-20 and 10 m upward with
// their contours, land with a lake, an intermittent lake, a marsh, a wood,
// an anchorage, a restricted area (anchoring and entry prohibited,
// military) and a firing area, roads of six categories, submarine and
// overhead cables, an intermittent and a permanent river.
inline CardImage AreasCard() {
  PresentCard c;
  const int t = 560;
  c.Layer(38, 0, 0);
  c.Area(DEPARE, {}, {Box(20, t, 240, 740)});
  c.Layer(38, 0, 50);
  c.Area(DEPARE, {}, {Box(250, t, 490, 740)});
  c.Layer(38, 50, 200);
  c.Area(DEPARE, {}, {Box(500, t, 740, 740)});
  c.Layer(38, 100, 0x7FFFFFFF);
  c.Area(DEPARE, {}, {Box(750, t, 1000, 740)});
  c.Layer(37);
  c.Line(DEPCNT, {Number(VALDCO, 0)}, {{245, t}, {245, 740}});
  c.Line(DEPCNT, {Number(VALDCO, 5)}, {{495, t}, {495, 740}});
  c.Line(DEPCNT, {Number(VALDCO, 10)}, {{745, t}, {745, 740}});
  c.Layer(62);
  c.Area(LNDARE, {}, {{{30, 300}, {230, 290}, {260, 420}, {200, 530}, {40, 520}, {30, 300}}, Box(90, 360, 170, 450)});
  c.Area(LNDRGN, {List(CATLND, {2})}, {Box(290, 300, 480, 520)});
  c.Layer(58);
  c.Area(LAKARE, {List(STATUS, {0})}, {Box(95, 365, 165, 445)});
  c.Area(LAKARE, {List(STATUS, {5})}, {Box(320, 330, 450, 400)});
  c.Layer(166);
  c.Area(VEGATN, {List(CATVEG, {4})}, {Box(510, 300, 720, 520)});
  c.Layer(14);
  c.Area(ACHARE, {List(CATACH, {1}), List(RESTRN, {3})}, {Box(750, 300, 1000, 520)});
  c.Layer(118);
  c.Area(RESARE, {List(CATREA, {9}), List(RESTRN, {1, 7})}, {Box(30, 40, 330, 250)});
  c.Layer(82);
  c.Area(MIPARE, {List(CATMPA, {3}), List(RESTRN, {})}, {Box(360, 40, 600, 250)});
  c.Layer(121);
  for (int cat = 1; cat <= 6; cat++)
    c.Line(ROAEDG, {Enum(CATROA, (uint8_t)cat)}, {{640, 40 + 35 * cat}, {1000, 60 + 35 * cat}});
  c.Layer(25);
  c.Line(CBLSUB, {}, {{20, 270}, {1000, 270}});
  c.Line(CBLOHD, {}, {{20, 285}, {1000, 285}});
  c.Layer(173);
  c.Line(RIVERS, {List(STATUS, {5})}, {{620, 60}, {620, 260}});
  c.Line(RIVERS, {List(STATUS, {1})}, {{630, 60}, {630, 260}});
  return c.Build();
}

// Points: lateral buoys and beacons under IALA A and B with a floating and
// a fixed light, two overlapping sectored lights and a full circle,
// rocks by water level, wrecks by category, soundings in metres and on a
// feet card, labels in the twelve justifications, panoramic photo points
// in four directions and port-service points, an obstruction and lane
// parts of a track route.
inline CardImage PointsCard() {
  PresentCard c;
  c.Layer(88);
  c.Point(BOYLAT, {List(COLOUR, {3}), Enum(MARSYS, 1)}, 60, 660, true);
  c.Point(LIGHTS, {List(COLOUR, {3})}, 60, 660);
  c.Point(BOYLAT, {List(COLOUR, {4, 3, 4}), Enum(MARSYS, 1)}, 140, 660);
  c.Point(BOYLAT, {List(COLOUR, {4, 3, 3}), Enum(MARSYS, 1)}, 220, 660);
  c.Point(BCNLAT, {List(COLOUR, {3}), Enum(MARSYS, 1)}, 300, 660);
  c.Point(BCNLAT, {List(COLOUR, {3}), Enum(MARSYS, 2)}, 380, 660);
  c.Point(BCNLAT, {List(COLOUR, {4}), Enum(MARSYS, 2)}, 460, 660, true);
  c.Point(LIGHTS, {List(COLOUR, {1})}, 460, 660);
  c.Layer(88);
  c.Point(LIGHTS, {List(COLOUR, {1}), Number(SECTR1, 0), Number(SECTR2, 90)}, 700, 560, true);
  c.Point(LIGHTS, {List(COLOUR, {3}), Number(SECTR1, 30), Number(SECTR2, 60)}, 700, 560);
  c.Point(LIGHTS, {List(COLOUR, {4}), Number(SECTR1, 120), Number(SECTR2, 120)}, 920, 660);
  c.Layer(124);
  for (int w = 2; w <= 5; w++) c.Point(UWTROC, {Enum(WATLEV, (uint8_t)w)}, 60 + 70 * (w - 2), 520);
  c.Layer(176);
  const uint8_t cats[] = {1, 2, 5};
  for (int i = 0; i < 3; i++) c.Point(WRECKS, {Enum(CATWRK, cats[i])}, 340 + 70 * i, 520);
  c.Layer(92);
  c.Point(OBSTRN, {Number(VALSOU, 3)}, 560, 520);
  c.Layer(140);
  const double depths[] = {12.3, 12.0, 31.4, -1.2};
  for (int i = 0; i < 4; i++) c.Sounding(depths[i], 60 + 70 * i, 420);
  c.Layer(140, 0, 0, 1);
  c.Sounding(10, 340, 420);
  c.Layer(16, 0, 0, 0, 208);
  const uint16_t name = c.AddText("Cape");
  for (int j = 0; j < 12; j++)
    c.Point(ANNOTA, {Text(OBJNAM, name), Enum(SUBCAT, 4), DisplayControl((uint8_t)j, false, 0, 0, 0)},
            60 + 80 * (j % 6), 300 - 70 * (j / 6), false, PresentCard::kZoom9);
  c.Layer(184);
  for (int i = 0; i < 4; i++) c.Point(PANPHO, {Number(ORIENT, 90 * i)}, 560 + 60 * i, 300);
  c.Layer(188);
  const uint8_t services[] = {1, 14, 31, 54};
  for (int i = 0; i < 4; i++) c.Point(PSGIIO, {Enum(CATSER, services[i])}, 560 + 60 * i, 200);
  c.Layer(148);
  const uint16_t lane = c.AddText("Ch 16");
  c.Point(RCTLPT, {Text(COMCHA, lane), Number(ORIENT, 45), Enum(TRAFIC, 3)}, 820, 420);
  c.Point(RCTLPT, {Text(COMCHA, lane), Number(ORIENT, 200), Enum(TRAFIC, 4)}, 920, 420);
  return c.Build();
}

}  // namespace chartcard
