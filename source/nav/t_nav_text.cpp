// Text records of the navigation. The texts are English in every language
// until translations are supplied.
#include "source/nav/t_nav_text.h"

#define NAV_TEXT_DEFINE(name, text)                                                                    \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text};
NAV_TEXT_RECORDS(NAV_TEXT_DEFINE)
#undef NAV_TEXT_DEFINE
