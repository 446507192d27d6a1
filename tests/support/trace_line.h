// Checks of the program's trace output shared by tests.
#pragma once

#include <string>
#include <vector>

// TRUE when the line (without its "\n") is one trace line:
// "%5d.%03d %5d.%03d %2d %s %s", no "\r" in it.
bool TEST_bIsTraceLine(const std::string& line);

// The text split at "\n" (a "\r" before it stays with the line).
std::vector<std::string> TEST_vecLines(const std::string& text);

// How often the text stands in the log (a trace, a simulator's log).
inline size_t Occurrences(const std::string& log, const std::string& text) {
  size_t n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++n;
  return n;
}
