// Text records of the navigation: notes, errors, alarm texts and quick-menu
// item names, one string per user-interface language.
#pragma once

#include "source/common/language.h"

// X-macro list of every navigation text record as a name and its English text. This header expands
// it with NAV_TEXT_DECLARE to declare each array, and t_nav_text.cpp expands it with
// NAV_TEXT_DEFINE to define them, so a record is added with one X line here and nothing else. Each
// line except the last ends in a backslash. Texts holding {XXX} carry a field for a value passed
// along with them, as Track_Saved in the track code is given the saved track's name.
#define NAV_TEXT_RECORDS(X)                                                                              \
  X(Off_Course_Alarm, "Off Course Alarm")                                                                \
  X(Keelar_OffCourse_Alarm, "Keelar Off Course Alarm")                                                   \
  X(Past_Waypoint, "Past Waypoint")                                                                      \
  X(Arrival_Alarm, "Arrival Alarm")                                                                      \
  X(Keelar_Arrival_Alarm, "Nearing Keelar End")                                                          \
  X(Drift_Alarm, "Drift Alarm")                                                                          \
  X(Ais_Alarm, "AIS Alarm for")                                                                          \
  X(Off, "Off")                                                                                          \
  X(TrackMemoryWarning,                                                                                  \
    "The track will record for 10 more minutes before being full. Save the track and create a new one " \
    "or adjust the track point interval to avoid overwriting data.")                                     \
  X(START_UC, "START")                                                                                   \
  X(No_Waypoints, "No more waypoints can be saved. Out of waypoint memory.")                             \
  X(No_Routes, "No more routes can be saved. Out of route memory.")                                      \
  X(Fix_Required, "GPS Fix required for this operation")                                                 \
  X(Navigation_Started, "Navigation started toward waypoint {XXX}")                                      \
  X(Navigation_Begun, "Navigation begun along route {XXX}")                                              \
  X(Navigation_Begun_Reverse, "Navigation begun along route {XXX} in reverse")                           \
  X(Waypoint_Already_In_Route, "Waypoint {XXX} already in the current route")                            \
  X(Max_Waypoints_in_Route, "No more waypoints can be added to the route")                               \
  X(Waypoint_Added, "Waypoint {XXX} added to the current route")                                         \
  X(Route_Saved, "Route {XXX} Saved")                                                                    \
  X(Cancel_Navigation, "Cancel Navigation")                                                              \
  X(Reset_XTE, "Reset XTE")                                                                              \
  X(Skip_Next_Waypoint, "Skip Next Waypoint")                                                            \
  X(Save_Current_Route, "Save Current Route")                                                            \
  X(Clear_Current_Track, "Clear Current Track")                                                          \
  X(Save_Current_Track, "Save Current Track")                                                            \
  X(Remove_Target, "Remove Target")                                                                      \
  X(Remove_Grid, "Remove Grid")                                                                          \
  X(MOB, "MOB")                                                                                          \
  X(MOB_navigation_started, "MOB navigation started")                                                    \
  X(Cancel_MOB, "Cancel MOB Navigation")                                                                 \
  X(Waypoint_Created, "Waypoint {XXX} Created")                                                          \
  X(Stayvo_Created, "Stayvo {XXX} Created")                                                              \
  X(Far_for_Keelar_Navigation, "Waypoint is too far away for Keelar navigation")                        \
  X(Waypoint_Already_Exists, "Waypoint {XXX} already exists at this location")                           \
  X(Reverse, "Reverse")

// Declares each record as an extern array of NUMBER_OF_LANGUAGES pointers. The defining macro
// lists 22 entries, so that count must stay at least 22.
#define NAV_TEXT_DECLARE(name, text) extern const char* const name[NUMBER_OF_LANGUAGES];
NAV_TEXT_RECORDS(NAV_TEXT_DECLARE)
#undef NAV_TEXT_DECLARE
