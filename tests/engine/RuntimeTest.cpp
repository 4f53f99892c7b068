/*
 * Runs a Runtime one frame at a time and checks the exact order in which it calls components,
 * timers, routines, tweens, posts and scene switches. Probe components append a line to a shared
 * Journal for the lifecycle calls they receive, and the tests compare that list with the expected
 * one after a Step. Take empties the journal between steps, so an expectation covers only what
 * happened since the last one. Hooks on the probes let a test act from inside a frame, where most
 * of the ordering rules matter. Tests that compare several runtimes, or need none other alive,
 * build their own instead of using the fixture.
 */
#include "engine/RuntimeApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Tween.h"
#include "engine/Ui.h"

namespace engine {
namespace {

constexpr float kDt = 0.25f;  // exact in binary, so frame times are exact

/// Lines written by probes, in call order.
using Journal = std::vector<std::string>;

/// A component that writes each lifecycle call to a journal as "tag.Call".
class Probe : public Component {
public:
    // The journal is held by reference, so it must outlive the probe, including the OnDisable and
    // OnDestroy calls made while the runtime is torn down.
    Probe(Journal& journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}

    // Each hook runs after its own line is written, so whatever it triggers shows up behind that
    // line in the journal. An empty hook is skipped. The probe is passed in, which lets a hook
    // reach its object without capturing it.
    std::function<void(Probe&)> onStart, onUpdate, onDestroy;
    int setupValue = 0;           ///< set by a builder before Awake
    // Starts at -1 rather than 0, so a probe that never woke can be told from one that woke with
    // the default setupValue.
    int valueSeenInAwake = -1;    ///< what Awake read
    Vector3 positionSeenInAwake;  ///< where the object was when Awake ran

    void Awake() override {
        valueSeenInAwake = setupValue;
        positionSeenInAwake = transform().position();
        Note("Awake");
    }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override {
        Note("Start");
        if (onStart) onStart(*this);
    }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }
    void OnPointerDown(const PointerEvent& e) override {
        Note("PointerDown");
        lastPointer = e.position;
    }
    void OnPointerUp(const PointerEvent&) override { Note("PointerUp"); }
    void OnDrag(const PointerEvent&) override { Note("Drag"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }

    // Does the writing for all the callbacks above. The text is the tag, a dot and the call, for
    // example "a.Update", and tests match it character by character.
    void Note(const std::string& what) { journal_.push_back(tag_ + "." + what); }
    Vector2 lastPointer;

private:
    Journal& journal_;
    std::string tag_;
};

class RuntimeTest : public ::testing::Test {
protected:
    Journal journal;  // outlives the runtime, whose teardown still writes to it
    // Declared after journal because members are destroyed in reverse order: the runtime goes
    // first while the vector is still there to take its last lines.
    Runtime rt{7};

    // Uses the name as the tag too, so journal lines can be read by object. Outside a build and
    // under an active parent, Awake and OnEnable are already in the journal on return, which is
    // why many tests call Take straight after setup. The reference dangles once the object is
    // removed at the end of a frame; tests that look later hold a Ref.
    Probe& Make(const std::string& name, GameObject* parent = nullptr) {
        return rt.CreateObject(name, parent).AddComponent<Probe>(journal, name);
    }
    // Hands over the lines and leaves an empty journal in one go, so each line is checked once. To
    // look without consuming, tests read journal directly.
    Journal Take() { return std::exchange(journal, {}); }
};

// --- lifecycle ---------------------------------------------------------------------------

TEST_F(RuntimeTest, AwakeAndOnEnableAtCreationStartBeforeFirstUpdate) {
    Make("a");
    EXPECT_EQ(Take(), (Journal{"a.Awake", "a.OnEnable"}));
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"a.Start", "a.Update"}));
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"a.Update"}));
}

TEST_F(RuntimeTest, BuildDefersWakeUntilOutermostEndSoFieldsAreSetFirst) {
    rt.BeginBuild();
    rt.BeginBuild();
    Probe& p = Make("a");
    // Written after AddComponent but before the wake. If the component woke as soon as it was
    // added, Awake would read 0 here instead of 42.
    p.setupValue = 42;
    rt.EndBuild();
    EXPECT_TRUE(journal.empty()) << "an inner EndBuild must not wake";
    rt.EndBuild();
    EXPECT_EQ(Take(), (Journal{"a.Awake", "a.OnEnable"}));
    EXPECT_EQ(p.valueSeenInAwake, 42);
}

TEST_F(RuntimeTest, InstantiateWakesAfterPlacementUnderParent) {
    GameObject& holder = rt.CreateObject("holder");
    holder.transform().SetLocalPosition({10, 0, 0});
    rt.RegisterTemplate("Ball", [this](GameObject& obj) {
        // The template runs inside a build, so setupValue is in place before Awake even though it
        // is set on the component already added. The child made on the next line wakes after its
        // parent, once the whole tree stands.
        obj.AddComponent<Probe>(journal, "ball").setupValue = 5;
        rt.CreateObject("trail", &obj).AddComponent<Probe>(journal, "trail");
    });

    GameObject& ball = rt.Instantiate("Ball", {1, 2, 3}, Quaternion::Identity(), &holder);

    EXPECT_EQ(Take(), (Journal{"ball.Awake", "ball.OnEnable", "trail.Awake", "trail.OnEnable"}));
    auto* probe = ball.GetComponent<Probe>();
    EXPECT_EQ(probe->valueSeenInAwake, 5);
    EXPECT_EQ(probe->positionSeenInAwake, (Vector3{1, 2, 3}));
    EXPECT_EQ(ball.parent(), &holder);
    // Instantiate takes a world position. With the holder at x = 10, world x 1 becomes local x 1 -
    // 10 = -9, while y and z stay the same because the holder is at 0 there.
    EXPECT_EQ(ball.transform().localPosition, (Vector3{-9, 2, 3}));
    EXPECT_EQ(ball.childCount(), 1);
    EXPECT_THROW(rt.Instantiate("Missing", {}, {}), std::invalid_argument);
}

TEST_F(RuntimeTest, ComponentAddedDuringUpdateStartsNextFrame) {
    Probe& a = Make("a");
    a.onUpdate = [this](Probe& self) {
        // The frame check keeps the hook from adding another component on every later frame. The
        // new one wakes inside AddComponent, right behind a.Update, but its Start waits; on the
        // next frame pending Starts run before all Updates, so b.Start comes ahead of a.Update.
        if (rt.time.frameCount == 1) self.gameObject().AddComponent<Probe>(journal, "b");
    };
    Take();
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"a.Start", "a.Update", "b.Awake", "b.OnEnable"}));
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"b.Start", "a.Update", "b.Update"}));
}

/// A probe whose Update comes from its base class only.
class InheritedProbe : public Probe {
public:
    using Probe::Probe;
};

TEST_F(RuntimeTest, ComponentAddedDuringStartStartsNextFrameAndAnInheritedUpdateRuns) {
    Probe& a = Make("a");
    // Adding from a Start must not extend the batch of Starts being run: b wakes at once, yet its
    // Start and first Update belong to the next frame. The added class declares no Update of its
    // own, so b.Update in the last list also shows that an inherited override is called.
    a.onStart = [this](Probe& self) { self.gameObject().AddComponent<InheritedProbe>(journal, "b"); };
    Take();
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"a.Start", "b.Awake", "b.OnEnable", "a.Update"}));
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"b.Start", "a.Update", "b.Update"}));
}

TEST_F(RuntimeTest, SetActiveTogglesEnableWithoutRepeatingAwakeOrStart) {
    Probe& a = Make("a");
    rt.Step(kDt);
    Take();
    a.gameObject().SetActive(false);
    EXPECT_EQ(Take(), (Journal{"a.OnDisable"}));
    rt.Step(kDt);
    EXPECT_TRUE(Take().empty()) << "an inactive object does not update";
    // OnEnable is written during this call, not by the Step below. Awake and Start happen once in
    // a component's life, so only the Update follows.
    a.gameObject().SetActive(true);
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"a.OnEnable", "a.Update"}));

    rt.Destroy(a.gameObject());
    EXPECT_TRUE(journal.empty()) << "removal waits for the end of the frame";
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"a.OnDisable", "a.OnDestroy"}));
}

// What an Update changes of what is active or enabled holds for the components after it in the
// same frame, and from the next frame on for all.
TEST(RuntimeUpdateTest, AnUpdateChangingWhatIsActiveReachesTheRestOfItsFrame) {
    // One change and its outcome. The before hook, which may be null, sets the starting state
    // ahead of the frame under test; during makes the change from inside b's Update. The two
    // journals are the Updates expected in that frame and in the one after it.
    struct Case {
        const char* what;
        std::function<void(std::vector<Probe*>&)> before, during;
        Journal thatFrame, nextFrame;
    };
    auto disable = [](int i) { return [i](std::vector<Probe*>& p) { p[i]->SetEnabled(false); }; };
    auto enable = [](int i) { return [i](std::vector<Probe*>& p) { p[i]->SetEnabled(true); }; };
    auto deactivate = [](int i) { return [i](std::vector<Probe*>& p) { p[i]->gameObject().SetActive(false); }; };
    auto activate = [](int i) { return [i](std::vector<Probe*>& p) { p[i]->gameObject().SetActive(true); }; };
    const Journal all{"a.Update", "b.Update", "c.Update", "d.Update"};
    const Journal withoutC{"a.Update", "b.Update", "d.Update"};
    // The change comes from b, so index 2 (c) has yet to run and index 0 (a) has already run.
    // Disabling c drops c.Update from the same frame, whereas disabling a leaves that frame
    // complete and only removes a.Update from the next.
    const std::vector<Case> cases = {
        {"disable a later one", nullptr, disable(2), withoutC, withoutC},
        {"enable a later one", disable(2), enable(2), all, all},
        {"deactivate a later one", nullptr, deactivate(2), withoutC, withoutC},
        {"activate a later one", deactivate(2), activate(2), all, all},
        {"destroy a later one", nullptr,
         [](std::vector<Probe*>& p) { p[2]->runtime().Destroy(p[2]->gameObject()); }, withoutC, withoutC},
        {"disable an earlier one", nullptr, disable(0), all, {"b.Update", "c.Update", "d.Update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        Runtime rt{7};
        std::vector<Probe*> probes;
        for (const char* tag : {"a", "b", "c", "d"})
            probes.push_back(&rt.CreateObject(tag).AddComponent<Probe>(journal, tag));
        rt.Step(kDt);
        rt.Step(kDt);
        if (c.before) c.before(probes);
        rt.Step(kDt);  // the frames before the change go by unchanged
        rt.Step(kDt);
        // Four frames have run, so this is 5. The hook stays installed for both checked frames,
        // but the comparison lets it act in the first only; the second then shows the lasting
        // effect of a single change.
        const auto changeFrame = rt.time.frameCount + 1;
        probes[1]->onUpdate = [&](Probe&) {
            if (rt.time.frameCount == changeFrame) c.during(probes);
        };
        // Runs one frame and keeps only the Update lines, since the change itself also writes
        // lines such as c.OnDisable. The suffix has 7 characters, and the size test comes first
        // because size() - 7 is unsigned and would wrap around on a shorter line.
        auto updates = [&] {
            rt.Step(kDt);
            Journal seen;
            for (const std::string& line : std::exchange(journal, {}))
                if (line.size() > 7 && line.compare(line.size() - 7, 7, ".Update") == 0) seen.push_back(line);
            return seen;
        };
        journal.clear();
        EXPECT_EQ(updates(), c.thatFrame);
        EXPECT_EQ(updates(), c.nextFrame);
    }
}

TEST_F(RuntimeTest, ObjectCreatedInactiveWakesOnFirstActivation) {
    GameObject& parent = rt.CreateObject("parent");
    parent.SetActive(false);
    // The child is active itself but not in the hierarchy, because its parent is off. Its
    // component is therefore not woken when added, and Awake waits until the parent is switched
    // on, running inside that SetActive call.
    GameObject& obj = rt.CreateObject("child", &parent);
    obj.AddComponent<Probe>(journal, "child");
    rt.Step(kDt);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(obj.activeSelf());
    EXPECT_FALSE(obj.activeInHierarchy());

    parent.SetActive(true);
    EXPECT_EQ(Take(), (Journal{"child.Awake", "child.OnEnable"}));
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"child.Start", "child.Update"}));
}

TEST_F(RuntimeTest, ComponentsWaitingManyFramesStartInCreationOrderOnceReady) {
    Probe& a = Make("a");
    a.gameObject().SetActive(false);
    Probe& b = Make("b");
    b.SetEnabled(false);
    Probe& c = Make("c");
    c.gameObject().SetActive(false);
    Take();
    for (int i = 0; i < 3; i++) rt.Step(kDt);
    EXPECT_TRUE(Take().empty());
    // Made ready in the reverse of creation order, so the expected a, b, c Starts cannot come from
    // the order of activation.
    c.gameObject().SetActive(true);
    b.SetEnabled(true);
    a.gameObject().SetActive(true);
    Take();
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"a.Start", "b.Start", "c.Start", "a.Update", "b.Update", "c.Update"}));
    // Ready during another's Start: the next frame, as one created then would.
    a.gameObject().SetActive(false);
    Probe& d = Make("d");
    d.gameObject().SetActive(false);
    rt.Step(kDt);
    Probe& e = Make("e");
    // d becomes ready while the Starts of this frame are being run. It gets OnEnable at once, but
    // neither Start nor Update until the next frame, where it takes its place by creation order,
    // before e.
    e.onStart = [&](Probe&) { d.gameObject().SetActive(true); };
    Take();
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"e.Start", "d.OnEnable", "b.Update", "c.Update", "e.Update"}));
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"d.Start", "b.Update", "c.Update", "d.Update", "e.Update"}));
}

TEST_F(RuntimeTest, InactiveObjectNeverWokenGetsNoDestroyCallbacks) {
    GameObject& obj = rt.CreateObject("sleeper");
    // Switched off before the component is added, so Awake never runs. OnDisable and OnDestroy are
    // not sent to a component that was never woken, and the object is still removed.
    obj.SetActive(false);
    obj.AddComponent<Probe>(journal, "sleeper");
    rt.Destroy(obj);
    rt.Step(kDt);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(rt.FindIncludingInactive("sleeper"), nullptr);
}

// --- the frame order ---------------------------------------------------------------------

class FrameOrderProbe : public Component {
public:
    explicit FrameOrderProbe(Journal& j) : journal(j) {}
    Journal& journal;
    // Schedules one item each for the timer, routine, tween and animator phases from time 0. With
    // frames of 0.25 s the first three fall due at 0.5, in the second frame, so the journal of
    // that frame shows the order of the phases rather than the order of due times.
    void Awake() override {
        Invoke(&FrameOrderProbe::Timer, 0.5f);
        StartRoutine(Wait());
        Tween::DelayedCall(0.5f, [this] { journal.push_back("tween"); });
        gameObject().AddMessageHandler("Beat", this, [this](std::string_view) { journal.push_back("animator"); });
    }
    void Update() override {
        journal.push_back("update");
        // All the mid-frame requests are made in frame 2, together with the work that falls due.
        // The post is delivered in frame 3 ahead of that frame's Update, while the destroy and the
        // scene load are carried out at the end of frame 2.
        if (runtime().time.frameCount != 2) return;
        runtime().Post([this] { journal.push_back("post"); });
        // Wakes during this Update but is gone before its Start could run: it belongs to the old
        // scene, and the switch at the end of the same frame removes it. That is why the expected
        // list has its OnDisable and OnDestroy but no late.Start.
        GameObject& late = runtime().CreateObject("late");
        late.AddComponent<Probe>(journal, "late");
        runtime().Destroy(*runtime().Find("doomed"));
        runtime().LoadScene(1);
    }
    void Timer() { journal.push_back("timer"); }
    Routine Wait() {
        co_await WaitForSeconds(0.5);
        journal.push_back("routine");
    }
};

TEST_F(RuntimeTest, FrameRunsInDocumentedOrder) {
    rt.RegisterClip({"Pulse", 1.0f, true, {{0.3f, "Beat", ""}}});
    rt.RegisterScene(1, "Next", [](Runtime&) {});
    rt.AddSceneLoadedListener([this](int index) { journal.push_back("scene " + std::to_string(index)); });
    GameObject& obj = rt.CreateObject("main");
    obj.AddComponent<FrameOrderProbe>(journal);
    // The clip stands at 0.25 after the first frame and 0.5 after the second, so the Beat event at
    // 0.3 is crossed in the second frame, along with everything else.
    obj.AddComponent<Animator>().Play("Pulse", 0, 0);
    // Without this the scene switch would remove the main object too, and frame 3 would have no
    // Update to write.
    rt.DontDestroyOnLoad(obj);
    // Created after main, so main's Update marks it before its own turn comes; no doomed.Update
    // appears in frame 2. Its removal precedes the scene switch, hence its lines come before those
    // of late.
    Make("doomed");

    rt.Step(kDt);
    Take();
    rt.Step(kDt);  // t = 0.5: everything that was scheduled falls due in this frame
    EXPECT_EQ(Take(), (Journal{"update", "late.Awake", "late.OnEnable", "timer", "routine", "tween", "animator",
                               "doomed.OnDisable", "doomed.OnDestroy", "late.OnDisable", "late.OnDestroy",
                               "scene 1"}));
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"post", "update"}));
}

TEST_F(RuntimeTest, PostIsDeliveredOnALaterFrameBeforeUpdates) {
    Probe& a = Make("a");
    rt.Step(kDt);
    Take();
    rt.Post([this] {
        journal.push_back("first");
        // Posting from inside a delivery goes to the next frame, not to the batch being delivered,
        // so a callback that posts again cannot keep a frame from ending.
        rt.Post([this] { journal.push_back("posted while delivering"); });
    });
    rt.Post([this] { journal.push_back("second"); });
    // Posted at real time 0.25, so it is due at 0.85. The following frames reach 0.5, 0.75 and
    // 1.0, and the third one delivers it.
    rt.Post([this] { journal.push_back("delayed"); }, 0.6);
    EXPECT_TRUE(journal.empty()) << "never inside the call";
    EXPECT_EQ(rt.PendingPosts(), 3u);

    rt.time.timeScale = 0;  // notifications wait on real time
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"first", "second", "a.Update"}));
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"posted while delivering", "a.Update"}));
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"delayed", "a.Update"}));
    EXPECT_EQ(rt.PendingPosts(), 0u);
    (void)a;
}

TEST_F(RuntimeTest, PauseAndResumeReachAwakeComponentsNextFrame) {
    Make("a");
    rt.Step(kDt);
    Take();
    // Only queues the change; the component hears of it at the start of the next frame, before its
    // Update.
    rt.QueuePause(true);
    EXPECT_TRUE(journal.empty());
    rt.Step(kDt);
    rt.QueuePause(false);
    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"a.Pause", "a.Update", "a.Resume", "a.Update"}));
}

// --- deferred destruction ----------------------------------------------------------------

TEST_F(RuntimeTest, DestroyedObjectStaysReadableUntilTheEndOfTheFrame) {
    Probe& victim = Make("victim");
    victim.gameObject().transform().SetLocalPosition({4, 5, 6});
    Ref<GameObject> objRef = victim.gameObject();
    Ref<Probe> compRef = victim;
    std::string seenName;
    Vector3 seenPosition;
    // Creation order matters here: victim, killer, reader also update in that order, so the reader
    // looks at the victim in the same frame, after it was marked.
    Probe& killer = Make("killer");
    Probe& reader = Make("reader");
    killer.onUpdate = [&](Probe&) { rt.Destroy(*objRef); };
    reader.onUpdate = [&](Probe&) {
        // A failed ASSERT returns from this lambda only, not from the test. The checks on seenName
        // and seenPosition after the Step would then fail as well, as they would if the reader
        // never ran.
        ASSERT_TRUE(objRef) << "still alive within the frame";
        EXPECT_TRUE(objRef->IsDestroyed());
        seenName = objRef->name;
        seenPosition = compRef->transform().position();
        EXPECT_EQ(rt.Find("victim"), nullptr) << "marked objects are no longer found";
        EXPECT_EQ(rt.FindObjectOfType<Probe>(), &killer);
    };

    rt.Step(kDt);

    EXPECT_EQ(seenName, "victim");
    EXPECT_EQ(seenPosition, (Vector3{4, 5, 6}));
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(objRef.Get(), nullptr);
    EXPECT_EQ(compRef.Get(), nullptr);
    // The Ref still gives its id after the object is gone, so the id can be asked about without
    // touching freed memory.
    EXPECT_FALSE(rt.IsAlive(objRef.Id()));
    EXPECT_EQ(rt.Objects().size(), 2u);
}

TEST_F(RuntimeTest, ReusedSlotDoesNotReviveOldReferences) {
    Probe& old = Make("old");
    Ref<GameObject> oldObj = old.gameObject();
    Ref<Probe> oldComp = old;
    ObjectId oldId = old.gameObject().Id();
    rt.Destroy(old.gameObject());
    rt.Step(kDt);

    Probe& fresh = Make("fresh");
    ASSERT_EQ(fresh.gameObject().Id().index, oldId.index) << "the freed slot is reused";
    // The index alone would make the old id point at the new object. The generation differs for
    // each use of the slot, and that is what turns the old Refs and Resolve(oldId) into null.
    EXPECT_NE(fresh.gameObject().Id().generation, oldId.generation);
    EXPECT_FALSE(oldObj);
    EXPECT_FALSE(oldComp);
    EXPECT_EQ(rt.Resolve(oldId), nullptr);
    EXPECT_EQ(rt.Resolve(fresh.gameObject().Id()), &fresh.gameObject());
    Ref<Probe> freshRef = fresh;
    EXPECT_TRUE(freshRef);
    EXPECT_FALSE(freshRef == oldComp);
}

TEST_F(RuntimeTest, DelayedDestroyRemovesAfterGameTime) {
    Probe& p = Make("p");
    Ref<GameObject> ref = p.gameObject();
    // Due after three frames of 0.25 s. Two run, then the frames of Advance pass with game time
    // frozen, and one more reaches 0.75. The object still gets its Update in that last frame,
    // because removal comes at the end of it.
    rt.Destroy(p.gameObject(), 0.75f);
    rt.Step(kDt);
    rt.Step(kDt);
    EXPECT_TRUE(ref);
    EXPECT_FALSE(ref->IsDestroyed());
    rt.time.timeScale = 0;
    rt.Advance(5, kDt);
    EXPECT_TRUE(ref) << "the delay is game time";
    rt.time.timeScale = 1;
    Take();
    rt.Step(kDt);  // t = 0.75
    EXPECT_FALSE(ref);
    EXPECT_EQ(Take(), (Journal{"p.Update", "p.OnDisable", "p.OnDestroy"}));
}

TEST_F(RuntimeTest, ChildrenGoWithTheirParentAndAChildAloneLeavesItsParent) {
    Probe& parent = Make("parent");
    Probe& child = Make("child", &parent.gameObject());
    Probe& grandchild = Make("grandchild", &child.gameObject());
    Probe& sibling = Make("sibling", &parent.gameObject());
    // Taken now because the Probe references above dangle after removal, while a Ref can still be
    // tested.
    Ref<GameObject> childRef = child.gameObject(), grandRef = grandchild.gameObject();
    Ref<GameObject> parentRef = parent.gameObject(), siblingRef = sibling.gameObject();

    rt.Destroy(sibling.gameObject());
    rt.Step(kDt);
    EXPECT_FALSE(siblingRef);
    ASSERT_TRUE(parentRef);
    EXPECT_EQ(parentRef->childCount(), 1);
    EXPECT_EQ(parentRef->GetChild(0), childRef.Get());
    EXPECT_EQ(parentRef->GetChild(1), nullptr);

    Take();
    rt.Destroy(*parentRef);
    // The mark reaches descendants during the Destroy call, before any Step, although the removal
    // itself waits for the end of the frame.
    EXPECT_TRUE(grandRef->IsDestroyed());
    rt.Step(kDt);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(grandRef);
    EXPECT_TRUE(rt.Objects().empty());
    Journal j = Take();
    // Pins that each object is torn down exactly once, even though the children go both as marked
    // objects and as part of their parent. The order among the three is left open.
    for (const char* name : {"parent", "child", "grandchild"})
        EXPECT_EQ(std::count(j.begin(), j.end(), std::string(name) + ".OnDestroy"), 1) << name;
}

TEST_F(RuntimeTest, DestroyFromOnDestroyIsFlushedInTheSameFrame) {
    Probe& a = Make("a");
    Probe& b = Make("b");
    Ref<GameObject> bRef = b.gameObject();
    // Runs while the end-of-frame removal is already under way, so that removal has to go on until
    // no marked object is left; otherwise b would live on into the next frame.
    a.onDestroy = [&](Probe&) { rt.Destroy(*bRef); };
    rt.Destroy(a.gameObject());
    rt.Step(kDt);
    EXPECT_FALSE(bRef);
}

// --- scenes ------------------------------------------------------------------------------

TEST_F(RuntimeTest, LoadSceneSwitchesAtTheEndOfTheFrame) {
    rt.RegisterScene(0, "Menu", [this](Runtime& r) {
        r.CreateObject("menu").AddComponent<Probe>(journal, "menu");
    });
    rt.RegisterScene(1, "Game", [this](Runtime& r) {
        r.CreateObject("level").AddComponent<Probe>(journal, "level");
    });
    std::vector<int> loaded;
    rt.AddSceneLoadedListener([&](int index) { loaded.push_back(index); });
    // Outside a step the switch happens at once, so the menu exists before the keeper is created
    // and comes first in the journal.
    rt.LoadSceneNow(0);
    EXPECT_EQ(rt.activeSceneBuildIndex(), 0);
    Probe& keeper = Make("keeper");
    Make("keeperChild", &keeper.gameObject());
    rt.DontDestroyOnLoad(*rt.Find("keeperChild"));  // keeps its root
    keeper.onUpdate = [&](Probe&) {
        // Requested in the middle of frame 1, yet keeperChild still updates and the menu is
        // removed only afterwards. The new level wakes in the same Step but gets no Start until a
        // later frame.
        if (rt.time.frameCount == 1) rt.LoadScene(1);
    };
    Take();

    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"menu.Start", "keeper.Start", "keeperChild.Start", "menu.Update", "keeper.Update",
                               "keeperChild.Update", "menu.OnDisable", "menu.OnDestroy", "level.Awake",
                               "level.OnEnable"}));
    EXPECT_EQ(rt.activeSceneBuildIndex(), 1);
    EXPECT_EQ(loaded, (std::vector<int>{0, 1}));
    EXPECT_EQ(rt.Find("menu"), nullptr);
    EXPECT_NE(rt.Find("keeper"), nullptr);
    EXPECT_NE(rt.Find("keeperChild"), nullptr);
    EXPECT_THROW(rt.LoadSceneNow(9), std::invalid_argument);
}

TEST_F(RuntimeTest, TheStepIsLockedWhileComponentCodeRunsAndUnlockedAfterAThrow) {
    Probe& probe = Make("probe");
    std::vector<bool> seen;
    probe.onUpdate = [&](Probe&) {
        seen.push_back(rt.IsLocked());
        // The state is recorded before the throw, so both frames leave an entry. The exception
        // passes out through Step, and the lock must be released on that path too.
        if (rt.time.frameCount == 2) throw std::runtime_error("update failed");
    };
    rt.Step(kDt);
    EXPECT_THROW(rt.Step(kDt), std::runtime_error);
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(rt.IsLocked());
}

/// Makes a call that cannot happen mid-step from one of the step's phases, on the first frame.
class Meddler : public Component {
public:
    enum class Phase { Start, Update, Post, Timer, Routine, Tween };
    Phase phase = Phase::Update;
    std::function<void()> call;

    // Hands the call to the phase under test. Start makes it directly, and the zero delays of the
    // timer and tween come due later in the same frame. A post and a routine waiting for NextFrame
    // are reached one frame later. For Update nothing is done here, as the override below makes
    // the call.
    void Start() override {
        switch (phase) {
            case Phase::Start: call(); break;
            case Phase::Post: runtime().Post(call); break;
            case Phase::Timer: InvokeLater(call, 0); break;
            case Phase::Routine: StartRoutine(CallNextFrame()); break;
            case Phase::Tween: Tween::DelayedCall(0, call); break;
            case Phase::Update: break;
        }
    }
    void Update() override {
        // Limited to frame 1 so that the frame run after the refusal does not repeat the call.
        if (phase == Phase::Update && runtime().time.frameCount == 1) call();
    }

private:
    Routine CallNextFrame() {
        co_await NextFrame();
        call();
    }
};

// Every phase that runs component code is inside the step: a frame run from there would run
// every phase again over one clock, and a scene switch would delete objects under the caller.
// Refused the same way in every build, so this test holds in each.
TEST_F(RuntimeTest, StepAdvanceAndLoadSceneNowDuringAStepAreRefused) {
    using Phase = Meddler::Phase;
    struct Call {
        // Serves twice: as the label in the trace and as the beginning of the error text looked
        // for in the log.
        const char* name;
        std::function<void(Runtime&)> make;
    };
    const Call calls[] = {
        {"Step", [](Runtime& r) { r.Step(kDt); }},
        {"Advance", [](Runtime& r) { r.Advance(1, kDt); }},
        {"LoadSceneNow", [](Runtime& r) { r.LoadSceneNow(0); }},
    };
    for (Phase phase : {Phase::Start, Phase::Update, Phase::Post, Phase::Timer, Phase::Routine, Phase::Tween})
        for (const Call& call : calls) {
            SCOPED_TRACE(std::string(call.name) + " from phase " + std::to_string(static_cast<int>(phase)));
            // A fresh runtime for every pair of phase and call, so the frame count, log and active
            // scene checked below come from one refusal only.
            Runtime r{1};
            r.RegisterScene(0, "Menu", [](Runtime& rr) { rr.CreateObject("menu"); });
            auto& meddler = r.CreateObject("meddler").AddComponent<Meddler>();
            meddler.phase = phase;
            meddler.call = [&] { call.make(r); };
            // The post and the routine call on the second frame.
            const int64_t frame = phase == Phase::Post || phase == Phase::Routine ? 2 : 1;
            for (int64_t f = 1; f < frame; f++) r.Step(kDt);
            EXPECT_THROW(r.Step(kDt), std::logic_error);
            // The frame that threw is counted once. Had the inner Step or Advance run a frame, the
            // count would be higher, and had the scene call gone through, the active index would
            // be 0 rather than -1.
            EXPECT_EQ(r.time.frameCount, frame);
            EXPECT_FALSE(r.IsStepping());
            EXPECT_FALSE(r.IsLocked());
            EXPECT_EQ(r.activeSceneBuildIndex(), -1);
            EXPECT_TRUE(r.log().Contains(LogSeverity::Error, std::string(call.name) + " during a step"));
            // Refused, not broken: the next frame runs as usual.
            r.Step(kDt);
            EXPECT_EQ(r.time.frameCount, frame + 1);
        }
}

// A runtime freed by its own component would be read again by every frame above the call.
TEST(RuntimeDeathTest, DestroyingTheRuntimeDuringItsStepEndsTheProgram) {
    auto owned = std::make_unique<Runtime>(1);
    auto& meddler = owned->CreateObject("meddler").AddComponent<Meddler>();
    meddler.call = [&] { owned.reset(); };
    // The statement runs in a child process, so the parent's owned is never reset and is freed
    // normally at the end. The Meddler keeps its default phase, so the reset comes from the first
    // Update. The text is a pattern matched against what the child writes to stderr.
    EXPECT_DEATH(owned->Step(kDt), "a runtime destroyed during its own step");
}

// --- input -------------------------------------------------------------------------------

TEST_F(RuntimeTest, PointerEventsReachTheTargetNextFrame) {
    Make("cube");
    Make("other");
    rt.Step(kDt);
    Take();
    InputEvent down;
    down.type = InputEvent::Type::PointerDown;
    down.target = "cube";
    down.pointer.position = {12, 34};
    // Queued input is held until the next Step, which delivers it to the object with the target's
    // name before the Updates. The other probe therefore gets only its Update.
    rt.QueueInput(down);
    EXPECT_TRUE(journal.empty());

    rt.Step(kDt);
    EXPECT_EQ(Take(), (Journal{"cube.PointerDown", "cube.Update", "other.Update"}));
    EXPECT_EQ(rt.Find("cube")->GetComponent<Probe>()->lastPointer, (Vector2{12, 34}));
    EXPECT_TRUE(rt.input.GetMouseButtonDown(0));
    EXPECT_TRUE(rt.input.GetMouseButton(0));
    EXPECT_EQ(rt.input.mousePosition, (Vector2{12, 34}));

    rt.Step(kDt);
    EXPECT_FALSE(rt.input.GetMouseButtonDown(0)) << "down lasts one frame";
    EXPECT_TRUE(rt.input.GetMouseButton(0));

    // Copied from the press so that position and the remaining pointer fields match it; only the
    // type and target change. The button state is updated although no probe is the target.
    InputEvent up = down;
    up.type = InputEvent::Type::PointerUp;
    up.target = "";  // released over nothing
    InputEvent key;
    key.type = InputEvent::Type::Key;
    key.key = "space";
    rt.QueueInput(up);
    rt.QueueInput(key);
    rt.Step(kDt);
    EXPECT_TRUE(rt.input.GetMouseButtonUp(0));
    EXPECT_FALSE(rt.input.GetMouseButton(0));
    EXPECT_TRUE(rt.input.GetKeyDown("space"));
    rt.Step(kDt);
    EXPECT_FALSE(rt.input.GetKeyDown("space"));
}

TEST_F(RuntimeTest, ClickRunsOnlyAnInteractableActiveButton) {
    struct Case {
        bool interactable;
        bool active;
        int clicks;
    };
    for (Case c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
        // Each case gets its own runtime, so no button or queued click carries over from the one
        // before.
        Runtime local;
        GameObject& obj = local.CreateObject("PlayButton");
        auto& button = obj.AddComponent<Button>();
        button.interactable = c.interactable;
        int clicks = 0;
        button.AddListener([&] { clicks++; });
        obj.SetActive(c.active);
        InputEvent click;
        click.type = InputEvent::Type::Click;
        click.target = "PlayButton";
        local.QueueInput(click);
        EXPECT_EQ(clicks, 0);
        local.Step(kDt);
        EXPECT_EQ(clicks, c.clicks) << "interactable " << c.interactable << " active " << c.active;
    }
}

// --- sounds ------------------------------------------------------------------------------

TEST_F(RuntimeTest, SoundsRequestedAreListedForTheirFrameAndCountedForGood) {
    auto& source = rt.CreateObject("speaker").AddComponent<AudioSource>();
    source.volume = 0.5f;
    rt.Step(kDt);
    source.PlayOneShot("Bounce", 0.5f);
    source.PlayOneShot("Bounce");
    ASSERT_EQ(rt.FrameSounds().size(), 2u);
    // The source volume and the volume of the call are multiplied: 0.5 * 0.5 = 0.25. All three
    // factors are exact in binary, so plain equality works.
    EXPECT_EQ(rt.FrameSounds()[0].volume, 0.25f);
    source.mute = true;
    // A muted request is left out of both the frame list and the lasting counts, which is why Coin
    // has no entry at all, not an entry of 0.
    source.PlayOneShot("Coin");
    rt.Step(kDt);
    EXPECT_TRUE(rt.FrameSounds().empty()) << "the list is per frame";
    EXPECT_EQ(rt.SoundCounts().at("Bounce"), 2);
    EXPECT_EQ(rt.SoundCounts().count("Coin"), 0u);
}

// --- runtimes ----------------------------------------------------------------------------

TEST(RuntimeFindTest, FindsTheFirstLiveObjectOfANameInCreationOrder) {
    Runtime rt;
    GameObject& first = rt.CreateObject("twin");
    GameObject& second = rt.CreateObject("twin");
    rt.CreateObject("other");
    EXPECT_EQ(rt.Find("twin"), &first);
    // Find passes over inactive objects and moves on to the next of the name, while
    // FindIncludingInactive still returns the first. Once marked by Destroy, an object is skipped
    // by both.
    first.SetActive(false);
    EXPECT_EQ(rt.Find("twin"), &second);
    EXPECT_EQ(rt.FindIncludingInactive("twin"), &first);
    rt.Destroy(first);
    EXPECT_EQ(rt.FindIncludingInactive("twin"), &second) << "marked: no longer found";
    rt.Step(0.1f);
    // A new one of the name comes after the ones made before it, in a reused slot or not.
    GameObject& third = rt.CreateObject("twin");
    EXPECT_EQ(rt.Find("twin"), &second);
    rt.Destroy(second);
    rt.Step(0.1f);
    EXPECT_EQ(rt.Find("twin"), &third);
    rt.Destroy(third);
    rt.Step(0.1f);
    EXPECT_EQ(rt.Find("twin"), nullptr);
    EXPECT_EQ(rt.FindIncludingInactive("twin"), nullptr);
    EXPECT_NE(rt.Find("other"), nullptr);
    EXPECT_EQ(rt.Find("nobody"), nullptr);
}

class Shape : public Component {};
class Circle : public Shape {};
class Marker {
public:
    virtual ~Marker() = default;
};
// Marker is not a Component, so finding it means looking at the whole class of the object. With
// two bases the Marker part can lie at another address than the Component part, hence the
// static_casts in the expectations.
class MarkedCircle : public Circle, public Marker {};

TEST(RuntimeComponentsTest, AComponentIsFoundAsItsOwnClassAndAsEachClassItDerivesFrom) {
    Runtime rt;
    GameObject& first = rt.CreateObject("first");
    Shape& shape = first.AddComponent<Shape>();
    GameObject& second = rt.CreateObject("second");
    MarkedCircle& marked = second.AddComponent<MarkedCircle>();
    Shape& plain = second.AddComponent<Shape>();
    // Asked twice: the second answer comes from what the first one learnt.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        EXPECT_EQ(first.GetComponent<Shape>(), &shape);
        // The search goes from derived to base only: a plain Shape is not a Circle, so the answer
        // is null.
        EXPECT_EQ(first.GetComponent<Circle>(), nullptr);
        // The first component that is one, in order: the derived one before the plain Shape.
        EXPECT_EQ(second.GetComponent<Shape>(), static_cast<Shape*>(&marked));
        EXPECT_EQ(second.GetComponent<Circle>(), static_cast<Circle*>(&marked));
        EXPECT_EQ(second.GetComponent<Marker>(), static_cast<Marker*>(&marked));
        EXPECT_EQ(first.GetComponent<Marker>(), nullptr);
        EXPECT_EQ(rt.FindObjectOfType<Circle>(), static_cast<Circle*>(&marked));
        EXPECT_EQ(rt.FindObjectsOfType<Shape>(),
                  (std::vector<Shape*>{&shape, static_cast<Shape*>(&marked), &plain}));
    }
}

TEST(RuntimeCurrentTest, NewestRuntimeIsCurrentUntilItGoes) {
    Runtime outer;
    EXPECT_EQ(Runtime::Current(), &outer);
    {
        Runtime inner;
        EXPECT_EQ(Runtime::Current(), &inner);
        outer.MakeCurrent();
        EXPECT_EQ(Runtime::Current(), &outer);
        // Makes inner current again just before it goes out of scope, so its destructor has to
        // hand the place back to outer.
        inner.MakeCurrent();
    }
    EXPECT_EQ(Runtime::Current(), &outer);
}

TEST(RuntimeCurrentTest, DestroyingOutOfOrderNeverLeavesADeadRuntimeCurrent) {
    auto first = std::make_unique<Runtime>();
    auto second = std::make_unique<Runtime>();
    // Removes the older runtime while the newer one is current, which must change nothing. When
    // the second goes as well, Current must be null and not fall back to the first, already freed.
    first.reset();
    EXPECT_EQ(Runtime::Current(), second.get());
    second.reset();
    EXPECT_EQ(Runtime::Current(), nullptr);
}

TEST(RuntimeCurrentTest, AdvanceRunsWholeFramesAndTimeScaleStopsGameTime) {
    Runtime rt;
    rt.Advance(1.0, 0.1f);
    // Ten frames of 0.1f do not add up to exactly 1.0, so the count is checked exactly while the
    // times below get a small tolerance.
    EXPECT_EQ(rt.time.frameCount, 10);
    rt.time.timeScale = 0;
    rt.Step(0.1f);
    EXPECT_EQ(rt.time.deltaTime, 0.0f);
    EXPECT_NEAR(rt.time.time, 1.0, 1e-5);
    EXPECT_NEAR(rt.time.realtimeSinceStartup, 1.1, 1e-5);
    rt.time.timeScale = 1;
    rt.Step(5.0f);  // a hitch counts as at most maximumDeltaTime of game time
    EXPECT_FLOAT_EQ(rt.time.deltaTime, rt.time.maximumDeltaTime);
    EXPECT_FLOAT_EQ(rt.time.unscaledDeltaTime, 5.0f);
}

TEST(RuntimeServiceTest, AServiceIsFoundByItsInterfaceInItsOwnRuntimeAndReplacedWhole) {
    struct Clock {
        virtual ~Clock() = default;
        int hour = 0;
    };
    struct Radio {};
    Runtime first(1);
    Runtime second(2);
    EXPECT_EQ(first.Service<Clock>(), nullptr);  // none set yet, nor ever asked for
    auto clock = std::make_shared<Clock>();
    first.SetService<Clock>(clock);
    EXPECT_EQ(first.Service<Clock>(), clock.get());
    EXPECT_EQ(second.Service<Clock>(), nullptr);
    EXPECT_EQ(first.Service<Radio>(), nullptr);
    auto other = std::make_shared<Clock>();
    first.SetService<Clock>(other);
    EXPECT_EQ(first.Service<Clock>(), other.get());
    // While registered, the runtime held a second owner of the clock. A count of 1 leaves just the
    // local pointer, so replacing the service released the old one.
    EXPECT_EQ(clock.use_count(), 1);  // the one replaced is let go
}

}  // namespace
}  // namespace engine
