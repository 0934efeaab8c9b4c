// netflood [SECONDS [FLOOD]]: three floods of hostile peers against a headless engine, each for
// SECONDS (60 unless given) in an engine process of its own, the peer in a process of its own:
//   server  a host the engine joins sends 4 KiB CHAT lines at full speed;
//   client  a client logged in to the engine's host (no password) sends 4 KiB CHAT lines;
//   churn   peers connect to the engine's host and close at once, never logging in;
//   idle    (only when named) no peer: the machine's own spread of frame times, for comparison.
// For each: the engine's resident memory before and after, its longest frame and the frames run,
// the log's lines and the lines it had, and what the peer did. Goal: growth under 64 MB, the
// longest frame under 100 ms.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/BenchEngine.h"
#include "engine/services/Zelvo3DNetwork.h"
#include "platform/net/Net.h"

extern char** environ;

namespace {

using namespace zelvo;
using Clock = std::chrono::steady_clock;

const char* const Floods[] = {"server", "client", "churn"};
const std::string ChatLine = "CHAT" + std::string(4092, 'x') + "\r\n";  // the longest line taken

double Seconds(Clock::duration Time) { return std::chrono::duration<double>(Time).count(); }

double ResidentMb() {
  long Pages = 0, Resident = 0;
  if (FILE* File = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(File, "%ld %ld", &Pages, &Resident) != 2) Resident = 0;
    std::fclose(File);
  }
  return static_cast<double>(Resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

sockaddr_in Loopback(uint16_t Port) {
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_port = htons(Port);
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return Address;
}

int ConnectTo(uint16_t Port) {
  const int Socket = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in Address = Loopback(Port);
  if (Socket >= 0 && connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0) return Socket;
  if (Socket >= 0) close(Socket);
  return -1;
}

bool SendAll(int Socket, const std::string& Text) {
  for (size_t Sent = 0; Sent < Text.size();) {
    const ssize_t Count = send(Socket, Text.data() + Sent, Text.size() - Sent, MSG_NOSIGNAL);
    if (Count <= 0) return false;
    Sent += static_cast<size_t>(Count);
  }
  return true;
}

// Lines at full speed until the time is up or the engine ends the connection.
long Flood(int Socket, Clock::time_point Until) {
  long Lines = 0;
  while (Clock::now() < Until && SendAll(Socket, ChatLine)) ++Lines;
  return Lines;
}

// The hostile peer, in its own process; Where is the listening socket (server) or the port.
int RunPeer(const std::string& Kind, int Where, double Time) {
  const auto Until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Time));
  if (Kind == "server") {
    const int Socket = accept(Where, nullptr, nullptr);
    if (Socket < 0) return 1;
    std::printf("  peer: %ld lines of 4 KiB sent\n", Flood(Socket, Until));
  } else if (Kind == "client") {
    const int Socket = ConnectTo(static_cast<uint16_t>(Where));
    if (Socket < 0 || !SendAll(Socket, "GAMEUSER=3=annPASS=0=DNAME=3=AnnGAMEID=2=g1\r\n")) return 1;
    std::printf("  peer: %ld lines of 4 KiB sent\n", Flood(Socket, Until));
  } else if (Kind == "sleep") {
    while (Clock::now() < Until) usleep(10000);
  } else {
    long Connects = 0;
    while (Clock::now() < Until) {
      const int Socket = ConnectTo(static_cast<uint16_t>(Where));
      if (Socket < 0) continue;
      // Ended with a reset, so that no port waits out its close.
      const linger Reset{1, 0};
      setsockopt(Socket, SOL_SOCKET, SO_LINGER, &Reset, sizeof Reset);
      close(Socket);
      ++Connects;
    }
    std::printf("  peer: %ld connections made and closed (%.0f a second)\n", Connects, static_cast<double>(Connects) / Time);
  }
  std::fflush(stdout);
  return 0;
}

pid_t Spawn(const std::string& Self, const std::string& Kind, int Where, double Time) {
  const std::string WhereText = std::to_string(Where), TimeText = std::to_string(Time);
  const char* Args[] = {Self.c_str(), "--peer", Kind.c_str(), WhereText.c_str(), TimeText.c_str(), nullptr};
  pid_t Pid = -1;
  if (posix_spawn(&Pid, Self.c_str(), nullptr, nullptr, const_cast<char* const*>(Args), environ) != 0) return -1;
  return Pid;
}

// One flood against a fresh engine in this process.
int RunFlood(const std::string& Self, const std::string& Kind, double Time) {
  bench::TBenchEngine Host("netflood", 320, 240, "");
  TZelvo3D_Engine& Engine = *Host.Engine;
  Clock::duration Longest{};
  long Frames = 0, Slow = 0;
  const auto Frame = [&] {
    const auto Start = Clock::now();
    net::ProcessEvents();
    if (Engine.BeginFrame()) {
      Engine.Update(0.001f);
      Engine.EndFrame();
    }
    const Clock::duration Took = Clock::now() - Start;
    Longest = std::max(Longest, Took);
    Slow += Took > std::chrono::milliseconds(16);
    ++Frames;
  };
  // A second of frames first, so that what the first frames make is not counted.
  for (const auto Until = Clock::now() + std::chrono::seconds(1); Clock::now() < Until;) Frame();
  Longest = {};
  Frames = Slow = 0;
  const double Before = ResidentMb();

  TZelvo3D_Console& Console = *Host.Log.GetConsole();
  int Where = 0;
  int Listener = -1;
  if (Kind == "server") {
    Listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address = Loopback(0);
    socklen_t Size = sizeof Address;
    if (Listener < 0 || bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        listen(Listener, 1) != 0 || getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Size) != 0) {
      std::fprintf(stderr, "netflood: no listening socket\n");
      return 1;
    }
    Where = Listener;
    Console.Execute("connect 127.0.0.1 " + std::to_string(ntohs(Address.sin_port)) + " ann Ann g1");
  } else if (Kind != "idle") {
    Console.Execute("host 0 g1");
    Where = Engine.Network->FServerSocket->LocalPort();
  }
  const pid_t Peer = Spawn(Self, Kind == "idle" ? "sleep" : Kind, Where, Time);
  if (Peer < 0) {
    std::fprintf(stderr, "netflood: the peer does not start\n");
    return 1;
  }
  if (Listener >= 0) close(Listener);
  // Frames until the peer has had its time, and a little longer at most.
  const auto Start = Clock::now();
  const auto Deadline = Start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Time + 10));
  int Status = 0;
  bool Ended = false;
  while (!Ended && Clock::now() < Deadline) {
    Frame();
    Ended = waitpid(Peer, &Status, WNOHANG) == Peer;
  }
  const double Ran = Seconds(Clock::now() - Start);
  const double After = ResidentMb();
  if (!Ended) {
    kill(Peer, SIGTERM);
    waitpid(Peer, &Status, 0);
  }
  std::printf("flood=%s seconds=%.1f rss_before_mb=%.1f rss_after_mb=%.1f growth_mb=%.1f longest_frame_ms=%.2f "
              "frames=%ld frames_over_16ms=%ld log_lines=%zu lines_logged=%llu\n",
              Kind.c_str(), Ran, Before, After, After - Before, Seconds(Longest) * 1000, Frames, Slow, Host.Log.Lines().size(),
              static_cast<unsigned long long>(Host.Log.LinesAdded()));
  std::fflush(stdout);
  Console.Execute("disconnect");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--peer") == 0) return RunPeer(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
  const double Time = argc > 1 ? std::atof(argv[1]) : 60;
  if (Time <= 0) {
    std::fprintf(stderr, "usage: netflood [SECONDS [server|client|churn|idle]]\n");
    return 2;
  }
  const std::string Self = "/proc/self/exe";
  if (argc > 2) return RunFlood(Self, argv[2], Time);
  // Each flood in a process of its own, so that no flood starts with what another left.
  int Failed = 0;
  for (const char* Kind : Floods) {
    const std::string TimeText = argv[1] ? argv[1] : "60";
    const char* Args[] = {Self.c_str(), TimeText.c_str(), Kind, nullptr};
    pid_t Pid = -1;
    int Status = 0;
    if (posix_spawn(&Pid, Self.c_str(), nullptr, nullptr, const_cast<char* const*>(Args), environ) != 0 ||
        waitpid(Pid, &Status, 0) < 0 || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
      ++Failed;
  }
  return Failed ? 1 : 0;
}
