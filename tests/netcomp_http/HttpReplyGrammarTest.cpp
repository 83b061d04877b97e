// The readers of a reply's head, each over the forms its grammar allows and forbids: the
// status line, the Content-Length fields, a chunk's size line and the lists of transfer
// codings and connection options.
#include <gtest/gtest.h>

#include <limits>

#include "netcomp/HttpProt.h"

TEST(HttpReplyGrammar, StatusLines) {
  const struct {
    const char* line;
    bool sound;
    const char* version = "";
    int status = 0;
    const char* reason = "";
  } cases[] = {
      {"HTTP/1.1 200 OK", true, "1.1", 200, "OK"},
      {"HTTP/1.0 404 Not Found", true, "1.0", 404, "Not Found"},
      {"HTTP/1.1 100 Continue", true, "1.1", 100, "Continue"},
      {"HTTP/1.1 599 Odd but within", true, "1.1", 599, "Odd but within"},
      {"HTTP/1.1 204", true, "1.1", 204, ""},   // no reason phrase at all
      {"HTTP/1.1 204 ", true, "1.1", 204, ""},  // an empty one
      {"HTTP/1.1 200  two blanks", true, "1.1", 200, " two blanks"},
      {"HTTP/1.1  200 OK", false},  // two blanks before the status
      {"HTTP/1.10 200 OK", false},
      {"HTTP/1.2 200 OK", false},
      {"HTTP/2 200 OK", false},
      {"HTTP/1.1 2O0 OK", false},  // a letter O
      {"HTTP/1.1 20 OK", false},
      {"HTTP/1.1 2000 OK", false},
      {"HTTP/1.1 200OK", false},
      {"HTTP/1.1 099 Odd", false},
      {"HTTP/1.1 600 Odd", false},
      {"HTTP/1.1 -20 OK", false},
      {"HTTP/1.1 +20 OK", false},
      {"HTTP/1.1\t200 OK", false},
      {"http/1.1 200 OK", false},
      {" HTTP/1.1 200 OK", false},
      {"HTTP/1.1 200\tOK", false},
      {"HTTP/1.1", false},
      {"HTTP/1.1 ", false},
      {"ICY 200 OK", false},
      {"", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    HttpStatusLine status{"x", 7, "y"};
    EXPECT_EQ(readStatusLine(k.line, status), k.sound);
    if (k.sound) {
      EXPECT_EQ(status.version, k.version);
      EXPECT_EQ(status.status, k.status);
      EXPECT_EQ(status.reason, k.reason);
    } else {
      EXPECT_EQ(status.status, 7);  // left as it was
    }
  }
}

// The values of all the Content-Length fields, joined as the client joins them.
TEST(HttpReplyGrammar, ContentLengths) {
  using R = ContentLengthReading;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    const char* values;
    R reading;
    std::int64_t length;
  } cases[] = {
      {"5", R::Length, 5},
      {"0", R::Length, 0},
      {" 5\t", R::Length, 5},
      {"005", R::Length, 5},
      {"5, 5", R::Length, 5},
      {"5,5 , 5", R::Length, 5},
      {"5, ", R::Length, 5},  // an empty element of a list counts for nothing
      {"2147483648", R::Length, 2147483648},
      {"9223372036854775807", R::Length, kMax},
      {"99999999999999999999", R::Length, kMax},  // past 63 bits: the most they count
      {"5, 6", R::Differing, -1},
      {"5, 05, 6", R::Differing, -1},
      {"+4", R::NotANumber, -1},
      {"-4", R::NotANumber, -1},
      {"0x4", R::NotANumber, -1},
      {"4 0", R::NotANumber, -1},
      {"4.0", R::NotANumber, -1},
      {"4;", R::NotANumber, -1},
      {"5, x", R::NotANumber, -1},
      {"5, 6, x", R::NotANumber, -1},
      {"", R::NotANumber, -1},
      {" , ", R::NotANumber, -1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string("\"") + k.values + "\"");
    const HttpContentLength length = readContentLength(k.values);
    EXPECT_EQ(length.reading, k.reading);
    EXPECT_EQ(length.length, k.length);
  }
}

// A size line as it stands before its line feed.
TEST(HttpReplyGrammar, ChunkSizes) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const struct {
    const char* line;
    bool sound;
    std::int64_t size = 0;
  } cases[] = {
      {"5", true, 5},
      {"5\r", true, 5},
      {"0", true, 0},
      {"a", true, 10},
      {"FfFf", true, 0xFFFF},
      {"0000000000000005", true, 5},  // 16 digits
      {"7FFFFFFFFFFFFFFF", true, kMax},
      {"5;name=value", true, 5},
      {"5;", true, 5},
      {"5 ;ext=\"a b\"\r", true, 5},
      {"5\t;x", true, 5},
      {"0x4", false},
      {"0x4\r", false},
      {"4x", false},
      {"4 x", false},
      {"4 ", false},
      {"4 \r", false},
      {" 4", false},
      {"-5", false},
      {"+5", false},
      {"g", false},
      {"", false},
      {"\r", false},
      {";ext", false},
      {"5\rX", false},
      {"5\r\r", false},
      {"00000000000000005", false},  // 17 digits
      {"8000000000000000", false},
      {"FFFFFFFFFFFFFFFF", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    std::int64_t size = -7;
    EXPECT_EQ(readChunkSize(k.line, size), k.sound);
    EXPECT_EQ(size, k.sound ? k.size : -7);
  }
}

TEST(HttpReplyGrammar, ListsOfCodingsAndOptions) {
  const struct {
    const char* codings;
    bool endsInChunked;
    bool framesTheBody;
  } codings[] = {
      {"chunked", true, true},
      {"Chunked", true, true},
      {"gzip, chunked", true, true},
      {"gzip,chunked ,", true, true},
      {"chunked, identity", false, true},
      {"chunked, gzip", false, true},
      {"identity", false, false},
      {"identity, identity", false, false},
      {"", false, false},
      {"xchunked", false, true},
  };
  for (const auto& k : codings) {
    SCOPED_TRACE(k.codings);
    EXPECT_EQ(codingsEndInChunked(k.codings), k.endsInChunked);
    EXPECT_EQ(codingsFrameTheBody(k.codings), k.framesTheBody);
  }
  EXPECT_TRUE(listHolds("close", "close"));
  EXPECT_TRUE(listHolds("keep-alive, Close", "close"));
  EXPECT_TRUE(listHolds("TE,close,", "close"));
  EXPECT_FALSE(listHolds("closed, enclose", "close"));
  EXPECT_FALSE(listHolds("", "close"));
}
