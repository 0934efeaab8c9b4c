/*
 * Each item adds itself to its collection's vector when it is built and takes itself out when it
 * is freed. The collection therefore only deletes items, and the vector shrinks on its own.
 */
#include "platform/os/Collections.h"

#include <algorithm>
#include <string>

namespace zelvo {

EListError::EListError(int Index) : std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")") {}

TCollectionItem::TCollectionItem(TCollection* ACollection) : FCollection(ACollection) {
  if (FCollection) FCollection->FItems.push_back(this);
}

TCollectionItem::~TCollectionItem() {
  if (!FCollection) return;
  auto& Items = FCollection->FItems;
  // Removes every entry for this item.
  Items.erase(std::remove(Items.begin(), Items.end(), this), Items.end());
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  const auto& Items = FCollection->FItems;
  return static_cast<int>(std::find(Items.begin(), Items.end(), this) - Items.begin());
}

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Items(int Index) const {
  // Rejects a negative index and any index from Count upward, the empty collection included.
  if (Index < 0 || Index >= Count()) throw EListError(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TCollection::Clear() {
  while (!FItems.empty()) delete FItems.back();  // each item leaves the list as it goes
}

// A bad index throws in Items before anything is freed.
void TCollection::Delete(int Index) { delete Items(Index); }

}  // namespace zelvo
