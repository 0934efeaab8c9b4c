/*
 * Runs the shader compiler as a child program and talks to it over one end of a Unix socket pair,
 * in encoded frames. Call restarts the child when it has gone and sends a request. For
 * preprocessing, it answers each include question until the answer arrives, all within the earlier
 * of a per-call limit and the per-file budget that StartFile sets. Stop closes the socket, waits
 * for the child until a deadline and kills it after that. Preprocess and Compile wrap Call and
 * turn its failures and the compiler's messages into lines that name a file and line.
 */
#include "platform/effect/CompilerProcess.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>

extern char** environ;

namespace zelvo::effect {

namespace {

// The folder of the shared library or program this code is linked into, with a separator.
std::string ModuleFolder() {
  Dl_info Info{};
  link_map* Map = nullptr;
  std::string Module;
  // With RTLD_DL_LINKMAP, dladdr1 gives the link map of the object holding this function; its name
  // is the object's path when that object is a shared library.
  if (dladdr1(reinterpret_cast<void*>(&ModuleFolder), &Info, reinterpret_cast<void**>(&Map), RTLD_DL_LINKMAP) && Map &&
      Map->l_name && *Map->l_name)
    Module = Map->l_name;
  else {  // the main program, which the loader lists without a name
    char Path[PATH_MAX];
    const ssize_t N = readlink("/proc/self/exe", Path, sizeof Path - 1);
    if (N > 0) Module.assign(Path, static_cast<size_t>(N));
  }
  const size_t Slash = Module.rfind('/');
  // For "/a/b/lib.so" this gives "/a/b/"; a path without a slash gives "./".
  return Slash == std::string::npos ? std::string("./") : Module.substr(0, Slash + 1);
}

// The compiler's message lines, each naming File or one of Others (files it included): one that
// does not (a form of the front end's log not known here) is put at Line of File.
std::string Named(const std::string& Messages, const std::string& File, int Line,
                  const std::vector<std::string>& Others = {}) {
  std::string Out;
  for (size_t From = 0; From < Messages.size();) {
    // find gives npos on the last line and min turns that into the text's end, so a last line
    // without a newline is kept, and From then passes the size and ends the loop.
    const size_t End = std::min(Messages.find('\n', From), Messages.size());
    // A line names a file only when it starts with that name followed directly by "(".
    const auto Names = [&](const std::string& Name) { return Messages.compare(From, Name.size() + 1, Name + "(") == 0; };
    if (!Names(File) && std::none_of(Others.begin(), Others.end(), Names))
      Out += File + "(" + std::to_string(Line) + "): error: ";
    Out.append(Messages, From, End - From).append("\n");
    From = End + 1;
  }
  return Out;
}

}  // namespace

// Formats milliseconds as seconds without trailing zeros: 1500 gives "1.5", 2050 gives "2.05" and
// 3000 gives "3".
std::string Seconds(int Ms) {
  std::string S = std::to_string(Ms / 1000);
  if (Ms % 1000 == 0) return S;
  // Adding 1000 and dropping the first digit pads the fraction to three digits: 50 becomes "1050",
  // then "050".
  S += "." + std::to_string(Ms % 1000 + 1000).substr(1);
  while (S.back() == '0') S.pop_back();  // of the fraction, which has a digit other than 0
  return S;
}

TCompilerProcess::TCompilerProcess(std::string Program, int TimeLimitMs, int FileBudgetMs)
    : FProgram(Program.empty() ? ModuleFolder() + "EffectCompiler" : std::move(Program)),
      FTimeLimitMs(TimeLimitMs),
      FFileBudgetMs(FileBudgetMs) {}

// Runs before an effect file's first Call; the deadline it sets is read by FileTimeSpent and caps
// the deadline of each call.
void TCompilerProcess::StartFile() {
  FFileDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FFileBudgetMs);
}

bool TCompilerProcess::FileTimeSpent() const { return std::chrono::steady_clock::now() >= FFileDeadline; }

TCompilerProcess::~TCompilerProcess() {
  // A deadline of now leaves the child one check to have exited before it is killed.
  if (FPid > 0) Stop(std::chrono::steady_clock::now());
}

void TCompilerProcess::End() {
  // It ends by itself once its socket closes, unless it is stuck.
  if (FPid > 0) Stop(std::chrono::steady_clock::now() + std::chrono::seconds(1));
}

bool TCompilerProcess::Start(std::string& Failure) {
  int Pair[2];
  // SOCK_CLOEXEC keeps both ends out of any other program this process starts.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair) != 0) {
    Failure = std::string("no socket for the shader compiler: ") + std::strerror(errno);
    return false;
  }
  // Above the number it takes in the child, so that the move there clears close-on-exec.
  const int ChildEnd = fcntl(Pair[1], F_DUPFD_CLOEXEC, kCompilerSocket + 1);
  // errno is saved here, since the close that follows may change it.
  const int DupError = errno;
  close(Pair[1]);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&Actions, 2, 1);  // what the libraries print joins the engine's errors
  posix_spawn_file_actions_adddup2(&Actions, ChildEnd, kCompilerSocket);
  // Every descriptor from kCompilerSocket + 1 upward is closed in the child, so no inherited
  // descriptor above the socket's number stays open there.
  posix_spawn_file_actions_addclosefrom_np(&Actions, kCompilerSocket + 1);
  posix_spawnattr_t Attributes;
  posix_spawnattr_init(&Attributes);
  sigset_t Signals;
  // The mask is set from the empty set before SIGPIPE is added, so the child starts with no signal
  // blocked and with SIGPIPE at its default action, whatever this process does with it.
  sigemptyset(&Signals);
  posix_spawnattr_setsigmask(&Attributes, &Signals);
  sigaddset(&Signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&Attributes, &Signals);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string Argument = FProgram;
  char* Arguments[] = {Argument.data(), nullptr};
  // When the duplicate failed, the spawn is skipped and the duplicate's errno is reported as the
  // failure.
  const int Error = ChildEnd < 0 ? DupError
                                 : posix_spawn(&FPid, FProgram.c_str(), &Actions, &Attributes, Arguments, environ);
  posix_spawnattr_destroy(&Attributes);
  posix_spawn_file_actions_destroy(&Actions);
  // The parent's copy of the child's end is closed in every case, so the child's exit shows here
  // as a closed socket.
  if (ChildEnd >= 0) close(ChildEnd);
  if (Error != 0) {
    close(Pair[0]);
    FPid = -1;
    Failure = "the shader compiler " + FProgram + " cannot be started: " + std::strerror(Error);
    return false;
  }
  FSocket = Pair[0];
  return true;
}

std::string TCompilerProcess::Stop(TDeadline Deadline) {
  close(FSocket);
  FSocket = -1;
  int Status = 0;
  pid_t Ended = 0;
  // Polls each millisecond until the child has exited or Deadline passes. A child still running
  // then is killed and waited for, and the wait is retried when a signal interrupts it.
  while ((Ended = waitpid(FPid, &Status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (Ended == 0) {
    kill(FPid, SIGKILL);
    while ((Ended = waitpid(FPid, &Status, 0)) < 0 && errno == EINTR) {
    }
  }
  FPid = -1;
  // The text returned describes how the child ended and is used inside failure messages.
  if (Ended <= 0) return "its end is unknown";
  if (WIFSIGNALED(Status))
    return "signal " + std::to_string(WTERMSIG(Status)) + ", " + strsignal(WTERMSIG(Status));
  return "exit status " + std::to_string(WEXITSTATUS(Status));
}

bool TCompilerProcess::Call(const TCompilerRequest& Request, const TIncludeReader& Includes, TCompilerAnswer& Answer,
                            std::string& Failure, std::string& Then) {
  // Spent is built up front because both the early return and a timeout against the file's budget
  // report it.
  const std::string Spent = "the effect file's " + Seconds(FFileBudgetMs) + " s for the shader compiler were spent";
  if (FileTimeSpent()) {
    Failure = Spent;
    return false;
  }
  // A process that ended while it waited (killed from outside) is started again unnoticed.
  int Status = 0;
  // With WNOHANG, waitpid returns the pid once the child has exited and 0 while it runs; ECHILD
  // means no such child remains.
  const pid_t Ended = FPid > 0 ? waitpid(FPid, &Status, WNOHANG) : 0;
  if (Ended == FPid || (Ended < 0 && errno == ECHILD)) {
    close(FSocket);
    FSocket = -1;
    FPid = -1;
  }
  if (FPid < 0 && !Start(Failure)) return false;
  const TDeadline Own = std::chrono::steady_clock::now() + std::chrono::milliseconds(FTimeLimitMs);
  // When the file's budget ends first it becomes the deadline, and a timeout is then reported as
  // the budget spent.
  const TDeadline Deadline = std::min(Own, FFileDeadline);
  std::string Bytes;
  TTransfer Transfer = SendFrame(FSocket, Encode(Request), Deadline);
  TIncludeQuestion Question;
  // While preprocessing, each received frame that decodes as an include question is answered and
  // the loop goes on; the first frame that is not a question is taken as the answer.
  while (Transfer == TTransfer::Done && (Transfer = ReceiveFrame(FSocket, Bytes, Deadline)) == TTransfer::Done &&
         Request.Job == TCompilerJob::Preprocess && Includes && Decode(Bytes, Question)) {
    Transfer = SendFrame(FSocket, Encode(Includes(Question)), Deadline);
  }
  if (Transfer == TTransfer::Done && Decode(Bytes, Answer)) return true;
  if (Transfer == TTransfer::TimedOut) {
    Stop(std::chrono::steady_clock::now());
    if (Deadline < Own) {
      Failure = Spent;
      Then = ", and the compiler was stopped";
    } else {
      Failure = "the shader compiler gave no answer within " + Seconds(FTimeLimitMs) + " s and was stopped";
    }
  } else if (Transfer == TTransfer::Closed) {
    // A closed socket means the child is ending, so Stop waits for it until the call's deadline in
    // order to report how it ended.
    Failure = "the shader compiler ended without an answer (" + Stop(Deadline) + ")";
  } else {
    Stop(std::chrono::steady_clock::now());
    Failure = "the shader compiler gave an answer that cannot be read";
  }
  return false;
}

bool TCompilerProcess::Preprocess(const std::string& Text, const std::string& File, std::string& Result,
                                  std::string& Messages, const TIncludeReader& Includes, std::vector<TSourceSpan>* Lines) {
  TCompilerAnswer Answer;
  std::string Failure;
  std::vector<std::string> Included;
  // Wraps Includes to record the path of each file it finds, so that messages naming those files
  // keep their own place. Without a reader, every include is refused with a reason.
  const TIncludeReader Noted = [&](const TIncludeQuestion& Question) {
    TIncludeAnswer Given =
        Includes ? Includes(Question) : TIncludeAnswer{false, {}, "this effect's included files are not read"};
    if (Given.Ok) Included.push_back(Given.Path);
    return Given;
  };
  std::string Then;
  if (!Call({TCompilerJob::Preprocess, Text, File, {}, {}, 0}, Noted, Answer, Failure, Then)) {
    Messages += File + ": error: " + Failure + " while preprocessing" + Then + "\n";
    return false;
  }
  Messages += Named(Answer.Messages, File, 1, Included);
  Result = std::move(Answer.Text);
  if (Lines) *Lines = std::move(Answer.Lines);
  return Answer.Ok;
}

bool TCompilerProcess::Compile(const std::string& Source, const std::string& File, const std::string& Profile,
                               const std::string& Entry, int Line, TShaderCode& Code, std::string& Messages) {
  TCompilerAnswer Answer;
  std::string Failure;
  // Profiles beginning "ps_" compile pixel shaders; every other profile compiles a vertex shader.
  const TCompilerJob Job = Profile.rfind("ps_", 0) == 0 ? TCompilerJob::Pixel : TCompilerJob::Vertex;
  std::string Then;
  // No include reader is passed, so Call answers no include question while compiling.
  if (!Call({Job, Source, File, Entry, Profile, Line}, {}, Answer, Failure, Then)) {
    Messages += File + "(" + std::to_string(Line) + "): error: " + Failure + " compiling " + Entry + Then + "\n";
    return false;
  }
  Messages += Named(Answer.Messages, File, Line);
  Code.Glsl = std::move(Answer.Text);
  Code.Inputs = std::move(Answer.Inputs);
  Code.Outputs = std::move(Answer.Outputs);
  return Answer.Ok;
}

}  // namespace zelvo::effect
