// Satellite weather: installs the subsystem's task entries.
#pragma once

void WEATHER_vInstall(void);
