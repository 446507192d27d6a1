// The stand-in's echo synthesiser: from a scenario (bottom depth profile,
// speed of sound, fish, transducer presence, seed) and a transmit sequence,
// the interleaved channel samples of one receive block.
#pragma once

#include <stdint.h>

#include <random>
#include <vector>

enum SYNTH_PRESENCE { SYNTH_ABSENT = 0, SYNTH_PRESENT = 1, SYNTH_RINGING = 2 };

struct SYNTH_FISH {
  double depth;        // metres
  double pathSeconds;  // time to cross the beam (the arch's width)
  int size;            // 1 small to 3 large
  double at = -1.0;    // when not negative: one crossing only, starting
                       // this many seconds into pinging
};

// A thermistor count that gives no temperature (no probe on the input).
constexpr unsigned SYNTH_NO_THERMISTOR = 65535;
// The fixed counts of a bench run without a scenario: 24.95 C on the
// transducer, about 34 C on the auxiliary probe.
constexpr unsigned SYNTH_BENCH_WATER_TEMP = 32768, SYNTH_BENCH_AUX_TEMP = 26624;

struct SYNTH_SCENARIO {
  // Depths in metres, 50 a second; empty: the built-in bottom, a natural
  // one (gentle rises and falls, ripples, a rough and textured seabed).
  std::vector<double> profile;
  double soundSpeed = 1463.0;
  std::vector<SYNTH_FISH> fish;
  SYNTH_PRESENCE present = SYNTH_PRESENT;
  uint32_t seed = 1;
  double pace = 1.0;
  // Raw 10-bit supply reading (275: 11.98 V on the unit).
  unsigned battery = 275;
  // Raw 16-bit thermistor counts (the tail carries their ten high bits):
  // the transducer's (sent while it is present) and the auxiliary probe's.
  // A scenario that names neither gives no temperature: the transducer's
  // input then reads too cold to be a reading (the transducer stays
  // present) and the auxiliary input reads as no probe.
  unsigned waterTemp = SYNTH_NO_THERMISTOR;
  unsigned auxTemp = SYNTH_NO_THERMISTOR;
  // From stepAfter seconds of pinging on the bottom lies at stepDepth
  // metres (no step when negative).
  double stepAfter = -1, stepDepth = 0;
  // A cliff every rampSeconds of pinging (none when not positive): the
  // bottom deepens evenly from rampFrom to rampTo metres, then lies at
  // rampFrom again at once.
  double rampSeconds = 0, rampFrom = 0, rampTo = 0;
  // Interference: from burstAfter seconds, for burstSeconds, strong spikes
  // on a few samples of every channel.
  double burstAfter = -1, burstSeconds = 0;
};

struct SYNTH_STATE {
  explicit SYNTH_STATE(uint32_t seed) : rng(seed) {}
  std::mt19937 rng;
  uint32_t blocks = 0;  // receive blocks made; the clock of the profile (one a ping)
  uint64_t pings = 0;   // blocks with a transmitted pulse
  double seconds = -1;  // of pinging, for the step and the burst (set by the caller; < 0 none)
};

// Bottom depth in metres at a count (50 a second).
double SYNTH_dDepthAt(const SYNTH_SCENARIO& s, uint64_t count);
// The built-in bottom (the simulator's recording is made over one period
// of it): it repeats every SYNTH_BUILT_IN_PERIOD counts without a seam.
double SYNTH_dBuiltInDepthAt(uint64_t count);
constexpr uint64_t SYNTH_BUILT_IN_PERIOD = 7200;
// The bottom under the boat for the next ping: the step once it is due,
// else the ramp, else the profile.
double SYNTH_dBottom(const SYNTH_SCENARIO& s, const SYNTH_STATE& state);
// Echo amplitudes are levels as the unit shows them after its time-varied
// gain: the stand-in adds the unit's own gain curve of the channel's
// frequency to them, so a bottom keeps its strength at any depth.
// Fills 3 × (noise + samples) bytes at out for the 31-byte sequence seq.
void SYNTH_vFillReceive(const SYNTH_SCENARIO& s, SYNTH_STATE* state, const uint8_t* seq, unsigned noise,
                        unsigned samples, uint8_t* out);
// The 6-byte analogue tail: external temperature, transducer temperature,
// supply voltage (U16 little-endian raw readings).
void SYNTH_vReadings(const SYNTH_SCENARIO& s, uint8_t* tail);
