# The libraries of the unit, one per subsystem folder, from the bottom up.
# Each links only what is below it; calls into a later subsystem go through
# the upward calls the earlier subsystem declares (source/<subsystem>/
# *_upcalls.h), never through link order. tools/check-layers.py checks the
# libraries' symbols against this order.
#
#   tessix_base      source/base/types.h, source/base/cmd_id.h: plain
#                    types (headers)
#   tessix_platform  source/platform: the platform interface and this
#                    machine's stand-ins (source/platform/host)
#   tessix_slp       source/slp: service location (SLPv2 agent and
#                    requests), on sockets and threads; traces through the
#                    platform
#   tessix_lsvc      source/lsvc: kernel services and their tables
#   tessix_common    source/common: shared types and helpers
#   tessix_data      data: fonts, icons and pictures compiled in (generated)
#   tessix_core      source/core: platform core (subsystem 1)
#   tessix_netif     source/netif: the unit's network identity (16): address
#                    checks, stream groups, address forms, service-directory
#                    lookups, called directly by every subsystem above
#   tessix_jp2       source/jp2: the JPEG 2000 decoder (23): no task, no
#                    global state
#   tessix_imagery   source/imagery: image toolkit, tile caches, TPG, JPEG and
#                    JPEG 2000 glue, copy, scaling, rotation (23)
#   tessix_terrain   source/terrain: the terrain library of the 3D view:
#                    datasets, tiles, triangle trees, camera, meshes,
#                    textures (24)
#   tessix_navcalc   source/navcalc: the pure navigation maths (Mercator
#                    metres, rhumb lines, conversions, integer trigonometry,
#                    position text, screen projection, datums, magnetic
#                    variation) that every subsystem above calls directly
#   tessix_graphics  source/graphics: graphics and view composition (2)
#   tessix_ui        source/ui: menus, keys and readouts (3)
#   tessix_startup   source/startup: start-up, storage and alarms (4)
#   tessix_sonar     source/sonar: sonar acquisition and signal processing (5)
#   tessix_history   source/history: sonar history and views (6)
#   tessix_chartcache source/chartcache: chart card access, the block cache
#                    and byte readers (10) that the engine and the chart
#                    tasks read through
#   tessix_chartengine source/chartengine: the vector chart engine (11):
#                    drawing context, raster primitives, fonts, card records
#   tessix_lakechart source/lakechart: the lake-chart library (13): its
#                    private heap, card files, compressed tiles, depth
#                    colours and turned pictures; no task, called by the
#                    chart view and the navigation above it
#   tessix_chartsvc  source/chartsvc: port services and object descriptions
#                    (25): plain functions on their callers' threads
#   tessix_tides     source/tides: tide and current prediction, sun and moon
#                    (26)
#   tessix_html      source/html: pilot-book pages: files, HTML reader,
#                    layout, drawing, links, search (27)
#   tessix_pilotbook source/pilotbook: the pilot-book task and view (27)
#   tessix_navstore  source/navstore: the navigation data store (8): item
#                    tables and ids, flash files, waypoint and route stores
#   tessix_nmea2k    source/nmea2k: NMEA 2000 intake, sources, values,
#                    gauges, alarms, menus, position adaptor (18)
#   tessix_serial    source/serial: serial NMEA, GPS, AIS and serial services (9)
#   tessix_nav       source/nav: the navigation task and its operations (7)
#   tessix_chart     source/chart: the chart view and chart-card access (10):
#                    chart sources, the chart image pool, map choice and
#                    rendering
#   tessix_chart3d   source/chart3d: the 3D chart task, view state, overlay
#                    projection, scene and GL tile cache (24)
#   tessix_autopilot source/autopilot: the trolling-motor autopilot link (21)
#   tessix_accessory source/accessory: accessory bus, speed, temperature,
#                    barometer, downriggers (19)
#   tessix_unitlink  source/unitlink: the unit-link accessory and
#                    navigation-data sharing (20)
#   tessix_navedit   source/navedit: the navigation edit dialogs (15)
#   tessix_navoverlay source/navoverlay: the navigation overlays (12): routes,
#                    tracks, waypoints, boat and north arrow over the chart
#                    panes, drawn from the view task
#   tessix_unitnet   source/unitnet: unit network (16)
#   tessix_wpmanager source/wpmanager: the waypoint manager (14): the group
#                    tree browsed over a chart preview, its menus and edit
#                    windows; opened from the menus, keyed by the navigation
#                    task, drawn by the view task
#   tessix_radar     source/radar: radar antenna, server, sharing, data,
#                    view, picture, menus (17)
#   tessix_weather   source/weather: satellite weather: receiver link, data,
#                    view, overlays, screens (22)
#
# A library whose folder holds no sources yet is an interface library that
# only passes on the link of the one below it: it builds nothing, and the
# issue that brings its first module only adds the folder.
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
# The checksums and the SHA-1 hash compute through zlib and libcrypto.
find_package(OpenSSL REQUIRED)
# TrueType text renders through FreeType's cache manager.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# Sounds play through ALSA.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
# The host screen shows the unit's pages in an SDL window.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# Its window on an X display is watched through Xlib (a window destroyed
# from outside).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
# The GPU: EGL and OpenGL ES 2.0 (Mesa on this machine).
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
# Lake-chart tiles are LZO1X streams (Debian liblzo2-dev).
find_library(LZO2_LIBRARY lzo2 REQUIRED)

# Every .cpp/.c file of the folders belongs to the library.
function(tessix_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;FILES;LINK" ${ARGN})
  set(files ${ARG_FILES})
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  if(files)
    add_library(${name} STATIC ${files})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

add_library(tessix_base INTERFACE)
tessix_library(tessix_platform DIRS source/platform source/platform/host
               LINK tessix_base Threads::Threads rt)
target_link_libraries(tessix_platform PRIVATE PkgConfig::SDL2 PkgConfig::X11 ZLIB::ZLIB)
target_link_libraries(tessix_platform PUBLIC PkgConfig::EGL)
tessix_library(tessix_slp DIRS source/slp LINK tessix_platform Threads::Threads)
tessix_library(tessix_lsvc DIRS source/lsvc LINK tessix_platform)
tessix_library(tessix_common DIRS source/common LINK tessix_lsvc tessix_slp ZLIB::ZLIB OpenSSL::Crypto)
tessix_library(tessix_data DIRS data LINK tessix_base)
tessix_library(tessix_core DIRS source/core LINK tessix_common tessix_data)
target_link_libraries(tessix_core PRIVATE PkgConfig::ALSA)
tessix_library(tessix_netif DIRS source/netif LINK tessix_core)
tessix_library(tessix_jp2 DIRS source/jp2 LINK tessix_netif)
# Photos decode through libjpeg (Debian libjpeg-dev).
find_package(JPEG REQUIRED)
tessix_library(tessix_imagery DIRS source/imagery LINK tessix_jp2)
target_link_libraries(tessix_imagery PRIVATE JPEG::JPEG)
tessix_library(tessix_terrain DIRS source/terrain LINK tessix_imagery)
tessix_library(tessix_navcalc DIRS source/navcalc LINK tessix_terrain)
tessix_library(tessix_graphics DIRS source/graphics LINK tessix_navcalc PkgConfig::FREETYPE PkgConfig::GLESV2)
tessix_library(tessix_ui DIRS source/ui LINK tessix_graphics)
tessix_library(tessix_startup DIRS source/startup LINK tessix_ui)
tessix_library(tessix_sonar DIRS source/sonar LINK tessix_startup)
tessix_library(tessix_history DIRS source/history LINK tessix_sonar)
tessix_library(tessix_chartcache DIRS source/chartcache LINK tessix_history)
tessix_library(tessix_chartengine DIRS source/chartengine LINK tessix_chartcache)
tessix_library(tessix_lakechart DIRS source/lakechart LINK tessix_chartengine ${LZO2_LIBRARY})
tessix_library(tessix_chartsvc DIRS source/chartsvc LINK tessix_lakechart)
tessix_library(tessix_tides DIRS source/tides LINK tessix_chartsvc)
# The pilot-book pages are parsed by libxml2's HTML push parser (Debian
# libxml2-dev).
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
tessix_library(tessix_html DIRS source/html LINK tessix_tides PkgConfig::LIBXML2)
tessix_library(tessix_pilotbook DIRS source/pilotbook LINK tessix_html)
tessix_library(tessix_navstore DIRS source/navstore LINK tessix_pilotbook)
tessix_library(tessix_nmea2k DIRS source/nmea2k LINK tessix_navstore)
tessix_library(tessix_serial DIRS source/serial LINK tessix_nmea2k)
tessix_library(tessix_nav DIRS source/nav LINK tessix_serial)
tessix_library(tessix_chart DIRS source/chart LINK tessix_nav)
tessix_library(tessix_chart3d DIRS source/chart3d LINK tessix_chart)
tessix_library(tessix_autopilot DIRS source/autopilot LINK tessix_chart3d)
tessix_library(tessix_accessory DIRS source/accessory LINK tessix_autopilot)
tessix_library(tessix_unitlink DIRS source/unitlink LINK tessix_accessory)
tessix_library(tessix_navedit DIRS source/navedit LINK tessix_unitlink)
tessix_library(tessix_navoverlay DIRS source/navoverlay LINK tessix_navedit)
tessix_library(tessix_unitnet DIRS source/unitnet LINK tessix_navoverlay)
tessix_library(tessix_wpmanager DIRS source/wpmanager LINK tessix_unitnet)
tessix_library(tessix_radar DIRS source/radar LINK tessix_wpmanager)
tessix_library(tessix_weather DIRS source/weather LINK tessix_radar)

# The whole unit, as the program links it.
add_library(tessix_program INTERFACE)
target_link_libraries(tessix_program INTERFACE
  tessix_weather)
