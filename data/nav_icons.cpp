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
