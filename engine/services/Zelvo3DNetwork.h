#pragma once
// The network object: the client and host sides of the engine's line protocol over TCP.
//
// Every message is a 4-letter command, its payload and CR LF. The client logs in with one "GAME"
// line of length-prefixed fields; the host answers "CHAT" or "KICK" and pings every 100 ms.
// Passwords travel and are compared in clear: the protocol is for a local network.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/net/Net.h"
#include "platform/os/Classes.h"

namespace zelvo {

// What the host keeps of one connected client, for as long as the connection lives.
struct TZelvo3D_ClientRecord {
  bool LoggedIn = false;
  std::string GameID;          // the host's, when the client connected
  std::string ServerPassword;  // the host's, when the client connected
  std::string UserName;
  std::string Password;
  std::string DisplayName;
  int32_t Ping = 0;        // milliseconds, 0 to 999
  bool Answered = false;   // the last "PING" has had its "PONG"
  uint32_t PingSent = 0;   // tick count of the last "PING"
  uint32_t ConnectedAt = 0;  // tick count of the connection, for the login time limit
  bool LoginHeld = false;    // a "GAME" line waits out its address's delay after failed logins
  std::string HeldLogin;     // that line's payload
};

// What peers make the engine log, bounded per peer (an address) and second: a line over the bound
// is left out and counted, and the count is logged once the peer's second is over.
class TZelvo3D_PeerLog {
public:
  // Whether Peer may log one more line at Now (milliseconds); a line refused is counted.
  bool Admit(const std::string& Peer, uint32_t Now);
  // Logs the counts of the peers whose second is over (of all peers when All) and forgets those
  // peers; whether counts still wait.
  bool Report(uint32_t Now, bool All);

  int LinesPerSecond = 100;

private:
  struct TPeer {
    uint32_t Start = 0;  // the beginning of the peer's second
    int Lines = 0;
    int64_t LeftOut = 0;
  };
  static void ReportPeer(const std::string& Peer, const TPeer& State);

  std::map<std::string, TPeer> FPeers;
  size_t FSweepAt = 64;
};

// ParseLoginField's answers besides a field's span.
inline constexpr int NoLoginField = -1;         // a "=" is missing: the fields have ended
inline constexpr int MalformedLoginField = -2;  // the length is no number or longer than the rest

// Reads one login field KEY=n=VALUE from the front of Text; the characters it spans, or one of
// the answers above (Key and Value then as they were).
int ParseLoginField(const std::string& Text, std::string& Key, std::string& Value);
// The record of a client, made by InitClientSession.
TZelvo3D_ClientRecord& ClientRecord(net::TServerClient& Client);
// Prepares the record and line mode of a client connected at Now (milliseconds).
void InitClientSession(net::TServerClient& Client, const std::string& GameID, const std::string& ServerPassword,
                       uint32_t Now);
// Sends one client "PING" at Now, noting 999 for a ping left unanswered over 999 ms.
void PingClient(net::TServerClient& Client, uint32_t Now);
// The login check: 0 logged in, 2 wrong game id, 3 wrong password, 6 a name missing or a field
// malformed.
int CheckClientLogin(net::TServerClient& Client, const std::string& Payload);
// Text from a peer as it may stand in a log line: control bytes (below 32 and 127), the C1
// controls U+0080 to U+009F and bytes that are no part of well-formed UTF-8 written as "\xNN";
// the rest of UTF-8 as it is.
std::string PeerText(const std::string& Text);
// Payload with the value of every "PASS=" field replaced by "*".
std::string MaskPasswords(const std::string& Payload);

// The engine's network object: one client socket and one host socket, with console commands.
class TZelvo3D_Network : public TObject {
public:
  // Most clients a host takes at once.
  static constexpr int MaxClients = 64;
  // Most clients from one address that may be connected without having logged in.
  static constexpr int MaxWaitingPerAddress = 4;
  // Most addresses whose failed logins are remembered at once.
  static constexpr size_t MaxRememberedAddresses = 4096;

  // Empty settings, not host; the ping timer (100 ms, disabled) and sockets; registers "netstat",
  // "disconnect", "host" and "connect" on the log form's console.
  TZelvo3D_Network();
  ~TZelvo3D_Network() override;

  // As host: listening; as client: connected.
  bool IsConnected() const;
  // Stops the ping timer and ends the host's or the client's connections.
  void Disconnect();
  // Sends Command + Payload + CR LF to the host.
  void Send(const std::string& Command, const std::string& Payload);
  // The console's handler, the command compared exactly.
  void ConsoleCommand(const std::string& Command, const std::string& Params);
  // Hosts on Port (0: the system picks one) with the game id and server password; without a
  // password only this computer can connect.
  void Host(uint16_t Port);
  // Looks Address up, connects to it on Port and logs in with the user name, password, display
  // name and join game id.
  void Connect(const std::string& Address, uint16_t Port);
  // Everything a connected client sends, one line at a time.
  void ClientDataAvailable(net::TServerClient& Client);

  bool FHost = false;
  std::string FGameID;          // the host's
  std::string FServerPassword;  // empty: any password is taken
  std::string FUserName;
  std::string FPassword;
  std::string FDisplayName;
  std::string FJoinGameID;      // the one a client sends
  std::string FHostAddress = "0.0.0.0";  // where a host with a password listens
  uint32_t FLoginTimeout = 30000;         // milliseconds a client has to log in
  // After a failed login from an address, its next login line is read this many milliseconds
  // later; the wait doubles with each further failure up to the longest, and the failures are
  // forgotten once the address has failed none for the memory's time.
  uint32_t FLoginDelay = 500;
  uint32_t FLongestLoginDelay = 16000;
  uint32_t FFailureMemory = 60000;
  // The milliseconds the logins, the pings and the log's seconds go by; empty: the tick count.
  std::function<uint32_t()> FClock;
  TZelvo3D_PeerLog FPeerLog;
  std::unique_ptr<net::TNetTimer> FPingTimer;
  std::unique_ptr<net::TClientSocket> FClientSocket;
  std::unique_ptr<net::TServerSocket> FServerSocket;

private:
  struct TFailures {
    int Count = 0;
    uint32_t Last = 0;  // when the last one was
  };

  void RegisterCommands();
  uint32_t Now() const;
  // Whether Peer may log one more line this second; a line refused is counted for the report.
  bool PeerMayLog(const std::string& Peer);
  void ReportLeftOut();
  int WaitingFrom(const std::string& Address) const;
  int LiveClients() const;
  bool LoginDue(const std::string& Address);
  void NoteFailedLogin(const std::string& Address);
  void ReadLogin(net::TServerClient& Client, const std::string& Payload);
  void ReadHeldLogins();
  void PingTimer();
  void CloseLateLogins();
  void SocketDnsLookupDone(const net::TSocketError& Error);
  void SocketSessionConnected(const net::TSocketError& Error);
  void SocketDataAvailable();
  void SocketSessionClosed(const net::TSocketError& Error);
  void ServerClientConnect(net::TServerClient& Client, const net::TSocketError& Error);
  void ServerClientDisconnect(net::TServerClient& Client, const net::TSocketError& Error);

  std::map<std::string, TFailures> FFailures;  // by address
  std::unique_ptr<net::TNetTimer> FLogTimer;   // reports left-out lines while any are counted
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace zelvo
