/*
 * Manages sounds loaded from files and the audio paths they play on, all owned by one component
 * that joins the shared audio output. A sound loads its sample on first play and, when its pool is
 * appUseIndex, plays on the path at AudioPathIndex after pushing its volume, pan and position to
 * that path. Paths and sounds hold borrowed pointers to each other (a path's CurrentSound, a
 * sound's Path), and each destructor clears the other side's pointer. Paths need CreateAudioPaths
 * before a sound plays on them, or Play raises.
 */
#include "engine/ostrel/OstrelSound3D2.h"

#include <algorithm>
#include <stdexcept>

#include "engine/ostrel/OstrelLoadError.h"
#include "platform/os/Clock.h"
#include "platform/os/Files.h"

namespace zelvo {

namespace {

// A sound counts as playing this long after its start, whatever the mixer says.
constexpr uint32_t StartGraceMs = 250;

[[noreturn]] void Raise(const std::string& Message) { throw std::runtime_error(Message); }

// apt3D and any other value fall through to the spatial kind.
audio::PathKind KindOf(TAudioPathType Type) {
  switch (Type) {
    case TAudioPathType::aptMono: return audio::PathKind::Mono;
    case TAudioPathType::aptStereo: return audio::PathKind::Stereo;
    default: return audio::PathKind::Spatial;
  }
}

}  // namespace

// ---- Audio path ----

TAudioPathListItem::TAudioPathListItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

// Stops the output first, then clears Path in every sound of the owner that still points at this
// path.
TAudioPathListItem::~TAudioPathListItem() {
  if (AudioPath) AudioPath->Stop();
  // Sounds keep a borrowed pointer to the path they last played on.
  if (TOstrelSound3D* Owner = Sound3D(); Owner && Owner->SoundList())
    for (int I = 0; I < Owner->SoundList()->Count(); ++I)
      if (Owner->SoundList()->GetItem(I)->Path == this) Owner->SoundList()->GetItem(I)->Path = nullptr;
}

// Nullptr when the item has no collection or the collection's owner is not a TOstrelSound3D.
TOstrelSound3D* TAudioPathListItem::Sound3D() const {
  auto* Owned = static_cast<TOwnedCollection*>(Collection());
  return Owned ? dynamic_cast<TOstrelSound3D*>(Owned->Owner()) : nullptr;
}

void TAudioPathListItem::CreateAudioPath() {
  TOstrelSound3D* Owner = Sound3D();
  try {
    // A missing owner or output is turned into an audio error, so one message covers it and a
    // failed creation.
    if (!Owner || !Owner->Performance) throw audio::Error("no sound output");
    AudioPath = Owner->Performance->CreatePath(KindOf(AudioPathType));
  } catch (const audio::Error&) {
    Raise("Failed to create standard audio path. DirectX 8 may not be installed");
  }
}

void TAudioPathListItem::SetVolume(int Volume) {
  // Maps 0..100 onto -10000..0: 75 gives 7500 - 10000 = -2500, and 150 clamps to 100, giving 0.
  PathVolume = std::clamp(Volume, 0, 100) * 100 - 10000;
  if (AudioPath) AudioPath->SetVolume(PathVolume);
}

void TAudioPathListItem::SetPan(int Pan) {
  // Maps -100..100 onto -10000..10000: -30 gives -3000.
  PathPan = std::clamp(Pan, -100, 100) * 100;
  if (AudioPath) AudioPath->SetPan(PathPan);  // a 3D path has no pan and ignores it
}

void TAudioPathListItem::SetPosition(float X, float Y, float Z) {
  PositionX = X;
  PositionY = Y;
  PositionZ = Z;
  // The position is stored even with no path or a non-3D path; only a created 3D path receives it.
  if (!AudioPath || AudioPathType != TAudioPathType::apt3D) return;
  try {
    AudioPath->SetPosition(X, Y, Z);
  } catch (const audio::Error&) {
    Raise("Error setting sound position");
  }
}

void TAudioPathListItem::Stop() {
  if (AudioPath) AudioPath->Stop();
}

// ---- Sound ----

TSoundListItem::TSoundListItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

TSoundListItem::~TSoundListItem() {
  ReleasePaths();
  Unload();
}

TOstrelSound3D* TSoundListItem::Sound3D() const {
  // Relies on the owner being a TOstrelSound3D, which the TSoundListCollection constructor
  // enforces.
  return static_cast<TOstrelSound3D*>(static_cast<TOwnedCollection*>(Collection())->Owner());
}

void TSoundListItem::SetFileName(const std::string& Value) {
  if (Value != FFileName) FFileName = Value;
}

void TSoundListItem::ReleasePaths() {
  // Collection() is checked first because Sound3D dereferences it.
  TAudioPathListCollection* Paths = Collection() ? Sound3D()->AudioPathList() : nullptr;
  if (!Paths) return;
  for (int I = 0; I < Paths->Count(); ++I)
    if (Paths->GetItem(I)->CurrentSound == this) Paths->GetItem(I)->CurrentSound = nullptr;
}

void TSoundListItem::Load() {
  // Dropped before loading, so a failed load leaves the item unloaded.
  Segment.reset();
  FLoaded = false;
  try {
    Segment = Sound3D()->Performance->LoadSample(ResolvePath(FFileName));
  } catch (const audio::Error& Error) {
    throw EOstrelLoadError("Error loading sound: ", FFileName, Error.what());
  }
  // Set before the download, so Stop and Unload treat the sample as loaded even when the download
  // then raises.
  FLoaded = true;
  try {
    Segment->Download();
  } catch (const audio::Error&) {
    Raise("Error downloading sound");
  }
  // Loop overrides RepeatCount.
  Segment->SetRepeats(Loop ? audio::RepeatForever : RepeatCount);
}

TAudioPathListItem* TSoundListItem::Play() {
  if (!FLoaded) Load();
  TOstrelSound3D* Owner = Sound3D();
  TAudioPathListItem* Chosen = nullptr;
  // With any other pool no path is chosen: nothing plays, Path becomes nullptr and nullptr is
  // returned.
  if (AudioPathPool == TAudioPathPool::appUseIndex) Chosen = Owner->AudioPathList()->GetItem(AudioPathIndex);
  if (Chosen) {
    Chosen->SetVolume(Volume);
    Chosen->SetPan(Pan);
    Chosen->SetPosition(SoundPositionX, SoundPositionY, SoundPositionZ);
    try {
      if (!Chosen->AudioPath || !Segment) throw audio::Error("nothing to play on");
      Chosen->AudioPath->Play(*Segment);
    } catch (const audio::Error&) {
      Raise("Error playing sound");
    }
    // Recorded only after a successful play; IsPlaying measures its grace period from StartTime.
    Chosen->CurrentSound = this;
    Chosen->StartTime = Owner->Clock();
  }
  Path = Chosen;
  return Chosen;
}

void TSoundListItem::Stop() {
  if (!FLoaded) return;
  if (Segment) Segment->Stop();
  // Releasing the paths makes IsPlaying false at once, even inside the grace period.
  ReleasePaths();
}

void TSoundListItem::Unload() {
  if (!FLoaded) return;
  Stop();
  Segment.reset();
  FLoaded = false;
}

void TSoundListItem::SetSoundPosition(float X, float Y, float Z) {
  SoundPositionX = X;
  SoundPositionY = Y;
  SoundPositionZ = Z;
}

bool TSoundListItem::IsPlaying() const {
  if (!FLoaded || !Segment || !Path || Path->CurrentSound != this) return false;
  // Unsigned subtraction survives clock wrap: start 0xFFFFFF00 and now 0x00000010 give 0x110 =
  // 272, which is past the 250 ms grace, so only the sample's own state decides.
  return static_cast<uint32_t>(Sound3D()->Clock() - Path->StartTime) < StartGraceMs || Segment->IsPlaying();
}

// ---- Collections ----

TSoundListCollection::TSoundListCollection(TComponent* AOwner) : TOwnedCollection(AOwner) {
  // Items cast their collection's owner to TOstrelSound3D without a check, so any other owner is
  // refused here.
  if (!dynamic_cast<TOstrelSound3D*>(AOwner))
    Raise("TSoundListCollection may only be created with TOstrelSound3D as owner");
}

TModListCollection::TModListCollection(TComponent* AOwner) : TOwnedCollection(AOwner) {
  if (!dynamic_cast<TOstrelSound3D*>(AOwner))
    Raise("TModListCollection may only be created with TOstrelSound3D as owner");
}

// ---- Component ----

TOstrelSound3D::TOstrelSound3D(TComponent* AOwner) : TComponent(AOwner), Clock(TickCount) {
  try {
    Performance = audio::Output::Shared();
  } catch (const audio::Error&) {
    Raise("Failed to initialise DirectX Audio. DirectX 8 may not be installed");
  }
  // The collections are made only after the output is joined, because their items use Performance.
  FSoundList = std::make_unique<TSoundListCollection>(this);
  FAudioPathList = std::make_unique<TAudioPathListCollection>(this);
  FModList = std::make_unique<TModListCollection>(this);
}

TOstrelSound3D::~TOstrelSound3D() {
  // Sounds first: freeing one stops it and walks the paths it may own.
  FSoundList.reset();
  FAudioPathList.reset();
  FModList.reset();
  Performance.reset();
}

void TOstrelSound3D::CreateAudioPaths() {
  for (int I = 0; I < FAudioPathList->Count(); ++I) FAudioPathList->GetItem(I)->CreateAudioPath();
}

void TOstrelSound3D::StopAll() {
  for (int I = FAudioPathList->Count() - 1; I >= 0; --I) FAudioPathList->GetItem(I)->Stop();
}

bool TOstrelSound3D::IsPlaying() const {
  // True as soon as any sound reports playing.
  for (int I = FSoundList->Count() - 1; I >= 0; --I)
    if (FSoundList->GetItem(I)->IsPlaying()) return true;
  return false;
}

}  // namespace zelvo
