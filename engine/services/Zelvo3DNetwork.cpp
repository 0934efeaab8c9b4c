/*
 * Runs one game session, either as host or as client, over TCP lines that end in CRLF, and
 * registers the console commands that start one. The host listens and refuses a new client when
 * live clients exceed MaxClients or when too many clients from its address are still waiting to
 * log in. On each PingInterval tick the host closes clients that are late to log in, reads logins
 * held back by the per-address failure delay, and pings every connected client. The client does a
 * DNS lookup, connects, sends one GAME line of length-prefixed login fields and answers PING with
 * PONG. Each client's state is a TZelvo3D_ClientRecord in its Data slot, and TZelvo3D_PeerLog
 * limits the log lines of each peer.
 */
#include "engine/services/Zelvo3DNetwork.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/core/Zelvo3DLog.h"
#include "platform/os/Clock.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// Every line both sides send ends with this, and both sockets split received data into lines on
// it.
const std::string LineEnd = "\r\n";
// The host's ping rounds, late-login checks and held-login reads all run on this timer, so none of
// them acts more often.
constexpr uint32_t PingInterval = 100;
// The highest ping recorded: an answer is capped at this, and a ping left unanswered this long is
// recorded as this.
constexpr uint32_t LongestPing = 999;
// Length of each peer's counting window in TZelvo3D_PeerLog.
constexpr uint32_t LogSecond = 1000;
// How often the log timer reports the left-out counts of peers whose window has ended.
constexpr uint32_t LeftOutReportInterval = 250;

// One login field as the client sends it.
std::string LoginField(const std::string& Key, const std::string& Value) {
  // Builds Key=length=value with the value's byte length in decimal; e.g. USER with "abc" gives
  // "USER=3=abc". Because of the length, a value may contain '=' or any other byte.
  return Key + "=" + IntToStr(static_cast<int64_t>(Value.size())) + "=" + Value;
}

// How the log names a client: where it connects from.
std::string ClientName(const net::TServerClient& Client) {
  return Client.PeerAddr() + ":" + IntToStr(Client.PeerPort());
}

std::vector<std::string> Words(const std::string& Text) {
  // Splits on whitespace, so no word holds a space; an empty or blank Text gives no words.
  std::istringstream Stream(Text);
  std::vector<std::string> Result;
  for (std::string Word; Stream >> Word;) Result.push_back(Word);
  return Result;
}

// A received line's payload as the log shows it: without the line end, whose carriage return the
// payload itself keeps.
std::string ShownPayload(const std::string& Line) {
  // Skips the 4-character command; e.g. "CHAThi\r\n" shows "hi".
  const size_t End = Line.ends_with(LineEnd) ? LineEnd.size() : 0;
  return Line.substr(4, Line.size() - 4 - End);
}

bool ParsePort(const std::string& Text, uint16_t& Port) {
  int32_t Value = 0;
  // Input that TryStrToInt rejects and values outside 0-65535 both fail; 0 is accepted.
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
  // Reads Key=Length=Value. Only the first two '=' frame the field, so the value may contain more.
  // The return is the index just past the value, which lets the caller erase that much and read
  // the next field; e.g. "USER=3=abcPASS=..." returns 10 (6 + 1 + 3).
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
  // A length longer than what follows the second '=' is malformed, not cut short. Empty digits, as
  // in "USER==x", already failed in from_chars.
  if (Length > Text.size() - Second - 1) return MalformedLoginField;
  Key = Text.substr(0, First);
  Value = Text.substr(Second + 1, Length);
  return static_cast<int>(Second + 1 + Length);
}

TZelvo3D_ClientRecord& ClientRecord(net::TServerClient& Client) {
  // Creates the record on first use, so every caller gets one, even for a client whose session was
  // never set up. any_cast throws if Data holds another type.
  if (!Client.Data.has_value()) Client.Data = TZelvo3D_ClientRecord{};
  return std::any_cast<TZelvo3D_ClientRecord&>(Client.Data);
}

void InitClientSession(net::TServerClient& Client, const std::string& GameID, const std::string& ServerPassword,
                       uint32_t Now) {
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
  Record.PingSent = Record.ConnectedAt = Now;
}

void PingClient(net::TServerClient& Client, uint32_t Now) {
  TZelvo3D_ClientRecord& Record = ClientRecord(Client);
  // The subtraction is unsigned, so it stays right when the tick count wraps. A ping that was
  // answered keeps the value measured in ClientDataAvailable.
  if (!Record.Answered && Now - Record.PingSent > LongestPing) Record.Ping = LongestPing;
  Record.Answered = false;
  Record.PingSent = Now;
  Client.SendStr("PING" + LineEnd);
}

int CheckClientLogin(net::TServerClient& Client, const std::string& Payload) {
  TZelvo3D_ClientRecord& Record = ClientRecord(Client);
  // Cleared first, so any failed check leaves the client logged out.
  Record.LoggedIn = false;
  std::string Game;
  std::string Rest = Payload;
  // Reads fields until none is left. Unknown keys are skipped, and a repeated key keeps its last
  // value.
  for (;;) {
    std::string Key, Value;
    const int Span = ParseLoginField(Rest, Key, Value);
    // Result codes: 0 logged in, 2 wrong game id, 3 wrong password, 6 malformed fields or no user
    // or display name.
    if (Span == MalformedLoginField) return 6;
    if (Span < 0) break;
    Rest.erase(0, static_cast<size_t>(Span));
    if (Key == "USER") Record.UserName = Value;
    else if (Key == "PASS") Record.Password = Value;
    else if (Key == "DNAME") Record.DisplayName = Value;
    else if (Key == "GAMEID") Game = Value;
  }
  // A login without GAMEID matches only an empty game id.
  if (Game != Record.GameID) return 2;
  // With an empty server password, any password is accepted.
  if (!Record.ServerPassword.empty() && Record.ServerPassword != Record.Password) return 3;
  if (Record.UserName.empty() || Record.DisplayName.empty()) return 6;
  Record.LoggedIn = true;
  return 0;
}

namespace {

// The length of the well-formed UTF-8 sequence that begins at Text[At], 0 when none does.
size_t Utf8Length(const std::string& Text, size_t At) {
  // Leads C0, C1 and F5 to FF fall outside every range and give 0, as do bytes that can only
  // continue a sequence.
  const auto Byte = [&Text](size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char Lead = Byte(At);
  size_t Length = 0;
  unsigned char Low = 0x80, High = 0xBF;  // of the second byte; the later ones are 80 to BF
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;   // no overlong forms
    if (Lead == 0xED) High = 0x9F;  // no surrogates
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // The size check comes before any continuation byte is read, so the reads stay inside the
  // string.
  if (Text.size() - At < Length) return 0;
  for (size_t I = 1; I < Length; ++I) {
    const unsigned char Next = Byte(At + I);
    if (Next < (I == 1 ? Low : 0x80) || Next > (I == 1 ? High : 0xBF)) return 0;
  }
  return Length;
}

}  // namespace

// Copies printable ASCII and well-formed UTF-8 other than C1 controls. Every other byte is written
// as \xHH, so control bytes show up escaped in the log; e.g. "a\nb" becomes "a\x0Ab".
std::string PeerText(const std::string& Text) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Result;
  Result.reserve(Text.size());
  for (size_t I = 0; I < Text.size();) {
    const auto Byte = static_cast<unsigned char>(Text[I]);
    if (Byte >= 32 && Byte < 127) {
      Result += Text[I++];
      continue;
    }
    const size_t Length = Byte >= 0x80 ? Utf8Length(Text, I) : 0;
    // The C1 controls are C2 80 to C2 9F in UTF-8; a terminal takes 9B alone for CSI.
    const bool Control = Length == 0 || (Byte == 0xC2 && static_cast<unsigned char>(Text[I + 1]) <= 0x9F);
    if (!Control) {
      Result.append(Text, I, Length);
      I += Length;
      continue;
    }
    // An ill-formed byte is escaped alone (Length 0 counts as 1) and scanning resumes at the next
    // byte; a C1 control has both its bytes escaped.
    for (const size_t End = I + std::max<size_t>(Length, 1); I < End; ++I) {
      const auto Escaped = static_cast<unsigned char>(Text[I]);
      Result += "\\x";
      Result += Hex[Escaped >> 4];
      Result += Hex[Escaped & 15];
    }
  }
  return Result;
}

// Replaces each PASS= value with a single '*', using the field's stated length to find where the
// value ends. E.g. "USER=1=aPASS=3=xyzDNAME=..." gives "USER=1=aPASS=*DNAME=...".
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

// --- What peers make the engine log ---

bool TZelvo3D_PeerLog::Admit(const std::string& Peer, uint32_t Now) {
  // Peers that come and go leave their entries behind: forget those whose second is over, as
  // seldom as the number of peers allows.
  if (FPeers.size() >= FSweepAt) {
    Report(Now, false);
    // The next sweep comes when the map doubles, with a floor of 64. E.g. 100 peers left after a
    // sweep put the next one at 200, which keeps the average cost per Admit constant.
    FSweepAt = std::max<size_t>(64, 2 * FPeers.size());
  }
  // A new peer's window starts now. An old peer whose window has ended first reports its left-out
  // count, then starts a fresh window with no lines counted.
  auto [It, Added] = FPeers.try_emplace(Peer);
  TPeer& State = It->second;
  if (Added) {
    State.Start = Now;
  } else if (Now - State.Start >= LogSecond) {
    ReportPeer(Peer, State);
    State = TPeer{Now};
  }
  // At most LinesPerSecond lines per peer per window; the others are counted for ReportPeer.
  if (State.Lines < LinesPerSecond) {
    ++State.Lines;
    return true;
  }
  ++State.LeftOut;
  return false;
}

// Reports and forgets peers whose window is over, or every peer when All is set. The return says
// whether a remaining peer still has lines left out, and ReportLeftOut uses it to decide whether
// the log timer keeps running.
bool TZelvo3D_PeerLog::Report(uint32_t Now, bool All) {
  bool Waiting = false;
  for (auto It = FPeers.begin(); It != FPeers.end();) {
    if (All || Now - It->second.Start >= LogSecond) {
      ReportPeer(It->first, It->second);
      It = FPeers.erase(It);
      continue;
    }
    Waiting = Waiting || It->second.LeftOut > 0;
    ++It;
  }
  return Waiting;
}

void TZelvo3D_PeerLog::ReportPeer(const std::string& Peer, const TPeer& State) {
  if (State.LeftOut > 0) WriteLog(IntToStr(State.LeftOut) + " lines from " + Peer + " left out of the log");
}

// --- The object ---

TZelvo3D_Network::TZelvo3D_Network()
    : FPingTimer(std::make_unique<net::TNetTimer>()),
      FClientSocket(std::make_unique<net::TClientSocket>()),
      FServerSocket(std::make_unique<net::TServerSocket>()),
      FLogTimer(std::make_unique<net::TNetTimer>()) {
  FPingTimer->SetInterval(PingInterval);
  FLogTimer->SetInterval(LeftOutReportInterval);
  FLogTimer->OnTimer = [this] { ReportLeftOut(); };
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

// When FClock is set, it replaces TickCount for every time check in this file.
uint32_t TZelvo3D_Network::Now() const { return FClock ? FClock() : TickCount(); }

bool TZelvo3D_Network::PeerMayLog(const std::string& Peer) {
  if (FPeerLog.Admit(Peer, Now())) return true;
  // Only while counts wait, so that an idle network leaves the event queue empty.
  if (!FLogTimer->Enabled()) FLogTimer->SetEnabled(true);
  return false;
}

void TZelvo3D_Network::ReportLeftOut() {
  // Stops the timer once no peer has left-out lines waiting, so it runs only while a report may
  // still be due.
  if (!FPeerLog.Report(Now(), false)) FLogTimer->SetEnabled(false);
}

bool TZelvo3D_Network::IsConnected() const {
  // As host, connected means listening, whatever the clients are doing.
  if (FHost) return FServerSocket->State() == net::TSocketState::wsListening;
  return FClientSocket->State() == net::TSocketState::wsConnected;
}

void TZelvo3D_Network::Disconnect() {
  FPingTimer->SetEnabled(false);
  // Writes every peer's left-out count before the session ends.
  FPeerLog.Report(Now(), true);
  FLogTimer->SetEnabled(false);
  if (FHost) {
    // The timers are already stopped above, so a closed socket needs nothing more.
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
  // Always sends through the client socket, whatever FHost is. The receiver takes the first 4
  // characters as the command.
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
  // LocalPort is logged instead of Port, so a request for port 0 shows the port actually bound.
  WriteLog("Listening on " + FServerSocket->Addr + ":" + IntToStr(FServerSocket->LocalPort()));
  if (FServerPassword.empty()) WriteLog("No server password: listening on the loopback address only");
  FPingTimer->SetEnabled(true);
}

void TZelvo3D_Network::Connect(const std::string& Address, uint16_t Port) {
  Disconnect();
  FHost = false;
  FClientSocket->Port = IntToStr(Port);
  // This only starts the lookup; SocketDnsLookupDone connects once it finishes.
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
  // The host reads fields by key, so their order does not matter. GAMEID must equal the host's
  // game id for the login to pass.
  Send("GAME", LoginField("USER", FUserName) + LoginField("PASS", FPassword) + LoginField("DNAME", FDisplayName) +
                   LoginField("GAMEID", FJoinGameID));
}

void TZelvo3D_Network::SocketDataAvailable() {
  const std::string S = FClientSocket->ReceiveStr();
  // Lines of at most 5 characters, too short for a 4-character command and a line end, are
  // ignored.
  if (S.size() <= 5) return;
  const std::string Command = S.substr(0, 4);
  // Both checks run, and the line is still logged after either action.
  if (Command == "PING") Send("PONG", "");
  if (Command == "KICK") Disconnect();
  // The server's address is the key for the per-peer log limit.
  if (PeerMayLog(FClientSocket->Addr)) WriteLog(PeerText(Command) + " - " + PeerText(ShownPayload(S)));
}

void TZelvo3D_Network::SocketSessionClosed(const net::TSocketError& Error) {
  WriteLog(Error.Code != 0 ? "Disconnected from server - " + Error.Text : "Disconnected from server");
}

// --- Host side ---

int TZelvo3D_Network::LiveClients() const {
  // Clients refused or closed stay listed until their disconnect event.
  int Count = 0;
  for (int I = 0; I < FServerSocket->ClientCount(); ++I)
    Count += FServerSocket->Client(I)->State() == net::TSocketState::wsConnected;
  return Count;
}

int TZelvo3D_Network::WaitingFrom(const std::string& Address) const {
  int Count = 0;
  for (int I = 0; I < FServerSocket->ClientCount(); ++I) {
    net::TServerClient& Client = *FServerSocket->Client(I);
    if (Client.State() != net::TSocketState::wsConnected || !Client.Data.has_value()) continue;
    // Only connected clients that have a record and are not logged in count, matched by peer
    // address.
    Count += !ClientRecord(Client).LoggedIn && Client.PeerAddr() == Address;
  }
  return Count;
}

void TZelvo3D_Network::ServerClientConnect(net::TServerClient& Client, const net::TSocketError& Error) {
  const std::string Address = Client.PeerAddr();
  if (PeerMayLog(Address)) WriteLog("Client connect - " + Error.Text);
  std::string Refusal;
  if (LiveClients() > MaxClients)
    Refusal = " refused - the host takes at most " + IntToStr(MaxClients) + " clients";
  else if (WaitingFrom(Address) >= MaxWaitingPerAddress)
    Refusal = " refused - at most " + IntToStr(MaxWaitingPerAddress) + " clients from one address may wait to log in";
  if (!Refusal.empty()) {
    // The refusal goes through the limiter as well, so a flood of connects from one address is not
    // logged line by line.
    if (PeerMayLog(Address)) WriteLog("Client " + ClientName(Client) + Refusal);
    // Aborted before any record is made, so WaitingFrom, CloseLateLogins and ReadHeldLogins all
    // skip it.
    Client.Abort();
    return;
  }
  Client.OnDataAvailable = [this, &Client] { ClientDataAvailable(Client); };
  InitClientSession(Client, FGameID, FServerPassword, Now());
  // The first ping goes out at once, so a ping can be measured before the first timer round.
  PingClient(Client, Now());
}

void TZelvo3D_Network::ClientDataAvailable(net::TServerClient& Client) {
  const std::string S = Client.ReceiveStr();
  if (S.size() <= 5) return;
  const std::string Command = S.substr(0, 4);
  // Drops the command and only the last character, so with a CRLF end the '\r' stays:
  // "GAMEUSER=1=a\r\n" gives "USER=1=a\r". The trailing '\r' contains no '=', so CheckClientLogin
  // stops there.
  const std::string Payload = S.substr(4, S.size() - 5);
  const std::string Address = Client.PeerAddr();
  TZelvo3D_ClientRecord& Record = ClientRecord(Client);
  // Only the first PONG after each ping counts; later ones are ignored until the next ping.
  if (Command == "PONG" && !Record.Answered) {
    Record.Answered = true;
    // E.g. a PONG 40 ticks after the ping records 40; one 1500 ticks late records 999.
    Record.Ping = static_cast<int32_t>(std::min(Now() - Record.PingSent, LongestPing));
    if (PeerMayLog(Address)) WriteLog("Ping = " + IntToStr(Record.Ping));
  }
  // A logged-in client's lines are only logged, with passwords masked first.
  if (Record.LoggedIn) {
    if (PeerMayLog(Address))
      WriteLog("Client " + PeerText(Record.UserName) + " - " + PeerText(Command) + " - " +
               PeerText(MaskPasswords(ShownPayload(S))));
    return;
  }
  // While a login is held, further GAME lines are dropped, so each connection has only one login
  // waiting.
  if (Command != "GAME" || Record.LoginHeld) return;
  if (LoginDue(Address)) {
    ReadLogin(Client, Payload);
    return;
  }
  // Held until LoginDue allows it; ReadHeldLogins reads it on a later ping tick.
  Record.LoginHeld = true;
  Record.HeldLogin = Payload;
}

bool TZelvo3D_Network::LoginDue(const std::string& Address) {
  const auto It = FFailures.find(Address);
  if (It == FFailures.end()) return true;
  const uint32_t Since = Now() - It->second.Last;
  // Failures older than FFailureMemory are forgotten, and the login is read at once.
  if (Since > FFailureMemory) {
    FFailures.erase(It);
    return true;
  }
  // The wait doubles with each failure: FLoginDelay × 2^(Count - 1), capped at FLongestLoginDelay.
  // The shift stops at 31 and is done in 64 bits, so it cannot overflow. E.g. a delay of 500 and 3
  // failures give a wait of 2000.
  const int Doublings = std::min(It->second.Count - 1, 31);
  const uint64_t Delay = std::min<uint64_t>(static_cast<uint64_t>(FLoginDelay) << Doublings, FLongestLoginDelay);
  return Since >= Delay;
}

void TZelvo3D_Network::NoteFailedLogin(const std::string& Address) {
  const uint32_t Time = Now();
  // Only a new address can grow the table, so room is made only then. Expired entries are dropped
  // first.
  if (FFailures.size() >= MaxRememberedAddresses && !FFailures.contains(Address)) {
    std::erase_if(FFailures, [&](const auto& Entry) { return Time - Entry.second.Last > FFailureMemory; });
    // Still full: the address that failed longest ago goes.
    if (FFailures.size() >= MaxRememberedAddresses)
      FFailures.erase(std::min_element(FFailures.begin(), FFailures.end(), [&](const auto& A, const auto& B) {
        return Time - A.second.Last > Time - B.second.Last;
      }));
  }
  // A login is read only once LoginDue has let it, which forgets failures past their time.
  TFailures& Failures = FFailures[Address];
  // Each failure within FFailureMemory raises Count and lengthens the next wait in LoginDue.
  ++Failures.Count;
  Failures.Last = Time;
}

void TZelvo3D_Network::ReadLogin(net::TServerClient& Client, const std::string& Payload) {
  const std::string Address = Client.PeerAddr();
  const int Result = CheckClientLogin(Client, Payload);
  if (Result == 0) {
    // A success forgets the address's failures, so its next login is read at once.
    FFailures.erase(Address);
    if (PeerMayLog(Address)) WriteLog("Successfull login");
    Client.SendStr("CHAT" + std::string("Login success") + LineEnd);
    return;
  }
  NoteFailedLogin(Address);
  const bool WrongPassword = Result == 3;
  // Always: the login delay bounds these lines, and a guesser must not hide them behind other lines
  // of its address.
  WriteLog((WrongPassword ? "Login failed - Wrong password! - " : "Login failed - ") + Address);
  Client.SendStr("KICK" + std::string(WrongPassword ? "Login failed - Wrong password" : "Login failed - Unknown reason") +
                 LineEnd);
  // One connection, one guess.
  Client.Close();
}

void TZelvo3D_Network::ReadHeldLogins() {
  // One at a time, each after its address's wait: a failure lengthens the wait of the next.
  for (int I = 0; I < FServerSocket->ClientCount(); ++I) {
    net::TServerClient& Client = *FServerSocket->Client(I);
    if (Client.State() != net::TSocketState::wsConnected || !Client.Data.has_value()) continue;
    TZelvo3D_ClientRecord& Record = ClientRecord(Client);
    if (!Record.LoginHeld || !LoginDue(Client.PeerAddr())) continue;
    Record.LoginHeld = false;
    // exchange empties HeldLogin as it hands the login over, so nothing of it stays in the record.
    ReadLogin(Client, std::exchange(Record.HeldLogin, std::string()));
  }
}

// Host only. Late logins are closed first, so a client past its timeout never has its held login
// read; then held logins are read, then each connected client is pinged.
void TZelvo3D_Network::PingTimer() {
  if (!FHost) return;
  CloseLateLogins();
  ReadHeldLogins();
  for (int I = 0; I < FServerSocket->ClientCount(); ++I) {
    net::TServerClient* Client = FServerSocket->Client(I);
    if (Client->State() == net::TSocketState::wsConnected) PingClient(*Client, Now());
  }
}

void TZelvo3D_Network::CloseLateLogins() {
  const uint32_t Ticks = Now();
  for (int I = 0; I < FServerSocket->ClientCount(); ++I) {
    net::TServerClient& Client = *FServerSocket->Client(I);
    if (Client.State() != net::TSocketState::wsConnected || !Client.Data.has_value()) continue;
    const TZelvo3D_ClientRecord& Record = ClientRecord(Client);
    // ConnectedAt is set only when the session starts, so the timeout counts from connecting,
    // however long a login was held.
    if (Record.LoggedIn || Ticks - Record.ConnectedAt <= FLoginTimeout) continue;
    if (PeerMayLog(Client.PeerAddr())) WriteLog("Client " + ClientName(Client) + " did not log in in time");
    Client.Abort();
  }
}

void TZelvo3D_Network::ServerClientDisconnect(net::TServerClient& Client, const net::TSocketError& Error) {
  // The disconnect line is subject to the per-peer limit too.
  if (!PeerMayLog(Client.PeerAddr())) return;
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
    // host needs a port and takes at most a game id and a password after it.
    if (Given.empty() || Given.size() > 3 || !ParsePort(Given[0], Port)) {
      WriteLog(std::string("Usage: ") + HostHelp);
      return;
    }
    // What the line leaves out is empty, never what an earlier line gave.
    FGameID = Given.size() > 1 ? Given[1] : "";
    FServerPassword = Given.size() > 2 ? Given[2] : "";
    Host(Port);
  } else if (Command == "connect") {
    const std::vector<std::string> Given = Words(Params);
    uint16_t Port = 0;
    if (Given.size() < 2 || Given.size() > 6 || !ParsePort(Given[1], Port)) {
      WriteLog(std::string("Usage: ") + ConnectHelp);
      return;
    }
    // Words after the address and port fill these in order. E.g. "connect h 7000 u d" sets user u
    // and display name d, and clears the game id and password.
    std::string* const Settings[] = {&FUserName, &FDisplayName, &FJoinGameID, &FPassword};
    for (size_t I = 0; I < std::size(Settings); ++I) *Settings[I] = I + 2 < Given.size() ? Given[I + 2] : "";
    Connect(Given[0], Port);
  }
}

}  // namespace zelvo
