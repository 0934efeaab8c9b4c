#pragma once
// TCP sockets and a timer for the network object: a client socket, a listening socket with one
// connection object per client, and line mode.
//
// All network work waits until ProcessEvents is called (from the engine's frame and its message
// pumps) and every event is raised from there, on the calling thread, never from inside the call
// that caused it. A handler may therefore close the object that raised it; it may not free it.
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zelvo::net {

// A socket's state; the network object looks at wsClosed, wsConnected and wsListening.
enum class TSocketState { wsClosed, wsDnsLookup, wsConnecting, wsConnected, wsListening };

// The outcome of an operation: Code 0 is success; Text is the system's message for the code,
// success included.
struct TSocketError {
  int Code = 0;
  std::string Text;
};

// Longest line, its end not counted, that a connection in line mode accepts; a longer one ends it.
inline constexpr size_t kDefaultLineLimit = 4096;
// Most bytes a connection queues for a peer that does not read; beyond it the connection ends.
inline constexpr size_t kMaxQueuedOutput = 64 * 1024;

// Runs the network events that are due, without waiting; a call from inside an event does nothing.
// Whether any ran.
bool ProcessEvents();

class TStream;
struct TContext;

// One TCP connection: sending, receiving, line mode and its end.
class TConnection {
public:
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  virtual ~TConnection();

  // wsConnected while data can flow; wsClosed once a close has begun.
  virtual TSocketState State() const;
  // Queues Text for the peer; ignored unless connected.
  void SendStr(const std::string& Text);
  // In line mode the line being reported, its end included; otherwise all data received since the
  // last call. Empty outside OnDataAvailable.
  std::string ReceiveStr();
  // Ends both directions at once; what is queued is not sent.
  virtual void Shutdown();
  // Sends what is queued, then ends the connection; OnSessionClosed follows.
  virtual void Close();
  // Ends the connection at once; what is queued is dropped.
  virtual void Abort();
  // The peer's address and port, as they were when the connection was made.
  std::string PeerAddr() const;
  uint16_t PeerPort() const;

  // Line mode: one OnDataAvailable per line ending in LineEnd; the text between events is kept.
  bool LineMode = false;
  std::string LineEnd = "\r\n";
  // In line mode, a line longer than this ends the connection with an error.
  size_t LineLimit = kDefaultLineLimit;

  // Data has arrived (in line mode: one line); take it with ReceiveStr.
  std::function<void()> OnDataAvailable;
  // The connection has ended: Code 0 when closed by either side in order, else why it broke.
  std::function<void(const TSocketError& Error)> OnSessionClosed;

protected:
  TConnection();
  // Puts a fresh stream in place of the current one, which is let go without events.
  void Renew();

  std::shared_ptr<TContext> FContext;  // outlives the stream's socket
  std::shared_ptr<TStream> FStream;

  friend class TServerSocket;
};

// The client's connection: a name lookup, then a connect to an address.
class TClientSocket : public TConnection {
public:
  TClientSocket();
  ~TClientSocket() override;

  // Also give up a lookup in progress.
  void Shutdown() override;
  void Close() override;
  void Abort() override;

  // The address (numeric) and the port that Connect uses.
  std::string Addr;
  std::string Port;
  // The local address (numeric) Connect binds to first; empty: the system's choice.
  std::string LocalAddr;
  // The address the last lookup found, empty before.
  const std::string& DnsResult() const { return FDnsResult; }
  // wsDnsLookup and wsConnecting on the way, then as the connection says.
  TSocketState State() const override;

  // Looks HostName up (IPv4); OnDnsLookupDone follows.
  void DnsLookup(const std::string& HostName);
  // Connects to Addr:Port, ending any connection before; OnSessionConnected follows.
  void Connect();

  // The lookup has ended; DnsResult holds its address when Code is 0.
  std::function<void(const TSocketError& Error)> OnDnsLookupDone;
  // The connect has ended; the connection is up when Code is 0, closed otherwise.
  std::function<void(const TSocketError& Error)> OnSessionConnected;

private:
  struct TLookup;
  void CancelLookup();

  std::shared_ptr<TLookup> FLookup;
  std::string FDnsResult;
};

// A connection accepted by a server socket; it belongs to the server and is freed after its
// OnClientDisconnect.
class TServerClient : public TConnection {
public:
  TServerClient();
  // The owner's record for this connection, freed with it.
  std::any Data;
};

// A listening socket and the clients it has accepted.
class TServerSocket {
public:
  TServerSocket();
  TServerSocket(const TServerSocket&) = delete;
  TServerSocket& operator=(const TServerSocket&) = delete;
  // Ends every connection without events.
  ~TServerSocket();

  // The local address and port to listen on; port 0 lets the system choose.
  std::string Addr = "0.0.0.0";
  std::string Port;
  // Starts listening on Addr:Port; the error when it cannot.
  TSocketError Listen();
  // The port listened on, 0 when not listening.
  uint16_t LocalPort() const;
  // wsListening or wsClosed.
  TSocketState State() const;
  // The connected clients, in the order they came; a client stays listed until its disconnect event.
  int ClientCount() const;
  // The client at Index, nullptr outside the list.
  TServerClient* Client(int Index) const;

  // Stops listening.
  void Shutdown();
  // Stops listening and closes every client in order.
  void Close();
  // Stops listening and ends every client at once.
  void Abort();

  // A client has connected; set its line mode and handlers here, before its data comes.
  std::function<void(TServerSocket& Server, TServerClient& Client, const TSocketError& Error)> OnClientConnect;
  // A client's connection has ended; the client is freed after this returns.
  std::function<void(TServerSocket& Server, TServerClient& Client, const TSocketError& Error)> OnClientDisconnect;

private:
  struct TListener;
  std::shared_ptr<TContext> FContext;
  std::shared_ptr<TListener> FListener;
};

// A periodic timer served by ProcessEvents; ticks do not pile up when events are served late.
class TNetTimer {
public:
  TNetTimer();
  TNetTimer(const TNetTimer&) = delete;
  TNetTimer& operator=(const TNetTimer&) = delete;
  ~TNetTimer();

  // Whether it ticks; a new timer does not.
  bool Enabled() const { return FEnabled; }
  // Starts or stops it; starting counts the interval from now.
  void SetEnabled(bool Value);
  // Milliseconds between ticks.
  uint32_t Interval() const { return FInterval; }
  // Milliseconds between ticks, counted from now; 0 stops the ticks.
  void SetInterval(uint32_t Value);

  // The tick handler.
  std::function<void()> OnTimer;

private:
  struct TWait;
  void Restart();

  bool FEnabled = false;
  uint32_t FInterval = 1000;
  std::shared_ptr<TContext> FContext;
  std::shared_ptr<TWait> FWait;
};

}  // namespace zelvo::net
