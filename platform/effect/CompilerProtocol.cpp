/*
 * Turns requests, answers, include questions and include answers into byte strings and back, and
 * carries those strings over a socket as frames. Each string is a tag byte followed by fields. A
 * number is 4 little-endian bytes, a text is its length then its bytes, and a list is a count then
 * its items. Decode refuses a wrong tag, a field that runs past the end, or bytes left over.
 * SendFrame and ReceiveFrame use Send and Receive, which poll before each non-blocking call until
 * every byte has moved or the deadline passes.
 */
#include "platform/effect/CompilerProtocol.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace zelvo::effect {

namespace {

// Larger than any effect file the engine reads; a length above it is a broken frame.
constexpr uint32_t kMaxFrame = 256u << 20;

// Lowest byte first: 0x01020304 goes out as 04 03 02 01, which Number reads back the same way.
void PutNumber(std::string& Out, uint32_t Value) {
  for (int Shift = 0; Shift < 32; Shift += 8) Out += static_cast<char>((Value >> Shift) & 255);
}
void PutText(std::string& Out, const std::string& Text) {
  PutNumber(Out, static_cast<uint32_t>(Text.size()));
  Out += Text;
}
void PutVariables(std::string& Out, const std::vector<TShaderVariable>& Variables) {
  PutNumber(Out, static_cast<uint32_t>(Variables.size()));
  for (const TShaderVariable& V : Variables) {
    PutText(Out, V.Semantic);
    PutText(Out, V.Name);
    PutNumber(Out, V.Components);
    PutNumber(Out, static_cast<uint32_t>(V.Type));
  }
}

// Reads the fields of an encoded request or answer in order; any field past the end fails it.
class TFields {
public:
  // From offset From on.
  TFields(const std::string& Bytes, size_t From) : FBytes(Bytes), FPos(From) {}
  bool Number(uint32_t& Value) {
    // The subtraction cannot wrap: FPos only moves past bytes that were checked to be there, so it
    // never passes FBytes.size().
    if (FBytes.size() - FPos < 4) return false;
    Value = 0;
    for (int I = 0; I < 4; ++I) Value |= uint32_t(static_cast<uint8_t>(FBytes[FPos++])) << (8 * I);
    return true;
  }
  bool Text(std::string& Value) {
    uint32_t Size = 0;
    // The length is checked against the bytes left before any copy, so a huge length in a broken
    // answer fails instead of allocating.
    if (!Number(Size) || FBytes.size() - FPos < Size) return false;
    Value.assign(FBytes, FPos, Size);
    FPos += Size;
    return true;
  }
  bool Variables(std::vector<TShaderVariable>& List) {
    return Items(List, [this](TShaderVariable& V) {
      uint32_t Type = 0;
      // A type number above Uint fails the answer rather than becoming a scalar type the enum does
      // not name.
      if (!Text(V.Semantic) || !Text(V.Name) || !Number(V.Components) || !Number(Type) ||
          Type > static_cast<uint32_t>(TScalarType::Uint))
        return false;
      V.Type = static_cast<TScalarType>(Type);
      return true;
    });
  }
  bool Spans(std::vector<TSourceSpan>& List) {
    return Items(List, [this](TSourceSpan& S) { return Number(S.First) && Text(S.File) && Number(S.Line); });
  }
  bool AtEnd() const { return FPos == FBytes.size(); }

private:
  // A count, then that many items of three fields or more (each 4 bytes at least) that Read reads.
  template <class TItem, class TRead>
  bool Items(std::vector<TItem>& List, TRead Read) {
    uint32_t Count = 0;
    // Each item takes 12 bytes at least (a variable has two texts and two numbers, a span two
    // numbers and a text), so a forged count cannot make resize huge: with 120 bytes left, at most
    // 10 items pass.
    if (!Number(Count) || Count > (FBytes.size() - FPos) / 12) return false;
    List.resize(Count);
    // all_of stops at the first item that fails; Decode then returns false, and the partly filled
    // list is not to be used.
    return std::all_of(List.begin(), List.end(), Read);
  }

  const std::string& FBytes;
  size_t FPos;
};

// Waits until the socket can take or give bytes; false when the deadline passed first.
bool Wait(int Socket, short Events, TDeadline Deadline) {
  for (;;) {
    // -1 makes poll wait without limit, for a deadline of TDeadline::max().
    int Timeout = -1;
    if (Deadline != TDeadline::max()) {
      // Rounded up, so that 0.3 ms left still waits 1 ms instead of counting as spent. The cap at
      // 1 << 30 keeps the value within an int.
      const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
      if (Left.count() <= 0) return false;
      Timeout = static_cast<int>(std::min<int64_t>(Left.count(), 1 << 30));
    }
    pollfd P{Socket, Events, 0};
    const int N = poll(&P, 1, Timeout);
    if (N > 0) return true;  // ready, or an error the next call reports
    // EINTR goes round the loop again and works out the time left anew; any other poll error
    // returns true, so the send or recv that follows reports it.
    if (N < 0 && errno != EINTR) return true;
  }
}

TTransfer Send(int Socket, const char* Data, size_t Size, TDeadline Deadline) {
  while (Size > 0) {
    if (!Wait(Socket, POLLOUT, Deadline)) return TTransfer::TimedOut;
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end the engine.
    // MSG_DONTWAIT keeps a full buffer from blocking past the deadline; EAGAIN just polls again.
    const ssize_t N = send(Socket, Data, Size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (N < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (N < 0) return errno == EPIPE || errno == ECONNRESET ? TTransfer::Closed : TTransfer::Broken;
    Data += N;
    Size -= static_cast<size_t>(N);
  }
  return TTransfer::Done;
}

TTransfer Receive(int Socket, char* Data, size_t Size, TDeadline Deadline) {
  while (Size > 0) {
    if (!Wait(Socket, POLLIN, Deadline)) return TTransfer::TimedOut;
    const ssize_t N = recv(Socket, Data, Size, MSG_DONTWAIT);
    if (N < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // recv gives 0 when the peer has shut its end, so the frame can never complete.
    if (N == 0 || (N < 0 && errno == ECONNRESET)) return TTransfer::Closed;
    if (N < 0) return TTransfer::Broken;
    Data += N;
    Size -= static_cast<size_t>(N);
  }
  return TTransfer::Done;
}

}  // namespace

const TShaderProfile* FindProfile(const std::string& Name) {
  // The era's own limits; vertex shaders before 3_0 read no textures. The work may be twice the
  // slots: the parameters' expressions (which the era's compiler took out of the shader) and the
  // loops that a profile with loops ran without unrolling them both run in the shader here.
  using L = TProfileLoops;
  // Columns in TShaderProfile order: ps_1_4 allows 16 arithmetic and 12 texture instructions, 28
  // slots together, 56 work, loops unrolled.
  static const TShaderProfile Profiles[] = {
      {"vs_1_1", false, 128, 0, 128, L::Unrolled, 256},     {"vs_2_0", false, 256, 0, 256, L::ParameterCounts, 512},
      {"vs_2_a", false, 256, 0, 256, L::Any, 512},          {"vs_3_0", false, 512, 512, 512, L::Any, 1024},
      {"ps_1_1", true, 8, 4, 12, L::Unrolled, 24},          {"ps_1_2", true, 8, 4, 12, L::Unrolled, 24},
      {"ps_1_3", true, 8, 4, 12, L::Unrolled, 24},          {"ps_1_4", true, 16, 12, 28, L::Unrolled, 56},
      {"ps_2_0", true, 64, 32, 96, L::Unrolled, 192},       {"ps_2_a", true, 512, 512, 512, L::Any, 1024},
      {"ps_2_b", true, 512, 512, 512, L::Unrolled, 1024},   {"ps_3_0", true, 512, 512, 512, L::Any, 1024},
  };
  for (const TShaderProfile& Profile : Profiles)
    if (Name == Profile.Name) return &Profile;
  return nullptr;
}

std::string Encode(const TCompilerRequest& Request) {
  // The tag is the job's own character ('P', 'V' or 'F'), and the fields follow in the order
  // Decode reads them.
  std::string Out(1, static_cast<char>(Request.Job));
  PutText(Out, Request.Text);
  PutText(Out, Request.File);
  PutText(Out, Request.Entry);
  PutText(Out, Request.Profile);
  // Sent as the bits of the int32; Decode casts them back, so a negative line survives the round
  // trip.
  PutNumber(Out, static_cast<uint32_t>(Request.Line));
  return Out;
}

std::string Encode(const TCompilerAnswer& Answer) {
  std::string Out(1, Answer.Ok ? '1' : '0');
  PutText(Out, Answer.Messages);
  PutText(Out, Answer.Text);
  PutVariables(Out, Answer.Inputs);
  PutVariables(Out, Answer.Outputs);
  // Spans are written in place with the three fields TFields::Spans reads, after a count it
  // bounds.
  PutNumber(Out, static_cast<uint32_t>(Answer.Lines.size()));
  for (const TSourceSpan& S : Answer.Lines) {
    PutNumber(Out, S.First);
    PutText(Out, S.File);
    PutNumber(Out, S.Line);
  }
  return Out;
}

std::string Encode(const TIncludeQuestion& Question) {
  std::string Out(1, 'I');
  PutText(Out, Question.Name);
  PutText(Out, Question.From);
  return Out;
}

std::string Encode(const TIncludeAnswer& Answer) {
  std::string Out(1, Answer.Ok ? 'i' : 'n');
  PutText(Out, Answer.Path);
  PutText(Out, Answer.Text);
  return Out;
}

bool Decode(const std::string& Bytes, TCompilerRequest& Request) {
  if (Bytes.empty()) return false;
  const auto Job = static_cast<TCompilerJob>(Bytes[0]);
  // A first byte that is no job fails here, before any field is read.
  if (Job != TCompilerJob::Preprocess && Job != TCompilerJob::Vertex && Job != TCompilerJob::Pixel) return false;
  Request.Job = Job;
  TFields Fields(Bytes, 1);
  uint32_t Line = 0;
  if (!Fields.Text(Request.Text) || !Fields.Text(Request.File) || !Fields.Text(Request.Entry) ||
      !Fields.Text(Request.Profile) || !Fields.Number(Line) ||
      !Fields.AtEnd())
    return false;
  // The only way to leave the request changed yet fail would be a missing field; fields past Line
  // fail via AtEnd.
  Request.Line = static_cast<int32_t>(Line);
  return true;
}

bool Decode(const std::string& Bytes, TCompilerAnswer& Answer) {
  if (Bytes.empty() || (Bytes[0] != '0' && Bytes[0] != '1')) return false;
  Answer.Ok = Bytes[0] == '1';
  TFields Fields(Bytes, 1);
  return Fields.Text(Answer.Messages) && Fields.Text(Answer.Text) && Fields.Variables(Answer.Inputs) &&
         Fields.Variables(Answer.Outputs) && Fields.Spans(Answer.Lines) && Fields.AtEnd();
}

bool Decode(const std::string& Bytes, TIncludeQuestion& Question) {
  if (Bytes.empty() || Bytes[0] != 'I') return false;
  TFields Fields(Bytes, 1);
  return Fields.Text(Question.Name) && Fields.Text(Question.From) && Fields.AtEnd();
}

bool Decode(const std::string& Bytes, TIncludeAnswer& Answer) {
  if (Bytes.empty() || (Bytes[0] != 'i' && Bytes[0] != 'n')) return false;
  Answer.Ok = Bytes[0] == 'i';
  TFields Fields(Bytes, 1);
  return Fields.Text(Answer.Path) && Fields.Text(Answer.Text) && Fields.AtEnd();
}

TTransfer SendFrame(int Socket, const std::string& Bytes, TDeadline Deadline) {
  // An oversized string fails before any byte goes out, so the peer never gets a length it would
  // refuse.
  if (Bytes.size() > kMaxFrame) return TTransfer::Broken;
  std::string Length;
  PutNumber(Length, static_cast<uint32_t>(Bytes.size()));
  const TTransfer Head = Send(Socket, Length.data(), Length.size(), Deadline);
  return Head != TTransfer::Done ? Head : Send(Socket, Bytes.data(), Bytes.size(), Deadline);
}

TTransfer ReceiveFrame(int Socket, std::string& Bytes, TDeadline Deadline) {
  std::string Length(4, '\0');
  const TTransfer Head = Receive(Socket, Length.data(), Length.size(), Deadline);
  if (Head != TTransfer::Done) return Head;
  uint32_t Size = 0;
  // The 4 bytes were all received, so Number cannot fail here.
  TFields(Length, 0).Number(Size);
  // A length above the limit marks the stream broken; nothing more is read, as the bytes after it
  // cannot be framed.
  if (Size > kMaxFrame) return TTransfer::Broken;
  Bytes.assign(Size, '\0');
  // A length of 0 leaves Bytes empty and Receive returns Done without waiting.
  return Receive(Socket, Bytes.data(), Size, Deadline);
}

}  // namespace zelvo::effect
