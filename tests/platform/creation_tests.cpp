// Component creation, references and hosted control kinds.
#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "base/creation.h"
#include "platform/hosted_control.h"

namespace {

using platform::Ref;
using platform::Status;

class IThing : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "test.IThing";
  virtual int Value() = 0;

 protected:
  // Protected, so a test cannot delete through the interface pointer. A component ends when its
  // last reference is released, and that is what the log in Thing observes.
  ~IThing() = default;
};

// A component that counts its life and can be told how Run ends.
class Thing : public platform::ComponentBase<IThing, platform::IRunnable> {
 public:
  Thing(std::vector<std::string>& log, Status runStatus) : log_(log), runStatus_(runStatus) {}
  ~Thing() override { log_.push_back("destroyed"); }
  int Value() override { return 7; }
  // The entry is written before the status is returned, so a Run that fails still leaves "Run" in
  // the log.
  Status Run() override {
    log_.push_back("Run");
    return runStatus_;
  }

 private:
  // Held by reference, so the vector has to outlive the last reference to the component: the
  // destructor writes to it too.
  std::vector<std::string>& log_;
  Status runStatus_;
};

// An interface nothing here answers.
class IOther : public platform::IComponent {
 public:
  static constexpr platform::InterfaceId kIid = "test.IOther";

 protected:
  ~IOther() = default;
};

class PlainThing : public platform::ComponentBase<IThing> {
 public:
  int Value() override { return 3; }
};

constexpr platform::ClassId kThing = "test.Thing";

// Registers kThing; each creation step can be made to fail.
struct Registered {
  // The scope member is constructed before this body runs, so the registration falls inside it and
  // is undone with the object. The factory captures this to reach log, so a Registered has to stay
  // where it was built while its class can still be created.
  explicit Registered(Status create = platform::S_OK, Status run = platform::S_OK) {
    platform::RegisterClass(kThing, [this, create, run](platform::InterfaceId iid, void** out) {
      // Leaves before a component exists, so a failing create step adds nothing to the log.
      if (platform::Failed(create)) return create;
      Ref<IThing> made = platform::MakeComponent<Thing, IThing>(log, run);
      // The reference handed out here keeps the component alive once made goes out of scope. If
      // the query fails, releasing made destroys it.
      return made->QueryInterface(iid, out);
    });
  }
  platform::ClassTableScope scope;
  std::vector<std::string> log;
};

TEST(CreateInstance, FailsForWhatIsNotRegistered) {
  platform::ClassTableScope scope;
  // Starts as a non-null value so that the check below proves a failed creation clears the
  // pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(
      platform::CreateInstance("test.Nothing", platform::kAllContexts, platform::IComponent::kIid, &out),
      platform::REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  // The class is unknown here as well, yet the result is E_POINTER: the missing out pointer is
  // reported ahead of the missing class.
  EXPECT_EQ(
      platform::CreateInstance("test.Nothing", platform::kAllContexts, platform::IComponent::kIid, nullptr),
      platform::E_POINTER);
}

TEST(CreateInstance, ScopeTakesRegistrationsBackAway) {
  {
    Registered registered;
    EXPECT_TRUE(platform::IsClassRegistered(kThing));
  }
  EXPECT_FALSE(platform::IsClassRegistered(kThing));
}

TEST(ComponentBase, AnswersItsInterfacesAndCountsReferences) {
  std::vector<std::string> log;
  {
    Ref<IThing> thing = platform::MakeComponent<Thing, IThing>(log, platform::S_OK);
    Ref<platform::IComponent> basic;
    EXPECT_EQ(thing.QueryInto(basic), platform::S_OK);
    Ref<platform::IRunnable> runnable;
    // The query starts from the basic interface, not from IThing, so a component's other
    // interfaces can be reached from whichever one the caller holds.
    EXPECT_EQ(basic.QueryInto(runnable), platform::S_OK);

    Ref<IOther> other;
    EXPECT_EQ(thing.QueryInto(other), platform::E_NOINTERFACE);
    EXPECT_FALSE(other);
    EXPECT_EQ(thing->QueryInterface(IThing::kIid, nullptr), platform::E_POINTER);
    // Three references are alive at this point, and neither the failed query nor the null out
    // pointer has cost the component its life.
    EXPECT_TRUE(log.empty());
  }
  // Exactly one entry: the component went once, with the last of the three references, and
  // MakeComponent did not call Run.
  EXPECT_EQ(log, std::vector<std::string>{"destroyed"});
}

TEST(Ref, EmptyRaisesPointerErrorWithoutCallingAnything) {
  Ref<IThing> empty;
  try {
    // The arrow operator raises the error before Value can be reached. QueryInto on the same empty
    // Ref returns E_POINTER instead of throwing.
    empty->Value();
    FAIL() << "no error raised";
  } catch (const platform::ComponentError& error) {
    EXPECT_EQ(error.status(), platform::E_POINTER);
  }
  Ref<platform::IComponent> out;
  EXPECT_EQ(empty.QueryInto(out), platform::E_POINTER);
}

TEST(RunObject, StartsRunnableObjectsOnly) {
  std::vector<std::string> log;
  Ref<IThing> failing = platform::MakeComponent<Thing, IThing>(log, platform::E_FAIL);
  // The status of Run comes back unchanged.
  EXPECT_EQ(platform::RunObject(failing.get()), platform::E_FAIL);
  EXPECT_EQ(log, std::vector<std::string>{"Run"});

  Ref<IThing> plain = platform::MakeComponent<PlainThing, IThing>();
  // PlainThing does not implement IRunnable. Having nothing to start counts as success, whereas a
  // null object is an invalid argument.
  EXPECT_EQ(platform::RunObject(plain.get()), platform::S_OK);
  EXPECT_EQ(platform::RunObject(nullptr), platform::E_INVALIDARG);
}

TEST(CreateComponent, RunsTheThreeStepsAndStaysEmptyOnAnyFailure) {
  {
    Registered registered;
    Ref<IThing> thing = platform::CreateComponent<IThing>(kThing);
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->Value(), 7);
    // One entry shows that creation has already run the object, so a caller must not start it
    // again.
    EXPECT_EQ(registered.log, std::vector<std::string>{"Run"});
  }
  // Each case breaks one step and leaves the other at S_OK, so an empty result can be put down to
  // that step. CreateComponent gives no status, only the empty Ref.
  struct Case {
    const char* what;
    Status create, run;
  };
  for (const Case& c : {Case{"create", platform::CLASS_E_CLASSNOTAVAILABLE, platform::S_OK},
                        Case{"run", platform::S_OK, platform::E_FAIL}}) {
    // Built afresh for each case. Its scope removes kThing again before the next case registers it
    // with other results.
    Registered registered(c.create, c.run);
    EXPECT_FALSE(platform::CreateComponent<IThing>(kThing)) << c.what;
  }
  platform::ClassTableScope scope;
  EXPECT_FALSE(platform::CreateComponent<IThing>("test.Nothing"));
}

TEST(CreateValueObject, RaisesAtOnceExceptForAMissingInterface) {
  {
    Registered registered(platform::E_OUTOFMEMORY);
    try {
      platform::CreateValueObject<IThing>(kThing);
      FAIL() << "no error raised";
    } catch (const platform::ComponentError& error) {
      // The factory's own status travels in the exception, unlike CreateComponent, which would
      // swallow it and return an empty Ref.
      EXPECT_EQ(error.status(), platform::E_OUTOFMEMORY);
    }
  }
  {
    platform::ClassTableScope scope;
    platform::RegisterClass(kThing, [](platform::InterfaceId iid, void** out) {
      // The temporary Ref lives until the end of the full expression, so the component exists
      // throughout the query. When IOther is asked for, nothing else holds it and it is destroyed
      // here.
      return platform::MakeComponent<PlainThing, IThing>()->QueryInterface(iid, out);
    });
    Ref<IOther> missing = platform::CreateValueObject<IOther>(kThing);
    EXPECT_FALSE(missing);
    // The missing interface shows itself only at the first use of the empty Ref.
    EXPECT_THROW(missing->AddRef(), platform::ComponentError);
  }
}

TEST(HostedControl, MakesRegisteredKindsAndReportsTheFactorysStatus) {
  platform::ControlKindScope scope;
  QWidget parent;
  std::vector<std::uint8_t> seen;
  platform::RegisterControlKind(
      "test.View", [&](QWidget* p, std::span<const std::uint8_t> data, platform::HostedControl* out) {
        // The span is just a view of the caller's bytes, so they are copied for the comparison
        // after the call.
        seen.assign(data.begin(), data.end());
        // Created as a child of the given parent, which by Qt's rules deletes it.
        out->widget = new QWidget(p);
        out->object = platform::MakeComponent<PlainThing, platform::IComponent>();
        return platform::S_OK;
      });
  platform::RegisterControlKind("test.Broken",
                                [](QWidget*, std::span<const std::uint8_t>, platform::HostedControl* out) {
                                  // The object is filled in before failing on purpose: the test
                                  // then expects CreateHostedControl to leave nothing of it in the
                                  // caller's result.
                                  out->object = platform::MakeComponent<PlainThing, platform::IComponent>();
                                  return platform::E_FAIL;
                                });

  const std::vector<std::uint8_t> init{'z', '=', '1'};
  platform::HostedControl made;
  EXPECT_EQ(platform::CreateHostedControl("test.View", &parent, init, &made), platform::S_OK);
  EXPECT_EQ(made.widget->parentWidget(), &parent);
  EXPECT_TRUE(made.object);
  EXPECT_EQ(seen, init);

  platform::HostedControl broken;
  EXPECT_EQ(platform::CreateHostedControl("test.Broken", &parent, {}, &broken), platform::E_FAIL);
  EXPECT_FALSE(broken.object);

  platform::HostedControl unknown;
  EXPECT_EQ(platform::CreateHostedControl("test.Unknown", &parent, {}, &unknown),
            platform::REGDB_E_CLASSNOTREG);
  EXPECT_EQ(unknown.widget, nullptr);
  EXPECT_EQ(platform::CreateHostedControl("test.View", &parent, {}, nullptr), platform::E_POINTER);

  // The same kind succeeded above, so the status that follows can only come from the removal.
  platform::UnregisterControlKind("test.View");
  EXPECT_EQ(platform::CreateHostedControl("test.View", &parent, {}, &unknown), platform::REGDB_E_CLASSNOTREG);
}

TEST(HostedControl, ScopePutsTheKindsBack) {
  {
    platform::ControlKindScope scope;
    // The factory succeeds without touching its result. Had the kind outlived its scope, the call
    // below would return S_OK even with a null parent.
    platform::RegisterControlKind("test.Temporary", [](QWidget*, std::span<const std::uint8_t>,
                                                       platform::HostedControl*) { return platform::S_OK; });
  }
  platform::HostedControl out;
  EXPECT_EQ(platform::CreateHostedControl("test.Temporary", nullptr, {}, &out),
            platform::REGDB_E_CLASSNOTREG);
}

}  // namespace
