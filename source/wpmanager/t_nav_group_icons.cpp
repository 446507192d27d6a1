// The manager's own small icons (group, route, track, autopilot track, the
// path arrows and the scroll arrows), painted once into 16-colour icons of
// the icon palette with a transparent pixel value.
#include <string.h>

#include <mutex>

#include "source/wpmanager/t_nav_group_priv.h"

namespace {

// Icon palette entries (colour table 80 to 95).
constexpr U8 K = 0, D = 1, G = 2, W = 4, O = 6, Y = 7, GREEN = 10, B = 11, b = 12, T = 15;

// Drawing surface of at most 32 by 32 palette indices, stored row by row with w as the stride.
// Every pixel starts as T, the transparent value, so only the pixels that are drawn show.
struct Canvas {
  int w, h;
  U8 px[32 * 32];
  Canvas(int width, int height) : w(width), h(height) { memset(px, T, sizeof px); }
  // (x, y) from the top-left corner.
  void set(int x, int y, U8 c) {
    // Points outside w by h are dropped. Shapes may therefore run off the edge, as dot does at a
    // border, without writing past the row or the array.
    if (x >= 0 && y >= 0 && x < w && y < h) px[y * w + x] = c;
  }
  void rect(int x0, int y0, int x1, int y1, U8 c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, c);
  }
  // Steps along the longer axis with n = max(|dx|, |dy|) and truncating division. From (3, 18) to
  // (9, 6), n is 12, x moves 6*i/12 and y moves -i, giving 13 pixels. Equal end points draw the
  // single pixel (x0, y0).
  void line(int x0, int y0, int x1, int y1, U8 c) {
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
    const int n = dx > dy ? dx : dy;
    for (int i = 0; i <= n; ++i) {
      set(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), c);
    }
  }
  // A 3 by 3 block centred on (x, y).
  void dot(int x, int y, U8 c) { rect(x - 1, y - 1, x + 1, y + 1, c); }
};

// Holds the packed pixels, the transparent value and the ICON that points into both, all in static
// storage so those pointers stay valid.
struct Stored {
  U8 data[32 * 32 / 2];
  U8 transparent = T;
  ICON icon;
};

// Packs two pixels per byte, the even index in the high nibble: pixels K then T give 0x0F. Rows
// are not padded, which works because every canvas here has an even width; a 22 by 22 canvas fills
// 242 bytes.
void vPack(const Canvas& c, Stored* s) {
  // Cleared first because each byte is built up with OR.
  memset(s->data, 0, sizeof s->data);
  for (int i = 0; i < c.w * c.h; ++i) s->data[i / 2] |= (U8)((i % 2 == 0) ? c.px[i] << 4 : c.px[i]);
  s->icon = ICON{s->data, &s->transparent, c.w, c.h, ICON_TRANSPARENT_COLOR};
}

Stored s_group, s_route, s_track, s_sternix, s_hollow, s_solid, s_down, s_up, s_vis, s_notvis, s_lock, s_check;
NG_ICONS s_icons;

// Paints every icon once; the NG_ICONS table built at the end holds pointers into the Stored
// objects.
void vPaint(void) {
  {  // a folder
    Canvas c(22, 22);
    c.rect(2, 5, 9, 7, K);
    c.rect(3, 6, 8, 7, Y);
    c.rect(1, 7, 20, 18, K);
    c.rect(2, 8, 19, 17, Y);
    c.line(2, 9, 19, 9, O);
    vPack(c, &s_group);
  }
  {  // legs between waypoints
    Canvas c(22, 22);
    c.line(3, 18, 9, 6, B);
    c.line(9, 6, 14, 15, B);
    c.line(14, 15, 19, 3, B);
    c.dot(3, 18, K);
    c.dot(9, 6, K);
    c.dot(14, 15, K);
    c.dot(19, 3, K);
    vPack(c, &s_route);
  }
  {  // a dotted trail
    Canvas c(22, 22);
    const int pts[][2] = {{2, 19}, {5, 16}, {8, 14}, {11, 13}, {14, 11}, {16, 8}, {18, 5}, {20, 2}};
    for (const auto& p : pts) c.rect(p[0] - 1, p[1] - 1, p[0], p[1], D);
    vPack(c, &s_track);
  }
  {  // a recorded trail with its start and end
    Canvas c(22, 22);
    c.line(3, 17, 8, 8, GREEN);
    c.line(8, 8, 13, 14, GREEN);
    c.line(13, 14, 18, 4, GREEN);
    c.rect(1, 15, 5, 19, K);
    c.rect(2, 16, 4, 18, W);
    c.rect(16, 2, 20, 6, K);
    c.rect(17, 3, 19, 5, GREEN);
    vPack(c, &s_sternix);
  }
  {  // path arrows: hollow and solid
    Canvas h(14, 23), s(14, 23);
    // Step i puts the upper edge at (3+i, 3+i) and the lower edge at (3+i, 19-i). At i = 8 both
    // reach (11, 11), the tip of a right-pointing triangle; the solid arrow joins the two edges
    // with a vertical line in each column.
    for (int i = 0; i <= 8; ++i) {
      h.set(3 + i, 3 + i, K);
      h.set(3 + i, 19 - i, K);
      s.line(3 + i, 3 + i, 3 + i, 19 - i, K);
    }
    h.line(3, 3, 3, 19, K);
    vPack(h, &s_hollow);
    vPack(s, &s_solid);
  }
  {  // scroll arrows
    Canvas d(22, 17), u(22, 17);
    // Row 4+i spans x 3+i to 18-i, so the down arrow narrows from 16 pixels at y 4 to 2 pixels at
    // y 11. The up arrow is the same shape mirrored about y 8.
    for (int i = 0; i < 8; ++i) {
      d.line(3 + i, 4 + i, 18 - i, 4 + i, K);
      u.line(3 + i, 12 - i, 18 - i, 12 - i, K);
    }
    vPack(d, &s_down);
    vPack(u, &s_up);
  }
  {  // visible, not visible, locked, shared
    Canvas v(22, 22), n(22, 22), l(22, 22), k(22, 22);
    for (int x = 3; x <= 18; ++x) {
      // Half-height of the eye outline: 0 at x 3, rising to 3 at x 10 and 11, back to 0 at x 18,
      // so rows 11 - dy and 11 + dy trace a lens.
      const int dy = (x < 11 ? x - 3 : 18 - x) / 2;
      v.set(x, 11 - dy, K);
      v.set(x, 11 + dy, K);
      n.set(x, 11 - dy, G);
      n.set(x, 11 + dy, G);
    }
    v.dot(11, 11, b);
    n.line(3, 18, 18, 3, K);
    l.rect(5, 10, 16, 19, K);
    l.rect(6, 11, 15, 18, Y);
    l.rect(7, 4, 8, 10, K);
    l.rect(13, 4, 14, 10, K);
    l.rect(7, 3, 14, 4, K);
    k.line(3, 11, 8, 17, GREEN);
    k.line(8, 17, 18, 4, GREEN);
    k.line(4, 11, 9, 17, GREEN);
    vPack(v, &s_vis);
    vPack(n, &s_notvis);
    vPack(l, &s_lock);
    vPack(k, &s_check);
  }
  s_icons = NG_ICONS{&s_group.icon, &s_route.icon,  &s_track.icon, &s_sternix.icon, &s_hollow.icon, &s_solid.icon,
                     &s_down.icon,  &s_up.icon,     &s_vis.icon,   &s_notvis.icon,  &s_lock.icon,   &s_check.icon};
}

}  // namespace

// std::call_once paints on the first call even when several threads ask at once; later calls
// return the same table.
const NG_ICONS& NG_Icons(void) {
  static std::once_flag s_once;
  std::call_once(s_once, vPaint);
  return s_icons;
}
