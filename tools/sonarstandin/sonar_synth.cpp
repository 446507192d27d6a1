#include "tools/sonarstandin/sonar_synth.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "source/sonar/s_tvgcurve.h"

namespace {

struct Drive {
  bool on = false;
  double khz = 0;
  unsigned cycles = 0;
};

// The pulse that drives a channel, from the sequence's receive enables and
// the pulses' outputs.
Drive dDrive(const uint8_t* seq, int channel) {
  const uint8_t enable = seq[29];
  Drive best;
  for (int p = 0; p < 3; ++p) {
    const uint8_t* q = seq + 6 * p;
    const unsigned f = q[0] | q[1] << 8;
    const uint8_t mode = q[3], out = q[4];
    if (f == 0 || mode == 3) continue;
    bool drives = false;
    bool preferHigh = false;
    if (channel == 0) {
      drives = !(enable & 0x02) && (out & 1);
    } else if (channel == 1) {
      if (!(enable & 0x08)) {
        drives = (out & 1);
        preferHigh = true;
      }
      if (!(enable & 0x04)) drives = drives || (out & 2);
    } else {
      drives = !(enable & 0x10) && (out & 4);
    }
    if (!drives) continue;
    // Channel 0 takes the lower of two down pulses, channel 1 the higher.
    if (!best.on || (preferHigh ? f > best.khz : f < best.khz)) best = {true, (double)f, q[2]};
  }
  return best;
}

bool bSideLooking(const uint8_t* seq, int channel) {
  if (channel == 0) return false;
  for (int p = 0; p < 3; ++p) {
    const uint8_t out = seq[6 * p + 4];
    if (channel == 1 && (out & 2) && !(seq[29] & 0x04)) return true;
    if (channel == 2 && (out & 2)) return true;  // both side elements driven
  }
  return false;
}

void vAdd(std::vector<double>& v, long at, double amp, long width) {
  for (long i = 0; i < width; ++i) {
    const long k = at + i;
    if (k < 0 || k >= (long)v.size()) continue;
    v[k] += amp * exp(-3.0 * i / (double)width);
  }
}

// A bottom echo: rises over 7 samples from its leading edge, then decays.
constexpr long ECHO_RISE = 7;
void vEcho(std::vector<double>& v, long at, double amp, long width) {
  for (long i = 0; i < ECHO_RISE; ++i) {
    const long k = at + i;
    if (k >= 0 && k < (long)v.size()) v[k] += amp * (i + 1) / (ECHO_RISE + 1);
  }
  vAdd(v, at + ECHO_RISE, amp, width);
}

// A fish's echo: over width samples it rises from a third of its strength
// to all of it in the middle and falls back, as a target small against the
// beam spreads the pulse.
void vAddFish(std::vector<double>& v, long centre, double amp, long width) {
  for (long i = 0; i < width; ++i) {
    const long k = centre - width / 2 + i;
    if (k < 0 || k >= (long)v.size()) continue;
    v[k] += amp * (0.3 + 0.7 * sin(M_PI * (i + 0.5) / width));
  }
}

}  // namespace

double SYNTH_dDepthAt(const SYNTH_SCENARIO& s, uint64_t count) {
  if (!s.profile.empty()) return s.profile[count % s.profile.size()];
  return SYNTH_dBuiltInDepthAt(count);
}

// A seabed that rises and falls gently between about 4.8 and 8.3 m, with
// swells and ripples on it, in whole waves of the period so that it joins
// up with itself.
double SYNTH_dBuiltInDepthAt(uint64_t count) {
  const double p = 2.0 * M_PI * (double)(count % SYNTH_BUILT_IN_PERIOD) / (double)SYNTH_BUILT_IN_PERIOD;
  return 6.55 - 1.55 * cos(p) + 0.45 * sin(3 * p + 0.3) - 0.2 * cos(7 * p) + 0.05 * sin(29 * p + 1.1) +
         0.02 * sin(61 * p);
}

double SYNTH_dBottom(const SYNTH_SCENARIO& s, const SYNTH_STATE& state) {
  if (s.stepAfter >= 0 && state.seconds >= s.stepAfter) return s.stepDepth;
  if (s.rampSeconds > 0) {
    const double into = fmod(std::max(0.0, state.seconds), s.rampSeconds) / s.rampSeconds;
    return s.rampFrom + (s.rampTo - s.rampFrom) * into;
  }
  return SYNTH_dDepthAt(s, state.pings);
}

void SYNTH_vFillReceive(const SYNTH_SCENARIO& s, SYNTH_STATE* state, const uint8_t* seq, unsigned noise,
                        unsigned samples, uint8_t* out) {
  std::uniform_int_distribution<int> noiseByte(4, 14);
  for (size_t i = 0; i < 3 * (size_t)(noise + samples); ++i) out[i] = (uint8_t)noiseByte(state->rng);
  bool any = false;
  for (int p = 0; p < 3; ++p) any = any || ((seq[6 * p] | seq[6 * p + 1] << 8) != 0 && seq[6 * p + 3] != 3);
  if (!any || s.present == SYNTH_ABSENT) return;
  // A ringing transducer answers the short detection ping on every channel.
  if (s.present == SYNTH_RINGING && samples <= 32) {
    for (unsigned i = 0; i < samples; ++i) {
      for (int ch = 0; ch < 3; ++ch) {
        const size_t k = 3 * (size_t)(noise + i) + ch;
        out[k] = (uint8_t)std::min(255, out[k] + 180 - (int)(i * 2));
      }
    }
    return;
  }
  const double depth = SYNTH_dBottom(s, *state);
  const uint64_t ping = state->pings++;
  // The built-in bottom is a natural one: its hardness changes slowly along
  // the way and from ping to ping, the seabed under its first return is
  // grainy, and a little life drifts in the water above it.
  const bool natural = s.profile.empty() && s.rampSeconds <= 0;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double along = 2.0 * M_PI * (double)(ping % SYNTH_BUILT_IN_PERIOD) / (double)SYNTH_BUILT_IN_PERIOD;
  const double hardness = natural ? (0.85 + 0.1 * sin(5 * along + 0.4) + 0.05 * sin(17 * along)) *
                                        (0.93 + 0.07 * unit(state->rng))
                                  : 1.0;
  // The seabed is rough: the first return comes a sample early or late.
  const long rough = natural ? (long)(unit(state->rng) * 3.0) - 1 : 0;
  const bool burst = s.burstAfter >= 0 && state->seconds >= s.burstAfter &&
                     state->seconds < s.burstAfter + s.burstSeconds;
  const double metresPerSample = s.soundSpeed * 26e-6 / 2.0;
  std::uniform_real_distribution<double> texture(0.3, 1.0);
  for (int ch = 0; ch < 3; ++ch) {
    const Drive d = dDrive(seq, ch);
    if (!d.on) continue;
    std::vector<double> v(samples, 0.0), clutter(samples, 0.0);
    const long pulse = std::max(2L, (long)(d.cycles * 1000.0 / d.khz / 26.0));
    // Surface clutter under the transducer, as it arrives (the gain takes
    // it away).
    vAdd(clutter, 0, 120, std::max(pulse, (long)(0.6 / metresPerSample)));
    const long bottom = (long)(depth / metresPerSample);
    if (bSideLooking(seq, ch)) {
      // Water column, then textured seabed with shadows from the first return on.
      for (long i = bottom; i < (long)samples; ++i) {
        const double shadow = ((i / 97) % 7 == 3) ? 0.1 : 1.0;
        v[i] += 140.0 * texture(state->rng) * shadow * exp(-(double)(i - bottom) / (8.0 * bottom + 200.0));
      }
    } else {
      const double strength = (d.khz < 100 ? 170 : 150) * hardness;
      // A softer bottom rings on longer below its first return.
      const long tail = pulse + (long)((natural ? 1.6 - 0.8 * hardness : 1.0) / metresPerSample);
      vEcho(v, bottom + rough, strength, tail);
      vEcho(v, 2 * bottom + 2 * rough, strength * 0.3, tail);
      if (natural) {
        // Grain in the seabed below the first return, fading with depth.
        for (long i = bottom + rough + ECHO_RISE; i < (long)samples && i < bottom + 3 * tail; ++i) {
          v[i] += 40.0 * (unit(state->rng) - 0.5) * exp(-(double)(i - bottom) / (double)tail);
          if (v[i] < 0) v[i] = 0;
        }
        // A few faint specks in the water column.
        const long specks = (long)(unit(state->rng) * 4.0);
        for (long k = 0; k < specks && bottom > 40; ++k) {
          const long at = 20 + (long)(unit(state->rng) * (double)(bottom - 40));
          vAdd(v, at, 25.0 + 20.0 * unit(state->rng), 3);
        }
      }
      // Fish arches: nearest at the middle of their crossing.
      const double t = ping / 50.0;
      for (const SYNTH_FISH& f : s.fish) {
        const double period = std::max(1.0, f.pathSeconds * 3);
        // A single crossing runs on the pinging clock when the caller keeps
        // one (its time is then real time, whatever the ping rate).
        const double since = (state->seconds >= 0 ? state->seconds : t) - f.at;
        const double phase = f.at >= 0.0 ? since - f.pathSeconds / 2 : fmod(t, period) - f.pathSeconds / 2;
        if (fabs(phase) > f.pathSeconds / 2) continue;
        const double range = sqrt(f.depth * f.depth + (phase * 1.5) * (phase * 1.5));
        vAddFish(v, (long)(range / metresPerSample), 60.0 * f.size, 2 * pulse + 2);
      }
    }
    const RLE_TVG_DESCRIPTOR* curve = S_TVG_pCurveForFrequency((uint32_t)(d.khz * 1000));
    std::uniform_int_distribution<int> spikeChance(0, 99), spike(150, 255);
    for (unsigned i = 0; i < samples; ++i) {
      const size_t k = 3 * (size_t)(noise + i) + ch;
      const double gain = v[i] >= 1.0 ? S_TVG_u8AttenuationAt(curve, i * 26) : 0;
      double x = out[k] + v[i] + gain + clutter[i];
      if (burst && spikeChance(state->rng) < 3) x += spike(state->rng);
      out[k] = (uint8_t)std::min(255.0, x);
    }
  }
}

void SYNTH_vReadings(const SYNTH_SCENARIO& s, uint8_t* tail) {
  // 0x3F3 is the highest count below the unit's presence limit (0xFD00).
  const unsigned ext = (s.auxTemp & 0xFFFFu) >> 6;
  const unsigned transducer = s.present == SYNTH_PRESENT ? std::min((s.waterTemp & 0xFFFFu) >> 6, 0x3F3u) : 0x3FF;
  const unsigned v[3] = {ext, transducer, s.battery & 0x3FFu};
  for (int i = 0; i < 3; ++i) {
    tail[2 * i] = (uint8_t)(v[i] & 0xFF);
    tail[2 * i + 1] = (uint8_t)(v[i] >> 8);
  }
}
