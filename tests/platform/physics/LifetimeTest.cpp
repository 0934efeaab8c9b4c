/*
 * Checks when bodies end and what their end callbacks see. It covers bodies destroyed
 * mid-simulation while in contact, bodies destroyed from inside force, transform and end
 * callbacks, pointers that are no live body, and a world that goes out of scope. Ends counts
 * OnDestroy calls per body, so each test can require exactly one end per destroyed body, or none
 * when the world itself is freed.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "PhysicsTestKit.h"

namespace zelvo::physics::test {
namespace {

// Counts the OnDestroy calls of every body it watches.
struct Ends {
  // Keyed by body pointer; a pointer stays here after its body is gone and is only compared, never
  // followed.
  std::map<Body*, int> Count;
  void Watch(Body* b) {
    Count[b] = 0;
    // Replaces any OnDestroy the body had. The lambda holds this, so the Ends must keep its
    // address for as long as a watched body can still end.
    b->OnDestroy = [this](Body& Sender) { ++Count[&Sender]; };
  }
  int Total() const {
    int n = 0;
    for (const auto& [b, c] : Count) n += c;
    return n;
  }
};

TEST(Lifetime, DestroyingBodiesInContactMidSimulationIsClean) {
  auto w = World::Create();
  Ends Ended;
  Body* Floor = AddFloor(*w, 0);
  Ended.Watch(Floor);
  std::vector<Body*> Stack;
  for (int i = 0; i < 3; ++i) {
    // Boxes 2 tall start at 1.05, 3.1 and 5.15, each just clear of the one below, so they settle
    // into a stack with the top at 5. Without the middle box, the top one drops to 3.
    Stack.push_back(AddBody(*w, CreateBox(2, 2, 2), Translation(0, 1.05f + 2.05f * i, 0)));
    Ended.Watch(Stack.back());
  }
  Simulate(*w, 3);
  ASSERT_NEAR(Position(*Stack[2]).y, 5, 0.1f);
  w->DestroyBody(Stack[1]);
  // Checked straight after the call: the end callback has already run inside DestroyBody.
  EXPECT_EQ(Ended.Count[Stack[1]], 1);
  Simulate(*w, 2);
  EXPECT_NEAR(Position(*Stack[2]).y, 3, 0.1f) << "the top box fell onto the bottom one";
  w->DestroyBody(Floor);
  Simulate(*w, 0.5f);
  EXPECT_LT(Position(*Stack[0]).y, 0);
  w->DestroyAllBodies();
  EXPECT_EQ(w->BodyCount(), 0);
  // Four ends in all: the middle box and the floor earlier, then the two boxes DestroyAllBodies
  // ended.
  EXPECT_EQ(Ended.Total(), 4);
  for (const auto& [b, c] : Ended.Count) EXPECT_EQ(c, 1);
  // The world goes on.
  AddFloor(*w, 0);
  Body* b = AddBody(*w, CreateBox(2, 2, 2), Translation(0, 3, 0));
  Simulate(*w, 2);
  EXPECT_NEAR(Position(*b).y, 1, 0.05f);
}

TEST(Lifetime, CallbacksMayDestroyBodiesAndAreNotReentered) {
  auto w = World::Create();
  Ends Ended;
  AddFloor(*w, 0);
  Body* Killer = AddBody(*w, CreateBox(1, 1, 1), Translation(-5, 10, 0));
  Body* Victim = AddBody(*w, CreateBox(1, 1, 1), Translation(0, 10, 0));
  Body* Suicide = AddBody(*w, CreateBox(1, 1, 1), Translation(5, 10, 0));
  Ended.Watch(Victim);
  Ended.Watch(Suicide);
  Killer->OnForceAndTorque = [&](Body& Sender) {
    ApplyGravity(Sender);
    w->DestroyBody(Victim);
    w->Update(1);  // ignored: the world is inside its update
  };
  Suicide->OnTransform = [&](Body& Sender, const TMatrix&) { w->DestroyBody(&Sender); };
  w->Update(0.1f);
  EXPECT_EQ(w->BodyCount(), 2);
  EXPECT_EQ(Ended.Count[Victim], 1);
  EXPECT_EQ(Ended.Count[Suicide], 1);
  // Victim is already gone in this update, so each DestroyBody(Victim) from Killer passes a dead
  // pointer; the count of 2, the floor and Killer, shows it was ignored.
  w->Update(0.1f);
  EXPECT_EQ(w->BodyCount(), 2);
  // Gravity for 0.2 s in sub-steps of 1/60 s: the killer's own motion went on undisturbed.
  EXPECT_NEAR(Position(*Killer).y, 10 - 0.5f * kGravity * 0.04f * (1 + 1.0f / 12), 1e-3f);
  // An end callback that ends everything: each body still ends once.
  Ends All;
  Killer->OnForceAndTorque = ApplyGravity;
  std::vector<Body*> Bodies{Killer};
  for (int i = 0; i < 4; ++i) Bodies.push_back(AddBody(*w, CreateBox(1, 1, 1), Translation(i * 3.0f, 2, 5)));
  for (Body* b : Bodies) All.Watch(b);
  // Replaces the counter Watch set, so this body counts its own end by hand before ending every
  // other body from inside that end.
  Bodies[2]->OnDestroy = [&](Body& Sender) {
    ++All.Count[&Sender];
    w->DestroyAllBodies();
  };
  w->DestroyBody(Bodies[2]);
  EXPECT_EQ(w->BodyCount(), 0);
  // Killer and the four new boxes, each once; the unwatched floor ends too, so no body is left.
  EXPECT_EQ(All.Total(), 5);
}

TEST(Lifetime, PointersThatAreNoLiveBodyAreIgnored) {
  auto w = World::Create(), Other = World::Create();
  Body* Mine = AddBody(*w, CreateBox(1, 1, 1), TMatrix{});
  Body* Theirs = AddBody(*Other, CreateBox(1, 1, 1), TMatrix{});
  w->DestroyBody(nullptr);
  w->DestroyBody(Theirs);
  EXPECT_EQ(w->BodyCount(), 1);
  EXPECT_EQ(Other->BodyCount(), 1);
  EXPECT_EQ(w->CreateBody(nullptr), nullptr);
  w->DestroyBody(Mine);
  EXPECT_EQ(w->BodyCount(), 0);
}

TEST(Lifetime, DestroyingTheWorldFreesItsBodiesWithoutEndCallbacks) {
  auto Shape = CreateBox(2, 2, 2);
  int EndCalls = 0;
  {
    auto w = World::Create();
    AddFloor(*w, 0);
    for (int i = 0; i < 5; ++i) {
      Body* b = AddBody(*w, Shape, Translation(0, 1.1f + 2.2f * i, 0));
      b->OnDestroy = [&](Body&) { ++EndCalls; };
    }
    Simulate(*w, 1);
  }
  // Leaving the block freed the world and its six bodies without a single OnDestroy call.
  EXPECT_EQ(EndCalls, 0);
  // The shape outlives the world that used it.
  TVector3 Min, Max;
  Shape->CalculateAABB(TMatrix{}, Min, Max);
  EXPECT_NEAR(Max.x, 1, 1e-3f);
}

}  // namespace
}  // namespace zelvo::physics::test
