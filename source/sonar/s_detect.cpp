/*
 * Decides at start-up whether a transducer answers a test ping. It sends one test command block to
 * the coprocessor, then reads receive blocks and compares each block's mean echo amplitude with
 * its mean noise amplitude. The steps run in a fixed order: initialise the coprocessor, drain one
 * receive block, write the test bytes into that same buffer, send it, drain one more block, then
 * loop. The threshold comes from the SDET database value and is scaled by 256/90 into raw
 * amplitude units. An AD02 reading below DETECT_AD02_PRESENT_BELOW ends the test at once as
 * connected.
 */
#include "source/sonar/s_detect.h"

#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/sonar/h_coproc.h"
#include "source/sonar/s_coproc.h"
#include "source/sonar/s_demultiplex.h"
#include "source/sonar/s_transducer.h"

namespace {

// Attempt k writes its scaled difference under detect_fcids[k], so only the first five attempts
// are recorded.
constexpr FOURCHARID detect_fcids[5] = {FCID("DET1"), FCID("DET2"), FCID("DET3"), FCID("DET4"), FCID("DET5")};
// At most ten receive blocks are read and six must clear the threshold, so a fifth failed attempt
// already makes the result FALSE.
constexpr int MAX_ATTEMPTS = 10;
constexpr int DETECTIONS_NEEDED = 6;
// These sizes set the local buffers and also cap the noise and sample counts taken from each
// block.
constexpr U16 TEST_NOISE = 256;
constexpr U16 TEST_SAMPLES = 32;

// The test command block: one 200 kHz pulse of 26 cycles on the second
// element, 256 noise and 32 data samples. Only these bytes are written.
void vBuildTestBlock(U8* block) {
  const struct {
    size_t offset;
    U8 value;
  } bytes[] = {{0, 200}, {1, 0},  {2, 26}, {3, 2},  {4, 2},  {5, 0},   {6, 0},   {7, 0},  {8, 0},
               {9, 3},   {10, 0}, {11, 1}, {12, 0}, {13, 0}, {14, 0},  {15, 3},  {16, 0}, {17, 1},
               {18, 1},  {19, 1}, {22, 0}, {23, 32}, {24, 0}, {25, 0}, {26, 1}, {27, 1}, {28, 1},
               {29, 253}, {186, 1}};
  for (const auto& b : bytes) block[b.offset] = b.value;
}

// Reads one block into the shared coprocessor buffer and returns the transferred byte count, or
// COPROC_TRANSFER_FAILED.
U32 u32Receive(U8* block) { return H_COPROC_u32Transfer(block, COPROC_RECEIVE_BLOCK_BYTES, RECEIVE_FROM_COPROC); }

}  // namespace

BOOLEAN S_DETECT_bTestTransducer(void) {
  H_COPROC_vInitialize();
  // With the fake option the result is FALSE before any database value is touched.
  if (opt_fake_transducer) return FALSE;
  if (!S_TRANSDUCER_bIsDefaultTransducer()) return TRUE;

  // Zeroing first means an attempt that fails, or any attempt past the fifth, leaves 0 or the
  // previous value rather than a stale one.
  for (FOURCHARID key : detect_fcids) H_DATABASE_bUpdateValueS32(key, 0, P_NORMAL);
  U32 sdet = 0;
  if (!H_DATABASE_bFetchU32(FCID("SDET"), &sdet) || sdet == 0) {
    sdet = DETECT_DEFAULT_THRESHOLD;
    H_DATABASE_bUpdateValueU32(FCID("SDET"), sdet, P_NORMAL);
  }
  // Example: the default 32 gives 32 × 256 / 90 = 91 in integer division, so an echo mean must
  // exceed the noise mean by at least 91.
  const S32 threshold = (S32)(sdet * 256 / 90);

  U8* block = H_COPROC_pu8DataBlock();
  // With no buffer the transducer counts as not connected.
  if (block == nullptr) return FALSE;
  (void)u32Receive(block);
  vBuildTestBlock(block);
  (void)H_COPROC_u32Transfer(block, MULTI_TX_BYTES, SEND_TO_COPROC);
  (void)u32Receive(block);

  U8 au8NoiseData[TEST_NOISE];
  U8 au8SampleData[TEST_SAMPLES];
  int attempts = 0;
  int detections = 0;
  while (attempts < MAX_ATTEMPTS && detections < DETECTIONS_NEEDED) {
    // attempts is incremented here, so the continue below still uses up an attempt.
    const int attempt = attempts++;
    const U32 got = u32Receive(block);
    U32 ad02 = 0;
    // This check comes before the transfer result is examined, so even a failed transfer can end
    // the test as connected.
    if (H_DATABASE_bFetchU32(FCID("AD02"), &ad02) && ad02 < DETECT_AD02_PRESENT_BELOW) {
      log_me("attempt #%d transducer input %u: connected", attempt, (unsigned)ad02);
      return TRUE;
    }
    // A failed or short transfer holds no echo: the attempt counts, without
    // a look at whatever the buffer still holds.
    if (got == COPROC_TRANSFER_FAILED || got < COPROC_RECEIVE_HEADER_BYTES) {
      log_me("attempt #%d no receive block", attempt);
      continue;
    }
    TX_SEQUENCE sequence, host;
    const U8* data = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(block, &sequence, &data);
    S_COPROC_vCopyAndConvertEndianTxSequence(&sequence, &host);
    U32 noise = host.u16NoiseSamples < TEST_NOISE ? host.u16NoiseSamples : TEST_NOISE;
    U32 samples = host.u16Samples < TEST_SAMPLES ? host.u16Samples : TEST_SAMPLES;
    // Never past what arrived.
    const U32 room = (got - COPROC_RECEIVE_HEADER_BYTES) / 3;
    if (noise > room) noise = room;
    // noise ≤ room already holds here, so room − noise cannot wrap.
    if (noise + samples > room) samples = room - noise;
    S_DEMULTIPLEX_vGetExtractRxData(data, 0, (U16)noise, (U16)samples, au8NoiseData, au8SampleData);
    U32 noiseSum = 0, echoSum = 0;
    for (U32 i = 0; i < noise; ++i) noiseSum += au8NoiseData[i];
    for (U32 i = 0; i < samples; ++i) echoSum += au8SampleData[i];
    // An empty count gives a mean of 0 instead of a division by zero.
    const U8 noiseMean = noise ? (U8)(noiseSum / noise) : 0;
    const U8 echoMean = samples ? (U8)(echoSum / samples) : 0;
    const S32 difference = (S32)echoMean - (S32)noiseMean;
    // This converts back to SDET units; example: a difference of 91 gives 91 × 90 / 256 = 31, and
    // negative values truncate toward zero.
    const S32 calculated = difference * 90 / 256;
    if (attempt < 5) H_DATABASE_bUpdateValueS32(detect_fcids[attempt], calculated, P_NORMAL);
    log_me("attempt #%d ping_energy %d noise measure %d calc value %d", attempt, echoMean, noiseMean,
           (int)calculated);
    // The test uses the raw difference against the raw threshold, not the scaled value stored
    // above.
    if (difference >= threshold) ++detections;
  }
  return detections >= DETECTIONS_NEEDED ? TRUE : FALSE;
}
