// Checks of the program's trace output shared by tests.
#pragma once

#include <algorithm>
#include <initializer_list>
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

// The lines of a trace holding one of the texts (the last 300), to show
// what a failed case saw.
inline std::string TEST_sLinesWith(const std::string& out, std::initializer_list<const char*> texts) {
  std::vector<std::string> kept;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = std::min(out.find('\n', at), out.size());
    const std::string line = out.substr(at, end - at);
    for (const char* t : texts) {
      if (line.find(t) != std::string::npos) {
        kept.push_back(line);
        break;
      }
    }
    at = end + 1;
  }
  std::string text;
  for (size_t i = kept.size() > 300 ? kept.size() - 300 : 0; i < kept.size(); ++i) text += kept[i] + "\n";
  return text;
}
