/*
 * Keeps, for each owner, its owned components and a second list of those that listen, so that a
 * notification only travels down branches where some component asked for it. Insert and Remove
 * change both lists together. AddListener and RemoveListener pass the change upward whenever an
 * owner starts or stops listening. Notification walks the listeners newest first.
 */
#include "platform/os/Classes.h"

#include <algorithm>
#include <iterator>

namespace zelvo {

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->Insert(this);
}

TComponent::~TComponent() {
  // Owned components go first, while this one is still whole and still in its owner's list.
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  FDestroying = true;
  // Newest first, each leaving the list before it goes, so that one component may free another.
  while (!FComponents.empty()) {
    TComponent* Last = FComponents.back();
    Remove(Last);
    delete Last;
  }
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto It = std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this);
  return static_cast<int>(It - FOwner->FComponents.begin());
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  if (AComponent->Listens()) AddListener(AComponent);
}

void TComponent::Remove(TComponent* AComponent) {
  // The newest components are the ones that usually go.
  const auto It = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
  if (It == FComponents.rend()) return;
  // std::next(It).base() is the forward iterator to the element the reverse iterator found.
  FComponents.erase(std::next(It).base());
  AComponent->FOwner = nullptr;
  RemoveListener(AComponent);
}

void TComponent::RequestNotifications() {
  if (FRequested) return;
  const bool Listened = Listens();
  FRequested = true;
  // A component that already listens through its own listeners is in its owner's list already, so
  // only a first listener needs to join.
  if (!Listened && FOwner) FOwner->AddListener(this);
}

void TComponent::AddListener(TComponent* AComponent) {
  if (std::find(FListeners.begin(), FListeners.end(), AComponent) != FListeners.end()) return;
  const bool Listened = Listens();
  // Appending keeps creation order when the list is empty or the component is the newest owned
  // one.
  if (FListeners.empty() || FComponents.back() == AComponent) {
    FListeners.push_back(AComponent);
  } else {
    // Before the first listener that was made after it.
    const auto Position = [this](TComponent* C) { return std::find(FComponents.begin(), FComponents.end(), C); };
    const auto Own = Position(AComponent);
    FListeners.insert(std::find_if(FListeners.begin(), FListeners.end(),
                                   [&](TComponent* Listener) { return Position(Listener) > Own; }),
                      AComponent);
  }
  // The first listener makes this owner a listener of its own owner, and so on up the chain of
  // owners that did not listen yet.
  if (!Listened && FOwner) FOwner->AddListener(this);
}

void TComponent::RemoveListener(TComponent* AComponent) {
  const auto It = std::find(FListeners.begin(), FListeners.end(), AComponent);
  if (It == FListeners.end()) return;
  FListeners.erase(It);
  // Once neither a request nor a listener is left, this owner drops out of its own owner's list
  // too.
  if (!Listens() && FOwner) FOwner->RemoveListener(this);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // The former owner sends its removal notification before this owner takes the component and
  // sends the insertion.
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // An owner that is going away frees its components without telling anyone.
  if (!FDestroying) Notification(AComponent, TOperation::opRemove);
  Remove(AComponent);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // A copy, since a notified component may free or add components.
  const std::vector<TComponent*> Listeners(FListeners);
  for (auto It = Listeners.rbegin(); It != Listeners.rend(); ++It) {
    // Skips listeners that an earlier notification in this loop took out of the list.
    if (std::find(FListeners.begin(), FListeners.end(), *It) != FListeners.end())
      (*It)->Notification(AComponent, Operation);
  }
}

}  // namespace zelvo
