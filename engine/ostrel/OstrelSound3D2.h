#pragma once
// The 3D sound component: sounds loaded from files, played on audio paths that place them in space.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/os/Collections.h"

namespace zelvo {

enum class TAudioPathType { apt3D, aptMono, aptStereo };
enum class TAudioPathPool { appUseIndex, app3D, appMono, appStereo };

class TOstrelSound3D;
class TSoundListItem;

class TAudioPathListItem : public TCollectionItem {
public:
  explicit TAudioPathListItem(TCollection* ACollection);
  ~TAudioPathListItem() override;

  void CreateAudioPath();
  void SetVolume(int Volume);
  void SetPan(int Pan);
  void SetPosition(float X, float Y, float Z);
  void Stop();

  std::string Name;
  TAudioPathType AudioPathType = TAudioPathType::apt3D;
  bool Pool = false;
  int Channels = 16;
  int Frequency = 22050;
  int PathVolume = 0;
  int PathPan = 0;
  float PositionX = 0.0f, PositionY = 0.0f, PositionZ = 0.0f;
  std::unique_ptr<audio::Path> AudioPath;
  TSoundListItem* CurrentSound = nullptr;
  uint32_t StartTime = 0;

private:
  TOstrelSound3D* Sound3D() const;
};

class TSoundListItem : public TCollectionItem {
public:
  explicit TSoundListItem(TCollection* ACollection);
  ~TSoundListItem() override;

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value);
  bool Loaded() const { return FLoaded; }

  // Loads FileName; raises "Error loading sound: NAME: REASON" (EOstrelLoadError) when it cannot be read.
  void Load();
  TAudioPathListItem* Play();
  void Stop();
  void Unload();
  void SetSoundPosition(float X, float Y, float Z);
  // Whether the sound still counts as playing: it owns its path and started less than 250 ms
  // ago or still sounds.
  bool IsPlaying() const;

  std::string Name;
  bool Loop = false;
  uint32_t RepeatCount = 0;
  int Volume = 100;
  int Pan = 0;
  float SoundPositionX = 0.0f, SoundPositionY = 0.0f, SoundPositionZ = 0.0f;
  int AudioPathIndex = 0;
  TAudioPathPool AudioPathPool = TAudioPathPool::appUseIndex;
  std::unique_ptr<audio::Sample> Segment;
  TAudioPathListItem* Path = nullptr;

private:
  TOstrelSound3D* Sound3D() const;
  void ReleasePaths();

  std::string FFileName;
  bool FLoaded = false;
};

class TAudioPathListCollection : public TOwnedCollection {
public:
  explicit TAudioPathListCollection(TComponent* AOwner) : TOwnedCollection(AOwner) {}
  TAudioPathListItem* Add() { return new TAudioPathListItem(this); }
  TAudioPathListItem* GetItem(int Index) const { return static_cast<TAudioPathListItem*>(Items(Index)); }
};

class TSoundListCollection : public TOwnedCollection {
public:
  explicit TSoundListCollection(TComponent* AOwner);
  TSoundListItem* Add() { return new TSoundListItem(this); }
  TSoundListItem* GetItem(int Index) const { return static_cast<TSoundListItem*>(Items(Index)); }
};

// Tracker modules have no place in this system: the list stays empty.
class TModListCollection : public TOwnedCollection {
public:
  explicit TModListCollection(TComponent* AOwner);
};

class TOstrelSound3D : public TComponent {
public:
  // Joins the sound output; raises the component's error when there is none.
  explicit TOstrelSound3D(TComponent* AOwner);
  ~TOstrelSound3D() override;

  TAudioPathListCollection* AudioPathList() const { return FAudioPathList.get(); }
  TSoundListCollection* SoundList() const { return FSoundList.get(); }
  TModListCollection* ModList() const { return FModList.get(); }

  void CreateAudioPaths();
  void StopAll();
  bool IsPlaying() const;

  std::shared_ptr<audio::Output> Performance;
  float ListenerPositionX = 0.0f, ListenerPositionY = 0.0f, ListenerPositionZ = 0.0f;
  // Milliseconds of the system clock, wrapping at 32 bits; replaceable so that time can be stepped.
  std::function<uint32_t()> Clock;

private:
  std::unique_ptr<TSoundListCollection> FSoundList;
  std::unique_ptr<TAudioPathListCollection> FAudioPathList;
  std::unique_ptr<TModListCollection> FModList;
};

}  // namespace zelvo
