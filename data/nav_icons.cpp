// The large waypoint icons in icon-number order (see nav_icons.h).
#include "data/nav_icons.h"

#include "data/icons.h"

const ICON* const g_NAV_Icons_Large[NAV_ICONS_LARGE] = {
    &NAV_WaypointLarge00_icon, &NAV_WaypointLarge01_icon, &NAV_WaypointLarge02_icon, &NAV_WaypointLarge03_icon,
    &NAV_WaypointLarge04_icon, &NAV_WaypointLarge05_icon, &NAV_WaypointLarge06_icon, &NAV_WaypointLarge07_icon,
    &NAV_WaypointLarge08_icon, &NAV_WaypointLarge09_icon, &NAV_WaypointLarge10_icon, &NAV_WaypointLarge11_icon,
    &NAV_WaypointLarge12_icon, &NAV_WaypointLarge13_icon, &NAV_WaypointLarge14_icon, &NAV_WaypointLarge15_icon,
    &NAV_WaypointLarge16_icon, &NAV_WaypointLarge17_icon, &NAV_WaypointLarge18_icon, &NAV_WaypointLarge19_icon,
    &NAV_WaypointLarge20_icon, &NAV_WaypointLarge21_icon, &NAV_WaypointLarge22_icon, &NAV_WaypointLarge23_icon,
    &NAV_WaypointLarge24_icon, &NAV_WaypointLarge25_icon, &NAV_WaypointLarge26_icon, &NAV_WaypointLarge27_icon,
    &NAV_WaypointLarge28_icon, &NAV_WaypointLarge29_icon, &NAV_WaypointLarge30_icon, &NAV_WaypointLarge31_icon,
    &NAV_WaypointLarge32_icon, &NAV_WaypointLarge33_icon, &NAV_WaypointLarge34_icon, &NAV_WaypointLarge35_icon,
    &NAV_WaypointLarge36_icon, &NAV_WaypointLarge37_icon, &NAV_WaypointLarge38_icon, &NAV_WaypointLarge39_icon,
    &NAV_WaypointLarge40_icon, &NAV_WaypointLarge41_icon, &NAV_WaypointLarge42_icon, &NAV_WaypointLarge43_icon,
    &NAV_WaypointLarge44_icon, &NAV_WaypointLarge45_icon, &NAV_WaypointLarge46_icon, &NAV_WaypointLarge47_icon,
    &NAV_WaypointLarge48_icon, &NAV_WaypointLarge49_icon, &NAV_WaypointLarge50_icon, &NAV_WaypointLarge51_icon,
    &NAV_WaypointLarge52_icon, &NAV_WaypointLarge53_icon, &NAV_WaypointLarge54_icon, &NAV_WaypointLarge55_icon,
    &NAV_WaypointLarge56_icon, &NAV_WaypointLarge57_icon, &NAV_WaypointLarge58_icon, &NAV_WaypointLarge59_icon,
    &NAV_WaypointLarge60_icon, &NAV_WaypointLarge61_icon, &NAV_WaypointLarge62_icon, &NAV_WaypointLarge63_icon,
    &NAV_WaypointLarge64_icon, &NAV_WaypointLarge65_icon, &NAV_WaypointLarge66_icon, &NAV_WaypointLarge67_icon,
    &NAV_WaypointLarge68_icon, &NAV_WaypointLarge69_icon, &NAV_WaypointLarge70_icon, &NAV_WaypointLarge71_icon,
};

const ICON* const g_NAV_Icons_Remote[NAV_ICONS_LARGE] = {
    &NAV_WaypointRemote00_icon, &NAV_WaypointRemote01_icon, &NAV_WaypointRemote02_icon, &NAV_WaypointRemote03_icon,
    &NAV_WaypointRemote04_icon, &NAV_WaypointRemote05_icon, &NAV_WaypointRemote06_icon, &NAV_WaypointRemote07_icon,
    &NAV_WaypointRemote08_icon, &NAV_WaypointRemote09_icon, &NAV_WaypointRemote10_icon, &NAV_WaypointRemote11_icon,
    &NAV_WaypointRemote12_icon, &NAV_WaypointRemote13_icon, &NAV_WaypointRemote14_icon, &NAV_WaypointRemote15_icon,
    &NAV_WaypointRemote16_icon, &NAV_WaypointRemote17_icon, &NAV_WaypointRemote18_icon, &NAV_WaypointRemote19_icon,
    &NAV_WaypointRemote20_icon, &NAV_WaypointRemote21_icon, &NAV_WaypointRemote22_icon, &NAV_WaypointRemote23_icon,
    &NAV_WaypointRemote24_icon, &NAV_WaypointRemote25_icon, &NAV_WaypointRemote26_icon, &NAV_WaypointRemote27_icon,
    &NAV_WaypointRemote28_icon, &NAV_WaypointRemote29_icon, &NAV_WaypointRemote30_icon, &NAV_WaypointRemote31_icon,
    &NAV_WaypointRemote32_icon, &NAV_WaypointRemote33_icon, &NAV_WaypointRemote34_icon, &NAV_WaypointRemote35_icon,
    &NAV_WaypointRemote36_icon, &NAV_WaypointRemote37_icon, &NAV_WaypointRemote38_icon, &NAV_WaypointRemote39_icon,
    &NAV_WaypointRemote40_icon, &NAV_WaypointRemote41_icon, &NAV_WaypointRemote42_icon, &NAV_WaypointRemote43_icon,
    &NAV_WaypointRemote44_icon, &NAV_WaypointRemote45_icon, &NAV_WaypointRemote46_icon, &NAV_WaypointRemote47_icon,
    &NAV_WaypointRemote48_icon, &NAV_WaypointRemote49_icon, &NAV_WaypointRemote50_icon, &NAV_WaypointRemote51_icon,
    &NAV_WaypointRemote52_icon, &NAV_WaypointRemote53_icon, &NAV_WaypointRemote54_icon, &NAV_WaypointRemote55_icon,
    &NAV_WaypointRemote56_icon, &NAV_WaypointRemote57_icon, &NAV_WaypointRemote58_icon, &NAV_WaypointRemote59_icon,
    &NAV_WaypointRemote60_icon, &NAV_WaypointRemote61_icon, &NAV_WaypointRemote62_icon, &NAV_WaypointRemote63_icon,
    &NAV_WaypointRemote64_icon, &NAV_WaypointRemote65_icon, &NAV_WaypointRemote66_icon, &NAV_WaypointRemote67_icon,
    &NAV_WaypointRemote68_icon, &NAV_WaypointRemote69_icon, &NAV_WaypointRemote70_icon, &NAV_WaypointRemote71_icon,
};

const ICON* const g_NAV_BoatIcons[3][9] = {
    {&boat_icon_0_small, &boat_icon_10_small, &boat_icon_20_small, &boat_icon_30_small, &boat_icon_40_small, &boat_icon_50_small, &boat_icon_60_small, &boat_icon_70_small, &boat_icon_80_small},
    {&boat_icon_0_medium, &boat_icon_10_medium, &boat_icon_20_medium, &boat_icon_30_medium, &boat_icon_40_medium, &boat_icon_50_medium, &boat_icon_60_medium, &boat_icon_70_medium, &boat_icon_80_medium},
    {&boat_icon_0, &boat_icon_10, &boat_icon_20, &boat_icon_30, &boat_icon_40, &boat_icon_50, &boat_icon_60, &boat_icon_70, &boat_icon_80},
};
