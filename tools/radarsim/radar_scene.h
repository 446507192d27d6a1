// The scene the radar antenna stand-in transmits, one level 0..15 for each
// sample (0..511, 0 at the antenna) of each sweep (0..1023 a turn): a few
// samples of main bang at the centre, a ring at sample 300 and a target at
// sweep 128 (45 degrees), sample 200.
#pragma once

inline unsigned RADARSIM_uLevel(unsigned sweep, unsigned sample) {
  if (sample >= 298 && sample <= 302) return 15;
  const int ds = (int)sweep - 128;
  const int dr = (int)sample - 200;
  if (ds >= -3 && ds <= 3 && dr >= -4 && dr <= 4) return 12;
  if (sample < 8) return 6;
  return 0;
}
