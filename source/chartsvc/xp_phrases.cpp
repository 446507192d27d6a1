// The language-independent phrases: a class's description, the object's
// name and attribute values in parentheses, in the current language's words.
#include "source/chartsvc/xp_phrases.h"

namespace xp {

// The value is copied only when present; otherwise it stays zero-initialised, so its enum reads 0,
// and entry is whatever bFind left.
VALUE valueOf(UINT cls, UINT attribute, const XP_OBJ_DESCR* d) {
  VALUE v{};
  v.code = attribute;
  SINT e = 0;
  v.present = bFind(cls, attribute, d, &e);
  v.entry = e;
  if (v.present) v.value = d->unObjValue[e];
  return v;
}

NAME nameOf(UINT cls, const XP_OBJ_DESCR* d) {
  NAME n;
  // False with an empty text when the object has no OBJNAM.
  n.present = bName(cls, d, n.text);
  return n;
}

namespace {

// Appends into one fixed XP_TEXT_SIZE buffer through vCat; each call returns the builder, so a
// phrase reads left to right.
class TEXT {
 public:
  TEXT() { m_acText[0] = '\0'; }
  TEXT& add(const char* s) {
    vCat(m_acText, s);
    return *this;
  }
  // Only the code's low byte selects the class text, as in pcAttributeName.
  TEXT& cls(UINT code) { return add(xp_ch2_GetS57CodeTextShortDescription((SINT)(code & 0xFF))); }
  TEXT& name(const NAME& n) {
    if (!n.present) return *this;
    // A name already starting with a quote is added as it is; any other gets a space and quotes
    // around it.
    if (n.text[0] == '"') return add(n.text);
    return add(" \"").add(n.text).add("\"");
  }
  TEXT& value(UINT cls, const VALUE& v) {
    char t[XP_TEXT_SIZE];
    // Rendered by xp_getstring_from_attrib_value, so its first letter is lowered except for
    // O_PSGIIO.
    xp_getstring_from_attrib_value(cls, v.code, &v.value, t);
    return add(t);
  }
  void copyTo(char* out) const { vCopy(out, m_acText); }

 private:
  char m_acText[XP_TEXT_SIZE];
};

struct MEASURE {
  char number[XP_TEXT_SIZE];
  char unit[XP_TEXT_SIZE];
  U32 status;
  // Converts at construction; an entry of -1 gives "0" and an empty unit.
  MEASURE(const XP_OBJ_DESCR* d, SINT entry) {
    number[0] = unit[0] = '\0';
    status = xp_ConvertUnits(d, entry, number, unit);
  }
};

const char* pcAttributeName(UINT code) { return xp_GetExtendS57AttributeEncodingText((SINT)(code & 0xFF)); }

}  // namespace

// Class and name, then in parentheses the category, the measured value with its attribute name and
// converted unit, and a third value; the status is the conversion's.
U32 xp_lang_idependent_phrase01(UINT cls, const XP_OBJ_DESCR* d, const NAME& name, const VALUE& category,
                                const VALUE& measured, const VALUE& third, char* out) {
  TEXT t;
  U32 st = XP_OK;
  t.cls(cls).name(name).add(" (");
  if (category.present) t.value(cls, category);
  if (measured.present) {
    const MEASURE m(d, measured.entry);
    st = m.status;
    t.add(", ").add(pcAttributeName(measured.code)).add(":").add(m.number).add(" ").add(m.unit);
  }
  if (third.present) t.add(", ").value(cls, third);
  t.add(")").copyTo(out);
  return st;
}

// Each status overwrites the last, so the second measure's conversion decides the result.
U32 xp_lang_idependent_phrase02(UINT cls, const XP_OBJ_DESCR* d, const NAME& name, const VALUE& first,
                                const VALUE& second, char* out) {
  TEXT t;
  U32 st = XP_OK;
  t.cls(cls).name(name).add(" (");
  if (first.present) {
    const MEASURE m(d, first.entry);
    st = m.status;
    t.add(pcAttributeName(first.code)).add(":").add(m.number).add(" ").add(m.unit);
  }
  if (second.present) {
    const MEASURE m(d, second.entry);
    st = m.status;
    t.add(", ").add(pcAttributeName(second.code)).add(":").add(m.number).add(" ").add(m.unit);
  }
  t.add(")").copyTo(out);
  return st;
}

U32 xp_lang_idependent_phrase03(UINT cls, const XP_OBJ_DESCR* d, const NAME& name, const VALUE& first,
                                const VALUE& second, const VALUE& unit, char* out) {
  TEXT t;
  // Built even when first is absent, because its unit closes the phrase; with entry -1 that unit
  // is empty. The range reads first-second, and the status is the last conversion's.
  const MEASURE m1(d, first.present ? first.entry : -1);
  U32 st = m1.status;
  t.cls(cls).name(name).add(" (");
  if (first.present) t.add(m1.number);
  if (second.present) {
    const MEASURE m2(d, second.entry);
    st = m2.status;
    t.add("-").add(m2.number);
  }
  if (unit.present) t.add(" ").value(cls, unit);
  t.add(" ").add(m1.unit).add(")").copyTo(out);
  return st;
}

// The value comes before the name, and there is no class text.
U32 xp_lang_idependent_phrase04(UINT cls, const NAME& name, const VALUE& v, char* out) {
  TEXT t;
  if (v.present) t.value(cls, v);
  t.name(name).copyTo(out);
  return XP_OK;
}

U32 xp_lang_idependent_phrase05(UINT cls, const NAME& name, const VALUE& v, char* out) {
  TEXT t;
  t.cls(cls).name(name);
  if (v.present) t.add(" (").value(cls, v).add(")");
  t.copyTo(out);
  return XP_OK;
}

U32 xp_lang_idependent_phrase06(UINT cls, const NAME& name, const VALUE& first, const VALUE& second, char* out) {
  TEXT t;
  t.cls(cls).name(name).add(" (");
  if (first.present) t.value(cls, first);
  if (first.present && second.present) t.add(", ");
  if (second.present) t.value(cls, second);
  t.add(")").copyTo(out);
  return XP_OK;
}

U32 xp_lang_idependent_phrase07(UINT cls, const XP_OBJ_DESCR* d, const NAME& name, const VALUE& measured,
                                const VALUE& unit, char* out) {
  TEXT t;
  // Built with -1 when absent, so the phrase then ends with an empty unit.
  const MEASURE m(d, measured.present ? measured.entry : -1);
  t.cls(cls).name(name).add(" (");
  if (measured.present) t.add(m.number);
  if (unit.present) t.add(" ").value(cls, unit);
  t.add(" ").add(m.unit).add(")").copyTo(out);
  return m.status;
}

// Builder for slots that have no text.
U32 xp_lang_idependent_phrase08(char* out) {
  out[0] = '\0';
  return XP_OK;
}

U32 xp_lang_idependent_phrase09(UINT cls, const NAME& name, char* out) {
  char t[XP_TEXT_SIZE] = "";
  vCat(t, xp_ch2_GetS57CodeTextShortDescription((SINT)(cls & 0xFF)));
  if (name.present) {
    const size_t len = strlen(t), nameLength = strnlen(name.text, XP_TEXT_SIZE);
    // Keeps the text at 1020 characters before the closing quote: with a 1010-character class text
    // and a 30-character unquoted name, at is 1012, 8 characters are kept and the quote ends at
    // 1021.
    const bool bLong = len + nameLength > 1020;
    if (name.text[0] == '"') {
      vCatN(t, name.text, bLong ? (len < 1020 ? 1020 - len : 0) : nameLength);
    } else {
      vCat(t, " \"");
      const size_t at = strlen(t);
      vCatN(t, name.text, bLong ? (at < 1020 ? 1020 - at : 0) : nameLength);
      vCat(t, "\"");
    }
  }
  vCopy(out, t);
  return XP_OK;
}

U32 xp_lang_idependent_phrase10(UINT cls, const VALUE& first, const NAME& name, const VALUE& second, char* out) {
  TEXT t;
  if (first.present) t.value(cls, first);
  t.name(name);
  if (second.present) t.add(" (").value(cls, second).add(")");
  t.copyTo(out);
  return XP_OK;
}

U32 xp_lang_idependent_phrase11(const XP_OBJ_DESCR* d, char* out) {
  TEXT t;
  t.add(xp_GetLangSystemTextResourcesString(1408));
  const VALUE w = valueOf(O_UWTROC, A_WATLEV, d);
  // The enum reads 0 when WATLEV is absent, which fails the test anyway; only levels 3, 4 and 5
  // are added.
  const UCHAR level = w.value.unAttributeValue.ucEnum;
  if (w.present && (level == 3 || level == 4 || level == 5)) t.add(" (").value(O_UWTROC, w).add(")");
  t.copyTo(out);
  return XP_OK;
}

// The value alone, with no class or name; empty when absent.
U32 xp_lang_idependent_phrase12(UINT cls, const VALUE& v, char* out) {
  TEXT t;
  if (v.present) t.value(cls, v);
  t.copyTo(out);
  return XP_OK;
}

}  // namespace xp
