#pragma once
// Collections of items, as the window toolkit's class library has them: each item lives in one
// collection, which frees it; an owned collection names the component it belongs to.
#include <stdexcept>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

// Raised for an index outside a list.
class EListError : public std::out_of_range {
public:
  explicit EListError(int Index);
};

class TCollection;

// An item of one collection; freeing it takes it out of the collection.
class TCollectionItem : public TObject {
public:
  explicit TCollectionItem(TCollection* ACollection);
  ~TCollectionItem() override;
  TCollection* Collection() const { return FCollection; }
  // Position in the collection.
  int Index() const;

private:
  friend class TCollection;
  TCollection* FCollection;
};

// Items in the order they were added, freed with the collection.
class TCollection : public TObject {
public:
  TCollection() = default;
  ~TCollection() override;
  int Count() const { return static_cast<int>(FItems.size()); }
  // The item at Index; raises EListError outside 0..Count-1.
  TCollectionItem* Items(int Index) const;
  // Frees every item, the last first.
  void Clear();
  // Frees the item at Index; raises EListError outside 0..Count-1.
  void Delete(int Index);

private:
  friend class TCollectionItem;
  std::vector<TCollectionItem*> FItems;
};

// A collection that belongs to a component.
class TOwnedCollection : public TCollection {
public:
  explicit TOwnedCollection(TComponent* AOwner) : FOwner(AOwner) {}
  // Frees the items while they can still reach the owner.
  ~TOwnedCollection() override { Clear(); }
  TComponent* Owner() const { return FOwner; }

private:
  TComponent* FOwner;
};

}  // namespace zelvo
