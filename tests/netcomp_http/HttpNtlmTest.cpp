// The NTLM exchange with a server over one kept-alive connection, against a scripted peer:
// message 1 after the first 401, message 3 for the challenge, then the document.
// And the identity of the connection it authenticated, against a loopback server that serves
// a connection as the user it authenticated.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "HttpSupport.h"
#include "ScriptedPeer.h"
#include "ServingPeer.h"
#include "lib/SysUtils.h"
#include "netcomp/Mimeutil.h"
#include "netcomp/NtlmMsgs.h"

namespace {
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// A challenge message without target name or target information.
std::string challengeMessage() {
  std::string m("NTLMSSP\0", 8);
  m += le32(2) + le16(0) + le16(0) + le32(48) + le32(0x00000201);
  m += "\x01\x23\x45\x67\x89\xab\xcd\xef";
  m += std::string(8, '\0');
  m += le16(0) + le16(0) + le32(48);
  return m;
}

std::string head(int port, const std::string& extra, const std::string& auth) {
  return "GET /n HTTP/1.0\r\n"
         "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n" +
         extra + "User-Agent: Mozilla/4.0 (compatible; NetComp)\r\nHost: 127.0.0.1:" +
         std::to_string(port) + "\r\n" + auth + "\r\n";
}
}  // namespace

TEST(HttpNtlm, ServerChallengeIsAnsweredWithMessagesOneAndThree) {
  const std::string challenge = Base64Encode(AnsiString(challengeMessage())).str();
  const std::string m1 = "Authorization: NTLM " + NtlmGetMessage1("", "").str() + "\r\n";
  const std::string m3 =
      "Authorization: NTLM " +
      NtlmGetMessage3("", LocalHostName(), "joe", "pw", NtlmGetMessage2(challenge).Challenge)
          .str() +
      "\r\n";
  const std::string keep = "Connection: Keep-alive\r\n";
  const std::string deny =
      "HTTP/1.0 401 Unauthorized\r\nConnection: keep-alive\r\n"
      "Content-Length: 0\r\nWWW-Authenticate: NTLM";
  ScriptedPeer peer({expectBytes(head(10000, "", "").size()), reply(deny + "\r\n\r\n"),
                     expectBytes(head(10000, keep, m1).size()),
                     reply(deny + " " + challenge + "\r\n\r\n"),
                     expectBytes(head(10000, keep, m3).size()),
                     reply("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"), hangUp()});
  RecordingClient c;
  c.cli.Username = "joe";
  c.cli.Password = "pw";
  ASSERT_TRUE(c.get("http://127.0.0.1:" + std::to_string(peer.port()) + "/n"));
  const int p = peer.port();
  EXPECT_EQ(peer.received(), head(p, "", "") + head(p, keep, m1) + head(p, keep, m3));
  EXPECT_EQ(c.cli.StatusCode(), 200);
  EXPECT_EQ(c.body.data(), "ok");
  EXPECT_EQ(c.done, 1);
}

namespace {
// A server that authenticates connections by NTLM: a connection whose message 3 named a user
// serves every later request on it as that user (the body is the user's name); a request
// without an authenticated connection gets the challenge. Its challenge holds for the
// connection it was sent on alone: message 3 on another one authenticates nothing. Relocates
// /moved to bob's URL.
struct NtlmServer {
  std::string challenge = Base64Encode(AnsiString(challengeMessage())).str();
  std::string m1 = "Authorization: NTLM " + NtlmGetMessage1("", "").str();
  std::map<std::string, std::string> userOfMessage3;  // the whole line, for each user
  // The peer's thread alone:
  std::map<int, std::string> userOfConnection;
  std::set<int> challenged;  // connections that were sent the challenge
  ServingPeer peer{[this](const ServedRequest& r) { return answer(r); }};

  NtlmServer() {
    for (const char* user : {"alice", "bob"})
      userOfMessage3["Authorization: NTLM " + NtlmGetMessage3("", LocalHostName(), user,
                                                              std::string(user) + "-pw",
                                                              NtlmGetMessage2(challenge).Challenge)
                                                  .str()] = user;
  }

  static ServedAnswer reply(const std::string& status, const std::string& fields,
                            const std::string& body = {}) {
    return {"HTTP/1.1 " + status + "\r\n" + fields +
            "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body};
  }

  ServedAnswer answer(const ServedRequest& r) {
    if (r.has(m1)) {
      challenged.insert(r.connection);
      return reply("401 Unauthorized", "WWW-Authenticate: NTLM " + challenge + "\r\n");
    }
    for (const auto& [line, user] : userOfMessage3)
      if (r.has(line) && challenged.count(r.connection)) userOfConnection[r.connection] = user;
    const auto user = userOfConnection.find(r.connection);
    if (user == userOfConnection.end())
      return reply("401 Unauthorized", "WWW-Authenticate: NTLM\r\n");
    if (r.head.rfind("GET /moved ", 0) == 0)
      return reply("302 Found", "Location: http://bob:bob-pw@127.0.0.1:" +
                                    std::to_string(peer.port()) + "/n\r\n");
    return reply("200 OK", "", user->second);
  }
};

// An HTTP/1.1 client with alice's credentials.
void asAlice(RecordingClient& c) {
  c.cli.SetRequestVer("1.1");
  c.cli.Username = "alice";
  c.cli.Password = "alice-pw";
}
}  // namespace

// A connection that NTLM authenticated for one user serves that user alone: after a request as
// alice, a request as the same user goes on her connection unasked, and one for another
// identity (another user, none, NTLM switched off, a location's credentials) on a connection
// of its own, which answers as that identity.
TEST(HttpNtlm, AnAuthenticatedConnectionServesItsOwnUserAlone) {
  const struct {
    const char* name;
    const char* user;
    THttpCliOptions options;
    const char* path;
    int status;
    const char* body;
    int opened[2];  // connections each of the two requests after the change opened
  } cases[] = {
      {"the same user", "alice", {}, "/n", 200, "alice", {0, 0}},
      {"another user", "bob", {}, "/n", 200, "bob", {1, 0}},
      {"no user", "", {}, "/n", 401, "", {1, 0}},
      {"NTLM switched off", "alice", {httpoNoNTLMAuth}, "/n", 401, "", {1, 0}},
      // Bob's connection from the first relocation serves alice's /moved no more either.
      {"a location's user", "alice", {}, "/moved", 200, "bob", {1, 2}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    NtlmServer server;
    RecordingClient c;
    asAlice(c);
    ASSERT_TRUE(c.get(server.peer.url("/n")));
    ASSERT_EQ(c.body.data(), "alice");
    c.cli.Username = k.user;
    c.cli.Password = *k.user ? std::string(k.user) + "-pw" : std::string();
    c.cli.Options = k.options;
    for (int i = 0; i < 2; ++i) {
      const std::size_t before = c.body.data().size();
      const int connectionsBefore = server.peer.connections();
      ASSERT_TRUE(c.get(server.peer.url(k.path)));
      EXPECT_EQ(c.cli.StatusCode(), k.status);
      EXPECT_EQ(c.body.data().substr(before), k.body);
      EXPECT_EQ(server.peer.connections() - connectionsBefore, k.opened[i]);
    }
  }
}

// A relocation that answers message 3 itself, to the same host with another user in its URL,
// goes on a new connection, where the exchange starts from message 1: it is answered as that
// user. The client's next requests, as its own user, authenticate their own connection.
TEST(HttpNtlm, ARelocationThatAnswersMessageThreeStartsOverOnItsNewConnection) {
  NtlmServer server;
  RecordingClient c;
  asAlice(c);
  ASSERT_TRUE(c.get(server.peer.url("/moved")));
  EXPECT_EQ(c.cli.StatusCode(), 200);
  EXPECT_EQ(c.body.data(), "bob");
  EXPECT_EQ(server.peer.connections(), 2);
  const auto requests = server.peer.requests();
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[3].connection, 1);
  EXPECT_EQ(requests[3].head.find("Authorization: "), std::string::npos) << requests[3].head;
  EXPECT_TRUE(requests[4].has(server.m1)) << requests[4].head;
  for (int i = 0; i < 2; ++i) {
    const std::size_t before = c.body.data().size();
    ASSERT_TRUE(c.get(server.peer.url("/n")));
    EXPECT_EQ(c.cli.StatusCode(), 200);
    EXPECT_EQ(c.body.data().substr(before), "alice");
  }
  EXPECT_EQ(server.peer.connections(), 3);
}
