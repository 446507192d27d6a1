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

const ICON* const g_NAV_AisIcons[8][3][9] = {
    {
        {&dredge_boat_0, &dredge_boat_10, &dredge_boat_20, &dredge_boat_30, &dredge_boat_40, &dredge_boat_50, &dredge_boat_60, &dredge_boat_70, &dredge_boat_80},
        {&dredge_boat_grey0, &dredge_boat_grey10, &dredge_boat_grey20, &dredge_boat_grey30, &dredge_boat_grey40, &dredge_boat_grey50, &dredge_boat_grey60, &dredge_boat_grey70, &dredge_boat_grey80},
        {&dredge_boat_red0, &dredge_boat_red10, &dredge_boat_red20, &dredge_boat_red30, &dredge_boat_red40, &dredge_boat_red50, &dredge_boat_red60, &dredge_boat_red70, &dredge_boat_red80},
    },
    {
        {&cargo_boat_0, &cargo_boat_10, &cargo_boat_20, &cargo_boat_30, &cargo_boat_40, &cargo_boat_50, &cargo_boat_60, &cargo_boat_70, &cargo_boat_80},
        {&cargo_boat_grey0, &cargo_boat_grey10, &cargo_boat_grey20, &cargo_boat_grey30, &cargo_boat_grey40, &cargo_boat_grey50, &cargo_boat_grey60, &cargo_boat_grey70, &cargo_boat_grey80},
        {&cargo_boat_red0, &cargo_boat_red10, &cargo_boat_red20, &cargo_boat_red30, &cargo_boat_red40, &cargo_boat_red50, &cargo_boat_red60, &cargo_boat_red70, &cargo_boat_red80},
    },
    {
        {&passenger_boat_0, &passenger_boat_10, &passenger_boat_20, &passenger_boat_30, &passenger_boat_40, &passenger_boat_50, &passenger_boat_60, &passenger_boat_70, &passenger_boat_80},
        {&passenger_boat_grey0, &passenger_boat_grey10, &passenger_boat_grey20, &passenger_boat_grey30, &passenger_boat_grey40, &passenger_boat_grey50, &passenger_boat_grey60, &passenger_boat_grey70, &passenger_boat_grey80},
        {&passenger_boat_red0, &passenger_boat_red10, &passenger_boat_red20, &passenger_boat_red30, &passenger_boat_red40, &passenger_boat_red50, &passenger_boat_red60, &passenger_boat_red70, &passenger_boat_red80},
    },
    {
        {&tug_boat_0, &tug_boat_10, &tug_boat_20, &tug_boat_30, &tug_boat_40, &tug_boat_50, &tug_boat_60, &tug_boat_70, &tug_boat_80},
        {&tug_boat_grey0, &tug_boat_grey10, &tug_boat_grey20, &tug_boat_grey30, &tug_boat_grey40, &tug_boat_grey50, &tug_boat_grey60, &tug_boat_grey70, &tug_boat_grey80},
        {&tug_boat_red0, &tug_boat_red10, &tug_boat_red20, &tug_boat_red30, &tug_boat_red40, &tug_boat_red50, &tug_boat_red60, &tug_boat_red70, &tug_boat_red80},
    },
    {
        {&law_boat_0, &law_boat_10, &law_boat_20, &law_boat_30, &law_boat_40, &law_boat_50, &law_boat_60, &law_boat_70, &law_boat_80},
        {&law_boat_grey0, &law_boat_grey10, &law_boat_grey20, &law_boat_grey30, &law_boat_grey40, &law_boat_grey50, &law_boat_grey60, &law_boat_grey70, &law_boat_grey80},
        {&law_boat_red0, &law_boat_red10, &law_boat_red20, &law_boat_red30, &law_boat_red40, &law_boat_red50, &law_boat_red60, &law_boat_red70, &law_boat_red80},
    },
    {
        {&tow_boat_0, &tow_boat_10, &tow_boat_20, &tow_boat_30, &tow_boat_40, &tow_boat_50, &tow_boat_60, &tow_boat_70, &tow_boat_80},
        {&tow_boat_grey0, &tow_boat_grey10, &tow_boat_grey20, &tow_boat_grey30, &tow_boat_grey40, &tow_boat_grey50, &tow_boat_grey60, &tow_boat_grey70, &tow_boat_grey80},
        {&tow_boat_red0, &tow_boat_red10, &tow_boat_red20, &tow_boat_red30, &tow_boat_red40, &tow_boat_red50, &tow_boat_red60, &tow_boat_red70, &tow_boat_red80},
    },
    {
        {&sail_boat_0, &sail_boat_10, &sail_boat_20, &sail_boat_30, &sail_boat_40, &sail_boat_50, &sail_boat_60, &sail_boat_70, &sail_boat_80},
        {&sail_boat_grey0, &sail_boat_grey10, &sail_boat_grey20, &sail_boat_grey30, &sail_boat_grey40, &sail_boat_grey50, &sail_boat_grey60, &sail_boat_grey70, &sail_boat_grey80},
        {&sail_boat_red0, &sail_boat_red10, &sail_boat_red20, &sail_boat_red30, &sail_boat_red40, &sail_boat_red50, &sail_boat_red60, &sail_boat_red70, &sail_boat_red80},
    },
    {
        {&unknown_boat_0, &unknown_boat_10, &unknown_boat_20, &unknown_boat_30, &unknown_boat_40, &unknown_boat_50, &unknown_boat_60, &unknown_boat_70, &unknown_boat_80},
        {&unknown_boat_grey0, &unknown_boat_grey10, &unknown_boat_grey20, &unknown_boat_grey30, &unknown_boat_grey40, &unknown_boat_grey50, &unknown_boat_grey60, &unknown_boat_grey70, &unknown_boat_grey80},
        {&unknown_boat_red0, &unknown_boat_red10, &unknown_boat_red20, &unknown_boat_red30, &unknown_boat_red40, &unknown_boat_red50, &unknown_boat_red60, &unknown_boat_red70, &unknown_boat_red80},
    },
};
