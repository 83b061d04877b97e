#include <gtest/gtest.h>

#include "netcomp/NetUrl.h"

namespace {

struct UrlCase {
  const char* url;
  const char* base;
  const char *proto, *user, *pass, *host, *port, *path;
};

TEST(ParseURL, TableOfCases) {
  static const UrlCase kCases[] = {
      {"http://joe:secret@www.host.com:8080/dir/page.htm?a=1", "", "http", "joe", "secret",
       "www.host.com", "8080", "/dir/page.htm?a=1"},
      {"HTTP://Host/x", "", "http", "", "", "Host", "", "/x"},
      {"ht tp://host/x", "", "http", "", "", "ht tp", "", "//host/x"},
      {"www.host.com", "", "", "", "", "www.host.com", "", ""},
      {"host?q=1", "", "", "", "", "host", "", "?q=1"},
      {"./d.htm", "/a/b/c.htm", "", "", "", "", "", "/a/b/d.htm"},
      {"../d.htm", "/a/b/c.htm", "", "", "", "", "", "/a/d.htm"},
      {"../../d.htm", "/a/b/c.htm", "", "", "", "", "", "/d.htm"},
      {"../../../d.htm", "/a/b/c.htm", "", "", "", "", "", "/d.htm"},
      {"./d.htm", "c.htm", "", "", "", "", "", "/d.htm"},
      {"/only/path?x", "/base", "http", "", "", "", "", "/only/path?x"},
      {"mailto:joe@host.com", "", "mailto", "joe", "", "host.com", "", ""},
      {"http://u:p:w@h:81/", "", "http", "u", "p:w", "h", "81", "/"},
      {"http://h:1:2/x", "", "http", "", "", "h:1", "2", "/x"},
      {"http://u@h/x", "", "http", "u", "", "h", "", "/x"},
      {"http:page.htm", "", "http", "", "", "", "", "page.htm"},
      {"//host:81/p", "", "http", "", "", "host", "81", "/p"},
      {"", "/kept", "", "", "", "", "", ""},
  };
  for (const UrlCase& c : kCases) {
    AnsiString proto = "x", user = "x", pass = "x", host = "x", port = "x", path = c.base;
    ParseURL(c.url, proto, user, pass, host, port, path);
    EXPECT_EQ(proto, c.proto) << c.url;
    EXPECT_EQ(user, c.user) << c.url;
    EXPECT_EQ(pass, c.pass) << c.url;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
  }
}

TEST(Posn, CountsFromLeftAndLast) {
  EXPECT_EQ(Posn("/", "/a/b/c", -1), 5);
  EXPECT_EQ(Posn("/", "abc", -1), 0);
  EXPECT_EQ(Posn("/", "/a/b/c", 2), 3);
  EXPECT_EQ(Posn("aa", "aaa", 2), 2);  // each search starts one past the previous start
  EXPECT_EQ(Posn("/", "/a", 3), 4);    // two missing: length + 2
  EXPECT_EQ(Posn("/", "/a", 0), 0);
}

TEST(UrlEncoding, EncodeAndDecode) {
  EXPECT_EQ(UrlEncode("a b~Z9"), "a%20b%7EZ9");
  EXPECT_EQ(UrlEncode("\xE9"), "%E9");
  EXPECT_EQ(UrlDecode("a+b%41%7e&c=d"), "a bA~");
  // A "%" without two characters after it is kept, never read past the end.
  EXPECT_EQ(UrlDecode("50%"), "50%");
  EXPECT_EQ(UrlDecode("5%4"), "5%4");
}

TEST(HexDigits, DigitFunctions) {
  EXPECT_TRUE(IsDigit('7'));
  EXPECT_FALSE(IsDigit('a'));
  EXPECT_TRUE(IsXDigit('f') && IsXDigit('F') && IsXDigit('0'));
  EXPECT_FALSE(IsXDigit('g'));
  EXPECT_EQ(XDigit('f'), 15);
  EXPECT_EQ(XDigit('F'), 15);
  EXPECT_EQ(XDigit('9'), 9);
  EXPECT_EQ(htoin(" 1A", 3), 26);
  EXPECT_EQ(htoin("1AZ", 3), 26);
  EXPECT_EQ(htoin("zz", 2), 0);
  EXPECT_EQ(htoi2("ff0"), 255);
}

}  // namespace
