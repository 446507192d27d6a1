// Service URLs and attribute lists taken apart, and the search filters that
// select services by their attributes.
#include <gtest/gtest.h>

#include <string>

#include "source/slp/slp.h"
#include "source/slp/slp_attr.h"

namespace {

// A URL with no port gives port 0, and the remainder keeps its leading slash. The parser refuses a
// port above 65535, a port with non-digits, an empty port, an empty host, text without a scheme
// and an empty scheme.
TEST(SlpText, ServiceUrlsParseIntoTheirParts) {
  struct {
    const char* url;
    SLPError err;
    const char* type;
    const char* host;
    int port;
    const char* part;
  } cases[] = {
      {"service:gpsStream.strelmon://192.168.1.20:50560/base", SLP_OK, "service:gpsStream.strelmon", "192.168.1.20",
       50560, "/base"},
      {"service:sonar.strelmon://10.0.0.1:0/NULL", SLP_OK, "service:sonar.strelmon", "10.0.0.1", 0, "/NULL"},
      {"service:printer:lpr://host", SLP_OK, "service:printer:lpr", "host", 0, ""},
      {"service:a://h:65535", SLP_OK, "service:a", "h", 65535, ""},
      {"service:a://h:65536", SLP_PARSE_ERROR, "", "", 0, ""},
      {"service:a://h:12x/", SLP_PARSE_ERROR, "", "", 0, ""},
      {"service:a://h:/", SLP_PARSE_ERROR, "", "", 0, ""},
      {"service:a:///path", SLP_PARSE_ERROR, "", "", 0, ""},
      {"no scheme", SLP_PARSE_ERROR, "", "", 0, ""},
      {"://h", SLP_PARSE_ERROR, "", "", 0, ""},
  };
  for (const auto& c : cases) {
    SLPSrvURL* p = nullptr;
    // ASSERT ends the test at the first wrong result code, so the field checks below never read
    // through the null pointer of a failed parse.
    ASSERT_EQ(SLPParseSrvURL(c.url, &p), c.err) << c.url;
    if (c.err != SLP_OK) {
      // A refused URL must leave the out pointer null, so the caller is handed nothing to release.
      EXPECT_EQ(p, nullptr);
      continue;
    }
    EXPECT_STREQ(p->s_pcSrvType, c.type) << c.url;
    EXPECT_STREQ(p->s_pcHost, c.host) << c.url;
    EXPECT_EQ(p->s_iPort, c.port) << c.url;
    // None of the cases names a network family, so every parsed URL is expected to report it
    // empty.
    EXPECT_STREQ(p->s_pcNetFamily, "") << c.url;
    EXPECT_STREQ(p->s_pcSrvPart, c.part) << c.url;
    SLPFree(p);
  }
}

// A tag is found regardless of case, so "PORT" finds "50560". An unknown tag and an empty tag both
// give a parse error rather than an empty value.
TEST(SlpText, AttributeValuesAreFoundByTag) {
  // The list ends with a comma, and the lookups must still succeed.
  const char* list = "(service=gpsStream),(instance=base),(address=192.168.1.20),(port=50560),";
  struct {
    const char* id;
    SLPError err;
    const char* value;
  } cases[] = {
      {"service", SLP_OK, "gpsStream"}, {"PORT", SLP_OK, "50560"}, {"address", SLP_OK, "192.168.1.20"},
      {"queue", SLP_PARSE_ERROR, nullptr}, {"", SLP_PARSE_ERROR, nullptr},
  };
  for (const auto& c : cases) {
    char* v = nullptr;
    EXPECT_EQ(SLPParseAttrs(list, c.id, &v), c.err) << c.id;
    if (c.value) {
      EXPECT_STREQ(v, c.value) << c.id;
    }
    SLPFree(v);
  }
  char* v = nullptr;
  // The value is returned whole, including its inner commas. A bare keyword following the pair
  // does not disturb the lookup.
  EXPECT_EQ(SLPParseAttrs("(a=1,2,3),flag", "a", &v), SLP_OK);
  EXPECT_STREQ(v, "1,2,3");
  SLPFree(v);
  // An unclosed pair and a pair with no '=' are both refused.
  EXPECT_EQ(SLPParseAttrs("(a=1", "a", &v), SLP_PARSE_ERROR);
  EXPECT_EQ(SLPParseAttrs("(a)", "a", &v), SLP_PARSE_ERROR);
}

TEST(SlpText, FiltersMatchTheAttributes) {
  // The result is dereferenced without a check, so this list must parse. The escaped value in
  // names keeps "b, c" as one value beside "a", as the cases below expect.
  auto attrs = *slp::ParseAttributes("(service=gpsStream),(instance=Base Unit),(port=50560),(names=a,b\\2c c),ready,");
  struct {
    const char* filter;
    // nullopt marks a malformed filter, which differs from a well-formed filter that does not
    // match.
    std::optional<bool> result;
  } cases[] = {
      {"", true},
      {"(service=gpsStream)", true},
      {"(SERVICE=GPSSTREAM)", true},
      {"(instance=base  unit)", true},
      {"(service=gps*)", true},
      {"(service=*Stream)", true},
      {"(service=g*s*m)", true},
      {"(service=x*)", false},
      {"(port=50560)", true},
      {"(port>=50561)", false},
      {"(port<=50560)", true},
      {"(names=b, c)", true},
      {"(names=a)", true},
      {"(ready=*)", true},
      {"(ready=1)", false},
      {"(missing=*)", false},
      {"(&(service=gpsStream)(port=50560))", true},
      {"(&(service=gpsStream)(port=1))", false},
      {"(|(port=1)(instance=base unit))", true},
      {"(!(port=1))", true},
      {" ( & (service=gpsStream) ) ", true},
      {"(service=gpsStream", std::nullopt},
      {"service=gpsStream", std::nullopt},
      {"(&)", std::nullopt},
      {"(=x)", std::nullopt},
      {"(a=b))", std::nullopt},
      {"(!)", std::nullopt},
  };
  // Matching ignores case and treats runs of spaces as one. A wildcard may sit at the start, the
  // end or the middle. A multi-valued attribute matches when any one of its values does. "=*"
  // tests only that a tag is present, so a keyword matches it but not "=1".
  for (const auto& c : cases) EXPECT_EQ(slp::MatchFilter(c.filter, attrs), c.result) << c.filter;
  // Nesting beyond the bound is refused, not recursed into.
  std::string deep;
  // The filter is 100 negations nested around a single term. The matcher must call it malformed
  // instead of evaluating it.
  for (int i = 0; i < 100; ++i) deep += "(!";
  deep += "(a=b)";
  for (int i = 0; i < 100; ++i) deep += ")";
  EXPECT_EQ(slp::MatchFilter(deep, attrs), std::nullopt);
}

TEST(SlpText, AttributeSelectionByTags) {
  auto attrs = *slp::ParseAttributes("(service=x),(instance=y),(port=1),flag");
  // An empty tag list selects every attribute.
  EXPECT_EQ(slp::SelectAttributes(attrs, ""), "(service=x),(instance=y),(port=1),flag");
  // Tags may be separated by a comma and spaces, and they match regardless of case.
  EXPECT_EQ(slp::SelectAttributes(attrs, "port, FLAG"), "(port=1),flag");
  // "*ce" matches by suffix, selecting both service and instance.
  EXPECT_EQ(slp::SelectAttributes(attrs, "*ce"), "(service=x),(instance=y)");
  // When no tag matches, the result is an empty string, not an error.
  EXPECT_EQ(slp::SelectAttributes(attrs, "none"), "");
}

}  // namespace
