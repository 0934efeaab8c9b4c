/*
 * Tests the engine's network object, first through its free helpers, then as host and client over
 * loopback. The helpers read length-prefixed login fields, check logins, escape peer text for the
 * log and mask passwords. RawPeer and RawHost speak the line protocol by hand so the tests see the
 * exact bytes sent. Tests swap in FClock to control pings, login delays and the per-second log
 * bound, and bind peers to distinct 127.x addresses to test per-address limits. Most checks wait
 * for lines in the log form while pumping sockets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"
#include "tests/support/NetTestKit.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/services/Zelvo3DNetwork.h"
#include "platform/os/SysUtils.h"

namespace zelvo {
namespace {

using net::test::PumpFor;
using net::test::PumpUntil;
using Lines = std::vector<std::string>;

// A GAME line whose payload is ann's login. Each field is KEY=length=value, the password is empty,
// the game id is g1 and the line ends in CRLF.
const std::string AnnLogin = "GAMEUSER=3=annPASS=0=DNAME=3=BiiMPNPKV=2=p6\r\n";

// A network object's log on a log form with its console, and loopback peers that speak the
// protocol by hand.
class Network : public ::testing::Test {
protected:
  void SetUp() override {
    // The console is created so the tests can run the network object's console commands through
    // it.
    Zelvo3DLogForm = &Log;
    Log.CreateConsole();
  }
  void TearDown() override { Zelvo3DLogForm = nullptr; }

  int CountOf(const std::string& Line) const {
    // Compares whole lines, with the log's "LOG> " prefix added.
    return static_cast<int>(std::count(Log.Lines().begin(), Log.Lines().end(), "LOG> " + Line));
  }
  bool Logged(const std::string& Line) const { return CountOf(Line) > 0; }
  bool LoggedStarting(const std::string& Prefix) const {
    return std::any_of(Log.Lines().begin(), Log.Lines().end(),
                       [&](const std::string& L) { return L.rfind("LOG> " + Prefix, 0) == 0; });
  }
  bool LoggedContaining(const std::string& Part) const {
    return std::any_of(Log.Lines().begin(), Log.Lines().end(),
                       [&](const std::string& L) { return L.find(Part) != std::string::npos; });
  }
  // Pumps the sockets until the line is logged; false if it never appears.
  bool WaitFor(const std::string& Line) { return PumpUntil([&] { return Logged(Line); }); }

  // A host on the loopback address with game id g1 and the given password.
  std::unique_ptr<TZelvo3D_Network> MakeHost(const std::string& Password = "") {
    auto Host = std::make_unique<TZelvo3D_Network>();
    Host->FGameID = "g1";
    Host->FServerPassword = Password;
    Host->FHostAddress = "127.0.0.1";
    // Port 0 lets the system pick a free port, which PortOf reads back from the listening socket.
    Host->Host(0);
    EXPECT_TRUE(Host->IsConnected());
    return Host;
  }
  static uint16_t PortOf(const TZelvo3D_Network& Host) { return Host.FServerSocket->LocalPort(); }

  // A client object with the login of ann.
  static std::unique_ptr<TZelvo3D_Network> MakeAnn(const std::string& Password = "", const std::string& Game = "g1") {
    auto Client = std::make_unique<TZelvo3D_Network>();
    Client->FUserName = "ann";
    Client->FPassword = Password;
    Client->FDisplayName = "Ann";
    Client->FJoinGameID = Game;
    return Client;
  }

  TZelvo3DLogForm Log;
};

// A client connection that records the lines it gets.
struct RawPeer {
  explicit RawPeer(uint16_t Port, const std::string& From = "") {
    // A non-empty From binds the peer to that local address, so the host sees it as a different
    // client address.
    Socket.LocalAddr = From;
    Socket.Addr = "127.0.0.1";
    Socket.Port = IntToStr(Port);
    // In line mode each ReceiveStr gives one whole line, line end included, which is why tests
    // compare with "PING\r\n".
    Socket.LineMode = true;
    Socket.OnSessionConnected = [this](const net::TSocketError& Error) { Connected = Error.Code == 0; };
    Socket.OnDataAvailable = [this] { Received.push_back(Socket.ReceiveStr()); };
    Socket.OnSessionClosed = [this](const net::TSocketError&) { Closed = true; };
    Socket.Connect();
  }
  net::TClientSocket Socket;
  Lines Received;
  bool Connected = false;
  bool Closed = false;
};

// A listening socket that records the lines of the one client it expects.
struct RawHost {
  RawHost() {
    Server.Addr = "127.0.0.1";
    // Port 0 again; the tests read the picked port with LocalPort.
    Server.Port = "0";
    EXPECT_EQ(Server.Listen().Code, 0);
    Server.OnClientConnect = [this](net::TServerSocket&, net::TServerClient& C, const net::TSocketError&) {
      C.LineMode = true;
      C.OnDataAvailable = [this, &C] { Received.push_back(C.ReceiveStr()); };
      // Only the latest client is kept, and it is cleared on disconnect, so Client is null before
      // a connect and after a drop.
      Client = &C;
    };
    Server.OnClientDisconnect = [this](net::TServerSocket&, net::TServerClient&, const net::TSocketError&) {
      Client = nullptr;
      Dropped = true;
    };
  }
  net::TServerSocket Server;
  net::TServerClient* Client = nullptr;
  Lines Received;
  bool Dropped = false;
};

// --- The login fields ---

TEST(LoginFields, AFieldIsReadByTheLengthItGives) {
  // Span is what ParseLoginField returns: the count of characters the field takes, or one of the
  // NoLoginField and MalformedLoginField results.
  struct Case {
    std::string Text;
    int Span;
    std::string Key, Value;
  };
  // The value is read by its given length, not up to the next '='. For "USER=5=a=b=c", 4 + 1 + 1 +
  // 1 + 5 gives a span of 12. For "K=007=abcdefgh", 007 reads as 7, so the span is 13 and the
  // trailing "h" is left.
  const Case Cases[] = {
      {"USER=3=annPASS=0=", 10, "USER", "ann"},
      {"USER=5=a=b=cDNAME=1=x", 12, "USER", "a=b=c"},
      {"PASS=0=GAMEID=2=g1", 7, "PASS", ""},
      {"=0=", 3, "", ""},
      {"K=007=abcdefgh", 13, "K", "abcdefg"},
      {"USER3ann", NoLoginField, "k", "v"},
      {"USER=3ann", NoLoginField, "k", "v"},
      {"\r", NoLoginField, "k", "v"},
      {"", NoLoginField, "k", "v"},
      {"USER=x=ann", MalformedLoginField, "k", "v"},
      {"USER==ann", MalformedLoginField, "k", "v"},
      {"USER=-1=ann", MalformedLoginField, "k", "v"},
      {"USER=+3=ann", MalformedLoginField, "k", "v"},
      {"USER= 3=ann", MalformedLoginField, "k", "v"},
      {"USER=4=ann", MalformedLoginField, "k", "v"},
      {"USER=18446744073709551615=ann", MalformedLoginField, "k", "v"},
      {"USER=99999999999999999999999=ann", MalformedLoginField, "k", "v"},
  };
  for (const Case& C : Cases) {
    std::string Key = "k", Value = "v";
    EXPECT_EQ(ParseLoginField(C.Text, Key, Value), C.Span) << C.Text;
    EXPECT_EQ(Key, C.Key) << C.Text;
    EXPECT_EQ(Value, C.Value) << C.Text;
  }
}

TEST(LoginFields, TheCheckAnswersWithItsCode) {
  struct Case {
    std::string ServerPassword, Payload;
    int Code;
  };
  // Going by these cases: with no server password any password passes, and a missing or wrong
  // password gives 3 when one is set. A missing or other game id gives 2. A missing user or
  // display name, or a bad or overlong length, gives 6. Unknown fields such as TEAM are skipped.
  const Case Cases[] = {
      {"", "USER=3=annPASS=0=DNAME=3=BiiMPNPKV=2=p6\r", 0},
      {"", "USER=3=annPASS=5=guessDNAME=3=BiiMPNPKV=2=p6\r", 0},
      {"pw", "USER=3=annPASS=2=pwDNAME=3=BiiMPNPKV=2=p6\r", 0},
      {"pw", "USER=3=annPASS=2=noDNAME=3=BiiMPNPKV=2=p6\r", 3},
      {"pw", "USER=3=annDNAME=3=BiiMPNPKV=2=p6\r", 3},
      {"", "USER=3=annPASS=0=DNAME=3=AnnGAMEID=2=g2\r", 2},
      {"", "USER=3=annPASS=0=DNAME=3=Ann\r", 2},
      {"", "USER=3=annPASS=0=GAMEID=2=g1\r", 6},
      {"", "PASS=0=DNAME=3=BiiMPNPKV=2=p6\r", 6},
      {"", "USER=x=annDNAME=3=BiiMPNPKV=2=p6\r", 6},
      {"", "USER=3=annDNAME=3=AnnGAMEID=9=g1\r", 6},
      {"", "USER=1=aUSER=3=annDNAME=3=AnnTEAM=1=wGAMEID=2=g1\r", 0},
  };
  for (const Case& C : Cases) {
    // A fresh client record per case, so a login from one case cannot carry into the next.
    net::TServerClient Client;
    InitClientSession(Client, "g1", C.ServerPassword, 0);
    EXPECT_EQ(CheckClientLogin(Client, C.Payload), C.Code) << C.Payload;
    EXPECT_EQ(ClientRecord(Client).LoggedIn, C.Code == 0) << C.Payload;
  }
  net::TServerClient Client;
  InitClientSession(Client, "g1", "", 0);
  ASSERT_EQ(CheckClientLogin(Client, "USER=1=aUSER=3=annDNAME=3=BiiMPNPKV=2=p6\r"), 0);
  // Repeated fields are all read in order, so the last USER is the one kept.
  EXPECT_EQ(ClientRecord(Client).UserName, "ann") << "a later field wins";
}

TEST(LoginFields, PeerTextAndPasswordsAreMadeSafeForTheLog) {
  // Control bytes become \x plus two upper-case hex digits, so a peer cannot start a new log line
  // or send terminal sequences.
  EXPECT_EQ(PeerText("hello\x01\r"), "hello\\x01\\x0D");
  EXPECT_EQ(PeerText("LOG> \x1b[2J\n"), "LOG> \\x1B[2J\\x0A");
  EXPECT_EQ(PeerText("plain = text"), "plain = text");
  // Valid UTF-8 that is not a control character stays as it is. Each byte of a control character,
  // a cut-short, overlong or out-of-range sequence, or a stray byte is escaped on its own.
  const std::pair<std::string, std::string> Texts[] = {
      {"a\x7F" "b", "a\\x7Fb"},
      {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},            // CSI as UTF-8
      {"\xC2\x80\xC2\x9F\xC2\xA0", "\\xC2\\x80\\xC2\\x9F\xC2\xA0"},  // the C1 range's ends; no-break space stays
      {"\x9B" "2J", "\\x9B2J"},                       // CSI alone
      {"J\xC3\xBCrgen \xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x9B\x84", "J\xC3\xBCrgen \xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x9B\x84"},
      {"\xE2\x9B", "\\xE2\\x9B"},                   // cut short
      {"\xC0\x9B\xE0\x82\x9B", "\\xC0\\x9B\\xE0\\x82\\x9B"},  // overlong forms of CSI
      {"\xED\xA0\x80\xF4\x90\x80\x80", "\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80"},  // a surrogate, past U+10FFFF
      {"\xFC", "\\xFC"},
  };
  for (const auto& [Text, Safe] : Texts) EXPECT_EQ(PeerText(Text), Safe) << Safe;
  // Each PASS field's length and value become "*". When the length is not a number or runs past
  // the text, everything after "PASS=" is masked.
  const std::pair<std::string, std::string> Masks[] = {
      {"USER=3=annPASS=6=secretDNAME=3=Ann\r", "USER=3=annPASS=*DNAME=3=Ann\r"},
      {"PASS=0=GAMEID=2=g1", "PASS=*GAMEID=2=g1"},
      {"PASS=2=abPASS=1=c", "PASS=*PASS=*"},
      {"PASS=x=secret\r", "PASS=*"},
      {"PASS=99=short", "PASS=*"},
      {"no password here", "no password here"},
  };
  for (const auto& [Payload, Masked] : Masks) EXPECT_EQ(MaskPasswords(Payload), Masked) << Payload;
}

// --- Host and client objects ---

TEST_F(Network, AClientLogsInIsPingedAndDisconnects) {
  auto Host = MakeHost();
  EXPECT_TRUE(Logged("Listening on 127.0.0.1:" + IntToStr(PortOf(*Host))));
  // Without a server password the host binds to loopback only, whatever FHostAddress holds.
  EXPECT_TRUE(Logged("No server password: listening on the loopback address only"));
  // Any password is accepted since the host has none.
  auto Client = MakeAnn("anything");
  Client->Connect("127.0.0.1", PortOf(*Host));
  ASSERT_TRUE(WaitFor("CHAT - Login success"));
  for (const char* Line : {"DNS lookup done: connecting....", "Connected to server", "Client connect - Success",
                           "PING - ", "Successfull login"})
    EXPECT_TRUE(Logged(Line)) << Line;
  EXPECT_TRUE(Client->IsConnected());
  ASSERT_TRUE(PumpUntil([&] { return LoggedStarting("Ping = "); }));
  const int Pings = CountOf("PING - ");
  // Waiting for two more pings than counted proves the timer keeps pinging, not just the ping sent
  // at the connect.
  EXPECT_TRUE(PumpUntil([&] { return CountOf("PING - ") > Pings + 1; })) << "a ping every 100 ms";
  // The logged-in client's answers reach the host's log.
  EXPECT_TRUE(PumpUntil([&] { return Logged("Client ann - PONG - "); }));

  Client->ConsoleCommand("disconnect", "");
  EXPECT_FALSE(Client->IsConnected());
  EXPECT_TRUE(PumpUntil([&] { return LoggedStarting("Client disconnected 127.0.0.1:"); }));
  EXPECT_EQ(Host->FServerSocket->ClientCount(), 0);
  // A client leaving does not close the listening socket.
  EXPECT_TRUE(Host->IsConnected()) << "the host listens on";
}

TEST_F(Network, APingIsMeasuredOnTheHostsClockAndHeldAt999) {
  uint32_t Clock = 1000;
  auto Host = MakeHost();
  // The host measures pings on this clock, so the test sets the round trip by moving Clock between
  // PING and PONG.
  Host->FClock = [&] { return Clock; };
  Host->FPingTimer->SetEnabled(false);  // only the ping sent at the connect
  // The first round answers after 400 and logs 400. The second answers after 1500 and logs 999,
  // the cap.
  for (const auto& [Wait, Ping] : {std::pair{400u, 400}, {1500u, 999}}) {
    Log.Clear();
    RawPeer Peer(PortOf(*Host));
    ASSERT_TRUE(PumpUntil([&] { return !Peer.Received.empty(); }));
    EXPECT_EQ(Peer.Received[0], "PING\r\n");
    Clock += Wait;
    Peer.Socket.SendStr("PONG\r\n");
    ASSERT_TRUE(PumpUntil([&] { return LoggedStarting("Ping = "); }));
    EXPECT_TRUE(Logged("Ping = " + IntToStr(Ping))) << "answered after " << Wait << " ms";
  }
}

TEST_F(Network, AFailedLoginIsKickedAndItsConnectionClosed) {
  struct Case {
    std::string Password, ClientPassword, Game, HostLine, Kick;
  };
  // A wrong password is named in both the host's line and the kick; a wrong game id gives the
  // general failure lines.
  const Case Cases[] = {
      {"pw", "bad", "g1", "Login failed - Wrong password! - 127.0.0.1", "KICK - Login failed - Wrong password"},
      {"", "", "g2", "Login failed - 127.0.0.1", "KICK - Login failed - Unknown reason"},
  };
  for (const Case& C : Cases) {
    Log.Clear();
    auto Host = MakeHost(C.Password);
    auto Client = MakeAnn(C.ClientPassword, C.Game);
    Client->Connect("127.0.0.1", PortOf(*Host));
    EXPECT_TRUE(WaitFor(C.Kick)) << C.Kick;
    EXPECT_TRUE(Logged(C.HostLine)) << C.HostLine;
    EXPECT_FALSE(Client->IsConnected());
    // The host closes the failed client's connection, not just sends the kick.
    EXPECT_TRUE(PumpUntil([&] { return Host->FServerSocket->ClientCount() == 0; }));
    EXPECT_TRUE(LoggedStarting("Client disconnected 127.0.0.1:"));
    EXPECT_FALSE(Logged("Successfull login"));
  }
}

TEST_F(Network, AHostWithAPasswordTakesOnlyThatPassword) {
  auto Host = MakeHost("pw");
  // With a password the loopback-only note is not logged.
  EXPECT_FALSE(Logged("No server password: listening on the loopback address only"));
  auto Client = MakeAnn("pw");
  Client->Connect("127.0.0.1", PortOf(*Host));
  EXPECT_TRUE(WaitFor("CHAT - Login success"));
}

TEST_F(Network, TheHostFramesLinesAndLogsThemSafely) {
  auto Host = MakeHost();
  RawPeer Peer(PortOf(*Host));
  ASSERT_TRUE(PumpUntil([&] { return !Peer.Received.empty(); }));
  EXPECT_EQ(Peer.Received[0], "PING\r\n") << "pinged on connect";
  // Two lines in one write, one line in two writes, a line too short to count.
  // The line end is left out of the log; a carriage return before it is the payload's own.
  Peer.Socket.SendStr(AnnLogin + "CHAThello\x01\r\n" + "CHATa\rb\r\r\n");
  // Waiting for the last line means all three earlier writes were read. The CRs inside "a\rb\r"
  // stay in the payload and show as \x0D.
  ASSERT_TRUE(WaitFor("Client ann - CHAT - a\\x0Db\\x0D"));
  EXPECT_TRUE(Logged("Client ann - CHAT - hello\\x01"));
  EXPECT_TRUE(Logged("Successfull login"));
  EXPECT_NE(std::find(Peer.Received.begin(), Peer.Received.end(), "CHATLogin success\r\n"), Peer.Received.end());
  Peer.Socket.SendStr("CHATsp");
  // The 20 ms gap makes "CHATsp" arrive alone, so the host must keep the partial line until the
  // rest comes.
  PumpFor(std::chrono::milliseconds(20));
  Peer.Socket.SendStr("lit\r\nABC\r\n");
  Peer.Socket.SendStr("GAMEUSER=3=annPASS=6=secretDNAME=3=BiiMPNPKV=2=p6\r\n");
  EXPECT_TRUE(WaitFor("Client ann - GAME - USER=3=annPASS=*DNAME=3=BiiMPNPKV=2=p6"));
  EXPECT_TRUE(Logged("Client ann - CHAT - split"));
  // "ABC" is shorter than a four-letter command, so it is dropped without a log line.
  EXPECT_FALSE(LoggedContaining("ABC"));
  EXPECT_FALSE(LoggedContaining("secret"));
}

TEST_F(Network, AHostClosesALineOverFourKilobytes) {
  auto Host = MakeHost();
  RawPeer Peer(PortOf(*Host));
  ASSERT_TRUE(PumpUntil([&] { return Peer.Connected; }));
  // 5000 bytes with no line end pass the four-kilobyte limit, and the host closes the connection.
  Peer.Socket.SendStr(std::string(5000, 'x'));
  EXPECT_TRUE(PumpUntil([&] { return Peer.Closed; }));
  EXPECT_TRUE(PumpUntil([&] { return LoggedStarting("Client disconnected 127.0.0.1:"); }));
  EXPECT_TRUE(LoggedContaining(" - Message too long"));
}

TEST_F(Network, AHostTakesAtMostSixtyFourClients) {
  auto Host = MakeHost();
  std::vector<std::unique_ptr<RawPeer>> Peers;
  // Each from an address of its own, as one address may hold only a few clients that wait.
  for (int I = 0; I < TZelvo3D_Network::MaxClients + 1; ++I)
    Peers.push_back(std::make_unique<RawPeer>(PortOf(*Host), "127.0.1." + IntToStr(I + 1)));
  EXPECT_TRUE(PumpUntil([&] { return CountOf("Client connect - Success") == TZelvo3D_Network::MaxClients + 1; }));
  EXPECT_TRUE(PumpUntil([&] { return Host->FServerSocket->ClientCount() == TZelvo3D_Network::MaxClients; }));
  EXPECT_TRUE(LoggedContaining(" refused - the host takes at most 64 clients"));
  const auto Closed = std::count_if(Peers.begin(), Peers.end(), [](const auto& P) { return P->Closed; });
  // Exactly one peer, the one past the limit, is closed.
  EXPECT_EQ(Closed, 1);
}

TEST_F(Network, AHostClosesAConnectionThatDoesNotLogInInTime) {
  auto Host = MakeHost();
  // Shortens the login timeout. The RawPeer below never sends a login and is closed, while the
  // client already logged in stays.
  Host->FLoginTimeout = 300;
  auto Client = MakeAnn();
  Client->Connect("127.0.0.1", PortOf(*Host));
  ASSERT_TRUE(WaitFor("Successfull login"));
  RawPeer Peer(PortOf(*Host));
  EXPECT_TRUE(PumpUntil([&] { return Peer.Closed; }));
  EXPECT_TRUE(LoggedContaining(" did not log in in time"));
  EXPECT_TRUE(Client->IsConnected()) << "a logged-in client stays";
  EXPECT_EQ(Host->FServerSocket->ClientCount(), 1);
}

TEST_F(Network, TheClientSendsItsLoginAndFramesWhatItReceives) {
  RawHost Raw;
  auto Client = MakeAnn();
  Client->Connect("127.0.0.1", Raw.Server.LocalPort());
  ASSERT_TRUE(PumpUntil([&] { return !Raw.Received.empty(); }));
  // The client's first line is its login, built exactly as AnnLogin is.
  EXPECT_EQ(Raw.Received, Lines{AnnLogin});
  Raw.Client->SendStr("PING\r\nCHAThi\r\n");
  EXPECT_TRUE(WaitFor("CHAT - hi"));
  EXPECT_TRUE(Logged("PING - "));
  EXPECT_TRUE(PumpUntil([&] { return Raw.Received.size() == 2; }));
  // The client answers the host's PING with PONG.
  EXPECT_EQ(Raw.Received.back(), "PONG\r\n");
  Raw.Client->SendStr("CHATa");
  PumpFor(std::chrono::milliseconds(20));
  // "PING\n" has no CR before its LF, so it is not yet a whole line. It stays buffered and
  // unanswered until the CRLF at the start of the next write ends it.
  Raw.Client->SendStr("b\r\nPING\n");
  EXPECT_TRUE(WaitFor("CHAT - ab"));
  PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(Raw.Received.size(), 2u) << "a bare PING and line feed gets no answer";
  Raw.Client->SendStr("\r\nKICKbye\r\n");
  EXPECT_TRUE(WaitFor("KICK - bye"));
  // That delayed line is logged as PING with the LF as its payload, escaped.
  EXPECT_TRUE(Logged("PING - \\x0A")) << "a line feed inside a line stays escaped";
  // A KICK from the host ends the client's connection, and the raw host sees the drop.
  EXPECT_FALSE(Client->IsConnected());
  EXPECT_TRUE(PumpUntil([&] { return Raw.Dropped; }));
}

TEST_F(Network, TheClientClosesALineOverFourKilobytes) {
  RawHost Raw;
  auto Client = MakeAnn();
  Client->Connect("127.0.0.1", Raw.Server.LocalPort());
  ASSERT_TRUE(PumpUntil([&] { return Raw.Client && !Raw.Received.empty(); }));
  // Like the host, the client drops a connection whose line passes four kilobytes.
  Raw.Client->SendStr(std::string(5000, 'x'));
  EXPECT_TRUE(WaitFor("Disconnected from server - Message too long"));
  EXPECT_FALSE(Client->IsConnected());
}

TEST_F(Network, AFailedLookupOrConnectIsLogged) {
  uint16_t Unused = 0;
  {
    // The listener closes at the end of this block, leaving a port on which a connect should fail.
    net::TServerSocket Gone;
    Gone.Addr = "127.0.0.1";
    Gone.Port = "0";
    ASSERT_EQ(Gone.Listen().Code, 0);
    Unused = Gone.LocalPort();
  }
  TZelvo3D_Network Client;
  // An empty host name fails the lookup before any connect is tried.
  Client.Connect("", Unused);
  EXPECT_TRUE(WaitFor("DNS lookup error!"));
  Client.Connect("127.0.0.1", Unused);
  EXPECT_TRUE(WaitFor("Could not connect to server"));
  EXPECT_FALSE(Client.IsConnected());
}

TEST_F(Network, TheConsoleCommandsInEachState) {
  TZelvo3D_Network Net;  // the first object on the console takes its commands
  TZelvo3D_Console& Console = *Log.GetConsole();
  Console.Execute("netstat");
  EXPECT_EQ(Log.Lines(), Lines{"LOG> Not connected to a server"});
  // Commands match only in lower case, and disconnect while closed logs nothing, so the log still
  // holds just one line.
  for (const char* Typed : {"NETSTAT", "DISCONNECT", "HOST", "CONNECT", "disconnect"}) Console.Execute(Typed);
  EXPECT_EQ(Log.Lines().size(), 1u) << "capitals alone do nothing; disconnect when closed does nothing";
  // Each of these has too few or bad arguments: a port that is not a number, one past 65535, or a
  // connect missing its port. Each logs a single usage line.
  for (const char* Typed : {"host", "host port", "host 70000", "connect 127.0.0.1"}) {
    Log.Clear();
    Console.Execute(Typed);
    ASSERT_EQ(Log.Lines().size(), 1u) << Typed;
    EXPECT_EQ(Log.Lines()[0].rfind("LOG> Usage: ", 0), 0u) << Typed;
  }

  Console.Execute("host 0 g1");
  const uint16_t Port = Net.FServerSocket->LocalPort();
  ASSERT_NE(Port, 0);
  EXPECT_EQ(Net.FGameID, "g1");
  Log.Clear();
  Console.Execute("netstat");
  EXPECT_EQ(Log.Lines(), (Lines{"LOG> Network status:", "LOG> You are host!"}));

  auto Client = std::make_unique<TZelvo3D_Network>();
  // Connect's arguments, in order: address, port, user name, display name, game id.
  Client->ConsoleCommand("connect", "127.0.0.1 " + IntToStr(Port) + " ann Ann g1");
  ASSERT_TRUE(WaitFor("CHAT - Login success"));
  Log.Clear();
  Client->ConsoleCommand("netstat", "");
  EXPECT_EQ(Log.Lines(), (Lines{"LOG> Network status:", "LOG> You are connected to 127.0.0.1:" + IntToStr(Port)}));

  Console.Execute("disconnect");
  EXPECT_FALSE(Net.IsConnected());
  // Closing the host closes its clients too.
  EXPECT_TRUE(PumpUntil([&] { return !Client->IsConnected(); })) << "the host's end reaches its clients";
  Log.Clear();
  Console.Execute("netstat");
  EXPECT_EQ(Log.Lines(), Lines{"LOG> Not connected to a server"});
}

TEST_F(Network, WhatOnePeerMakesTheEngineLogIsBoundedEachSecond) {
  uint32_t Clock = 5000;
  const auto Chats = [](int Count) {
    std::string Text;
    // Builds Count chat lines, "CHAT0" onward, each ending in CRLF.
    for (int I = 0; I < Count; ++I) Text += "CHAT" + IntToStr(I) + "\r\n";
    return Text;
  };
  // As host: a logged-in client's lines; its connect and login are two lines of the five.
  auto Host = MakeHost();
  Host->FClock = [&] { return Clock; };
  // Five lines a second per address. The connect and login lines use two, so chats 0 to 2 are
  // logged and chat 3 is not.
  Host->FPeerLog.LinesPerSecond = 5;
  RawPeer Peer(PortOf(*Host));
  ASSERT_TRUE(PumpUntil([&] { return Peer.Connected; }));
  Peer.Socket.SendStr(AnnLogin + Chats(50) + "CHATlast\r\n");
  ASSERT_TRUE(PumpUntil([&] { return !Peer.Received.empty() && Peer.Received.back() == "PING\r\n" && Peer.Received.size() > 3; }));
  EXPECT_TRUE(Logged("Successfull login"));
  EXPECT_TRUE(Logged("Client ann - CHAT - 2"));
  EXPECT_FALSE(Logged("Client ann - CHAT - 3"));
  EXPECT_FALSE(LoggedContaining("left out"));
  // An honest client from another address logs as ever.
  auto Client = MakeAnn();
  Client->FClientSocket->LocalAddr = "127.0.0.3";
  Client->Connect("127.0.0.1", PortOf(*Host));
  ASSERT_TRUE(WaitFor("CHAT - Login success"));
  EXPECT_EQ(CountOf("Successfull login"), 2);
  // Once the clock passes the second, the host logs how many lines it left out: 53 - 5 = 48.
  Clock += 1000;
  EXPECT_TRUE(WaitFor("48 lines from 127.0.0.1 left out of the log"));

  // As client: what the host sends, answered all the same.
  RawHost Raw;
  auto Joined = MakeAnn();
  Joined->FClock = [&] { return Clock; };
  Joined->FPeerLog.LinesPerSecond = 5;
  Joined->Connect("127.0.0.1", Raw.Server.LocalPort());
  ASSERT_TRUE(PumpUntil([&] { return Raw.Client && !Raw.Received.empty(); }));
  // 50 chats plus a PING from the host. The client logs chats 0 to 4 and leaves out the other 46
  // lines, but still answers the PING.
  Raw.Client->SendStr(Chats(50) + "PING\r\n");
  ASSERT_TRUE(PumpUntil([&] { return Raw.Received.size() == 2; }));
  EXPECT_EQ(Raw.Received.back(), "PONG\r\n");
  EXPECT_TRUE(Logged("CHAT - 4"));
  EXPECT_FALSE(Logged("CHAT - 5"));
  Clock += 1000;
  EXPECT_TRUE(WaitFor("46 lines from 127.0.0.1 left out of the log"));
}

TEST_F(Network, OneAddressCannotKeepOthersOut) {
  auto Host = MakeHost();
  // Idle peers from one address that come back whenever they are closed.
  std::vector<std::unique_ptr<RawPeer>> Idle;
  // Twelve idle peers from one address; only MaxWaitingPerAddress may wait to log in at once, so
  // the rest are refused and closed.
  for (int I = 0; I < 12; ++I) Idle.push_back(std::make_unique<RawPeer>(PortOf(*Host), "127.0.0.2"));
  for (int Round = 0; Round < 3; ++Round) {
    // A round ends when every peer has connected or been closed and at least all but the allowed
    // waiters are closed. Closed peers are then reopened, so the address keeps knocking for three
    // rounds.
    ASSERT_TRUE(PumpUntil([&] {
      return std::all_of(Idle.begin(), Idle.end(), [](const auto& P) { return P->Connected || P->Closed; }) &&
             std::count_if(Idle.begin(), Idle.end(), [](const auto& P) { return P->Closed; }) >=
                 static_cast<long>(Idle.size()) - TZelvo3D_Network::MaxWaitingPerAddress;
    }));
    for (auto& P : Idle)
      if (P->Closed) P = std::make_unique<RawPeer>(PortOf(*Host), "127.0.0.2");
  }
  EXPECT_TRUE(LoggedContaining(" refused - at most 4 clients from one address may wait to log in"));
  auto Client = MakeAnn();
  Client->FClientSocket->LocalAddr = "127.0.0.3";
  Client->Connect("127.0.0.1", PortOf(*Host));
  EXPECT_TRUE(WaitFor("CHAT - Login success"));
  RawPeer Fifth(PortOf(*Host), "127.0.0.2");
  EXPECT_TRUE(PumpUntil([&] { return Fifth.Closed; })) << "four wait already";

  // Clients that have logged in no longer count against their address.
  std::vector<std::unique_ptr<RawPeer>> Players;
  for (int I = 0; I <= TZelvo3D_Network::MaxWaitingPerAddress; ++I) {
    Players.push_back(std::make_unique<RawPeer>(PortOf(*Host), "127.0.0.4"));
    RawPeer& Player = *Players.back();
    // Waits for the connect's PING or a close before logging in, so each peer is accepted and
    // logged in before the next arrives.
    ASSERT_TRUE(PumpUntil([&] { return !Player.Received.empty() || Player.Closed; }));
    ASSERT_FALSE(Player.Closed) << I;
    Player.Socket.SendStr(AnnLogin);
  }
  EXPECT_TRUE(PumpUntil([&] { return CountOf("Successfull login") == 2 + TZelvo3D_Network::MaxWaitingPerAddress; }));
}

TEST_F(Network, FailedLoginsSlowThatAddressDown) {
  uint32_t Clock = 1000;
  auto Host = MakeHost("pw");
  Host->FClock = [&] { return Clock; };
  // The delay starts at 1000 after a failure, doubles up to 4000, and failures are forgotten after
  // 30000 of quiet, all on the test's clock.
  Host->FLoginDelay = 1000;
  Host->FLongestLoginDelay = 4000;
  Host->FFailureMemory = 30000;
  const std::string Guess = "GAMEUSER=3=annPASS=5=guessDNAME=3=BiiMPNPKV=2=p6\r\n";
  // One guess on a new connection from 127.0.0.2; whether its answer came by the end.
  const auto TryGuess = [&](const std::string& Login, uint32_t Wait) {
    RawPeer Peer(PortOf(*Host), "127.0.0.2");
    EXPECT_TRUE(PumpUntil([&] { return Peer.Connected; }));
    Peer.Socket.SendStr(Login);
    // Held while the clock stands, across several of the host's ticks.
    const auto Answered = [&] {
      return std::any_of(Peer.Received.begin(), Peer.Received.end(), [](const std::string& L) { return L != "PING\r\n"; });
    };
    // With the clock held, 300 ms of real pumping shows whether the host answered before the
    // delay; TryGuess is true only if it had not.
    if (Wait) PumpFor(std::chrono::milliseconds(300));
    const bool Early = Answered();
    Clock += Wait;
    EXPECT_TRUE(PumpUntil(Answered)) << Login;
    return !Early;
  };
  // The first wrong guess is answered at once, with no earlier failure to delay it.
  EXPECT_TRUE(TryGuess(Guess, 0));
  EXPECT_TRUE(Logged("Login failed - Wrong password! - 127.0.0.2"));
  EXPECT_TRUE(TryGuess(Guess, 1000));
  EXPECT_TRUE(TryGuess(Guess, 2000));
  // The wait doubles to its longest and no further.
  EXPECT_TRUE(TryGuess(Guess, 4000));
  EXPECT_TRUE(TryGuess(Guess, 4000));
  EXPECT_EQ(CountOf("Login failed - Wrong password! - 127.0.0.2"), 5);

  // Meanwhile another address logs in at once.
  auto Client = MakeAnn("pw");
  Client->FClientSocket->LocalAddr = "127.0.0.3";
  Client->Connect("127.0.0.1", PortOf(*Host));
  EXPECT_TRUE(WaitFor("CHAT - Login success"));

  // Even the right password waits; a login that passes clears the address.
  const std::string Right = "GAMEUSER=3=annPASS=2=pwDNAME=3=BiiMPNPKV=2=p6\r\n";
  EXPECT_TRUE(TryGuess(Right, 4000));
  EXPECT_TRUE(TryGuess(Guess, 0));
  // After a quiet time the failures are forgotten.
  Clock += 30001;
  EXPECT_TRUE(TryGuess(Guess, 0));
  EXPECT_TRUE(TryGuess(Guess, 1000));
}

TEST_F(Network, EveryFailedLoginIsLoggedHoweverMuchItsAddressLogsBesides) {
  uint32_t Clock = 1000;
  auto Host = MakeHost("pw");
  Host->FClock = [&] { return Clock; };
  Host->FPeerLog.LinesPerSecond = 5;
  // Tiny delays, so each guess is answered once the clock moves by FLoginDelay.
  Host->FLoginDelay = Host->FLongestLoginDelay = 10;
  int Lines = 0;  // those of 127.0.0.2 that the log bound counts
  const auto Arrive = [&] {
    auto Peer = std::make_unique<RawPeer>(PortOf(*Host), "127.0.0.2");
    EXPECT_TRUE(PumpUntil([&] { return !Peer->Received.empty() || Peer->Closed; }));
    return Peer;
  };
  std::vector<std::unique_ptr<RawPeer>> Waiting;
  for (int I = 0; I < TZelvo3D_Network::MaxWaitingPerAddress; ++I) Waiting.push_back(Arrive());
  // Lines counts only what the per-second bound counts; the failed-login lines are logged apart
  // from it.
  Lines += TZelvo3D_Network::MaxWaitingPerAddress;  // their connects
  const int Guesses = 8, RefusedEach = 4;
  for (int Guess = 0; Guess < Guesses; ++Guess) {
    // With four already waiting, each new peer from the address is refused. That adds a connect, a
    // refusal and a disconnect line to the count.
    for (int I = 0; I < RefusedEach; ++I) EXPECT_TRUE(Arrive()->Closed);
    Lines += 3 * RefusedEach;  // connect, refusal, disconnect
    // One of those that wait guesses once the last failure's delay is over.
    Clock += Host->FLoginDelay;
    std::unique_ptr<RawPeer>& Guesser = Waiting[static_cast<size_t>(Guess) % Waiting.size()];
    Guesser->Socket.SendStr("GAMEUSER=3=annPASS=5=guessDNAME=3=BiiMPNPKV=2=p6\r\n");
    ASSERT_TRUE(PumpUntil([&] { return Guesser->Closed; }));
    // Waits until the failed guesser's slot is free, so the next arrival is let in to wait.
    ASSERT_TRUE(PumpUntil([&] { return Host->FServerSocket->ClientCount() < TZelvo3D_Network::MaxWaitingPerAddress; }));
    Guesser = Arrive();
    ASSERT_FALSE(Guesser->Closed);
    Lines += 2;  // the guesser's disconnect, the next one's connect
  }
  EXPECT_EQ(CountOf("Login failed - Wrong password! - 127.0.0.2"), Guesses);
  // What was left out is counted as ever, the failed logins apart.
  Clock += 1000;
  // Trace: 4 connects, then 8 rounds of 12 refused lines plus 2, make 4 + 112 = 116 lines. With 5
  // logged, 111 are reported left out.
  EXPECT_TRUE(WaitFor(IntToStr(Lines - Host->FPeerLog.LinesPerSecond) + " lines from 127.0.0.2 left out of the log"));
}

TEST_F(Network, PeersThatResetBeforeTheyAreAcceptedAreLoggedWithTheirAddress) {
  uint32_t Clock = 1000;
  auto Host = MakeHost();
  Host->FClock = [&] { return Clock; };
  Host->FPeerLog.LinesPerSecond = 5;
  int Dropped = 0;
  const auto Disconnect = Host->FServerSocket->OnClientDisconnect;
  // Wraps the host's own disconnect handler to count drops, still calling it so the host logs as
  // usual.
  Host->FServerSocket->OnClientDisconnect = [&, Disconnect](net::TServerSocket& S, net::TServerClient& C,
                                                             const net::TSocketError& E) {
    ++Dropped;
    Disconnect(S, C, E);
  };
  const int Flood = 20;
  // Each peer connects and resets at once, so the host may see it drop before it is fully
  // accepted.
  for (int I = 0; I < Flood; ++I) ASSERT_TRUE(net::test::ConnectAndReset(PortOf(*Host)));
  ASSERT_TRUE(PumpUntil([&] { return Dropped == Flood; }));
  Clock += 1000;
  EXPECT_TRUE(PumpUntil([&] { return LoggedContaining(" lines from 127.0.0.1 left out of the log"); }));
  EXPECT_TRUE(LoggedStarting("Client disconnected 127.0.0.1:"));
  // The address is kept for every such peer: no disconnect line, port or left-out summary may show
  // an empty address or port 0.
  for (const std::string& Line : Log.Lines()) {
    EXPECT_EQ(Line.find("Client disconnected :"), std::string::npos) << Line;
    EXPECT_EQ(Line.find(" :0 "), std::string::npos) << Line;
    EXPECT_EQ(Line.find(" lines from  left out"), std::string::npos) << Line;
  }
}

TEST_F(Network, EveryArgumentAConsoleCommandLeavesOutIsEmpty) {
  TZelvo3D_Network Net;
  Net.FHostAddress = "127.0.0.9";  // where a host with a password listens, in place of every address
  TZelvo3D_Console& Console = *Log.GetConsole();
  struct HostCase {
    std::string Line, GameID, Password, Address;
  };
  // Arguments left off are empty. Fields keep their values across disconnect. A host with a
  // password binds to FHostAddress, and one without binds to 127.0.0.1.
  const HostCase Hosts[] = {
      {"host 0 g1 s3cret", "g1", "s3cret", "127.0.0.9"},
      {"disconnect", "g1", "s3cret", "127.0.0.9"},
      {"host 0 g1", "g1", "", "127.0.0.1"},
      {"host 0 g2 pw", "g2", "pw", "127.0.0.9"},
      {"host 0", "", "", "127.0.0.1"},
      {"connect 127.0.0.1 1 ann Ann g5 pw", "", "", "127.0.0.1"},
      {"host 0", "", "", "127.0.0.1"},
  };
  for (const HostCase& C : Hosts) {
    Console.Execute(C.Line);
    EXPECT_EQ(Net.FGameID, C.GameID) << C.Line;
    EXPECT_EQ(Net.FServerPassword, C.Password) << C.Line;
    EXPECT_EQ(Net.FServerSocket->Addr, C.Address) << C.Line;
  }
  Console.Execute("disconnect");

  RawHost Raw;
  const std::string Port = IntToStr(Raw.Server.LocalPort());
  struct ConnectCase {
    std::string Line, Login;  // no login: the line only runs
  };
  // The login a connect sends, with each left-off argument sent as an empty field of length 0.
  const ConnectCase Connects[] = {
      {"connect 127.0.0.1 " + Port + " ann Ann g1 pw", "GAMEUSER=3=annPASS=2=pwDNAME=3=BiiMPNPKV=2=p6\r\n"},
      {"connect localhost " + Port + " bob Bob g1", "GAMEUSER=3=bobPASS=0=DNAME=3=BobGAMEID=2=g1\r\n"},
      {"host 0 g7 s3cret", ""},
      {"connect 127.0.0.1 " + Port + " carl", "GAMEUSER=4=carlPASS=0=DNAME=0=GAMEID=0=\r\n"},
      {"connect 127.0.0.1 " + Port, "GAMEUSER=0=PASS=0=DNAME=0=GAMEID=0=\r\n"},
  };
  for (const ConnectCase& C : Connects) {
    Raw.Received.clear();
    Console.Execute(C.Line);
    // A case with no login only runs its command; here "host" turns the object back into a host
    // before the next connect.
    if (C.Login.empty()) continue;
    ASSERT_TRUE(PumpUntil([&] { return !Raw.Received.empty(); })) << C.Line;
    EXPECT_EQ(Raw.Received, Lines{C.Login}) << C.Line;
  }
  // Connect's game id goes into the join id, so FGameID keeps the "g7" from the last host command.
  EXPECT_EQ(Net.FGameID, "g7") << "the host's game id is its own";
}

// --- Inside the engine ---

using NetworkInTheEngine = EngineTest;

TEST_F(NetworkInTheEngine, TheNetworkIsServedWhileAMapLoads) {
  TZelvo3D_Engine& E = Make();
  E.Network->FGameID = "g1";
  E.Network->Host(0);
  RawPeer Peer(E.Network->FServerSocket->LocalPort());
  ASSERT_TRUE(PumpUntil([&] { return !Peer.Received.empty(); }));
  Peer.Socket.SendStr(AnnLogin);
  // A map of only its header and empty lines; loading it still has to serve the network.
  const std::string Map = "Zelvo3D v0.9 (DX9.2006)\r\n\r\n\r\n";
  ASSERT_TRUE(E.LoadMapText(Map, "Pump.map"));
  const auto Login = std::find(Log.Lines().begin(), Log.Lines().end(), "LOG> Successfull login");
  const auto Loaded = std::find(Log.Lines().begin(), Log.Lines().end(), "LOG> Map file loaded: Pump.map");
  ASSERT_NE(Login, Log.Lines().end());
  // The login line is logged before the map's load line, so the host read and answered the peer
  // while the map was loading.
  EXPECT_LT(Login, Loaded);
}

}  // namespace
}  // namespace zelvo
