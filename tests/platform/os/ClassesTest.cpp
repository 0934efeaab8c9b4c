/*
 * Tests the TComponent ownership tree. Owners list children in creation order and free them newest
 * first. Insert and remove notices reach the components that asked for them, including components
 * owned further down. TJournal writes each notice it gets, and its own freeing, as a string into a
 * shared vector. Each test then compares that journal with the exact order it expects.
 */
#include "platform/os/Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo {
namespace {

// A component that writes what happens to it into a shared journal.
class TJournal : public TComponent {
public:
  // Passing false for Asks makes a component that never calls RequestNotifications, used to show
  // that only listeners are told.
  TJournal(TComponent* AOwner, std::string AName, std::vector<std::string>& AEvents, bool Asks = true)
      : TComponent(AOwner), Events(AEvents) {
    SetName(AName);
    if (Asks) RequestNotifications();
  }
  // Name() still works here because this destructor runs before TComponent's.
  ~TJournal() override { Events.push_back("free " + Name()); }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // dynamic_cast fails for a component that is no TJournal, or one whose TJournal destructor has
    // already run, since it then sees only the base; a removal sent from TComponent's destructor
    // is therefore written with a trailing "?".
    const bool Journal = dynamic_cast<TJournal*>(AComponent) != nullptr;
    // For example "screen +video" means screen was told that video was inserted.
    Events.push_back(Name() + (Operation == TOperation::opInsert ? " +" : " -") + AComponent->Name() +
                     (Journal ? "" : "?"));
  }

private:
  std::vector<std::string>& Events;
};

TEST(Component, OwnerKeepsCreationOrderAndFreesNewestFirst) {
  std::vector<std::string> Events;
  auto* Owner = new TComponent(nullptr);
  auto* A = new TJournal(Owner, "a", Events);
  auto* B = new TJournal(Owner, "b", Events);
  ASSERT_EQ(Owner->ComponentCount(), 2);
  EXPECT_EQ(Owner->Components(0), A);
  EXPECT_EQ(Owner->Components(1), B);
  EXPECT_EQ(B->ComponentIndex(), 1);
  delete Owner;
  // No removal notifications while the owner itself goes.
  EXPECT_EQ(Events, (std::vector<std::string>{"free b", "free a"}));
}

TEST(Component, SiblingsAreToldOfAWholeNewComponentAndOfItsRemoval) {
  std::vector<std::string> Events;
  TComponent Owner(nullptr);
  NewComponent<TJournal>(&Owner, "screen", Events);
  // Clearing after the first component leaves only the notices about video.
  Events.clear();
  auto* Video = NewComponent<TJournal>(&Owner, "video", Events);
  // The sibling sees the derived class, and so does the new component of itself.
  EXPECT_EQ(Events, (std::vector<std::string>{"video +video", "screen +video"}));
  Events.clear();
  // "free video" comes first because TJournal's destructor runs before TComponent's, which sends
  // the removal; by then video is no longer a TJournal, hence the "?".
  delete Video;
  EXPECT_EQ(Events, (std::vector<std::string>{"free video", "screen -video?"}));
  EXPECT_EQ(Owner.ComponentCount(), 1);
}

TEST(Component, NotificationsReachComponentsOfComponents) {
  std::vector<std::string> Events;
  TComponent Owner(nullptr);
  auto* Form = NewComponent<TJournal>(&Owner, "form", Events);
  NewComponent<TJournal>(Form, "child", Events);
  Events.clear();
  NewComponent<TJournal>(&Owner, "late", Events);
  // child is written before form because TJournal::Notification calls the base version, which
  // passes the notice on to form's own components, before writing its own line.
  EXPECT_EQ(Events, (std::vector<std::string>{"late +late", "child +late", "form +late"}));
}

TEST(Component, OnlyComponentsThatAskedAreToldAndOwnersPassItOnToThem) {
  std::vector<std::string> Events;
  TComponent Owner(nullptr);
  NewComponent<TJournal>(&Owner, "deaf", Events, false);
  auto* Plain = NewComponent<TComponent>(&Owner);
  auto* Inner = NewComponent<TJournal>(Plain, "inner", Events);
  auto* Moved = NewComponent<TJournal>(Plain, "moved", Events);
  Events.clear();
  // The new component is freed at once, so its insert and its removal land in one journal; deaf
  // never appears, and the plain TComponent passes both notices to moved and inner.
  delete NewComponent<TJournal>(&Owner, "late", Events);
  EXPECT_EQ(Events, (std::vector<std::string>{"late +late", "moved +late", "inner +late", "free late",
                                              "moved -late?", "inner -late?"}));
  // Listeners leave with their owner's list, and join the list of the one they move to.
  TComponent Other(nullptr);
  Other.InsertComponent(Moved);
  delete Inner;
  Events.clear();
  NewComponent<TJournal>(&Owner, "quiet", Events, false);
  NewComponent<TComponent>(&Other);
  // Owner now has no listeners left, so "quiet" goes unheard; moved hears Other's new plain
  // component, which has no name and is no TJournal, hence "+?".
  EXPECT_EQ(Events, (std::vector<std::string>{"moved +?"}));
}

TEST(Component, InsertingMovesAComponentToItsNewOwner) {
  std::vector<std::string> Events;
  TComponent First(nullptr), Second(nullptr);
  auto* Watcher = NewComponent<TJournal>(&First, "watcher", Events);
  auto* Moved = new TJournal(&First, "moved", Events);
  Events.clear();
  Second.InsertComponent(Moved);
  EXPECT_EQ(Moved->Owner(), &Second);
  EXPECT_EQ(First.ComponentCount(), 1);
  EXPECT_EQ(Second.Components(0), Moved);
  // Moving sends a removal through the old owner, heard by moved and watcher, then an insert
  // through the new owner, where only moved listens; moved stays a TJournal throughout, so no "?"
  // appears.
  EXPECT_EQ(Events, (std::vector<std::string>{"moved -moved", "watcher -moved", "moved +moved"}));
  (void)Watcher;
}

}  // namespace
}  // namespace zelvo
