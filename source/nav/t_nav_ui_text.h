// A text record of the navigation operations that only one file uses: the
// same string in every user-interface language.
#pragma once

#include "source/common/language.h"

#define NAV_LOCAL_TEXT(name, text)                                                                  \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
