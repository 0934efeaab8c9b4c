#pragma once
// Serving the network events in tests: bounded waits on loopback connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/net/Net.h"

namespace zelvo::net::test {

// Serves events until Done holds; false when it still does not after a few seconds.
inline bool PumpUntil(const std::function<bool()>& Done) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < Deadline) {
    ProcessEvents();
    if (Done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Serves events for a while, for what must not happen.
inline void PumpFor(std::chrono::milliseconds Time) {
  const auto Deadline = std::chrono::steady_clock::now() + Time;
  while (std::chrono::steady_clock::now() < Deadline) {
    ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Connects to Port on the loopback address and ends the connection with a reset at once, before
// any event is served, so that the listener accepts a connection that is already gone.
inline bool ConnectAndReset(uint16_t Port) {
  const int Socket = socket(AF_INET, SOCK_STREAM, 0);
  if (Socket < 0) return false;
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_port = htons(Port);
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool Connected = connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
  const linger Reset{1, 0};
  setsockopt(Socket, SOL_SOCKET, SO_LINGER, &Reset, sizeof Reset);
  close(Socket);
  return Connected;
}

}  // namespace zelvo::net::test
