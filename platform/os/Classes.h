#pragma once
// Root object and owned components, as the window toolkit's class library has them.
#include <memory>
#include <string>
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
// itself and tells each of them when one is added or removed.
class TComponent : public TObject {
public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }

  // Takes a component into this owner's list (called by the component's constructor).
  void InsertComponent(TComponent* AComponent);
  // Takes a component out of this owner's list without freeing it.
  void RemoveComponent(TComponent* AComponent);

protected:
  // Called on every component of an owner when one of them is added or removed.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::string FName;
  bool FDestroying = false;
};

}  // namespace zelvo
