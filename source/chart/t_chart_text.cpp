// Text records of the chart view.
#include "source/chart/t_chart_text.h"

// Each record gets 22 copies of its English text, one per language slot. The compiler rejects the
// array if NUMBER_OF_LANGUAGES is below 22.
#define CHART_TEXT_DEFINE(name, text)                                                                  \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text};
CHART_TEXT_RECORDS(CHART_TEXT_DEFINE)
#undef CHART_TEXT_DEFINE
