/*
 * Plays music files as songs kept in a collection that shares one audio output. LoadFromFile opens
 * a song's stream and records its length. Play works only after Prepare (PrepareAll prepares every
 * song) and a successful load. Stop drops the stream, keeping the path and duration so that the
 * next Play reopens the file. Destroying the collection clears the songs before releasing the
 * output.
 */
#include "engine/ostrel/OstrelMusic.h"

#include <stdexcept>

#include "engine/ostrel/OstrelLoadError.h"
#include "platform/os/Files.h"

namespace zelvo {

namespace {

// Turns an audio failure into a plain runtime error carrying only the component's wording.
[[noreturn]] void Raise(const std::string& Message) { throw std::runtime_error(Message); }

}  // namespace

// ---- Song ----

TSongListItem::TSongListItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

TSongListItem::~TSongListItem() = default;

void TSongListItem::LoadFromFile(const std::string& AFileName) {
  // An empty name leaves the song exactly as it was.
  if (AFileName.empty()) return;
  // Clearing the stream and Loaded first means a failed Open leaves the song unloaded, with no
  // stream.
  Stream.reset();
  Loaded = false;
  FPath = AFileName;
  Open();
  FDuration = Stream->Duration();
  Loaded = true;
}

// Reopens FPath, so Play can call this after Stop has dropped the stream.
void TSongListItem::Open() {
  auto* Songs = static_cast<TSongListCollection*>(Collection());
  try {
    Stream = Songs->Output->OpenStream(ResolvePath(FPath));
  } catch (const audio::Error& Error) {
    // Keeps the wording, path and decoder reason apart, so a manager can rebuild the message with
    // Named.
    throw EOstrelLoadError("Error loading file: ", FPath, Error.what());
  }
}

void TSongListItem::Prepare() { Prepared = true; }

void TSongListItem::Rewind() {
  try {
    Stream->SetPosition(0.0);
  } catch (const audio::Error&) {
    Raise("Error setting position");
  }
}

void TSongListItem::Play() {
  // An unprepared or unloaded song is ignored silently.
  if (!Prepared || !Loaded) return;
  if (!Stream) Open();
  // Every play starts at position 0, whether the stream is new or reused.
  Rewind();
  try {
    Stream->Run();
  } catch (const audio::Error&) {
    Raise("Error playing sound");
  }
}

void TSongListItem::Stop() {
  if (!Stream) return;
  Stream->Stop();
  // Songs are never removed: held by every stopped song, the mixer's voices run out.
  FDuration = Stream->Duration();
  Stream.reset();
}

bool TSongListItem::IsPlaying() const {
  // Without its stream the song stands rewound at its start.
  if (!Stream) return Loaded && 0.0 < FDuration;
  return Stream->Position() < Stream->Duration();
}

// ---- Song list ----

TSongListCollection::TSongListCollection(TComponent* AOwner) : TOwnedCollection(AOwner) {
  try {
    // Every collection uses the same shared output; failing to get it raises the component's
    // error.
    Output = audio::Output::Shared();
  } catch (const audio::Error&) {
    Raise("Failed to initialise COM");
  }
}

TSongListCollection::~TSongListCollection() {
  Clear();  // the songs' streams go before the output they play on
  Output.reset();
}

// ---- Component ----

TOstrelMusic::TOstrelMusic(TComponent* AOwner)
    : TComponent(AOwner), FSongs(std::make_unique<TSongListCollection>(this)) {}

// Releases the songs and their output while the component is still whole.
TOstrelMusic::~TOstrelMusic() { FSongs.reset(); }

void TOstrelMusic::PrepareAll() {
  for (int I = 0; I < FSongs->Count(); ++I) FSongs->GetItem(I)->Prepare();
}

}  // namespace zelvo
