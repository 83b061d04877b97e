// Replies on a kept-alive HTTP/1.1 connection against a loopback peer that plays the server:
// where each reply ends (interim replies, trailers, bodiless replies, bytes past the length,
// chunk framing that does not hold) and whether the next request on the connection is read
// whole, through the blocking calls.
#include <gtest/gtest.h>

#include <QTimer>

#include "HttpSupport.h"
#include "ServingPeer.h"

namespace {
const std::string kGood = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ngood";
const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

std::string requestLine(const ServedRequest& r) { return r.head.substr(0, r.head.find("\r\n")); }

// How one blocking request ended.
struct Ended {
  int status = 0;
  std::string reason;
  int raised = -1;      // the EHttpException's code; -1 when the call returned
  bool hung = false;    // aborted after waiting in vain
  std::string body;     // what this request added to the stream
  int connection = -1;  // the peer's connection that carried its request
};

// A peer that answers /first as the case says and every other request with "good", and a
// client that asks it with HTTP/1.1.
struct KeptAlive {
  ServedAnswer first;
  ServingPeer peer{[this](const ServedRequest& r) {
    return requestLine(r).find(" /first ") != std::string::npos ? first : ServedAnswer{kGood};
  }};
  RecordingClient c;
  int cookies = 0;

  explicit KeptAlive(ServedAnswer answer) : first(std::move(answer)) {
    c.cli.SetRequestVer("1.1");
    c.cli.OnCookie = [this](TObject*, const AnsiString&, bool&) { ++cookies; };
  }

  // A blocking Get (or Head) of the path, aborted when it has not ended within 3 seconds.
  Ended ask(const std::string& path, THttpRequest type = httpGET) {
    bool hung = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      hung = true;
      c.cli.Abort();
    });
    guard.start(3000);
    const std::size_t before = c.body.data().size();
    const std::size_t asked = peer.requests().size();
    c.cli.URL = peer.url(path).c_str();
    Ended e;
    try {
      if (type == httpHEAD)
        c.cli.Head();
      else
        c.cli.Get();
    } catch (const EHttpException& x) {
      e.raised = x.ErrorCode;
    }
    guard.stop();
    e.status = c.cli.StatusCode();
    e.reason = c.cli.ReasonPhrase().str();
    e.hung = hung;
    e.body = c.body.data().substr(before);
    const auto requests = peer.requests();
    if (requests.size() > asked) e.connection = requests.back().connection;
    return e;
  }

  // The next request is answered whole, on the given connection of the peer.
  void expectNextReadWhole(int connection) {
    const Ended next = ask("/next");
    EXPECT_EQ(next.raised, -1) << next.reason;
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(next.body, "good");
    EXPECT_EQ(next.connection, connection);
  }

  int asked(const std::string& path) const {
    int n = 0;
    for (const ServedRequest& r : peer.requests())
      if (requestLine(r).find(" " + path + " ") != std::string::npos) ++n;
    return n;
  }
};
}  // namespace

// The fields of an interim reply act on nothing: no relocation, no closing, no challenge to
// answer, no cookie, no content type; only the final reply's fields count.
TEST(HttpKeptAlive, FieldsOfAnInterimReplyActOnNothing) {
  const std::string hello =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello";
  const std::string denied =
      "HTTP/1.1 401 Unauthorized\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n\r\n";
  const struct {
    const char* field;
    std::string final;
    int status;
  } cases[] = {
      {"Location: /evil", hello, 200},
      {"Location: http://127.0.0.1:1/evil", hello, 200},
      {"Connection: close", hello, 200},
      {"WWW-Authenticate: Basic realm=\"interim\"", denied, 401},
      {"Set-Cookie: from=interim", hello, 200},
      {"Content-Type: text/html", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.field);
    KeptAlive x({"HTTP/1.1 100 Continue\r\n" + std::string(k.field) + "\r\n\r\n" + k.final});
    x.c.cli.Username = "u";
    x.c.cli.Password = "p";
    const Ended e = x.ask("/first");
    EXPECT_EQ(e.status, k.status);
    EXPECT_EQ(e.body, k.status == 200 ? "hello" : "");
    EXPECT_EQ(x.c.count("LocationChange"), 0);
    EXPECT_EQ(x.cookies, 0);
    EXPECT_NE(x.c.cli.ContentType(), "text/html");
    EXPECT_EQ(x.asked("/first"), 1);
    EXPECT_EQ(x.asked("/evil"), 0);
    x.expectNextReadWhole(0);
  }
}

// The trailer after the last chunk is read to its empty line, however the bytes are cut into
// segments: the reply ends there and the next one on the connection is read whole.
TEST(HttpKeptAlive, TrailersAreReadToTheirEmptyLineWhateverTheSegments) {
  const std::string chunks = kChunkedHead + "5\r\nhello\r\n0\r\n";
  const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
  const struct {
    const char* name;
    ServedAnswer answer;
  } cases[] = {
      {"the empty line later", {chunks + "X-Sum: 1\r\n", ServedAnswer::Keep, 200, "\r\n"}},
      {"the last field later",
       {chunks + "X-One: 1\r\n", ServedAnswer::Keep, 200, "X-Two: 2\r\n\r\n"}},
      {"bare line feeds, the empty line later",
       {kChunkedHead + "5\nhello\n0\nX-Sum: 1\n", ServedAnswer::Keep, 200, "\n"}},
      {"no trailer, byte by byte after a 100",
       {interim + chunks + "\r\n", ServedAnswer::Keep, 0, "", 2}},
      {"a trailer, byte by byte after a 100",
       {interim + chunks + "X-Sum: 1\r\n\r\n", ServedAnswer::Keep, 0, "", 2}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    KeptAlive x(k.answer);
    const Ended e = x.ask("/first");
    EXPECT_EQ(e.raised, -1) << e.reason;
    EXPECT_EQ(e.status, 200);
    EXPECT_EQ(e.body, "hello");
    EXPECT_EQ(x.c.count("DocEnd"), 1);
    x.expectNextReadWhole(0);
  }
}

// What lenient servers send within the framing rules is read whole, and the connection goes
// on: size lines with leading zeros (up to 16 digits), capitals, a blank before the extension;
// several interim replies in a row; an HTTP/1.0 server that keeps the connection alive; a
// length beside the transfer coding identity, which changes nothing.
TEST(HttpKeptAlive, LenientButSoundFramingIsReadWholeAndTheConnectionKept) {
  const std::string length5 = "Content-Length: 5\r\n\r\nhello";
  const struct {
    std::string reply;
    const char* body;
  } cases[] = {
      {kChunkedHead + "0002\r\nhe\r\n3 ;ext=\"a b\"\r\nllo\r\n0000\r\n\r\n", "hello"},
      {kChunkedHead + "A\r\n0123456789\r\nB\r\nabcdefghijk\r\n0\r\n\r\n", "0123456789abcdefghijk"},
      {kChunkedHead + "0000000000000005\r\nhello\r\n0\r\n\r\n", "hello"},
      {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early "
       "Hints\r\nLink: </style.css>\r\n\r\nHTTP/1.1 200 OK\r\n" +
           length5,
       "hello"},
      {"HTTP/1.0 200 OK\r\nConnection: keep-alive\r\n" + length5, "hello"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n" + length5, "hello"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reply);
    KeptAlive x({k.reply});
    const Ended e = x.ask("/first");
    EXPECT_EQ(e.raised, -1) << e.reason;
    EXPECT_EQ(e.status, 200);
    EXPECT_EQ(e.body, k.body);
    x.expectNextReadWhole(0);
  }
}

// A size line that is not hex digits alone before its extension or its end, or has more than 16
// digits (leading zeros too, however many come), or chunk data that no line end follows, is no
// chunk: the request
// ends with an error of the client's own, what came before stays in the stream, and the
// connection is not used again. The peer keeps it open.
TEST(HttpKeptAlive, ChunkFramingThatDoesNotHoldEndsTheRequestAndTheConnection) {
  const struct {
    std::string chunks;
    const char* reason;
    const char* body;
  } cases[] = {
      {"-5\r\nhello\r\n0\r\n\r\n", "Bad chunk size", ""},
      {"zz\r\nhello\r\n0\r\n\r\n", "Bad chunk size", ""},
      {" 5\r\nhello\r\n0\r\n\r\n", "Bad chunk size", ""},
      {"5\r\nhello\r\n\r\n", "Bad chunk size", "hello"},
      {"5\r\nhello\r\n;x\r\n0\r\n\r\n", "Bad chunk size", "hello"},
      {"5\r\nhelloXY\r\n0\r\n\r\n", "Chunk data not followed by CR LF", "hello"},
      {"5\r\nhello\rX\r\n0\r\n\r\n", "Chunk data not followed by CR LF", "hello"},
      {"00000000000000005\r\nhello\r\n0\r\n\r\n", "Bad chunk size", ""},
      {"5\r\nhello\r\n" + std::string(4 << 20, '0') + "3\r\nabc\r\n0\r\n\r\n", "Bad chunk size",
       "hello"},
      {"5\r\nhello\r\n3;" + std::string(4 << 20, 'x') + "\r\nabc\r\n0\r\n\r\n", "Bad chunk size",
       "hello"},
      // Hex digits alone before the extension's ";" or the line's end.
      {"0x4\r\ngood\r\n0\r\n\r\n", "Bad chunk size", ""},
      {"5\r\nhello\r\n0x4\r\ngood\r\n0\r\n\r\n", "Bad chunk size", "hello"},
      {"4x\r\ngood\r\n0\r\n\r\n", "Bad chunk size", ""},
      {"4 x;y\r\ngood\r\n0\r\n\r\n", "Bad chunk size", ""},
      {"4\rx\r\ngood\r\n0\r\n\r\n", "Bad chunk size", ""},
      {"5\r\nhello\r\n0 \r\n\r\n", "Bad chunk size", "hello"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.chunks.substr(0, 40));
    KeptAlive x({kChunkedHead + k.chunks});
    const Ended e = x.ask("/first");
    EXPECT_FALSE(e.hung);
    EXPECT_EQ(e.raised, 404);
    EXPECT_EQ(e.status, 404);
    EXPECT_EQ(e.reason, k.reason);
    EXPECT_EQ(e.body, k.body);
    ASSERT_TRUE(pumpUntil([&] { return x.c.done == 1; }));
    EXPECT_EQ(x.c.doneErr, 404);
    x.expectNextReadWhole(1);
    x.expectNextReadWhole(1);
  }
}

// Bytes past a reply's length answer no request: the connection that carried them is not used
// again, whether they come with the body, while the client waits for nothing, or after the
// next request went out on it (that request then ends with an error, never as a reply
// without a status).
TEST(HttpKeptAlive, BytesPastTheLengthAreNeverReadAsTheNextReply) {
  const std::string hello = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
  const struct {
    const char* name;
    ServedAnswer answer;
    int waitMs;      // before the next request
    bool nextFails;  // the next request met the surplus
  } cases[] = {
      {"with the body", {hello + "EXTRA"}, 0, false},
      {"with the body, a line", {hello + "EXTRA\r\n"}, 0, false},
      {"while the client waits for nothing", {hello, ServedAnswer::Keep, 100, "EXTRA"}, 400, false},
      {"after the next request went out", {hello, ServedAnswer::Keep, 300, "EXTRA"}, 0, true},
      {"after the next request went out, lines",
       {hello, ServedAnswer::Keep, 300, "\r\nEXTRA\r\n"},
       0,
       true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    KeptAlive x(k.answer);
    const Ended e = x.ask("/first");
    EXPECT_EQ(e.status, 200);
    EXPECT_EQ(e.body, "hello");
    pumpFor(k.waitMs);
    if (k.nextFails) {
      const Ended met = x.ask("/next");
      EXPECT_FALSE(met.hung);
      EXPECT_EQ(met.raised, 404) << met.status << " " << met.reason;
      EXPECT_EQ(met.reason, "Bad status line");
      EXPECT_EQ(met.body, "");
    }
    x.expectNextReadWhole(1);
  }
}

// 1xx, 204 and 304 replies and replies to HEAD end at their empty line, whatever length or
// coding they name; the connection stays in use, but after a 101, which switches to a protocol
// the client never asked for.
TEST(HttpKeptAlive, BodilessRepliesEndAtTheirEmptyLineWhateverTheirLength) {
  const struct {
    const char* reply;
    THttpRequest type;
    int status;
    int nextConnection;
  } cases[] = {
      {"HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", httpGET, 204, 0},
      {"HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n", httpGET, 304, 0},
      {"HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", httpGET, 304, 0},
      {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", httpHEAD, 200, 0},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", httpHEAD, 200, 0},
      {"HTTP/1.1 101 Switching Protocols\r\nContent-Length: 5\r\n\r\n", httpGET, 101, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reply);
    KeptAlive x({k.reply});
    const Ended e = x.ask("/first", k.type);
    EXPECT_FALSE(e.hung);
    EXPECT_EQ(e.raised, -1) << e.reason;
    EXPECT_EQ(e.status, k.status);
    EXPECT_EQ(x.c.count("DocBegin"), 0);
    x.expectNextReadWhole(k.nextConnection);
  }
}

// A first line that is no status line is no reply, on a new connection as on a kept one: the
// request ends at once with an error of the client's own (the peer keeps the connection), and
// the next ones go on a new connection. A status line has a blank, exactly three digits from
// 100 to 599, then a blank or its end.
TEST(HttpKeptAlive, AReplyWithoutAStatusLineFailsOnNewAndKeptConnectionsAlike) {
  for (const std::string first : {"ICY 200 OK", "", "HTTP/1.1  200 OK", "HTTP/1.10 200 OK",
                                  "HTTP/1.1 2O0 OK", "HTTP/1.1 20 OK", "HTTP/1.1 099 Odd",
                                  "HTTP/1.1 600 Odd", "HTTP/1.1 2000 OK", "HTTP/1.1 200OK"}) {
    for (const bool kept : {false, true}) {
      SCOPED_TRACE("\"" + first + (kept ? "\" on a kept connection" : "\" on a new connection"));
      KeptAlive x({first + "\r\nContent-Length: 5\r\n\r\nhello"});
      if (kept) x.expectNextReadWhole(0);
      const Ended e = x.ask("/first");
      EXPECT_FALSE(e.hung);
      EXPECT_EQ(e.raised, 404);
      EXPECT_EQ(e.status, 404);
      EXPECT_EQ(e.reason, "Bad status line");
      EXPECT_EQ(e.body, "");
      x.expectNextReadWhole(1);
      x.expectNextReadWhole(1);
    }
  }
}

// Content-Length fields (one with a list, or several) that name one length frame the body by
// it, and the connection goes on; differing lengths leave the body's end unknown and fail the
// reply.
TEST(HttpKeptAlive, RepeatedContentLengthsNameOneLengthOrFailTheReply) {
  const struct {
    const char* fields;
    bool sound;
  } cases[] = {
      {"Content-Length: 5, 5\r\n", true},
      {"Content-Length: 5,5 , 5\r\n", true},
      {"Content-Length: 5\r\nContent-Length: 5\r\n", true},
      {"Content-Length: 5, 6\r\n", false},
      {"Content-Length: 5\r\nContent-Length: 6\r\n", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.fields);
    KeptAlive x({"HTTP/1.1 200 OK\r\n" + std::string(k.fields) + "\r\nhello"});
    const Ended e = x.ask("/first");
    EXPECT_FALSE(e.hung);
    EXPECT_EQ(e.raised, k.sound ? -1 : 404);
    EXPECT_EQ(e.reason, k.sound ? "OK" : "Content-Length values differ");
    EXPECT_EQ(e.body, k.sound ? "hello" : "");
    x.expectNextReadWhole(k.sound ? 0 : 1);
    x.expectNextReadWhole(k.sound ? 0 : 1);
  }
}

// A transfer coding that does not end in chunked leaves the body's end to the close, whatever
// length stands beside it; the next requests go on a new connection. Transfer-Encoding fields
// given more than once are one list, in their order.
TEST(HttpKeptAlive, ACodingNotEndingInChunkedIsReadUntilTheClose) {
  for (const char* codings :
       {"Transfer-Encoding: gzip\r\n", "Transfer-Encoding: chunked, gzip\r\n",
        "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n",
        "Transfer-Encoding: chunked\r\nX-Between: 1\r\nTransfer-Encoding: gzip\r\n"}) {
    SCOPED_TRACE(codings);
    KeptAlive x({"HTTP/1.1 200 OK\r\n" + std::string(codings) + "Content-Length: 5\r\n\r\nhello",
                 ServedAnswer::Close, 200, "WORLD"});
    const Ended e = x.ask("/first");
    EXPECT_FALSE(e.hung);
    EXPECT_EQ(e.raised, -1) << e.reason;
    EXPECT_EQ(e.status, 200);
    EXPECT_EQ(e.body, "helloWORLD");
    x.expectNextReadWhole(1);
    x.expectNextReadWhole(1);
  }
}

// An HTTP/1.0 reply without "Connection: keep-alive", one whose connection options name close
// among others (in one field or in several, in any order), an HTTP/1.0 reply with a transfer
// coding, keep-alive or not, and a reply framed both by chunks and by a length (read by its
// chunks) end their connection: the next request goes on a new one and is answered, though
// the server closes the old one a moment later.
TEST(HttpKeptAlive, AReplyThatDoesNotPersistEndsItsConnection) {
  const std::string length5 = "Content-Length: 5\r\n\r\nhello";
  const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
  for (const std::string& reply :
       {"HTTP/1.0 200 OK\r\n" + length5,
        "HTTP/1.1 200 OK\r\nConnection: close, keep-alive\r\n" + length5,
        "HTTP/1.1 200 OK\r\nConnection: TE,Close\r\n" + length5,
        "HTTP/1.1 200 OK\r\nConnection: close\r\nConnection: keep-alive\r\n" + length5,
        "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nX-Between: 1\r\nConnection: TE, close\r\n" +
            length5,
        "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nProxy-Connection: close\r\n" + length5,
        "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\n" + chunked,
        "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nTransfer-Encoding: identity\r\n" + length5,
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n" + chunked,
        "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 3\r\n" + chunked,
        "HTTP/1.1 200 OK\r\nContent-Length: 5, 6\r\nConnection: keep-alive\r\n" + chunked,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 5\r\n" + chunked}) {
    SCOPED_TRACE(reply);
    KeptAlive x({reply, ServedAnswer::Close, 300});
    const Ended e = x.ask("/first");
    EXPECT_EQ(e.raised, -1) << e.reason;
    EXPECT_EQ(e.body, "hello");
    x.expectNextReadWhole(1);
    x.expectNextReadWhole(1);
  }
}

// A Content-Length that is no number (alone, or as a list of one value) leaves the body's end
// unknown: the request ends at once with an error of the client's own, though the peer keeps
// the connection, and the next ones go on a new connection. Beside a transfer coding the
// length counts for nothing (but for ending the connection), and in a reply without a body it
// frames nothing.
TEST(HttpKeptAlive, AContentLengthThatIsNoNumberFailsTheReplyAtOnce) {
  const struct {
    const char* fields;
    THttpRequest type;
    const char* reason;  // nullptr: read whole
    const char* body;
  } cases[] = {
      {"Content-Length: +4\r\n", httpGET, "Bad Content-Length", ""},
      {"Content-Length: 0x4\r\n", httpGET, "Bad Content-Length", ""},
      {"Content-Length: 4 0\r\n", httpGET, "Bad Content-Length", ""},
      {"Content-Length: -4\r\n", httpGET, "Bad Content-Length", ""},
      {"Content-Length: \r\n", httpGET, "Bad Content-Length", ""},
      {"Content-Length: 4, x\r\n", httpGET, "Bad Content-Length", ""},
      {"Content-Length: 4\r\nContent-Length: four\r\n", httpGET, "Bad Content-Length", ""},
      {"Transfer-Encoding: identity\r\nContent-Length: +4\r\n", httpGET, "Bad Content-Length", ""},
      {"Transfer-Encoding: chunked\r\nContent-Length: +4\r\n", httpGET, nullptr, "good"},
      {"Content-Length: +4\r\n", httpHEAD, "Bad Content-Length", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.fields);
    const bool chunks = std::string(k.fields).find("chunked") != std::string::npos;
    KeptAlive x({"HTTP/1.1 200 OK\r\n" + std::string(k.fields) + "\r\n" +
                 (chunks ? "4\r\ngood\r\n0\r\n\r\n" : "good")});
    const Ended e = x.ask("/first", k.type);
    EXPECT_FALSE(e.hung);
    EXPECT_EQ(e.raised, k.reason ? 404 : -1) << e.reason;
    EXPECT_EQ(e.reason, k.reason ? k.reason : "OK");
    EXPECT_EQ(e.body, k.body);
    EXPECT_EQ(x.c.count("DocBegin"), k.reason ? 0 : 1);
    // Beside chunks, the length ends the connection after the reply.
    x.expectNextReadWhole(k.reason || chunks ? 1 : 0);
    x.expectNextReadWhole(k.reason || chunks ? 1 : 0);
  }
}

// A 301 or 302 whose body a transfer coding frames, in the segment of its head or later, has
// its body read to its end before the relocated request goes out: after the last chunk and
// trailer on the same connection, after the close (a coding that does not end in chunked) on
// a new one. That request and the next ones are answered there. So are they after a 302 whose
// connection ends with it (closed, or framed by chunks and a length): the new connection's own
// reply says whether it goes on, which it did not, and the next request went on a third.
TEST(HttpKeptAlive, TheBodyOfARelocationIsReadBeforeTheRelocatedRequest) {
  const std::string chunks = "5\r\nmoved\r\n0\r\n\r\n";
  const std::string fields = "Location: /moved\r\nTransfer-Encoding: chunked\r\n\r\n";
  const struct {
    const char* name;
    ServedAnswer answer;
    int connection;  // that carries the relocated request and the next ones
  } cases[] = {
      {"302, one segment", {"HTTP/1.1 302 Found\r\n" + fields + chunks}, 0},
      {"302, chunks later",
       {"HTTP/1.1 302 Found\r\n" + fields, ServedAnswer::Keep, 100, chunks},
       0},
      {"301, chunks later",
       {"HTTP/1.1 301 Moved Permanently\r\n" + fields, ServedAnswer::Keep, 100, chunks},
       0},
      {"302, a trailer later",
       {"HTTP/1.1 302 Found\r\n" + fields + "5\r\nmoved\r\n0\r\n", ServedAnswer::Keep, 100,
        "X-Sum: 1\r\n\r\n"},
       0},
      {"302, chunks beside a length",
       {"HTTP/1.1 302 Found\r\nContent-Length: 5\r\n" + fields + chunks},
       1},
      {"302 with close",
       {"HTTP/1.1 302 Found\r\nLocation: /moved\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
       1},
      {"302, gzip until the close",
       {"HTTP/1.1 302 Found\r\nLocation: /moved\r\nTransfer-Encoding: gzip\r\n\r\n",
        ServedAnswer::Close, 100, "moved"},
       1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    KeptAlive x(k.answer);
    const Ended e = x.ask("/first");
    EXPECT_FALSE(e.hung);
    EXPECT_EQ(e.raised, -1) << e.reason;
    EXPECT_EQ(e.status, 200);
    EXPECT_EQ(e.connection, k.connection);
    EXPECT_EQ(x.asked("/moved"), 1);
    EXPECT_EQ(e.body.substr(e.body.size() - std::min<std::size_t>(4, e.body.size())), "good");
    x.expectNextReadWhole(k.connection);
    x.expectNextReadWhole(k.connection);
  }
}
