#include "engine/services/Zelvo3DNetwork.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <vector>

#include "engine/core/Zelvo3DLog.h"
#include "platform/os/Clock.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

const std::string LineEnd = "\r\n";
constexpr uint32_t PingInterval = 100;
constexpr uint32_t LongestPing = 999;

// One login field as the client sends it.
std::string LoginField(const std::string& Key, const std::string& Value) {
  return Key + "=" + IntToStr(static_cast<int64_t>(Value.size())) + "=" + Value;
}

// How the log names a client: where it connects from.
std::string ClientName(const net::TServerClient& Client) {
  return Client.PeerAddr() + ":" + IntToStr(Client.PeerPort());
}

std::vector<std::string> Words(const std::string& Text) {
  std::istringstream Stream(Text);
  std::vector<std::string> Result;
  for (std::string Word; Stream >> Word;) Result.push_back(Word);
  return Result;
}

bool ParsePort(const std::string& Text, uint16_t& Port) {
  int32_t Value = 0;
  if (!TryStrToInt(Text, Value) || Value < 0 || Value > 65535) return false;
  Port = static_cast<uint16_t>(Value);
  return true;
}

const char* const HostHelp = "host <port> [<game id> [<password>]] - host a game";
const char* const ConnectHelp =
    "connect <address> <port> [<user> [<display name> [<game id> [<password>]]]] - connect to a host";

}  // namespace

// --- The login fields and the client records ---

int ParseLoginField(const std::string& Text, std::string& Key, std::string& Value) {
  const size_t First = Text.find('=');
  if (First == std::string::npos) return NoLoginField;
  const size_t Second = Text.find('=', First + 1);
  if (Second == std::string::npos) return NoLoginField;
  const char* Digits = Text.data() + First + 1;
  const char* DigitsEnd = Text.data() + Second;
  // Digits only (an unsigned read takes no sign), and no more of them than a length can hold.
  size_t Length = 0;
  const auto [Stop, Failure] = std::from_chars(Digits, DigitsEnd, Length);
  if (Failure != std::errc() || Stop != DigitsEnd) return MalformedLoginField;
  if (Length > Text.size() - Second - 1) return MalformedLoginField;
  Key = Text.substr(0, First);
  Value = Text.substr(Second + 1, Length);
  return static_cast<int>(Second + 1 + Length);
}

TZelvo3D_ClientRecord& ClientRecord(net::TServerClient& Client) {
  if (!Client.Data.has_value()) Client.Data = TZelvo3D_ClientRecord{};
  return std::any_cast<TZelvo3D_ClientRecord&>(Client.Data);
}

void InitClientSession(net::TServerClient& Client, const std::string& GameID, const std::string& ServerPassword) {
  TZelvo3D_ClientRecord& Record = ClientRecord(Client);
  Record.LoggedIn = false;
  Client.LineMode = true;
  Client.LineEnd = LineEnd;
  Record.Ping = 0;
  Record.Answered = false;
  Record.GameID = GameID;
  Record.ServerPassword = ServerPassword;
  Record.UserName.clear();
  Record.DisplayName.clear();
  // From now, so that the first ping is not taken for one left unanswered since the clock began.
  Record.PingSent = Record.ConnectedAt = TickCount();
}

void PingClient(net::TServerClient& Client) {
  TZelvo3D_ClientRecord& Record = ClientRecord(Client);
  const uint32_t Now = TickCount();
  if (!Record.Answered && Now - Record.PingSent > LongestPing) Record.Ping = LongestPing;
  Record.Answered = false;
  Record.PingSent = Now;
  Client.SendStr("PING" + LineEnd);
}

int CheckClientLogin(net::TServerClient& Client, const std::string& Payload) {
  TZelvo3D_ClientRecord& Record = ClientRecord(Client);
  Record.LoggedIn = false;
  std::string Game;
  std::string Rest = Payload;
  for (;;) {
    std::string Key, Value;
    const int Span = ParseLoginField(Rest, Key, Value);
    if (Span == MalformedLoginField) return 6;
    if (Span < 0) break;
    Rest.erase(0, static_cast<size_t>(Span));
    if (Key == "USER") Record.UserName = Value;
    else if (Key == "PASS") Record.Password = Value;
    else if (Key == "DNAME") Record.DisplayName = Value;
    else if (Key == "GAMEID") Game = Value;
  }
  if (Game != Record.GameID) return 2;
  if (!Record.ServerPassword.empty() && Record.ServerPassword != Record.Password) return 3;
  if (Record.UserName.empty() || Record.DisplayName.empty()) return 6;
  Record.LoggedIn = true;
  return 0;
}

std::string PeerText(const std::string& Text) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Result;
  Result.reserve(Text.size());
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte >= 32) {
      Result += C;
      continue;
    }
    Result += "\\x";
    Result += Hex[Byte >> 4];
    Result += Hex[Byte & 15];
  }
  return Result;
}

std::string MaskPasswords(const std::string& Payload) {
  static const std::string Pass = "PASS=";
  std::string Result;
  size_t From = 0;
  for (size_t At; (At = Payload.find(Pass, From)) != std::string::npos;) {
    Result.append(Payload, From, At - From);
    Result += Pass + "*";
    std::string Key, Value;
    const int Span = ParseLoginField(Payload.substr(At), Key, Value);
    // A value whose length cannot be read is masked to the end.
    From = Span > 0 ? At + static_cast<size_t>(Span) : Payload.size();
  }
  Result.append(Payload, From);
  return Result;
}

// --- The object ---

TZelvo3D_Network::TZelvo3D_Network()
    : FPingTimer(std::make_unique<net::TNetTimer>()),
      FClientSocket(std::make_unique<net::TClientSocket>()),
      FServerSocket(std::make_unique<net::TServerSocket>()) {
  FPingTimer->SetInterval(PingInterval);
  FPingTimer->OnTimer = [this] { PingTimer(); };
  // The client frames what it receives into lines as the host does.
  FClientSocket->LineMode = true;
  FClientSocket->LineEnd = LineEnd;
  FClientSocket->OnDnsLookupDone = [this](const net::TSocketError& Error) { SocketDnsLookupDone(Error); };
  FClientSocket->OnSessionConnected = [this](const net::TSocketError& Error) { SocketSessionConnected(Error); };
  FClientSocket->OnDataAvailable = [this] { SocketDataAvailable(); };
  FClientSocket->OnSessionClosed = [this](const net::TSocketError& Error) { SocketSessionClosed(Error); };
  FServerSocket->OnClientConnect = [this](net::TServerSocket&, net::TServerClient& Client,
                                          const net::TSocketError& Error) { ServerClientConnect(Client, Error); };
  FServerSocket->OnClientDisconnect = [this](net::TServerSocket&, net::TServerClient& Client,
                                             const net::TSocketError& Error) { ServerClientDisconnect(Client, Error); };
  RegisterCommands();
}

TZelvo3D_Network::~TZelvo3D_Network() = default;

void TZelvo3D_Network::RegisterCommands() {
  TZelvo3D_Console* Console = Zelvo3DLogForm ? Zelvo3DLogForm->GetConsole() : nullptr;
  if (!Console) return;
  // The console may outlive this object.
  const std::weak_ptr<bool> Alive = FAlive;
  auto Handler = [this, Alive](const std::string& Command, const std::string& Params) {
    if (Alive.lock()) ConsoleCommand(Command, Params);
  };
  Console->RegisterCommand("netstat", "netstat - Show network status", Handler);
  Console->RegisterCommand("disconnect", "disconnect - disconnect from network", Handler);
  Console->RegisterCommand("host", HostHelp, Handler);
  Console->RegisterCommand("connect", ConnectHelp, Handler);
}

bool TZelvo3D_Network::IsConnected() const {
  if (FHost) return FServerSocket->State() == net::TSocketState::wsListening;
  return FClientSocket->State() == net::TSocketState::wsConnected;
}

void TZelvo3D_Network::Disconnect() {
  FPingTimer->SetEnabled(false);
  if (FHost) {
    if (FServerSocket->State() == net::TSocketState::wsClosed) return;
    FServerSocket->Shutdown();
    FServerSocket->Close();
    FServerSocket->Abort();
  } else {
    if (FClientSocket->State() == net::TSocketState::wsClosed) return;
    FClientSocket->Shutdown();
    FClientSocket->Close();
    FClientSocket->Abort();
  }
}

void TZelvo3D_Network::Send(const std::string& Command, const std::string& Payload) {
  FClientSocket->SendStr(Command + Payload + LineEnd);
}

void TZelvo3D_Network::Host(uint16_t Port) {
  Disconnect();
  FHost = true;
  // Without a password anyone could join, so only this computer may.
  FServerSocket->Addr = FServerPassword.empty() ? "127.0.0.1" : FHostAddress;
  FServerSocket->Port = IntToStr(Port);
  const net::TSocketError Error = FServerSocket->Listen();
  if (Error.Code != 0) {
    WriteLog("Could not listen on port " + IntToStr(Port) + " - " + Error.Text);
    return;
  }
  WriteLog("Listening on " + FServerSocket->Addr + ":" + IntToStr(FServerSocket->LocalPort()));
  if (FServerPassword.empty()) WriteLog("No server password: listening on the loopback address only");
  FPingTimer->SetEnabled(true);
}

void TZelvo3D_Network::Connect(const std::string& Address, uint16_t Port) {
  Disconnect();
  FHost = false;
  FClientSocket->Port = IntToStr(Port);
  FClientSocket->DnsLookup(Address);
}

// --- Client side ---

void TZelvo3D_Network::SocketDnsLookupDone(const net::TSocketError& Error) {
  if (Error.Code != 0) {
    WriteLog("DNS lookup error!");
    Disconnect();
    return;
  }
  WriteLog("DNS lookup done: connecting....");
  FClientSocket->Addr = FClientSocket->DnsResult();
  FClientSocket->Connect();
}

void TZelvo3D_Network::SocketSessionConnected(const net::TSocketError& Error) {
  if (Error.Code != 0) {
    WriteLog("Could not connect to server");
    return;
  }
  WriteLog("Connected to server");
  Send("GAME", LoginField("USER", FUserName) + LoginField("PASS", FPassword) + LoginField("DNAME", FDisplayName) +
                   LoginField("GAMEID", FGameID));
}

void TZelvo3D_Network::SocketDataAvailable() {
  const std::string S = FClientSocket->ReceiveStr();
  if (S.size() <= 5) return;
  const std::string Command = S.substr(0, 4);
  const std::string Payload = S.substr(4, S.size() - 5);
  if (Command == "PING") Send("PONG", "");
  if (Command == "KICK") Disconnect();
  WriteLog(PeerText(Command) + " - " + PeerText(Payload));
}

void TZelvo3D_Network::SocketSessionClosed(const net::TSocketError& Error) {
  WriteLog(Error.Code != 0 ? "Disconnected from server - " + Error.Text : "Disconnected from server");
}

// --- Host side ---

void TZelvo3D_Network::ServerClientConnect(net::TServerClient& Client, const net::TSocketError& Error) {
  WriteLog("Client connect - " + Error.Text);
  if (FServerSocket->ClientCount() > MaxClients) {
    WriteLog("Client " + ClientName(Client) + " refused - the host takes at most " + IntToStr(MaxClients) +
             " clients");
    Client.Abort();
    return;
  }
  Client.OnDataAvailable = [this, &Client] { ClientDataAvailable(Client); };
  InitClientSession(Client, FGameID, FServerPassword);
  PingClient(Client);
}

void TZelvo3D_Network::ClientDataAvailable(net::TServerClient& Client) {
  const std::string S = Client.ReceiveStr();
  if (S.size() <= 5) return;
  const std::string Command = S.substr(0, 4);
  const std::string Payload = S.substr(4, S.size() - 5);
  TZelvo3D_ClientRecord& Record = ClientRecord(Client);
  if (Command == "PONG" && !Record.Answered) {
    Record.Answered = true;
    Record.Ping = static_cast<int32_t>(std::min(TickCount() - Record.PingSent, LongestPing));
    WriteLog("Ping = " + IntToStr(Record.Ping));
  }
  if (Record.LoggedIn) {
    WriteLog("Client " + PeerText(Record.UserName) + " - " + PeerText(Command) + " - " +
             PeerText(MaskPasswords(Payload)));
    return;
  }
  if (Command != "GAME") return;
  const int Result = CheckClientLogin(Client, Payload);
  if (Result == 0) {
    WriteLog("Successfull login");
    Client.SendStr("CHAT" + std::string("Login success") + LineEnd);
    return;
  }
  if (Result == 3) {
    WriteLog("Login failed - Wrong password!");
    Client.SendStr("KICK" + std::string("Login failed - Wrong password") + LineEnd);
  } else {
    WriteLog("Login failed");
    Client.SendStr("KICK" + std::string("Login failed - Unknown reason") + LineEnd);
  }
  // One connection, one guess.
  Client.Close();
}

void TZelvo3D_Network::PingTimer() {
  if (!FHost) return;
  CloseLateLogins();
  for (int I = 0; I < FServerSocket->ClientCount(); ++I) {
    net::TServerClient* Client = FServerSocket->Client(I);
    if (Client->State() == net::TSocketState::wsConnected) PingClient(*Client);
  }
}

void TZelvo3D_Network::CloseLateLogins() {
  const uint32_t Now = TickCount();
  for (int I = 0; I < FServerSocket->ClientCount(); ++I) {
    net::TServerClient& Client = *FServerSocket->Client(I);
    if (Client.State() != net::TSocketState::wsConnected || !Client.Data.has_value()) continue;
    const TZelvo3D_ClientRecord& Record = ClientRecord(Client);
    if (Record.LoggedIn || Now - Record.ConnectedAt <= FLoginTimeout) continue;
    WriteLog("Client " + ClientName(Client) + " did not log in in time");
    Client.Abort();
  }
}

void TZelvo3D_Network::ServerClientDisconnect(net::TServerClient& Client, const net::TSocketError& Error) {
  const std::string Why = Error.Code != 0 ? " - " + Error.Text : "";
  WriteLog("Client disconnected " + ClientName(Client) + Why);
}

// --- Console ---

void TZelvo3D_Network::ConsoleCommand(const std::string& Command, const std::string& Params) {
  if (Command == "netstat") {
    if (!IsConnected()) {
      WriteLog("Not connected to a server");
      return;
    }
    WriteLog("Network status:");
    if (FHost) WriteLog("You are host!");
    else WriteLog("You are connected to " + FClientSocket->Addr + ":" + FClientSocket->Port);
  } else if (Command == "disconnect") {
    Disconnect();
  } else if (Command == "host") {
    const std::vector<std::string> Given = Words(Params);
    uint16_t Port = 0;
    if (Given.empty() || Given.size() > 3 || !ParsePort(Given[0], Port)) {
      WriteLog(std::string("Usage: ") + HostHelp);
      return;
    }
    if (Given.size() > 1) FGameID = Given[1];
    if (Given.size() > 2) FServerPassword = Given[2];
    Host(Port);
  } else if (Command == "connect") {
    const std::vector<std::string> Given = Words(Params);
    uint16_t Port = 0;
    if (Given.size() < 2 || Given.size() > 6 || !ParsePort(Given[1], Port)) {
      WriteLog(std::string("Usage: ") + ConnectHelp);
      return;
    }
    std::string* const Settings[] = {&FUserName, &FDisplayName, &FGameID, &FPassword};
    for (size_t I = 2; I < Given.size(); ++I) *Settings[I - 2] = Given[I];
    Connect(Given[0], Port);
  }
}

}  // namespace zelvo
