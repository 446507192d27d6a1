// The data task's tile ring, places and alert list as the view task calls
// them, until the data task answers them: the resolution is the one the
// ring is fetched at, and the searches and captures do nothing. Weak, so
// that the data task's own definitions take their place.
#include "source/weather/t_satwx_local.h"

__attribute__((weak)) U8 T_SATWX_DATA_u8CheckResolution(const POINT*, const POINT*) { return SATWX_RESOLUTION; }
__attribute__((weak)) void T_SATWX_DATA_vCaptureLoopPlaybackData(U32) {}
__attribute__((weak)) void T_SATWX_DATA_vVerifyAlertDisplayList(void) {}
__attribute__((weak)) void T_SATWX_DATA_vLocateNearestCity(POSITION, POINT, POSITION*) {}
__attribute__((weak)) void T_SATWX_DATA_vLocateNearestWeather(SATWX_INFO_MENU_SELECTION) {}
__attribute__((weak)) void T_SATWX_DATA_vRequestInfoData(const POINT*, const POSITION*, S32) {}
