/*
 * Exercises TServerSocket and TClientSocket over loopback: connecting, binding a local address,
 * line-mode framing and its length limit, orderly close and abort, server shutdown, the output
 * queue limit, lookups and failures. The Sockets fixture listens on port 0 so the system picks a
 * free port, read back with LocalPort. Its server callbacks switch each accepted client to line
 * mode and record its lines, its place in Accepted and the error code it ends with. Tests pump
 * events with PumpFor or PumpUntil and then check what the callbacks recorded.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/NetTestKit.h"

namespace zelvo::net::test {
namespace {

using Lines = std::vector<std::string>;

// A server on a loopback port with line-mode clients whose lines and ends it records, and one
// client socket that records what it is told.
class Sockets : public ::testing::Test {
protected:
  void SetUp() override {
    Server.Addr = "127.0.0.1";
    Server.Port = "0";
    ASSERT_EQ(Server.Listen().Code, 0);
    // Each accepted client is put in line mode before it can read, so each OnDataAvailable is
    // expected to hand over one whole line.
    Server.OnClientConnect = [this](TServerSocket&, TServerClient& Client, const TSocketError&) {
      Client.LineMode = true;
      // The callback holds a reference to the server's client; the entry in Accepted is removed on
      // disconnect, so tests never reach an ended client through it.
      Client.OnDataAvailable = [this, &Client] { Received.push_back(Client.ReceiveStr()); };
      Accepted.push_back(&Client);
      ++Connects;
    };
    Server.OnClientDisconnect = [this](TServerSocket&, TServerClient& Client, const TSocketError& Error) {
      Dropped.push_back(Error.Code);
      std::erase(Accepted, &Client);
    };
  }

  // Connects the client socket, which keeps what it receives in ClientText.
  void Connect(TClientSocket& Socket) {
    bool Answered = false;
    TSocketError Error;
    // Counting from Before lets a second socket connect in the same test, and waiting for both the
    // client's answer and the server's accept means Accepted is filled when this returns.
    const int Before = Connects;
    Socket.Addr = "127.0.0.1";
    Socket.Port = std::to_string(Server.LocalPort());
    Socket.OnSessionConnected = [&](const TSocketError& E) {
      Answered = true;
      Error = E;
    };
    Socket.Connect();
    // A failed ASSERT only returns from this helper, and the calling test then goes on.
    ASSERT_TRUE(PumpUntil([&] { return Answered && Connects > Before; }));
    ASSERT_EQ(Error.Code, 0) << Error.Text;
  }
  void ConnectClient() {
    Connect(Client);
    // These handlers collect what the server sends and how the session ended.
    Client.OnDataAvailable = [this] { ClientText += Client.ReceiveStr(); };
    Client.OnSessionClosed = [this](const TSocketError& Error) {
      ClientClosed = true;
      ClientError = Error;
    };
  }

  TServerSocket Server;
  TClientSocket Client;
  std::vector<TServerClient*> Accepted;  // those still connected
  int Connects = 0;
  Lines Received;
  // Error code of each server-side end, 0 for an orderly close.
  std::vector<int> Dropped;
  std::string ClientText;
  bool ClientClosed = false;
  TSocketError ClientError;
};

TEST_F(Sockets, AClientConnectsToTheListeningServer) {
  ConnectClient();
  EXPECT_EQ(Client.State(), TSocketState::wsConnected);
  EXPECT_EQ(Server.State(), TSocketState::wsListening);
  ASSERT_EQ(Server.ClientCount(), 1);
  EXPECT_EQ(Server.Client(0), Accepted[0]);
  // An index past the last client gives nullptr.
  EXPECT_EQ(Server.Client(1), nullptr);
  EXPECT_EQ(Accepted[0]->PeerAddr(), "127.0.0.1");
  EXPECT_NE(Accepted[0]->PeerPort(), 0);
}

TEST_F(Sockets, AClientConnectsFromTheLocalAddressItIsGiven) {
  Client.LocalAddr = "127.0.0.2";
  ConnectClient();
  ASSERT_EQ(Accepted.size(), 1u);
  EXPECT_EQ(Accepted[0]->PeerAddr(), "127.0.0.2");

  // An address not of this machine, or no address at all, fails the connect.
  for (const char* Local : {"192.0.2.1", "nowhere"}) {
    TClientSocket Other;
    Other.LocalAddr = Local;
    Other.Addr = "127.0.0.1";
    Other.Port = std::to_string(Server.LocalPort());
    bool Answered = false;
    TSocketError Error;
    Other.OnSessionConnected = [&](const TSocketError& E) {
      Answered = true;
      Error = E;
    };
    Other.Connect();
    ASSERT_TRUE(PumpUntil([&] { return Answered; })) << Local;
    EXPECT_NE(Error.Code, 0) << Local;
    EXPECT_EQ(Other.State(), TSocketState::wsClosed) << Local;
  }
  // Neither failed connect reached the server.
  EXPECT_EQ(Connects, 1);
}

TEST_F(Sockets, APeerThatResetsBeforeItIsAcceptedKeepsItsAddress) {
  // Where each client is from, when it connects and when it is dropped.
  Lines Seen;
  // Only whether the port is nonzero is recorded, since its number differs from run to run.
  const auto Name = [&](const TServerClient& C) { Seen.push_back(C.PeerAddr() + (C.PeerPort() ? ":port" : ":0")); };
  // The fixture's handlers are copied into the new lambdas and called after recording, so
  // Accepted, Connects and Dropped still update.
  const auto Connected = Server.OnClientConnect;
  Server.OnClientConnect = [&, Connected](TServerSocket& S, TServerClient& C, const TSocketError& E) {
    Name(C);
    Connected(S, C, E);
  };
  const auto Disconnected = Server.OnClientDisconnect;
  Server.OnClientDisconnect = [&, Disconnected](TServerSocket& S, TServerClient& C, const TSocketError& E) {
    Name(C);
    Disconnected(S, C, E);
  };
  // The expected list holds the address with a nonzero port both when the peer connects and when
  // it is dropped.
  ASSERT_TRUE(ConnectAndReset(Server.LocalPort()));
  EXPECT_TRUE(PumpUntil([&] { return Dropped.size() == 1; }));
  EXPECT_EQ(Seen, (Lines{"127.0.0.1:port", "127.0.0.1:port"}));
}

TEST_F(Sockets, LineModeReportsEachLineHoweverItArrives) {
  ConnectClient();
  struct Case {
    std::vector<std::string> Writes;
    Lines Expected;
  };
  // A bare LF does not end a line, and a CR at the end of one write joins the LF that starts the
  // next.
  const Case Cases[] = {
      {{"AB\r\nCD\r\n"}, {"AB\r\n", "CD\r\n"}},
      {{"ABC", "DEF\r\n"}, {"ABCDEF\r\n"}},
      {{"GH\r", "\nIJ\r\n"}, {"GH\r\n", "IJ\r\n"}},
      {{"a\nb\r\n"}, {"a\nb\r\n"}},
      {{"\r\n"}, {"\r\n"}},
  };
  for (const Case& C : Cases) {
    Received.clear();
    for (const std::string& Write : C.Writes) {
      Client.SendStr(Write);
      // The pause gives each write a chance to arrive in a read of its own, so lines split across
      // reads are tested.
      PumpFor(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(PumpUntil([&] { return Received.size() >= C.Expected.size(); }));
    EXPECT_EQ(Received, C.Expected) << C.Writes[0];
  }
}

TEST_F(Sockets, WithoutLineModeWhatArrivedIsReportedAsItIs) {
  ConnectClient();
  // The fixture's client socket is not put in line mode, so the partial text after the last CRLF
  // arrives too.
  Accepted[0]->SendStr("PING\r\nPI");
  EXPECT_TRUE(PumpUntil([&] { return ClientText.size() >= 8; }));
  EXPECT_EQ(ClientText, "PING\r\nPI");
}

TEST_F(Sockets, ALineLongerThanTheLimitEndsTheConnection) {
  const std::string Longest(kDefaultLineLimit, 'x');
  struct Case {
    std::string Text;
    bool Ends;
  };
  // The limit counts the text before CRLF: kDefaultLineLimit characters and CRLF pass, while one
  // character more ends the connection with EMSGSIZE whether or not an end follows.
  const Case Cases[] = {
      {Longest + "\r\n", false},
      {Longest + "x\r\n", true},
      {Longest + "x", true},
  };
  for (const Case& C : Cases) {
    // Each case gets a fresh socket, since an ended connection has nothing left to send on.
    TClientSocket Socket;
    Connect(Socket);
    Received.clear();
    Dropped.clear();
    Socket.SendStr(C.Text);
    EXPECT_TRUE(PumpUntil([&] { return !Received.empty() || !Dropped.empty(); }));
    if (C.Ends) {
      EXPECT_EQ(Dropped, std::vector<int>{EMSGSIZE}) << C.Text.size();
      EXPECT_TRUE(Received.empty());
    } else {
      EXPECT_EQ(Received, Lines{C.Text});
      EXPECT_TRUE(Dropped.empty());
    }
  }
}

TEST_F(Sockets, ALineAtTheLimitWaitsForTheRestOfItsEnd) {
  ConnectClient();
  const std::string Longest(kDefaultLineLimit, 'x');
  // The line is at the limit with only CR received; the 30 ms pause shows it is neither reported
  // nor dropped until the LF arrives.
  Client.SendStr(Longest + "\r");
  PumpFor(std::chrono::milliseconds(30));
  EXPECT_TRUE(Received.empty());
  EXPECT_TRUE(Dropped.empty());
  Client.SendStr("\n");
  EXPECT_TRUE(PumpUntil([&] { return !Received.empty(); }));
  EXPECT_EQ(Received, Lines{Longest + "\r\n"});
}

TEST_F(Sockets, CloseSendsWhatIsQueuedBeforeTheEnd) {
  ConnectClient();
  TServerClient& Peer = *Accepted[0];
  Peer.SendStr("KICKbye\r\n");
  Peer.SendStr("second\r\n");
  // The state is wsClosed at once, yet both queued lines still go out; the send after the close is
  // not delivered, and both sides see the end with code 0.
  Peer.Close();
  EXPECT_EQ(Peer.State(), TSocketState::wsClosed);
  Peer.SendStr("late\r\n");
  EXPECT_TRUE(PumpUntil([&] { return ClientClosed && !Dropped.empty(); }));
  EXPECT_EQ(ClientText, "KICKbye\r\nsecond\r\n");
  EXPECT_EQ(ClientError.Code, 0) << ClientError.Text;
  EXPECT_EQ(Dropped, std::vector<int>{0});
  EXPECT_EQ(Server.ClientCount(), 0);
  EXPECT_EQ(Client.State(), TSocketState::wsClosed);
}

TEST_F(Sockets, AfterCloseWhatThePeerStillSendsDoesNotCostItTheLastLines) {
  ConnectClient();
  TServerClient& Peer = *Accepted[0];
  // The handler runs on the first line: the client's next line is sent before the server's reply
  // and close, so it reaches a socket already closing, and the reply must still be delivered and
  // the end reported with code 0.
  Peer.OnDataAvailable = [&] {
    Peer.ReceiveStr();
    Client.SendStr("more\r\n");  // arrives after the close has begun
    Peer.SendStr("KICKbye\r\n");
    Peer.Close();
  };
  Client.SendStr("A\r\n");
  EXPECT_TRUE(PumpUntil([&] { return ClientClosed && !Dropped.empty(); }));
  EXPECT_EQ(ClientText, "KICKbye\r\n");
  EXPECT_EQ(ClientError.Code, 0) << ClientError.Text;
}

TEST_F(Sockets, AnEndIsReportedFromProcessEventsOnly) {
  ConnectClient();
  Accepted[0]->Abort();
  // Nothing is reported inside Abort; the drop and the change in count appear only once events are
  // pumped.
  EXPECT_TRUE(Dropped.empty());
  EXPECT_EQ(Server.ClientCount(), 1);
  EXPECT_TRUE(PumpUntil([&] { return !Dropped.empty() && ClientClosed; }));
  EXPECT_EQ(Server.ClientCount(), 0);
}

TEST_F(Sockets, ClosingTheServerEndsEveryClientAndTheListening) {
  ConnectClient();
  TClientSocket Second;
  Connect(Second);
  ASSERT_EQ(Server.ClientCount(), 2);
  // The port is copied before the close so a later socket can try the same port.
  const std::string Port = Client.Port;
  Server.Close();
  EXPECT_EQ(Server.State(), TSocketState::wsClosed);
  // Both clients must end as well as the listening.
  EXPECT_TRUE(PumpUntil([&] { return Dropped.size() == 2 && ClientClosed; }));
  EXPECT_EQ(Server.ClientCount(), 0);

  TClientSocket Late;
  bool Answered = false;
  TSocketError Error;
  Late.Addr = "127.0.0.1";
  Late.Port = Port;
  Late.OnSessionConnected = [&](const TSocketError& E) {
    Answered = true;
    Error = E;
  };
  Late.Connect();
  EXPECT_TRUE(PumpUntil([&] { return Answered; }));
  EXPECT_NE(Error.Code, 0);
}

TEST_F(Sockets, APeerThatDoesNotReadCannotMakeTheQueueGrowWithoutEnd) {
  ConnectClient();
  // A single send one byte over kMaxQueuedOutput; the server is expected to end that client with
  // ENOBUFS.
  Accepted[0]->SendStr(std::string(kMaxQueuedOutput + 1, 'x'));
  EXPECT_TRUE(PumpUntil([&] { return !Dropped.empty(); }));
  EXPECT_EQ(Dropped, std::vector<int>{ENOBUFS});
}

TEST(ClientSocket, AConnectWhereNobodyListensFailsWithTheSystemsText) {
  std::string Port;
  {
    // Destroyed at the end of this block, so its port is left with nobody listening.
    TServerSocket Gone;
    Gone.Addr = "127.0.0.1";
    Gone.Port = "0";
    ASSERT_EQ(Gone.Listen().Code, 0);
    Port = std::to_string(Gone.LocalPort());
  }
  struct Case {
    std::string Addr;
  };
  for (const Case& C : {Case{"127.0.0.1"}, Case{"not an address"}}) {
    TClientSocket Socket;
    bool Answered = false;
    TSocketError Error;
    Socket.Addr = C.Addr;
    Socket.Port = Port;
    Socket.OnSessionConnected = [&](const TSocketError& E) {
      Answered = true;
      Error = E;
    };
    Socket.Connect();
    // The answer must come from pumping and never inside Connect, both for a refused port and for
    // an address that cannot be parsed.
    EXPECT_FALSE(Answered) << "answered inside the call";
    EXPECT_TRUE(PumpUntil([&] { return Answered; })) << C.Addr;
    EXPECT_NE(Error.Code, 0) << C.Addr;
    EXPECT_FALSE(Error.Text.empty()) << C.Addr;
    EXPECT_EQ(Socket.State(), TSocketState::wsClosed) << C.Addr;
  }
}

TEST(ClientSocket, ALookupGivesTheAddressOrAnError) {
  struct Case {
    std::string Name;
    bool Found;
  };
  // An empty name is the failing case; the state is wsDnsLookup while the lookup runs and wsClosed
  // after, with DnsResult empty on failure.
  for (const Case& C : {Case{"127.0.0.1", true}, Case{"", false}}) {
    TClientSocket Socket;
    bool Answered = false;
    TSocketError Error;
    Socket.OnDnsLookupDone = [&](const TSocketError& E) {
      Answered = true;
      Error = E;
    };
    Socket.DnsLookup(C.Name);
    EXPECT_EQ(Socket.State(), TSocketState::wsDnsLookup);
    EXPECT_TRUE(PumpUntil([&] { return Answered; })) << C.Name;
    EXPECT_EQ(Error.Code == 0, C.Found) << C.Name << ": " << Error.Text;
    EXPECT_EQ(Socket.DnsResult(), C.Found ? "127.0.0.1" : "") << C.Name;
    EXPECT_EQ(Socket.State(), TSocketState::wsClosed);
  }
}

TEST(ServerSocket, ListeningOnAPortInUseFailsWithTheSystemsText) {
  TServerSocket First, Second;
  First.Addr = Second.Addr = "127.0.0.1";
  First.Port = "0";
  ASSERT_EQ(First.Listen().Code, 0);
  // Second asks for the port First was given, so Listen fails with EADDRINUSE and leaves Second
  // closed with LocalPort 0.
  Second.Port = std::to_string(First.LocalPort());
  const TSocketError Error = Second.Listen();
  EXPECT_EQ(Error.Code, EADDRINUSE);
  EXPECT_FALSE(Error.Text.empty());
  EXPECT_EQ(Second.State(), TSocketState::wsClosed);
  EXPECT_EQ(Second.LocalPort(), 0);
}

}  // namespace
}  // namespace zelvo::net::test
