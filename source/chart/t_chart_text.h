// Text records of the chart view. English in every language until
// translations are supplied.
#pragma once

#include "source/common/db_types.h"
#include "source/common/language.h"
#include "source/base/types.h"

// One list of records, each a name and its English text, expanded twice: here by
// CHART_TEXT_DECLARE into extern declarations, and in t_chart_text.cpp by CHART_TEXT_DEFINE into
// the arrays. A record added, renamed or removed here changes both places at once, so the
// declarations and definitions cannot drift apart. Each name becomes an array indexed by language.
// Chart_Auto through Chart_Right_AnglerPack fill the Chart Select menu, and Chart_Card_Not_Found
// is the note shown when a selected card has gone.
#define CHART_TEXT_RECORDS(X)                                                                  \
  X(Chart_No_GPS_Receiver, "No GPS Receiver Connected")                                       \
  X(Chart_No_GPS_Fix, "No GPS Position Fix")                                                  \
  X(Chart_Card_Not_Found, "Selected Chart Card not found. Switching to Auto Chart Select.")   \
  X(Chart_Select, "Chart Select")                                                             \
  X(Custom_Chart_Layers, "Custom Chart Layers")                                              \
  X(Layer_Off, "Off")                                                                          \
  X(Layer_On, "On")                                                                            \
  X(Layer_Isolated_Dangers, "Isolated Dangers")                                                \
  X(Layer_Navigable_Canals, "Navigable Canals")                                                \
  X(Layer_Boundaries, "Boundaries")                                                            \
  X(Layer_Drying_Lines, "Drying Lines")                                                        \
  X(Layer_Coastline, "Coastline")                                                              \
  X(Layer_Bridges, "Bridges")                                                                  \
  X(Layer_Navaids, "Navaids")                                                                  \
  X(Layer_Routing_Systems, "Routing Systems")                                                  \
  X(Layer_Recom_Routes, "Recom. Routes")                                                       \
  X(Layer_Conspicuous_Features, "Conspicuous Features")                                        \
  X(Layer_Anchorage_Areas, "Anchorage Areas")                                                  \
  X(Layer_Anchorage_Prohibited, "Anchorage Prohibited")                                        \
  X(Layer_Restricted_Areas, "Restricted Areas")                                                \
  X(Layer_Regulated_Areas, "Regulated Areas")                                                  \
  X(Layer_Military_Practice, "Military Practice")                                              \
  X(Layer_Int_Boundaries, "Int. Boundaries")                                                   \
  X(Layer_Creek_Beds, "Creek Beds")                                                            \
  X(Layer_Nature_Of_Seabed, "Nature Of Seabed")                                                \
  X(Layer_Other_Elements, "Other Elements")                                                    \
  X(Layer_Elevation_Peak, "Elevation Peak")                                                    \
  X(Layer_Ski, "Ski")                                                                          \
  X(Layer_Trails, "Trails")                                                                    \
  X(Layer_Other_POI, "Other POI")                                                              \
  X(Layer_Roads, "Roads")                                                                      \
  X(Layer_Land_Coverage, "Land Coverage")                                                      \
  X(Layer_Hydrography, "Hydrography")                                                          \
  X(Layer_Outdoor_POI, "Outdoor POI")                                                          \
  X(Chart_Auto, "Auto")                                                                       \
  X(Chart_Isolinex, "Isolinex")                                                               \
  X(Chart_Ortavel, "Ortavel")                                                                 \
  X(Chart_Left_Card, "Left Chart Card")                                                       \
  X(Chart_Left_AnglerPack, "Left AnglerPack Card")                                            \
  X(Chart_Right_Card, "Right Chart Card")                                                     \
  X(Chart_Right_AnglerPack, "Right AnglerPack Card")

// The declaration form: each record becomes an extern const array of NUMBER_OF_LANGUAGES text
// pointers, defined once in t_chart_text.cpp. The helper macro is undefined right after the
// expansion, so files that include this header do not inherit it. Those files can define their own
// one-argument-pair macro and pass it to CHART_TEXT_RECORDS to walk the same list.
#define CHART_TEXT_DECLARE(name, text) extern const char* const name[NUMBER_OF_LANGUAGES];
CHART_TEXT_RECORDS(CHART_TEXT_DECLARE)
#undef CHART_TEXT_DECLARE
