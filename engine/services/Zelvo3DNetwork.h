#pragma once
// The network object: the client and host sides of the engine's line protocol over TCP.
//
// Every message is a 4-letter command, its payload and CR LF. The client logs in with one "GAME"
// line of length-prefixed fields; the host answers "CHAT" or "KICK" and pings every 100 ms.
// Passwords travel and are compared in clear: the protocol is for a local network.
#include <cstdint>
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
};

// ParseLoginField's answers besides a field's span.
inline constexpr int NoLoginField = -1;         // a "=" is missing: the fields have ended
inline constexpr int MalformedLoginField = -2;  // the length is no number or longer than the rest

// Reads one login field KEY=n=VALUE from the front of Text; the characters it spans, or one of
// the answers above (Key and Value then as they were).
int ParseLoginField(const std::string& Text, std::string& Key, std::string& Value);
// The record of a client, made by InitClientSession.
TZelvo3D_ClientRecord& ClientRecord(net::TServerClient& Client);
// Prepares the record and line mode of a newly connected client.
void InitClientSession(net::TServerClient& Client, const std::string& GameID, const std::string& ServerPassword);
// Sends one client "PING", noting 999 for a ping left unanswered over 999 ms.
void PingClient(net::TServerClient& Client);
// The login check: 0 logged in, 2 wrong game id, 3 wrong password, 6 a name missing or a field
// malformed.
int CheckClientLogin(net::TServerClient& Client, const std::string& Payload);
// Text from a peer as it may stand in a log line: bytes below 32 written as "\xNN".
std::string PeerText(const std::string& Text);
// Payload with the value of every "PASS=" field replaced by "*".
std::string MaskPasswords(const std::string& Payload);

// The engine's network object: one client socket and one host socket, with console commands.
class TZelvo3D_Network : public TObject {
public:
  // Most clients a host takes at once.
  static constexpr int MaxClients = 64;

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
  // Hosts on Port (0: the system picks one) with the current game id and server password; without
  // a password only this computer can connect.
  void Host(uint16_t Port);
  // Looks Address up, connects to it on Port and logs in with the current settings.
  void Connect(const std::string& Address, uint16_t Port);
  // Everything a connected client sends, one line at a time.
  void ClientDataAvailable(net::TServerClient& Client);

  bool FHost = false;
  std::string FGameID;
  std::string FServerPassword;  // empty: any password is taken
  std::string FUserName;
  std::string FPassword;
  std::string FDisplayName;
  std::string FHostAddress = "0.0.0.0";  // where a host with a password listens
  uint32_t FLoginTimeout = 30000;         // milliseconds a client has to log in
  std::unique_ptr<net::TNetTimer> FPingTimer;
  std::unique_ptr<net::TClientSocket> FClientSocket;
  std::unique_ptr<net::TServerSocket> FServerSocket;

private:
  void RegisterCommands();
  void PingTimer();
  void CloseLateLogins();
  void SocketDnsLookupDone(const net::TSocketError& Error);
  void SocketSessionConnected(const net::TSocketError& Error);
  void SocketDataAvailable();
  void SocketSessionClosed(const net::TSocketError& Error);
  void ServerClientConnect(net::TServerClient& Client, const net::TSocketError& Error);
  void ServerClientDisconnect(net::TServerClient& Client, const net::TSocketError& Error);

  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace zelvo
