#pragma once
// The asio side of the sockets: the module's one context and the stream behind every connection.
#include <array>
#include <asio.hpp>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/Net.h"

namespace zelvo::net {

// The module's one context. No work guard: with nothing pending a poll returns at once instead of
// asking the system.
struct TContext {
  asio::io_context Io;
};

// Captured by every handler given to asio, so that each copy of one counts: while none lives, no
// work can be pending and ProcessEvents returns without taking the context's lock (a map load
// serves the network after every line).
class TWorkHolder {
public:
  TWorkHolder() { Count().fetch_add(1, std::memory_order_relaxed); }
  TWorkHolder(const TWorkHolder&) : TWorkHolder() {}
  TWorkHolder& operator=(const TWorkHolder&) = default;
  ~TWorkHolder() { Count().fetch_sub(1, std::memory_order_relaxed); }
  static bool Any() { return Count().load(std::memory_order_relaxed) > 0; }

private:
  static std::atomic<int>& Count();
};

// The context that every socket and timer of this module waits on.
std::shared_ptr<TContext> SharedContext();
// Our form of an asio error: its value and the system's message for it (also for success).
TSocketError ErrorOf(const asio::error_code& Code);

// A TCP connection's socket, queues and framing. Handlers hold it alive; it reaches its owner
// through Owner, which the owner clears when it goes, so that late handlers raise nothing.
class TStream : public std::enable_shared_from_this<TStream> {
public:
  TStream(asio::io_context& Io, TConnection* AOwner);

  // Idle: not yet connected; Closing: sending what is queued before the end; Draining: sending
  // is over and what still comes is read and dropped until the peer ends too (or a second passes),
  // so that the last lines sent are not lost to a reset.
  enum class TPhase { Idle, Connecting, Open, Closing, Draining, Ended };
  TPhase Phase() const { return FPhase; }
  asio::ip::tcp::socket& Socket() { return FSocket; }

  // Connects to Where, from Local when it is given; Connected follows (from a handler) unless the
  // owner has gone.
  void Connect(const asio::ip::tcp::endpoint& Where, const asio::ip::address* Local,
               std::function<void(const TSocketError&)> Connected);
  // The accepted socket is connected to Peer, as the accept found it.
  void Start(const asio::ip::tcp::endpoint& Peer);
  // Starts reading, unless a close has begun (which reads for itself).
  void Read();
  void Send(const std::string& Text);
  std::string Take();
  void Shutdown();
  void Close();
  void Abort();

  TConnection* Owner;
  // Called after the owner's OnSessionClosed, also when there is no owner any more.
  std::function<void(const TSocketError&)> Ended;
  std::string PeerAddr;
  uint16_t PeerPort = 0;

private:
  void RememberPeer(const asio::ip::tcp::endpoint& Peer);
  void ReadNext();
  void OnRead(const asio::error_code& Code, size_t Count);
  void Deliver();
  void RaiseData();
  void WriteNext();
  void BeginDrain();
  void End(const TSocketError& Error);

  asio::ip::tcp::socket FSocket;
  asio::steady_timer FDrainTimer;
  TPhase FPhase = TPhase::Idle;
  bool FReading = false;
  bool FWriting = false;
  std::deque<std::string> FOut;
  size_t FQueued = 0;
  std::string FIn;       // received and not yet reported
  std::string FCurrent;  // what the data event being raised reports
  std::array<char, 4096> FChunk{};
};

}  // namespace zelvo::net
