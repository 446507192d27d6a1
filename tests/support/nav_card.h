// A navigation-data card as an export writes it (the root "Home" linking
// three waypoints, a route over two of them and a track) and the question
// box the unit shows when it offers to load one: for the whole-program
// tests that push such a card into a slot (tools/sdcard.sh).
#pragma once

#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "source/base/types.h"
#include "tests/support/screen_shot.h"

namespace navcard {

inline void vPut16(std::vector<U8>& b, size_t o, U16 v) {
  b[o] = (U8)(v >> 8);
  b[o + 1] = (U8)v;
}
inline void vPut32(std::vector<U8>& b, size_t o, U32 v) {
  vPut16(b, o, (U16)(v >> 16));
  vPut16(b, o + 2, (U16)v);
}

// One big-endian record behind its 8-byte header.
inline std::vector<U8> vRecord(U8 type, U8 version, U16 size, U16 index, const std::vector<U8>& body) {
  std::vector<U8> r(8, 0);
  r[0] = type, r[1] = version;
  vPut16(r, 2, size);
  vPut16(r, 4, index);
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

inline std::vector<U8> vWaypoint(const char* name, S32 x, S32 y) {
  std::vector<U8> w(28, 0);
  w[0] = 1, w[1] = 5;
  vPut32(w, 4, 0x5A000000u + (U32)x);
  vPut32(w, 8, (U32)x);
  vPut32(w, 12, (U32)y);
  memcpy(&w[16], name, strlen(name));
  return w;
}

inline std::vector<U8> vHeader(const char* name, U16 parent, U16 firstBody) {
  std::vector<U8> g(28, 0);
  g[0] = 16, g[1] = 1;
  vPut16(g, 8, parent);
  vPut16(g, 12, firstBody);
  memcpy(&g[16], name, strlen(name));
  return g;
}

inline std::vector<U8> vBody(bool locked, U16 next, std::vector<U16> items) {
  std::vector<U8> b(28, 0);
  b[0] = (U8)(17 | (locked ? 0x80 : 0));
  vPut16(b, 2, next);
  for (size_t k = 0; k < 12; ++k) vPut16(b, 4 + 2 * k, k < items.size() ? items[k] : 0xFFFF);
  return b;
}

// The card folder an export writes: the root "Home" linking three
// waypoints, a route over two of them and a track.
inline void vWriteCard(const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::vector<U8> qwr;
  auto add = [&](const std::vector<U8>& r) { qwr.insert(qwr.end(), r.begin(), r.end()); };
  add(vRecord(2, 3, 36, 1, vHeader("Home", 0xFFFF, 0xC002)));
  add(vRecord(2, 3, 36, 2, vBody(false, 0xCFFF, {5, 6, 7, 0x8800, 0x8040})));
  add(vRecord(2, 3, 36, 5, vWaypoint("NORTH", 1000, 9000)));
  add(vRecord(2, 3, 36, 6, vWaypoint("SOUTH", 1000, -9000)));
  add(vRecord(2, 3, 36, 7, vWaypoint("HARBOUR", -400, 300)));
  add(vRecord(2, 3, 36, 2999, vBody(true, 0xFFFF, {})));
  std::vector<U8> route(128, 0);
  vPut32(route, 0, 2);
  vPut32(route, 4, 0x5B000000u);
  memcpy(&route[8], "CROSSING", 8);
  vPut16(route, 28, 5);
  vPut16(route, 30, 6);
  add(vRecord(3, 3, 136, 0, route));
  std::ofstream(folder + "/DATA.QWR", std::ios::binary).write((const char*)qwr.data(), (std::streamsize)qwr.size());

  std::vector<U8> track(131072, 0);
  vPut16(track, 0, 3);
  vPut32(track, 4, 0x5C000000u);
  vPut32(track, 8, 100);   // first point
  vPut32(track, 12, 200);
  vPut32(track, 16, 100 + 10 + 20);  // last point: the first two steps on
  vPut32(track, 20, 200 + 5 + 10);
  memcpy(&track[40], "TRACK1", 6);
  for (int k = 0; k < 3; ++k) {
    vPut16(track, 60 + 6 * k, (U16)(10 * (k + 1)));
    vPut16(track, 62 + 6 * k, (U16)(5 * (k + 1)));
  }
  const std::vector<U8> zt = vRecord(1, 3, 0, 0, track);
  std::ofstream(folder + "/000.ZT", std::ios::binary).write((const char*)zt.data(), (std::streamsize)zt.size());
}

// The inside of the question box in the centre of the shown screen (the
// picture is written while it may be read: read until it is whole).
constexpr int kBoxX = 210, kBoxY = 254, kBoxW = 380, kBoxH = 92;
inline std::vector<U16> vQuestionBox(const std::string& screens) {
  const std::vector<U16> px = screenshot::Read(screens);
  if (px.empty()) return {};
  return screenshot::Crop(px, kBoxX, kBoxY, kBoxW, kBoxH);
}

// TRUE when most of the crop is the question box's light green.
inline bool bBoxShown(const std::vector<U16>& box) {
  size_t green = 0;
  for (U16 v : box) {
    const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    green += g > 40 && r < 28 && b < 20 ? 1 : 0;
  }
  return !box.empty() && green * 2 > box.size();
}

}  // namespace navcard
