// How the HTTP client reads the parts of a reply's head that decide where the reply ends and
// whether its connection goes on: the status line, the Content-Length fields, a chunk's size
// line, and the lists of transfer codings and connection options. Each is read here alone,
// the same for every reply on every connection.
#include <cctype>
#include <limits>
#include <string_view>

#include "lib/SysUtils.h"
#include "netcomp/HttpProt.h"

namespace {
constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Calls visit with each element of a list (the values of a field given several times, joined
// by commas), trimmed; empty elements are left out, as a list may hold them.
template <class Visit>
void forEachElement(std::string_view list, Visit visit) {
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view element = trimmed(list.substr(0, comma));
    if (!element.empty()) visit(element);
    if (comma == std::string_view::npos) return;
    list.remove_prefix(comma + 1);
  }
}

bool equalsLetterCaseAside(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

bool readStatusLine(const AnsiString& Line, HttpStatusLine& Status) {
  const std::string& text = Line.str();
  // "HTTP/1.0" or "HTTP/1.1", a blank, three digits, then a blank or the line's end.
  if (text.size() < 12 || text.compare(0, 7, "HTTP/1.") != 0) return false;
  if ((text[7] != '0' && text[7] != '1') || text[8] != ' ') return false;
  if (!isDigit(text[9]) || !isDigit(text[10]) || !isDigit(text[11])) return false;
  if (text.size() > 12 && text[12] != ' ') return false;
  const int status = (text[9] - '0') * 100 + (text[10] - '0') * 10 + (text[11] - '0');
  if (status < 100 || status > 599) return false;
  Status.version = AnsiString(text.substr(5, 3));
  Status.status = status;
  Status.reason = text.size() > 13 ? AnsiString(text.substr(13)) : AnsiString();
  return true;
}

HttpContentLength readContentLength(const AnsiString& Values) {
  bool any = false, number = true, differ = false;
  std::int64_t length = -1;
  forEachElement(Values.str(), [&](std::string_view element) {
    any = true;
    std::int64_t value = 0;
    for (char c : element) {
      if (!isDigit(c)) {
        number = false;
        return;
      }
      // Past what 63 bits count: the largest they do, which no body reaches.
      const int digit = c - '0';
      value = value > (kMaxCount - digit) / 10 ? kMaxCount : value * 10 + digit;
    }
    if (length >= 0 && value != length) differ = true;
    length = value;
  });
  if (!any || !number) return {ContentLengthReading::NotANumber, -1};
  if (differ) return {ContentLengthReading::Differing, -1};
  return {ContentLengthReading::Length, length};
}

bool readChunkSize(std::string_view Line, std::int64_t& Size) {
  if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);  // the line's end
  std::size_t digits = 0;
  std::int64_t size = 0;
  for (; digits < Line.size() && hexValue(Line[digits]) >= 0; ++digits) {
    // Leading zeros count: a size line that never ends is no size.
    if (digits == kHttpMaxChunkSizeDigits || size > kMaxCount / 16) return false;
    size = size * 16 + hexValue(Line[digits]);
  }
  if (digits == 0) return false;
  std::string_view rest = Line.substr(digits);
  if (!rest.empty()) {
    // Blanks may stand before the extension's ";", nothing else; the extension is not read.
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || rest.front() != ';') return false;
  }
  Size = size;
  return true;
}

bool listHolds(const AnsiString& List, std::string_view Element) {
  bool found = false;
  forEachElement(List.str(), [&](std::string_view element) {
    if (equalsLetterCaseAside(element, Element)) found = true;
  });
  return found;
}

bool codingsEndInChunked(const AnsiString& Codings) {
  bool chunked = false;
  forEachElement(Codings.str(), [&](std::string_view coding) {
    chunked = equalsLetterCaseAside(coding, "chunked");
  });
  return chunked;
}

bool codingsFrameTheBody(const AnsiString& Codings) {
  bool frames = false;
  forEachElement(Codings.str(), [&](std::string_view coding) {
    if (!equalsLetterCaseAside(coding, "identity")) frames = true;
  });
  return frames;
}
