#include "platform/os/Classes.h"

#include <algorithm>

namespace zelvo {

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->Insert(this);
}

TComponent::~TComponent() {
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
}

void TComponent::Remove(TComponent* AComponent) {
  auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (It == FComponents.end()) return;
  FComponents.erase(It);
  AComponent->FOwner = nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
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
  const std::vector<TComponent*> Owned(FComponents);
  for (auto It = Owned.rbegin(); It != Owned.rend(); ++It) {
    if (std::find(FComponents.begin(), FComponents.end(), *It) != FComponents.end())
      (*It)->Notification(AComponent, Operation);
  }
}

}  // namespace zelvo
