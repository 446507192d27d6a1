// A text record that reads the same in every language (the accessories'
// names and the subsystem's own texts until they are translated).
#pragma once

#include "source/common/language.h"

#define ACC_TEXT_RECORD(name, text)                                                               \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
