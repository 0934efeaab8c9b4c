#include "platform/os/Classes.h"

#include <algorithm>

namespace zelvo {

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  FDestroying = true;
  // Free the newest first, each leaving the list as it goes, so a component may free another.
  while (!FComponents.empty()) {
    TComponent* Last = FComponents.back();
    RemoveComponent(Last);
    delete Last;
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, TOperation::opInsert);
  for (TComponent* C : std::vector<TComponent*>(FComponents)) C->Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (It == FComponents.end()) return;
  FComponents.erase(It);
  AComponent->FOwner = nullptr;
  if (FDestroying) return;
  Notification(AComponent, TOperation::opRemove);
  for (TComponent* C : std::vector<TComponent*>(FComponents)) C->Notification(AComponent, TOperation::opRemove);
}

void TComponent::Notification(TComponent*, TOperation) {}

}  // namespace zelvo
