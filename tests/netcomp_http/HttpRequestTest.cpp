// The request side against a scripted loopback peer: the exact head and body bytes, the
// document name, the proxy form, the refusals and the client's own failure codes.
#include <gtest/gtest.h>

#include "HttpSupport.h"
#include "Peer.h"
#include "ScriptedPeer.h"
#include "ServingPeer.h"

namespace {
const std::string kAccept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
const std::string kOkReply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

std::string base(int port) { return "http://127.0.0.1:" + std::to_string(port); }
}  // namespace

TEST(HttpRequest, PortalSettingsSendTheRequestLineAcceptAgentAndHostOnly) {
  const std::string head =
      "GET /time/offset.htm HTTP/1.0\r\n" + kAccept + "User-Agent: Tarnwick\r\nHost: 127.0.0.1:";
  // Ephemeral ports have five digits, so the head's length is known before the peer listens.
  ScriptedPeer peer({expectBytes(head.size() + 5 + 4), reply(kOkReply), hangUp()});
  ASSERT_GE(peer.port(), 10000);
  const std::string wanted = head + std::to_string(peer.port()) + "\r\n\r\n";
  RecordingClient c;
  c.cli.Agent = "Tarnwick";
  ASSERT_TRUE(c.get(base(peer.port()) + "/time/offset.htm"));
  EXPECT_EQ(peer.received(), wanted);
  EXPECT_EQ(c.cli.StatusCode(), 200);
  EXPECT_EQ(c.cli.DocName(), "offset.htm");
  EXPECT_EQ(c.body.data(), "ok");
  EXPECT_EQ(c.doneType, httpGET);
  EXPECT_EQ(c.doneErr, 0);
}

TEST(HttpRequest, PostSendsTypeAndLengthFromTheStreamPositionThenThoseBytes) {
  const auto headFor = [](int port) {
    return "POST /form HTTP/1.0\r\n" + kAccept +
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "User-Agent: Mozilla/4.0 (compatible; NetComp)\r\nHost: 127.0.0.1:" +
           std::to_string(port) + "\r\nContent-Length: 6\r\n\r\n456789";
  };
  ScriptedPeer peer({expectBytes(headFor(10000).size()), reply(kOkReply), hangUp()});
  RecordingClient c;
  StringStream sent("0123456789");
  sent.Seek(4, soFromBeginning);
  c.cli.SendStream = &sent;
  c.cli.URL = (base(peer.port()) + "/form").c_str();
  c.cli.PostASync();
  ASSERT_TRUE(c.waitDone());
  EXPECT_EQ(peer.received(), headFor(peer.port()));
  EXPECT_EQ(c.cli.SentBodyCount(), 6);
}

TEST(HttpRequest, ProxyGetsTheWholeUrlAndTheHostLineTheUrlsHostAlone) {
  const std::string expected = "GET http://example.com/a/b.htm HTTP/1.0\r\n" + kAccept +
                               "User-Agent: Mozilla/4.0 (compatible; NetComp)\r\n"
                               "Host: example.com\r\n\r\n";
  ScriptedPeer peer({expectBytes(expected.size()), reply(kOkReply), hangUp()});
  RecordingClient c;
  c.cli.Proxy = "127.0.0.1";
  c.cli.ProxyPort = std::to_string(peer.port()).c_str();
  ASSERT_TRUE(c.get("http://example.com/a/b.htm"));
  EXPECT_EQ(peer.received(), expected);
  EXPECT_EQ(c.cli.DocName(), "b.htm");
}

TEST(HttpRequest, DocumentNamesAndCredentialsComeFromTheUrl) {
  struct Case {
    const char* url;
    const char* docName;
  } cases[] = {{"http://127.0.0.1", "document.htm"},
               {"http://127.0.0.1/dir/", "document.htm"},
               {"http://127.0.0.1/cgi/script.cgi?x=1/2", "script.cgi"},
               {"http://127.0.0.1/a/page.htm", "page.htm"}};
  for (const auto& k : cases) {
    RecordingClient c;
    c.cli.Username = "kept";
    c.cli.URL = k.url;
    c.cli.GetASync();
    EXPECT_EQ(c.cli.DocName(), k.docName) << k.url;
    EXPECT_EQ(c.cli.Username, "kept") << k.url;
    c.cli.Abort();
    EXPECT_TRUE(c.waitDone());
  }
  RecordingClient c;
  c.cli.URL = "http://joe:secret@127.0.0.1/";
  c.cli.GetASync();
  EXPECT_EQ(c.cli.Username, "joe");
  EXPECT_EQ(c.cli.Password, "secret");
  c.cli.Abort();
  EXPECT_TRUE(c.waitDone());
}

TEST(HttpRequest, AbortDuringTheLookupEndsWith404AndErrCode3) {
  RecordingClient c;
  c.cli.URL = "http://localhost/x";
  c.cli.GetASync();
  ASSERT_EQ(c.cli.State(), httpDnsLookup);
  c.cli.Abort();
  EXPECT_EQ(c.cli.State(), httpReady);
  ASSERT_TRUE(c.waitDone());
  EXPECT_EQ(c.cli.StatusCode(), 404);
  EXPECT_EQ(c.cli.ReasonPhrase(), "Connection aborted on request");
  EXPECT_EQ(c.doneErr, 3);
  pumpFor(100);
  EXPECT_EQ(c.done, 1);
}

// The end of a request that is still on its way when the next request starts tells of its own
// request, not of the one now running.
TEST(HttpRequest, ARequestsEndThatArrivesDuringTheNextOneNamesItsOwnRequest) {
  peer::Server server;  // accepts and never answers
  RecordingClient c;
  c.cli.URL = (base(server.port()) + "/first").c_str();
  c.cli.GetASync();
  c.cli.Abort();
  c.cli.URL = (base(server.port()) + "/second").c_str();
  c.cli.HeadASync();
  pumpFor(200);
  EXPECT_NE(c.cli.State(), httpReady);
  EXPECT_EQ(c.done, 1);
  EXPECT_EQ(c.doneType, httpGET);
  EXPECT_EQ(c.doneErr, 3);
  c.cli.Abort();
  ASSERT_TRUE(c.waitDone());
  EXPECT_EQ(c.doneType, httpHEAD);
}

TEST(HttpRequest, AbortWhileReadyFiresRequestDoneAtOnceWithOk) {
  RecordingClient c;
  c.cli.Abort();
  EXPECT_EQ(c.done, 1);
  EXPECT_EQ(c.cli.StatusCode(), 200);
  EXPECT_EQ(c.cli.ReasonPhrase(), "OK");
}

TEST(HttpRequest, HttpsEndsWith501WithoutAConnection) {
  peer::Server server;
  for (const bool proxy : {false, true}) {
    RecordingClient c;
    if (proxy) {
      c.cli.Proxy = "127.0.0.1";
      c.cli.ProxyPort = std::to_string(server.port()).c_str();
    }
    ASSERT_TRUE(c.get("https://127.0.0.1:" + std::to_string(server.port()) + "/"));
    EXPECT_EQ(c.cli.StatusCode(), 501);
    EXPECT_EQ(c.cli.ReasonPhrase(), "Protocol \"https\" not implemented");
    EXPECT_EQ(server.accept(100), -1);
  }
}

TEST(HttpRequest, RefusedConnectionEndsWith404AndTheErrorNumber) {
  RecordingClient c;
  ASSERT_TRUE(c.get(base(peer::unusedPort()) + "/"));
  EXPECT_EQ(c.cli.StatusCode(), 404);
  EXPECT_NE(c.cli.ReasonPhrase().Pos("(Error #10061)"), 0) << c.cli.ReasonPhrase().c_str();
  EXPECT_EQ(c.doneErr, 10061);
}

TEST(HttpRequest, MisuseRaisesTheUnitsCodes) {
  RecordingClient c;
  c.cli.URL = "http://127.0.0.1/";
  try {
    c.cli.PostASync();
    ADD_FAILURE() << "no exception";
  } catch (const EHttpException& e) {
    EXPECT_EQ(e.ErrorCode, 2);
    EXPECT_EQ(e.Message(), "HTTP component has nothing to post or put");
  }
  c.cli.GetASync();
  try {
    c.cli.Get();
    ADD_FAILURE() << "no exception";
  } catch (const EHttpException& e) {
    EXPECT_EQ(e.ErrorCode, 1);
    EXPECT_EQ(e.Message(), "HTTP component HttpCli1 is busy");
  }
  EXPECT_NO_THROW(c.cli.CloseAsync());
  c.cli.Abort();
  c.waitDone();

  EXPECT_NO_THROW(c.cli.SetRequestVer("1.1"));
  try {
    c.cli.SetRequestVer("2.0");
    ADD_FAILURE() << "no exception";
  } catch (const EHttpException& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_EQ(e.Message(), "Insupported HTTP version");
  }
  EXPECT_EQ(c.cli.RequestVer(), "1.1");
}

TEST(HttpRequest, ProxyRelocationsKeepTheWholeUrlForm) {
  const auto headFor = [](const std::string& url) {
    return "GET " + url + " HTTP/1.1\r\n" + kAccept +
           "User-Agent: Mozilla/4.0 (compatible; NetComp)\r\nHost: example.com\r\n\r\n";
  };
  const std::string first = headFor("http://example.com/a/b.htm");
  const std::string second = headFor("http://example.com/x/");
  const std::string third = headFor("http://example.com/x/c.htm");
  ScriptedPeer peer({expectBytes(first.size()),
                     reply("HTTP/1.1 302 Found\r\nLocation: /x/\r\nContent-Length: 0\r\n\r\n"),
                     expectBytes(second.size()),
                     reply("HTTP/1.1 302 Found\r\nLocation: c.htm\r\nContent-Length: 0\r\n\r\n"),
                     expectBytes(third.size()),
                     reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
  RecordingClient c;
  c.cli.SetRequestVer("1.1");
  c.cli.Proxy = "127.0.0.1";
  c.cli.ProxyPort = std::to_string(peer.port()).c_str();
  ASSERT_TRUE(c.get("http://example.com/a/b.htm"));
  EXPECT_EQ(peer.received(), first + second + third);
  EXPECT_EQ(c.cli.Location(), "http://example.com/x/c.htm");
  EXPECT_EQ(c.body.data(), "ok");
}

// A port that is not a number is refused by the socket; the request ends with an error
// instead of waiting for a connection that never starts.
TEST(HttpRequest, APortThatIsNotANumberEndsTheRequestWithAnError) {
  ScriptedPeer peer({expectBytes(16),
                     reply("HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:abc/x\r\n\r\n"),
                     hangUp()});
  for (const std::string& url : {std::string("http://127.0.0.1:abc/x"), base(peer.port()) + "/"}) {
    RecordingClient c;
    ASSERT_TRUE(c.get(url)) << url;
    EXPECT_EQ(c.cli.StatusCode(), 404) << url;
    // The service look-up of the port's text failed.
    EXPECT_EQ(c.cli.ReasonPhrase(), "can't connect: No Data (Error #11004)") << url;
    EXPECT_EQ(c.doneErr, 11004);
    EXPECT_EQ(c.cli.State(), httpReady);
  }
}

// Twenty relocations are followed; the twenty-first location ends the request with an error.
TEST(HttpRequest, ARelocationLoopStopsAfterTwentyRelocations) {
  const std::string head = "GET /loop HTTP/1.1\r\n" + kAccept +
                           "User-Agent: Mozilla/4.0 (compatible; NetComp)\r\nHost: 127.0.0.1:";
  std::vector<PeerStep> script;
  for (int i = 0; i < 21; ++i) {
    script.push_back(expectBytes(head.size() + 5 + 4));
    script.push_back(reply("HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n"));
  }
  ScriptedPeer peer(script);
  RecordingClient c;
  c.cli.SetRequestVer("1.1");
  ASSERT_TRUE(c.get(base(peer.port()) + "/loop"));
  EXPECT_EQ(c.cli.StatusCode(), 404);
  EXPECT_EQ(c.cli.ReasonPhrase(), "Too many relocations");
  EXPECT_EQ(c.count("LocationChange"), 20);
  pumpFor(200);
  EXPECT_EQ(c.done, 1);
  EXPECT_EQ(peer.received().size(), 21 * (head.size() + 5 + 4)) << "no 22nd request";
}

// One Abort, one end, and no further request: also when the Abort comes from OnLocationChange,
// or right after it (the relocation's next step is then already queued), on the kept-alive
// connection and on a new one.
TEST(HttpRequest, AbortInsideOrRightAfterOnLocationChangeEndsTheRequestOnce) {
  for (const bool inside : {true, false}) {
    for (const char* version : {"1.1", "1.0"}) {
      SCOPED_TRACE(std::string(inside ? "inside " : "after ") + version);
      ScriptedPeer peer(
          {expectBytes(16),
           reply("HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n"), pause(500),
           hangUp()});
      RecordingClient c;
      c.cli.SetRequestVer(version);
      HWND later = AllocateHWnd([&](TMessage&) { c.cli.Abort(); });
      c.cli.OnLocationChange = [&](TObject*) {
        if (inside)
          c.cli.Abort();
        else
          PostMessageA(later, WM_USER, 0, 0);
      };
      ASSERT_TRUE(c.get(base(peer.port()) + "/first"));
      pumpFor(300);
      DeallocateHWnd(later);
      EXPECT_EQ(c.done, 1);
      EXPECT_EQ(c.doneErr, 3);
      EXPECT_EQ(c.cli.State(), httpReady);
      EXPECT_EQ(c.cli.StatusCode(), 404);
      EXPECT_EQ(c.cli.ReasonPhrase(), "Connection aborted on request");
      EXPECT_EQ(peer.received().find("/next"), std::string::npos);
    }
  }
}

// Bytes of a location that may not stand in a request line (controls, NUL, blanks, bytes
// past ASCII) go percent-encoded: none of them can end the line or add a header line.
TEST(HttpRequest, OddBytesOfALocationArePercentEncoded) {
  const struct {
    std::string location;
    const char* target;
  } cases[] = {
      {"/next\rX-Injected: yes", "/next%0DX-Injected:%20yes"},
      {std::string("/a\0b", 4), "/a%00b"},
      {"/a b\tc\x7f\xe9", "/a%20b%09c%7F%E9"},
      {"/kept%20as/it%2Fis?q=1", "/kept%20as/it%2Fis?q=1"},
      {"{base}/p q", "/p%20q"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.target);
    int port = 0;
    ServingPeer peer([&](const ServedRequest& r) -> ServedAnswer {
      if (r.head.rfind("GET /start ", 0) == 0) {
        std::string location = k.location;
        if (location.rfind("{base}", 0) == 0) location = base(port) + location.substr(6);
        return {"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n"};
      }
      return {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};
    });
    port = peer.port();
    RecordingClient c;
    c.cli.SetRequestVer("1.1");
    ASSERT_TRUE(c.get(peer.url("/start")));
    EXPECT_EQ(c.cli.StatusCode(), 200);
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string& head = requests[1].head;
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET " + std::string(k.target) + " HTTP/1.1");
    EXPECT_EQ(head.find("\nX-Injected"), std::string::npos);
    EXPECT_EQ(head.find_first_of(std::string("\0", 1)), std::string::npos);
  }
}

// A reply's content range fills the range of the next request (here the relocation's) only
// when its bounds are numbers: nothing else of it reaches the request head.
TEST(HttpRequest, ARangeFromAReplyGoesOnAsNumbersOnly) {
  const struct {
    std::string range;
    const char* sent;  // the Range line of the next request, or "" for none
  } cases[] = {
      {"bytes 2-5/10", "Range: bytes=2-5"},
      {"bytes 1\rX-Injected: yes-5/10", ""},
      {std::string("bytes 1\0-5/10", 13), ""},
      {"bytes 1-5x/10", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.sent);
    ServingPeer peer([&](const ServedRequest& r) -> ServedAnswer {
      if (r.head.rfind("GET /start ", 0) == 0)
        return {"HTTP/1.1 302 Found\r\nContent-Range: " + k.range +
                "\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n"};
      return {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"};
    });
    RecordingClient c;
    c.cli.SetRequestVer("1.1");
    ASSERT_TRUE(c.get(peer.url("/start")));
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string& head = requests[1].head;
    EXPECT_EQ(head.find("\nX-Injected"), std::string::npos);
    EXPECT_EQ(head.find_first_of(std::string("\0", 1)), std::string::npos);
    const auto at = head.find("\r\nRange: ");
    const std::string line =
        at == std::string::npos ? "" : head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
    EXPECT_EQ(line, k.sent);
  }
}

// A relocation whose reply the close ends (a header the close cuts after its location, or a
// body read until the close) counts as one too: the loop stops after twenty of them, and the
// stream holds the last reply's body alone.
TEST(HttpRequest, RelocationsEndedByTheCloseAreCountedToo) {
  const struct {
    const char* answer;
    const char* body;
  } cases[] = {
      {"HTTP/1.0 302 Found\r\nLocation: /loop\r\n", ""},
      {"HTTP/1.0 307 Temporary Redirect\r\nLocation: /loop\r\n\r\nmoved", "moved"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.answer);
    ServingPeer peer([&](const ServedRequest&) -> ServedAnswer {
      return {k.answer, ServedAnswer::Close};
    });
    RecordingClient c;
    ASSERT_TRUE(c.get(peer.url("/loop")));
    EXPECT_EQ(c.cli.StatusCode(), 404);
    EXPECT_EQ(c.cli.ReasonPhrase(), "Too many relocations");
    EXPECT_NE(c.doneErr, 0);
    EXPECT_EQ(c.count("LocationChange"), 20);
    EXPECT_EQ(c.body.data(), k.body);
    pumpFor(200);
    EXPECT_EQ(c.done, 1);
    EXPECT_EQ(peer.requests().size(), 21u);
  }
}
