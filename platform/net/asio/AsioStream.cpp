#include "platform/net/asio/AsioStream.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace zelvo::net {

namespace {

// How long a closed connection waits for the peer's end before it lets go.
constexpr std::chrono::seconds kDrainTime{1};

}  // namespace

std::shared_ptr<TContext> SharedContext() {
  static const std::shared_ptr<TContext> Context = std::make_shared<TContext>();
  return Context;
}

std::atomic<int>& TWorkHolder::Count() {
  static std::atomic<int> Holders{0};
  return Holders;
}

TSocketError ErrorOf(const asio::error_code& Code) { return {Code.value(), Code.message()}; }

TStream::TStream(asio::io_context& Io, TConnection* AOwner) : Owner(AOwner), FSocket(Io), FDrainTimer(Io) {}

void TStream::Connect(const asio::ip::tcp::endpoint& Where, const asio::ip::address* Local,
                      std::function<void(const TSocketError&)> Connected) {
  FPhase = TPhase::Connecting;
  if (Local) {
    asio::error_code Code;
    FSocket.open(Where.protocol(), Code);
    if (!Code) FSocket.bind(asio::ip::tcp::endpoint(*Local, 0), Code);
    // A failed bind is answered as a failed connect, from a handler as ever.
    if (Code) {
      asio::post(FSocket.get_executor(), [Self = shared_from_this(), Connected = std::move(Connected), Code,
                                          Pending = TWorkHolder()] {
        if (Self->FPhase != TPhase::Connecting) return;
        asio::error_code Ignored;
        Self->FSocket.close(Ignored);
        Self->FPhase = TPhase::Ended;
        if (Self->Owner) Connected(ErrorOf(Code));
      });
      return;
    }
  }
  FSocket.async_connect(Where, [Self = shared_from_this(), Connected = std::move(Connected), Where,
                                Pending = TWorkHolder()](const asio::error_code& Code) {
    if (Self->FPhase != TPhase::Connecting) return;
    if (Code) {
      asio::error_code Ignored;
      Self->FSocket.close(Ignored);
      Self->FPhase = TPhase::Ended;
    } else {
      Self->FPhase = TPhase::Open;
      Self->RememberPeer(Where);
    }
    if (Self->Owner) Connected(ErrorOf(Code));
    if (Self->FPhase == TPhase::Open) Self->ReadNext();
  });
}

void TStream::Start(const asio::ip::tcp::endpoint& Peer) {
  FPhase = TPhase::Open;
  RememberPeer(Peer);
}

void TStream::Read() {
  if (FPhase == TPhase::Open) ReadNext();
}

void TStream::RememberPeer(const asio::ip::tcp::endpoint& Peer) {
  // Not asked of the socket: one the peer has already reset no longer knows its peer.
  PeerAddr = Peer.address().to_string();
  PeerPort = Peer.port();
}

void TStream::ReadNext() {
  if (FReading) return;
  FReading = true;
  FSocket.async_read_some(asio::buffer(FChunk), [Self = shared_from_this(), Pending = TWorkHolder()](
                                                   const asio::error_code& Code, size_t Count) {
    Self->FReading = false;
    Self->OnRead(Code, Count);
  });
}

void TStream::OnRead(const asio::error_code& Code, size_t Count) {
  if (FPhase == TPhase::Ended) return;
  if (FPhase == TPhase::Draining) {
    if (Code) End(ErrorOf({}));
    else ReadNext();
    return;
  }
  if (Code) {
    // The peer's orderly end is no error.
    End(Code == asio::error::eof ? ErrorOf({}) : ErrorOf(Code));
    return;
  }
  FIn.append(FChunk.data(), Count);
  Deliver();
  if (FPhase == TPhase::Open) ReadNext();
}

void TStream::Deliver() {
  if (!Owner || Owner->LineEnd.empty() || !Owner->LineMode) {
    FCurrent = std::move(FIn);
    FIn.clear();
    RaiseData();
    FCurrent.clear();
    return;
  }
  // Each line is cut when its event comes, so that a handler that changes the line end or closes
  // the connection is obeyed from the next line on.
  while (FPhase == TPhase::Open && Owner) {
    const std::string& LineEnd = Owner->LineEnd;
    const size_t Limit = Owner->LineLimit;
    const size_t At = FIn.find(LineEnd);
    // Without an end, the line is too long once what lies past the limit cannot begin one.
    const bool TooLong = At == std::string::npos
                             ? FIn.size() > Limit && !std::string_view(LineEnd).starts_with(std::string_view(FIn).substr(Limit))
                             : At > Limit;
    if (TooLong) {
      End(ErrorOf(asio::error::message_size));
      return;
    }
    if (At == std::string::npos) return;
    FCurrent = FIn.substr(0, At + LineEnd.size());
    FIn.erase(0, At + LineEnd.size());
    RaiseData();
    FCurrent.clear();
  }
}

void TStream::RaiseData() {
  if (!Owner || !Owner->OnDataAvailable) return;
  // A copy: the handler may set another one.
  const std::function<void()> Handler = Owner->OnDataAvailable;
  Handler();
}

std::string TStream::Take() { return std::exchange(FCurrent, std::string()); }

void TStream::Send(const std::string& Text) {
  if (FPhase != TPhase::Open || Text.empty()) return;
  if (FQueued + Text.size() > kMaxQueuedOutput) {
    End(ErrorOf(asio::error::no_buffer_space));
    return;
  }
  FQueued += Text.size();
  FOut.push_back(Text);
  if (!FWriting) WriteNext();
}

void TStream::WriteNext() {
  if (FOut.empty()) {
    FWriting = false;
    if (FPhase == TPhase::Closing) BeginDrain();
    return;
  }
  FWriting = true;
  // The text in flight belongs to its handler, so that dropping the queue cannot free it.
  auto Text = std::make_shared<std::string>(std::move(FOut.front()));
  FOut.pop_front();
  FQueued -= Text->size();
  asio::async_write(FSocket, asio::buffer(*Text), [Self = shared_from_this(), Text, Pending = TWorkHolder()](const asio::error_code& Code, size_t) {
    if (Self->FPhase == TPhase::Ended) return;
    if (Code) {
      // After our own shutdown a failed write is part of the end, not a fault.
      Self->End(Self->FPhase == TPhase::Draining ? ErrorOf({}) : ErrorOf(Code));
      return;
    }
    Self->WriteNext();
  });
}

void TStream::Shutdown() {
  if (FPhase == TPhase::Ended) return;
  if (FPhase == TPhase::Idle || FPhase == TPhase::Connecting) {
    Abort();
    return;
  }
  asio::error_code Ignored;
  FSocket.shutdown(asio::socket_base::shutdown_both, Ignored);
  // The pending write and read now fail or end, which ends the stream.
  FOut.clear();
  FQueued = 0;
  FPhase = TPhase::Draining;
  ReadNext();
}

void TStream::Close() {
  if (FPhase == TPhase::Open) {
    FPhase = TPhase::Closing;
    if (!FWriting) BeginDrain();
  } else if (FPhase == TPhase::Idle || FPhase == TPhase::Connecting) {
    Abort();
  }
}

void TStream::BeginDrain() {
  asio::error_code Ignored;
  FSocket.shutdown(asio::socket_base::shutdown_send, Ignored);
  FPhase = TPhase::Draining;
  ReadNext();
  FDrainTimer.expires_after(kDrainTime);
  FDrainTimer.async_wait([Self = shared_from_this(), Pending = TWorkHolder()](const asio::error_code& Code) {
    if (!Code && Self->FPhase == TPhase::Draining) Self->End(ErrorOf({}));
  });
}

void TStream::Abort() {
  if (FPhase == TPhase::Ended) return;
  if (FPhase == TPhase::Idle) {
    FPhase = TPhase::Ended;
    return;
  }
  End(ErrorOf({}));
}

void TStream::End(const TSocketError& Error) {
  if (FPhase == TPhase::Ended) return;
  const bool WasOpen = FPhase != TPhase::Connecting && FPhase != TPhase::Idle;
  FPhase = TPhase::Ended;
  asio::error_code Ignored;
  FSocket.close(Ignored);
  FDrainTimer.cancel();
  FOut.clear();
  FQueued = 0;
  FIn.clear();
  if (!WasOpen) return;
  asio::post(FSocket.get_executor(), [Self = shared_from_this(), Error, Pending = TWorkHolder()] {
    if (Self->Owner && Self->Owner->OnSessionClosed) {
      const auto Handler = Self->Owner->OnSessionClosed;
      Handler(Error);
    }
    if (Self->Ended) {
      const auto Hook = Self->Ended;
      Hook(Error);
    }
  });
}

}  // namespace zelvo::net
