// Hardware services without effect on this board, and the few with logic.
#include "source/core/h_hwstubs.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"

// Below 15 m gives low, 15 m to 55 m inclusive gives medium, and anything else gives high: 14.9 m
// is low, 55 m is medium, 55.1 m is high, and NaN fails both tests and is high. TXPOWER_AUTO is
// never returned.
TXPOWER H_XMITPOWER_eSelectTransmitPower(F32 fDepthInMetres) {
  if (fDepthInMetres < 15.0f) return TXPOWER_LOW;
  if (fDepthInMetres <= 55.0f) return TXPOWER_MED;
  return TXPOWER_HI;
}

// ------------------------------------------------------------ cache, interrupts, memory
void H_CACHE_vEnable(void) { DD_CACHE_vEnable(); }
void H_CACHE_vFlush(void) { DD_CACHE_vFlush(); }
void H_CACHE_vSetNonCacheableArea(U32 u32Area, U32 u32Address, U32 u32Size) {
  // The last address is inclusive: address 0x1000 with size 0x100 gives 0x10FF. Size 0 gives first
  // == last, and the sum wraps in U32.
  const U32 last = u32Address + (u32Size ? u32Size - 1 : 0);
  // Area 1 goes to driver area 0 and area 2 to area 1. Any other area does nothing.
  if (u32Area == 1) DD_CACHE_vSetNonCacheableArea0(u32Address, last);
  if (u32Area == 2) DD_CACHE_vSetNonCacheableArea1(u32Address, last);
}
void H_CACHE_vReinstateCacheableArea(U32 u32Area) {
  // Uses the same mapping: area 1 resets driver area 0 and area 2 resets area 1.
  if (u32Area == 1) DD_CACHE_vResetNonCacheableArea0();
  if (u32Area == 2) DD_CACHE_vResetNonCacheableArea1();
}
// The driver calls are empty, so the services above only choose which one to call.
void DD_CACHE_vEnable(void) {}
void DD_CACHE_vDisable(void) {}
void DD_CACHE_vFlush(void) {}
void DD_CACHE_vSetNonCacheableArea0(U32, U32) {}
void DD_CACHE_vSetNonCacheableArea1(U32, U32) {}
void DD_CACHE_vResetNonCacheableArea0(void) {}
void DD_CACHE_vResetNonCacheableArea1(void) {}

void DD_ISR_vInit(void) {}
void DD_ISR_vClearAllpendingInterrupts(void) {}
void DD_ISR_vClearPendingEINTs(void) {}
void DD_ISR_vEnableInterrupt(U32) {}
void DD_ISR_vEnableSubInterrupt(U32) {}
void DD_ISR_vEnableExtInterrupt(U32) {}
void DD_ISR_vDisableInterrupt(U32) {}
void DD_ISR_vDisableSubInterrupt(U32) {}
void DD_ISR_vDisableExtInterrupt(U32) {}
void DD_ISR_vMakeFIQ(U32) {}
void DD_ISR_vMakeIRQ(U32) {}
void DD_ISR_vSetInterruptVector(U32, void (*)(void)) {}
void DD_ISR_vSetSubInterruptVector(U32, void (*)(void)) {}
void DD_ISR_vSetExtInterruptVector(U32, void (*)(void)) {}
void DD_ISR_vFIQMasterEnable(void) {}
void DD_ISR_vFIQMasterDisable(void) {}

void H_MMU_vInit(void) {}
void H_MMU_vSetMTT(U32, U32, U32) {}
void H_MMU_vDisableAll(void) {}
// The block comes from malloc, so it can be null, and only free releases it.
U32* H_MMU_pu32AllocateNonCachedArea(size_t size) { return (U32*)malloc(size); }

// Both return -1 for every unit.
int FS__MMC_Init(U32) { return -1; }
int FS__MMC_CheckStatus(U32) { return -1; }
void DD_POWER_vSetupPins(void) {}

// ------------------------------------------------------------ accessory power, converter
void DD_ACCPOWER_vPowerOn(void) {}
void DD_ACCPOWER_vPowerOff(void) {}
void H_ACCPOWER_vPowerOn(void) { DD_ACCPOWER_vPowerOn(); }
void H_ACCPOWER_vPowerOff(void) { DD_ACCPOWER_vPowerOff(); }
void DD_ADC_vStartConversion(U32) {}
// Always reads 0, so H_ADC_u16Read gives 0 after its wait.
U16 DD_ADC_u16Read(void) { return 0; }
void DD_ADC_vPrepareForDMA(void) {}
void DD_ADC_vWaitForConversionReady(void) {}

// The converter's interrupt number on the older board.
constexpr U32 ADC_INTERRUPT = 31;

U16 H_ADC_u16Read(U32 u32Channel) {
  // The interrupt is enabled before the start so that the completion can signal SEMA_ADC_COMPLETE.
  // The wait's result is ignored, so after a time-out the read still happens and the interrupt is
  // still disabled.
  DD_ISR_vEnableInterrupt(ADC_INTERRUPT);
  DD_ADC_vStartConversion(u32Channel);
  (void)L_SEMA_WaitTicks(SEMA_ADC_COMPLETE, H_ADC_WAIT_MS);
  const U16 value = DD_ADC_u16Read();
  DD_ISR_vDisableInterrupt(ADC_INTERRUPT);
  return value;
}

// ------------------------------------------------------------ receiver
void DD_BPF_vSetupPin(void) {}
void DD_BPF_vSetHigh(void) {}
void DD_BPF_vSetLow(void) {}

void H_BPF_vSetReceiverCenterFrequency(U32 u32Beam, U32 u32Frequency) {
  (void)u32Frequency;
  switch (u32Beam) {
    case 1:
    case 255:
      DD_BPF_vSetHigh();
      break;
    case 2:
    case 3:
      DD_BPF_vSetLow();
      break;
    default:
      FATAL_ERROR("Invalid beam");
  }
}

void DD_RECSELECT_vSetupPins(void) {}
void DD_RECSELECT_vDualBeam(void) {}
void DD_RECSELECT_vLeftBeam(void) {}
void DD_RECSELECT_vRightBeam(void) {}
void DD_RECSELECT_v800KHzBeam(void) {}

void H_RECSELECT_vConnectElementToReceiver(U32 u32Beam, U32 u32Frequency) {
  switch (u32Beam) {
    case 1:
    case 2:
    case 255:
      DD_RECSELECT_vDualBeam();
      break;
    case 3:
      // Beam 3 is the only one that looks at the frequency, and only exactly 800000 picks the 800
      // kHz element. DD_RECSELECT_vLeftBeam is never chosen here.
      if (u32Frequency == 800000) {
        DD_RECSELECT_v800KHzBeam();
      } else {
        DD_RECSELECT_vRightBeam();
      }
      break;
    default:
      FATAL_ERROR("Invalid beam");
  }
}

void DD_LPM_vClearLPM(void) {}
void DD_LPM_vSetLPM(void) {}
void DD_LPM_vHighImpedanceLPM(void) {}
void DD_MUTE_vSetupPin(void) {}

namespace {
constexpr U32 BANDWIDTHS = 4;
// Atomic so that a request and a later restore on other threads each see a whole value.
std::atomic<U32> s_u32Bandwidth{0};
}  // namespace

// The value is stored unchecked: a request of 5 is accepted, and FATAL_ERROR comes only when
// DD_PING_vRestoreBandwidth sets it.
void DD_MUTE_vRequestBandwidth(U32 u32Bandwidth) { s_u32Bandwidth.store(u32Bandwidth); }
void DD_MUTE_vSetBandwidth(U32 u32Bandwidth) {
  // Values 0 to 3 pass and nothing else happens.
  if (u32Bandwidth >= BANDWIDTHS) FATAL_ERROR("Invalid bandwidth");
}
void DD_PING_vRestoreBandwidth(void) { DD_MUTE_vSetBandwidth(s_u32Bandwidth.load()); }
U32 DD_MUTE_u32RequestedBandwidth(void) { return s_u32Bandwidth.load(); }

// ------------------------------------------------------------ motor, PWM, power drive, DMA
void DD_PPI_MOTOR_vInitialize(void) {}
void DD_PPI_MOTOR_vStep(S32) {}
void DD_PPI_MOTOR_vGoToHome(void) {}
void DD_PPI_MOTOR_vStartRSXISwitchControl(void) {}
void DD_PPI_MOTOR_vSetEN(BOOLEAN) {}
void DD_PPI_MOTOR_vSetupSteps(U32) {}
void DD_PWM_vInitPrescalers(void) {}
void DD_PWM_vInitTimer0_1(void) {}
void DD_PWM_vInitTimer2_3_4(void) {}
void DD_PWM_vInitDeadZone(void) {}
void DD_PWM_vSetupPWM0(U32, U32) {}
void DD_PWM_vSetupPWM1(U32, U32) {}
void DD_PWM_vSetupPWM2(U32, U32) {}
void DD_PWM_vSetupPWM3(U32, U32) {}
void DD_PWM_vStopPWM0(void) {}
void DD_PWM_vStopPWM1(void) {}
void DD_PWM_vStopPWM2(void) {}
void DD_PWM_vStopPWM3(void) {}
void DD_PWM_vMaxPWM0(void) {}
void DD_PWM_vMaxPWM1(void) {}
void DD_PWM_vMaxPWM2(void) {}
void DD_PWM_vMaxPWM3(void) {}
void DD_PWM_vMinPWM0(void) {}
void DD_PWM_vMinPWM1(void) {}
void DD_PWM_vMinPWM2(void) {}
void DD_PWM_vMinPWM3(void) {}
BOOLEAN DD_PWM_bSpecifyPWM0(U32, U32) { return FALSE; }
BOOLEAN DD_PWM_bSpecifyPWM1(U32, U32) { return FALSE; }
BOOLEAN DD_PWM_bSpecifyPWM2(U32, U32) { return FALSE; }
BOOLEAN DD_PWM_bSpecifyPWM3(U32, U32) { return FALSE; }
// Either pointer may be null, and each non-null one receives 0.
void DD_PWM_vCalculateCounts(U32, U32, U32* pu32Period, U32* pu32Compare) {
  if (pu32Period) *pu32Period = 0;
  if (pu32Compare) *pu32Compare = 0;
}
void H_PWRDRIVE_vSetup(U32) {}
void H_PWRDRIVE_vInit(void) { DD_PWM_vInitPrescalers(); }
void H_BDMA1_vSetupSourceAndDestination(const void*, void*, U32) {}

// ------------------------------------------------------------ buzzer
namespace {
// Guards the descriptor shared by start and stop.
std::mutex s_toneMutex;
int s_toneFd = -1;
}  // namespace

void H_TONE_vInit(void) {}

void H_TONE_vStartTone(U32 u32Frequency) {
  // opt_notone is checked before taking the lock, so nothing is opened when it is set.
  if (opt_notone) return;
  std::lock_guard<std::mutex> lock(s_toneMutex);
  // The descriptor stays open across tones. If neither path opens, the call returns silently and
  // the next start tries again.
  if (s_toneFd < 0) {
    s_toneFd = open(PLATFORM_sResolvePath("/dev/buzzer0").c_str(), O_WRONLY | O_CLOEXEC);
    if (s_toneFd < 0) s_toneFd = open(PLATFORM_sResolvePath("/dev/buzzer").c_str(), O_WRONLY | O_CLOEXEC);
  }
  if (s_toneFd < 0) return;
  const S32 frequency = (S32)u32Frequency;
  // Writes a 32-bit signed value in host byte order. The result is discarded, so a failed or short
  // write goes unseen.
  ssize_t n = write(s_toneFd, &frequency, sizeof frequency);
  (void)n;
}

void H_TONE_vStopTone(void) {
  std::lock_guard<std::mutex> lock(s_toneMutex);
  // Stop does not check opt_notone. After it, the next start reopens the device.
  if (s_toneFd >= 0) close(s_toneFd);
  s_toneFd = -1;
}
