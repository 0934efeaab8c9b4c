#pragma once
// The music component: songs streamed from music files, started, stopped and rewound.
#include <memory>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/os/Collections.h"

namespace zelvo {

class TSongListItem : public TCollectionItem {
public:
  explicit TSongListItem(TCollection* ACollection);
  ~TSongListItem() override;

  void LoadFromFile(const std::string& AFileName);
  void Prepare();
  void Play();
  void Stop();
  // Whether the song's position is before its end; a stopped song, rewound, counts as playing.
  bool IsPlaying() const;

  int Volume = 100;
  int Pan = 0;
  std::string FileName;
  std::string Name;
  bool Loop = false;
  bool Loaded = false;
  bool Prepared = false;
  std::unique_ptr<audio::Stream> Stream;

private:
  void Rewind();
};

class TSongListCollection : public TOwnedCollection {
public:
  // Joins the sound output; raises the component's error when there is none.
  explicit TSongListCollection(TComponent* AOwner);
  ~TSongListCollection() override;
  TSongListItem* Add() { return new TSongListItem(this); }
  TSongListItem* GetItem(int Index) const { return static_cast<TSongListItem*>(Items(Index)); }

  std::shared_ptr<audio::Output> Output;
};

class TOstrelMusic : public TComponent {
public:
  explicit TOstrelMusic(TComponent* AOwner);
  ~TOstrelMusic() override;

  TSongListCollection* Songs() const { return FSongs.get(); }
  void PrepareAll();

private:
  std::unique_ptr<TSongListCollection> FSongs;
};

}  // namespace zelvo
