// The sockets and the timer of Net.h on asio.
#include <charconv>
#include <chrono>
#include <utility>
#include <vector>

#include "platform/net/asio/AsioStream.h"

namespace zelvo::net {

namespace {

// Handlers one ProcessEvents runs at most, so that a peer that floods us cannot hold up a frame.
constexpr int kMaxHandlersPerCall = 256;
// The pause before accepting again after a failed accept (say, out of file handles).
constexpr std::chrono::milliseconds kAcceptRetry{100};

// Succeeds only when all of Text is a decimal number that fits in 16 bits: "8080" gives 8080,
// while "" is rejected, "65536" fails as out of range, and "80x" fails because Stop stops short of
// End.
bool ParsePort(const std::string& Text, uint16_t& Port) {
  const char* End = Text.data() + Text.size();
  const auto [Stop, Failure] = std::from_chars(Text.data(), End, Port);
  return !Text.empty() && Failure == std::errc() && Stop == End;
}

// Resolves Addr and Port given as numbers into an endpoint, or says why not.
asio::error_code MakeEndpoint(const std::string& Addr, const std::string& PortText, asio::ip::tcp::endpoint& Where) {
  // Both the address and the port must be numeric, since make_address parses and does not look a
  // host name up. The address is checked first, so a bad address and a bad port together report
  // the address error.
  asio::error_code Code;
  const asio::ip::address Address = asio::ip::make_address(Addr, Code);
  if (Code) return Code;
  uint16_t Port = 0;
  if (!ParsePort(PortText, Port)) return asio::error::invalid_argument;
  Where = asio::ip::tcp::endpoint(Address, Port);
  return {};
}

// Calls a copy of Handler: the handler may replace itself.
template <class THandler, class... TArgs>
void Raise(const THandler& Handler, TArgs&&... Args) {
  // An empty handler is skipped. The copy keeps the callable alive even if the handler assigns a
  // new one to the member it was called through.
  if (!Handler) return;
  const THandler Copy = Handler;
  Copy(std::forward<TArgs>(Args)...);
}

}  // namespace

// Serving makes a nested call from inside a handler return false at once. TServing resets it even
// if a handler throws. With no TWorkHolder alive, the context is not touched at all.
bool ProcessEvents() {
  static bool Serving = false;
  if (Serving || !TWorkHolder::Any()) return false;
  struct TServing {
    TServing() { Serving = true; }
    ~TServing() { Serving = false; }
  } Scope;
  // The context is fetched once and kept for the life of the program.
  static const std::shared_ptr<TContext> Context = SharedContext();
  asio::io_context& Io = Context->Io;
  // A poll that found no work stopped the context; work started since must be served.
  Io.restart();
  int Ran = 0;
  while (Ran < kMaxHandlersPerCall && Io.poll_one() > 0) ++Ran;
  return Ran > 0;
}

// --- TConnection ---

TConnection::TConnection() : FContext(SharedContext()), FStream(std::make_shared<TStream>(FContext->Io, this)) {}

// Clearing Owner and Ended means the handlers still holding this stream raise nothing on a
// connection or server that is gone. The stream itself lives on in those handlers' copies until
// they finish.
TConnection::~TConnection() {
  FStream->Owner = nullptr;
  FStream->Ended = nullptr;
  FStream->Abort();
}

// With Owner cleared, the old stream's pending connect result and close event no longer reach this
// connection. The fresh stream starts Idle.
void TConnection::Renew() {
  FStream->Owner = nullptr;
  FStream->Abort();
  FStream = std::make_shared<TStream>(FContext->Io, this);
}

// Every phase except Open, including Closing and Draining, reads as wsClosed.
TSocketState TConnection::State() const {
  return FStream->Phase() == TStream::TPhase::Open ? TSocketState::wsConnected : TSocketState::wsClosed;
}

void TConnection::SendStr(const std::string& Text) { FStream->Send(Text); }
std::string TConnection::ReceiveStr() { return FStream->Take(); }
void TConnection::Shutdown() { FStream->Shutdown(); }
void TConnection::Close() { FStream->Close(); }
void TConnection::Abort() { FStream->Abort(); }
std::string TConnection::PeerAddr() const { return FStream->PeerAddr; }
uint16_t TConnection::PeerPort() const { return FStream->PeerPort; }

// --- TClientSocket ---

struct TClientSocket::TLookup {
  // Owner is cleared on cancel, so a late answer finds no one to tell. Busy drives wsDnsLookup.
  explicit TLookup(asio::io_context& Io) : Resolver(Io) {}
  asio::ip::tcp::resolver Resolver;
  TClientSocket* Owner = nullptr;
  bool Busy = false;
};

// The base constructor has already set FContext, so its context is usable here.
TClientSocket::TClientSocket() : FLookup(std::make_shared<TLookup>(FContext->Io)) { FLookup->Owner = this; }

TClientSocket::~TClientSocket() { CancelLookup(); }

// Busy drops at once, so State stops saying wsDnsLookup. The cancelled resolve still completes,
// but finds Owner empty and raises nothing.
void TClientSocket::CancelLookup() {
  FLookup->Owner = nullptr;
  FLookup->Busy = false;
  FLookup->Resolver.cancel();
}

void TClientSocket::Shutdown() {
  CancelLookup();
  TConnection::Shutdown();
}

void TClientSocket::Close() {
  CancelLookup();
  TConnection::Close();
}

void TClientSocket::Abort() {
  CancelLookup();
  TConnection::Abort();
}

// A running lookup is reported before the stream's own phase.
TSocketState TClientSocket::State() const {
  if (FLookup->Busy) return TSocketState::wsDnsLookup;
  if (FStream->Phase() == TStream::TPhase::Connecting) return TSocketState::wsConnecting;
  return TConnection::State();
}

void TClientSocket::DnsLookup(const std::string& HostName) {
  // A lookup in progress is overtaken: its answer no longer reaches us.
  auto Lookup = std::make_shared<TLookup>(FContext->Io);
  CancelLookup();
  FLookup = Lookup;
  Lookup->Owner = this;
  Lookup->Busy = true;
  Lookup->Resolver.async_resolve(asio::ip::tcp::v4(), HostName, "",
                                 [Lookup, Pending = TWorkHolder()](const asio::error_code& Code, asio::ip::tcp::resolver::results_type Results) {
                                   Lookup->Busy = false;
                                   TClientSocket* Owner = Lookup->Owner;
                                   if (!Owner) return;
                                   TSocketError Error = ErrorOf(Code);
                                   // A success with no addresses is reported as host_not_found.
                                   if (!Code && Results.empty()) Error = ErrorOf(asio::error::host_not_found);
                                   // Only the first address found is kept. The empty service name
                                   // leaves its port unused.
                                   if (!Error.Code) Owner->FDnsResult = Results.begin()->endpoint().address().to_string();
                                   Raise(Owner->OnDnsLookupDone, Error);
                                 });
}

// Renew first, so events from the previous connection or connect attempt no longer reach this
// socket.
void TClientSocket::Connect() {
  Renew();
  asio::ip::tcp::endpoint Where;
  asio::ip::address Local;
  asio::error_code Code = MakeEndpoint(Addr, Port, Where);
  // LocalAddr is parsed only if the target parsed, and its error shares Code.
  if (!Code && !LocalAddr.empty()) Local = asio::ip::make_address(LocalAddr, Code);
  if (Code) {
    // Even a bad address is answered from ProcessEvents, as every other outcome is.
    asio::post(FContext->Io, [Stream = FStream, Error = ErrorOf(Code), Pending = TWorkHolder()] {
      if (auto* Owner = static_cast<TClientSocket*>(Stream->Owner)) Raise(Owner->OnSessionConnected, Error);
    });
    return;
  }
  // TStream calls this only while its Owner is set, so a destroyed or renewed socket is not
  // reached through the captured this.
  FStream->Connect(Where, LocalAddr.empty() ? nullptr : &Local,
                   [this](const TSocketError& Error) { Raise(OnSessionConnected, Error); });
}

// --- TServerSocket ---

TServerClient::TServerClient() = default;

// Handlers hold the listener through shared_from_this, so it outlives a freed TServerSocket.
// There, Owner is null.
struct TServerSocket::TListener : std::enable_shared_from_this<TListener> {
  explicit TListener(asio::io_context& Io) : Acceptor(Io), Retry(Io) {}

  void Accept() {
    // The peer's address as the accept gives it, which it does even for a peer that has reset since.
    auto Peer = std::make_shared<asio::ip::tcp::endpoint>();
    Acceptor.async_accept(*Peer, [Self = shared_from_this(), Peer, Pending = TWorkHolder()](
                                     const asio::error_code& Code, asio::ip::tcp::socket Socket) {
      // Closing the acceptor fails the pending accept, and this check stops the loop rather than
      // retrying it.
      if (!Self->Owner || !Self->Acceptor.is_open()) return;
      if (Code) {
        Self->Retry.expires_after(kAcceptRetry);
        Self->Retry.async_wait([Self, Pending = TWorkHolder()](const asio::error_code& Waited) {
          // A Retry cancelled by StopListening reports an error in Waited and does not accept
          // again.
          if (!Waited && Self->Owner && Self->Acceptor.is_open()) Self->Accept();
        });
        return;
      }
      Self->Take(std::move(Socket), *Peer);
      // OnClientConnect inside Take may have closed or freed the server, so this is checked again.
      if (Self->Owner && Self->Acceptor.is_open()) Self->Accept();
    });
  }

  void Take(asio::ip::tcp::socket Socket, const asio::ip::tcp::endpoint& Peer) {
    auto Client = std::make_unique<TServerClient>();
    TServerClient& Taken = *Client;
    TStream& Stream = *Taken.FStream;
    Stream.Socket() = std::move(Socket);
    std::weak_ptr<TListener> Listener = shared_from_this();
    // The weak pointer keeps a client from holding the listener alive. Taken stays valid because
    // Drop erases the client only after raising its event.
    Stream.Ended = [Listener, &Taken](const TSocketError& Error) {
      if (auto Self = Listener.lock()) Self->Drop(Taken, Error);
    };
    Stream.Start(Peer);
    Clients.push_back(std::move(Client));
    // A copy of the stream: the handler may end the connection and so free the client.
    const std::shared_ptr<TStream> Kept = Taken.FStream;
    // Take runs only after the accept handler found Owner set, so *Owner is valid here.
    // ErrorOf({}) carries Code 0.
    Raise(Owner->OnClientConnect, *Owner, Taken, ErrorOf({}));
    // Reading starts after the event, so that the line mode set there holds for the first data.
    Kept->Read();
  }

  // The event comes before the erase, so Client is still whole inside the handler. The erase frees
  // it, and its destructor aborts a stream that has already ended.
  void Drop(TServerClient& Client, const TSocketError& Error) {
    if (Owner) Raise(Owner->OnClientDisconnect, *Owner, Client, Error);
    for (auto It = Clients.begin(); It != Clients.end(); ++It)
      if (It->get() == &Client) {
        Clients.erase(It);
        break;
      }
  }

  // Errors are ignored, so this is harmless when nothing is listening. Cancelling Retry also stops
  // a pending re-accept.
  void StopListening() {
    asio::error_code Ignored;
    Acceptor.close(Ignored);
    Retry.cancel();
  }

  asio::ip::tcp::acceptor Acceptor;
  asio::steady_timer Retry;
  TServerSocket* Owner = nullptr;
  std::vector<std::unique_ptr<TServerClient>> Clients;
};

TServerSocket::TServerSocket() : FContext(SharedContext()), FListener(std::make_shared<TListener>(FContext->Io)) {
  FListener->Owner = this;
}

// Owner is cleared first, so no accept or disconnect event is raised. Each client's destructor
// clears its Ended hook, so Drop cannot change Clients while clear runs.
TServerSocket::~TServerSocket() {
  FListener->Owner = nullptr;
  FListener->StopListening();
  FListener->Clients.clear();
}

// Each step runs only if the ones before it succeeded. The first error is returned and the
// acceptor is closed again, leaving wsClosed.
TSocketError TServerSocket::Listen() {
  FListener->StopListening();
  asio::ip::tcp::endpoint Where;
  asio::error_code Code = MakeEndpoint(Addr, Port, Where);
  asio::ip::tcp::acceptor& Acceptor = FListener->Acceptor;
  if (!Code) Acceptor.open(Where.protocol(), Code);
  if (!Code) Acceptor.set_option(asio::socket_base::reuse_address(true), Code);
  if (!Code) Acceptor.bind(Where, Code);
  if (!Code) Acceptor.listen(asio::socket_base::max_listen_connections, Code);
  if (Code) {
    FListener->StopListening();
    return ErrorOf(Code);
  }
  FListener->Accept();
  return {};
}

// A closed acceptor has no local endpoint, which yields 0.
uint16_t TServerSocket::LocalPort() const {
  asio::error_code Code;
  const asio::ip::tcp::endpoint Local = FListener->Acceptor.local_endpoint(Code);
  return Code ? 0 : Local.port();
}

TSocketState TServerSocket::State() const {
  return FListener->Acceptor.is_open() ? TSocketState::wsListening : TSocketState::wsClosed;
}

int TServerSocket::ClientCount() const { return static_cast<int>(FListener->Clients.size()); }

// An index is good only until the next event, since a disconnect erases the client and shifts
// later ones down.
TServerClient* TServerSocket::Client(int Index) const {
  if (Index < 0 || Index >= ClientCount()) return nullptr;
  return FListener->Clients[static_cast<size_t>(Index)].get();
}

void TServerSocket::Shutdown() { FListener->StopListening(); }

// Close and Abort only post the end events, so Clients does not change during the loop.
void TServerSocket::Close() {
  FListener->StopListening();
  for (const auto& Client : FListener->Clients) Client->Close();
}

void TServerSocket::Abort() {
  FListener->StopListening();
  for (const auto& Client : FListener->Clients) Client->Abort();
}

// --- TNetTimer ---

struct TNetTimer::TWait {
  explicit TWait(asio::io_context& Io) : Timer(Io) {}
  asio::steady_timer Timer;
  TNetTimer* Owner = nullptr;
};

// FWait stays null until the timer is both enabled and given a non-zero interval.
TNetTimer::TNetTimer() : FContext(SharedContext()) {}

TNetTimer::~TNetTimer() {
  if (FWait) {
    FWait->Owner = nullptr;
    FWait->Timer.cancel();
  }
}

void TNetTimer::SetEnabled(bool Value) {
  FEnabled = Value;
  Restart();
}

void TNetTimer::SetInterval(uint32_t Value) {
  FInterval = Value;
  Restart();
}

// Owner is cleared before the cancel, so a tick already queued sees no owner and returns.
void TNetTimer::Restart() {
  // Each start waits on a fresh timer, so that a tick already due from the last one is not seen.
  if (FWait) {
    FWait->Owner = nullptr;
    FWait->Timer.cancel();
    FWait.reset();
  }
  // When disabled or at interval 0, no wait is armed.
  if (!FEnabled || FInterval == 0) return;
  FWait = std::make_shared<TWait>(FContext->Io);
  FWait->Owner = this;
  struct TTick {
    std::shared_ptr<TWait> Wait;
    TWorkHolder Pending;
    void operator()(const asio::error_code& Code) const {
      TNetTimer* Owner = Wait->Owner;
      // Code is set when the wait was cancelled.
      if (Code || !Owner) return;
      // The next tick counts from now: ticks served late do not pile up.
      Wait->Timer.expires_after(std::chrono::milliseconds(Owner->FInterval));
      // The wait is re-armed before the handler runs, so a Restart or destruction from inside
      // OnTimer cancels this new wait too.
      Wait->Timer.async_wait(TTick{Wait, {}});
      Raise(Owner->OnTimer);
    }
  };
  FWait->Timer.expires_after(std::chrono::milliseconds(FInterval));
  FWait->Timer.async_wait(TTick{FWait, {}});
}

}  // namespace zelvo::net
