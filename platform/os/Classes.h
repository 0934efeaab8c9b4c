#pragma once
// Root object and owned components, as the window toolkit's class library has them.
#include <string>
#include <utility>
#include <vector>

namespace zelvo {

// Root of every class of the system; virtual so that owners can free what they hold.
class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

enum class TOperation { opInsert, opRemove };

// A component with an owner: the owner keeps its components in creation order, frees them with
// itself (newest first) and notifies itself, and those it owns that asked for notifications, when
// one is added or removed.
class TComponent : public TObject {
public:
  // Joins AOwner's list without notifying: the derived parts are not built yet, so nobody could
  // tell what the new component is. NewComponent sends the notification once they are.
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  // The owner, or nullptr.
  TComponent* Owner() const { return FOwner; }
  // Number of owned components.
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  // Owned component by index, in creation order.
  TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
  // Position in the owner's list, -1 without owner.
  int ComponentIndex() const;
  // The component's name.
  const std::string& Name() const { return FName; }
  // Renames the component.
  void SetName(const std::string& Value) { FName = Value; }
  // True while the destructor runs.
  bool Destroying() const { return FDestroying; }

  // Takes a component into this owner's list (leaving its former owner) and notifies.
  void InsertComponent(TComponent* AComponent);
  // Notifies and takes a component out of this owner's list without freeing it.
  void RemoveComponent(TComponent* AComponent);
  // Sends the insertion notification for a component built with this owner.
  void NotifyInserted(TComponent* AComponent) { Notification(AComponent, TOperation::opInsert); }

protected:
  // Frees every owned component, newest first; the destructor does it, and a derived class whose
  // components hang on its own parts does it earlier.
  void DestroyComponents();
  // Called when a component is added to or removed from this owner or, through this base
  // implementation and once the component asked for it, from any owner above it; overrides call
  // it first.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Asks for the notifications of the owners above; a component that overrides Notification calls
  // it in its constructor. An owner only passes notifications on to the components that asked and
  // to those that own such a component.
  void RequestNotifications();

private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  bool Listens() const { return FRequested || !FListeners.empty(); }
  // An owned component now listens, or no longer does.
  void AddListener(TComponent* AComponent);
  void RemoveListener(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FListeners;  // the owned components that listen, in creation order
  bool FRequested = false;
  std::string FName;
  bool FDestroying = false;
};

// Builds a component owned by Owner and, once it is whole, notifies the owner's components of it.
// The owner frees it; without an owner the caller does.
template <class T, class... Args>
T* NewComponent(TComponent* Owner, Args&&... A) {
  T* Component = new T(Owner, std::forward<Args>(A)...);
  if (Owner) Owner->NotifyInserted(Component);
  return Component;
}

}  // namespace zelvo
