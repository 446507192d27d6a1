/*
 * Parses SLP attribute lists into Attribute records, then answers tag selections and LDAP-style
 * filters against them. Fold and WildcardMatch are the shared steps. Tags are stored folded in
 * both item forms, so tag lookups compare folded text. Values stay raw until filter time, when
 * they are unescaped and folded. SelectAttributes echoes each item's stored text, and MatchFilter
 * runs a recursive-descent parser that evaluates as it parses, so one pass both checks the filter
 * and answers it.
 */
#include "source/slp/slp_attr.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace slp {

// Trims both ends, turns each inner run of white space into one space and lower-cases the rest, so
// "  Foo \t Bar " becomes "foo bar" and an all-space string becomes "".
std::string Fold(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isspace((unsigned char)s[b])) ++b;
  while (e > b && isspace((unsigned char)s[e - 1])) --e;
  std::string out;
  out.reserve(e - b);
  bool space = false;
  for (size_t i = b; i < e; ++i) {
    unsigned char c = (unsigned char)s[i];
    if (isspace(c)) {
      space = true;
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back((char)tolower(c));
  }
  return out;
}

// Each comma-separated item is folded and empty ones are dropped, so "a, ,B," gives {"a","b"} and
// "" gives an empty vector.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> out;
  size_t start = 0;
  // The "<=" lets the loop visit the text after the last comma, or the whole text when there is
  // none; start then becomes size()+1 and the loop ends.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string item = Fold(list.substr(start, comma - start));
    if (!item.empty()) out.push_back(std::move(item));
    start = comma + 1;
  }
  return out;
}

// Example "a*c" against "ABC": 'a' matches, the star records pattern position 1 and text position
// 1, 'c' fails against 'B', so the star absorbs one more character and 'c' matches 'C', giving
// true.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one back-tracking point: linear in practice.
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && tolower((unsigned char)pattern[p]) == tolower((unsigned char)text[t])) {
      ++p, ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Values of a parenthesised item are split on every comma and kept raw, with their spaces and any
// empty values. An empty or all-comma list yields an empty vector, not nullopt.
std::optional<std::vector<Attribute>> ParseAttributes(std::string_view list) {
  std::vector<Attribute> out;
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && (list[i] == ',' || isspace((unsigned char)list[i]))) ++i;
    if (i >= list.size()) break;
    Attribute a;
    if (list[i] == '(') {
      // The first ')' closes the item, so a value cannot contain ')', and any '(' inside it is
      // refused.
      size_t close = list.find(')', i);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view inner = list.substr(i + 1, close - i - 1);
      if (inner.find('(') != std::string_view::npos) return std::nullopt;
      size_t eq = inner.find('=');
      if (eq == std::string_view::npos) return std::nullopt;
      a.tag = Fold(inner.substr(0, eq));
      if (a.tag.empty()) return std::nullopt;
      std::string_view values = inner.substr(eq + 1);
      size_t s = 0;
      while (true) {
        size_t comma = values.find(',', s);
        // A trailing comma adds an empty last value; with no comma the whole remainder is one
        // value.
        a.values.emplace_back(values.substr(s, comma == std::string_view::npos ? std::string_view::npos : comma - s));
        if (comma == std::string_view::npos) break;
        s = comma + 1;
      }
      // The text keeps the item exactly as written, parentheses included, for SelectAttributes to
      // echo.
      a.text.assign(list.substr(i, close - i + 1));
      i = close + 1;
    } else {
      size_t end = i;
      while (end < list.size() && list[end] != ',') {
        // A keyword runs to the next comma, and any parenthesis in it makes the whole list
        // invalid.
        if (list[end] == '(' || list[end] == ')') return std::nullopt;
        ++end;
      }
      a.keyword = true;
      a.tag = Fold(list.substr(i, end - i));
      // For a keyword, the text is the folded tag, not the original spelling.
      a.text = a.tag;
      i = end;
    }
    out.push_back(std::move(a));
  }
  return out;
}

// Output follows the order of attrs, and each item appears at most once even when several wanted
// tags match it; the result is "" when nothing matches.
std::string SelectAttributes(const std::vector<Attribute>& attrs, std::string_view tags) {
  std::vector<std::string> wanted = SplitList(tags);
  std::string out;
  for (const Attribute& a : attrs) {
    bool take = wanted.empty();
    for (const std::string& w : wanted) take = take || WildcardMatch(w, a.tag);
    if (!take) continue;
    if (!out.empty()) out.push_back(',');
    out += a.text;
  }
  return out;
}

namespace {

// Replaces the "\xx" escapes of attribute values and filter values.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An escape needs a backslash followed by two hex digits, so "\2c" becomes the single byte
    // 0x2c; any other backslash is copied unchanged.
    if (s[i] == '\\' && i + 2 < s.size() && isxdigit((unsigned char)s[i + 1]) &&
        isxdigit((unsigned char)s[i + 2])) {
      out.push_back((char)strtol(std::string(s.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The whole string must be a base-10 number. Trailing characters, or a value that strtoll reports
// through errno as out of range, give false, and "" is refused before strtoll runs.
bool ParseInt(const std::string& s, long long& v) {
  if (s.empty()) return false;
  char* end;
  errno = 0;
  v = strtoll(s.c_str(), &end, 10);
  return *end == 0 && errno == 0;
}

// pos_ walks f_ once, and each filter() call consumes one parenthesised filter with its closing
// ')'; any syntax error comes back up the recursion as nullopt. attrs_ refers to the caller's
// vector, which must outlive the parser.
class FilterParser {
 public:
  FilterParser(std::string_view f, const std::vector<Attribute>& attrs) : f_(f), attrs_(attrs) {}

  std::optional<bool> Run() {
    skipSpace();
    if (pos_ == f_.size()) return true;
    std::optional<bool> r = filter(0);
    skipSpace();
    // Text left after the outermost filter makes the whole filter invalid rather than ignored.
    if (!r || pos_ != f_.size()) return std::nullopt;
    return r;
  }

 private:
  void skipSpace() {
    while (pos_ < f_.size() && isspace((unsigned char)f_[pos_])) ++pos_;
  }

  std::optional<bool> filter(int depth) {
    if (depth > 32) return std::nullopt;  // nesting bound: no deep recursion on hostile input
    skipSpace();
    if (pos_ >= f_.size() || f_[pos_] != '(') return std::nullopt;
    ++pos_;
    skipSpace();
    if (pos_ >= f_.size()) return std::nullopt;
    std::optional<bool> r;
    char c = f_[pos_];
    if (c == '&' || c == '|') {
      ++pos_;
      bool all = c == '&';
      bool acc = all;
      int n = 0;
      skipSpace();
      // Every subfilter is parsed and evaluated even after the result is settled, so a syntax
      // error late in the filter still gives nullopt rather than false.
      while (pos_ < f_.size() && f_[pos_] == '(') {
        std::optional<bool> sub = filter(depth + 1);
        if (!sub) return std::nullopt;
        acc = all ? (acc && *sub) : (acc || *sub);
        ++n;
        skipSpace();
      }
      // "(&)" and "(|)" with no subfilters are refused.
      if (n == 0) return std::nullopt;
      r = acc;
    } else if (c == '!') {
      ++pos_;
      std::optional<bool> sub = filter(depth + 1);
      if (!sub) return std::nullopt;
      r = !*sub;
    } else {
      r = item();
      if (!r) return std::nullopt;
    }
    skipSpace();
    if (pos_ >= f_.size() || f_[pos_] != ')') return std::nullopt;
    ++pos_;
    return r;
  }

  // Reads one "tag op value" comparison up to the first ')' and leaves pos_ on that ')', which
  // filter() then consumes.
  std::optional<bool> item() {
    size_t close = f_.find(')', pos_);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view body = f_.substr(pos_, close - pos_);
    if (body.find('(') != std::string_view::npos) return std::nullopt;
    size_t eq = body.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    char op = '=';
    size_t tagEnd = eq;
    // The character before '=' picks the operator: "<=", ">=" and "~=" give '<', '>' and '~';
    // anything else is equality.
    if (body[eq - 1] == '<' || body[eq - 1] == '>' || body[eq - 1] == '~') {
      op = body[eq - 1];
      tagEnd = eq - 1;
    }
    std::string tag = Fold(body.substr(0, tagEnd));
    std::string raw = Fold(body.substr(eq + 1));
    if (tag.empty()) return std::nullopt;
    pos_ = close;

    const Attribute* a = nullptr;
    // When several attributes share the tag, the last one wins.
    for (const Attribute& x : attrs_)
      if (x.tag == tag) a = &x;
    // An unknown tag is a non-match, not a parse error.
    if (!a) return false;
    // "(tag=*)" tests presence, and it is the only test a keyword can pass.
    if (op == '=' && raw == "*") return true;  // presence
    if (a->keyword) return false;
    std::string want = Unescape(raw);
    long long wantInt = 0;
    bool numeric = ParseInt(want, wantInt);
    for (const std::string& v : a->values) {
      std::string have = Fold(Unescape(v));
      long long haveInt;
      // Numbers compare as numbers only when both sides parse. With '<', want "10" and have "9"
      // give 9 <= 10, which is true; the string comparison "9" <= "10" would be false.
      bool bothInt = numeric && ParseInt(have, haveInt);
      switch (op) {
        case '=':
          // Non-numeric equality allows '*' wildcards in the wanted value, while '~' needs the
          // folded texts to be equal.
          if (bothInt ? haveInt == wantInt : WildcardMatch(want, have)) return true;
          break;
        case '~':
          if (have == want) return true;
          break;
        case '<':
          if (bothInt ? haveInt <= wantInt : have <= want) return true;
          break;
        case '>':
          if (bothInt ? haveInt >= wantInt : have >= want) return true;
          break;
      }
    }
    // Reached only when no value satisfied the operator.
    return false;
  }

  std::string_view f_;
  const std::vector<Attribute>& attrs_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<bool> MatchFilter(std::string_view filter, const std::vector<Attribute>& attrs) {
  return FilterParser(filter, attrs).Run();
}

}  // namespace slp
