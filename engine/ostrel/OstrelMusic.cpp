#include "engine/ostrel/OstrelMusic.h"

#include <stdexcept>

#include "platform/os/Files.h"

namespace zelvo {

namespace {

[[noreturn]] void Raise(const std::string& Message) { throw std::runtime_error(Message); }

}  // namespace

// ---- Song ----

TSongListItem::TSongListItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

TSongListItem::~TSongListItem() = default;

void TSongListItem::LoadFromFile(const std::string& AFileName) {
  if (AFileName.empty()) return;
  Stream.reset();
  Loaded = false;
  auto* Songs = static_cast<TSongListCollection*>(Collection());
  try {
    Stream = Songs->Output->OpenStream(ResolvePath(AFileName));
  } catch (const audio::Error&) {
    Raise("Error loading file: " + AFileName);
  }
  Loaded = true;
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
  if (!Prepared || !Stream) return;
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
  Rewind();
}

bool TSongListItem::IsPlaying() const {
  const double Position = Stream ? Stream->Position() : 0.0;
  const double Duration = Stream ? Stream->Duration() : 0.0;
  return Position < Duration;
}

// ---- Song list ----

TSongListCollection::TSongListCollection(TComponent* AOwner) : TOwnedCollection(AOwner) {
  try {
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

TOstrelMusic::~TOstrelMusic() { FSongs.reset(); }

void TOstrelMusic::PrepareAll() {
  for (int I = 0; I < FSongs->Count(); ++I) FSongs->GetItem(I)->Prepare();
}

}  // namespace zelvo
