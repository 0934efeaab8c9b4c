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

  // Opens the file for streaming; raises "Error loading file: NAME: REASON" (EOstrelLoadError) when
  // it cannot be read.
  void LoadFromFile(const std::string& AFileName);
  void Prepare();
  // Plays from the start, opening the file again when the song had given it up.
  void Play();
  // Stops and rewinds; the song gives up its stream (voice, buffers, open file) until it plays again.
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
  void Open();
  void Rewind();

  std::string FPath;     // the file streamed, opened again after a stop
  double FDuration = 0;  // seconds, kept while the song has no stream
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
