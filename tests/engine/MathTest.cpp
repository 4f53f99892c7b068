/*
 * Pins down the conventions of the math types and then of the transforms built on them: axis
 * directions, Euler order, interpolation, and how a child's local values combine with its
 * parent's. Rotations are mostly judged by what they do to a vector or by the angle between them,
 * since a quaternion and its negation stand for the same turn. The transform tests share one
 * fixture with a parent and a child object.
 */
#include "engine/Math.h"

#include <gtest/gtest.h>

#include "engine/RuntimeApi.h"

namespace engine {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

float AngleDeg(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b); }

TEST(MathTest, RotationsTurnLikeTheLeftHandedYUpWorld) {
    struct Case {
        Quaternion q;
        Vector3 in, out;
    };
    // Euler(90, 90, 0) tells the order apart: x first takes forward to straight down, which the
    // turn about y then leaves alone. With y first, forward would become right and the turn about
    // x would not move it.
    const Case cases[] = {
        {Quaternion::AngleAxis(90, {0, 1, 0}), {0, 0, 1}, {1, 0, 0}},   // forward turns to the right
        {Quaternion::AngleAxis(90, {1, 0, 0}), {0, 0, 1}, {0, -1, 0}},  // pitching down
        {Quaternion::AngleAxis(90, {0, 0, 1}), {1, 0, 0}, {0, 1, 0}},
        {Quaternion::AngleAxis(180, {0, 2, 0}), {1, 0, 0}, {-1, 0, 0}},  // the axis need not be unit
        {Quaternion::Euler(0, 90, 0), {0, 0, 1}, {1, 0, 0}},
        {Quaternion::Euler(90, 90, 0), {0, 0, 1}, {0, -1, 0}},
        // z first, then x, then y
        {Quaternion::Euler(90, 0, 90), {1, 0, 0}, {0, 0, 1}},
        {Quaternion::Identity(), {3, 4, 5}, {3, 4, 5}},
    };
    for (const Case& c : cases) ExpectNear(c.q * c.in, c.out);
}

TEST(MathTest, EulerAnglesRoundTrip) {
    struct Case {
        Vector3 in, out;
    };
    // Angles come back within 0 to 360, so -30 returns as 330 and 720 as 0.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},        {{30, 45, 60}, {30, 45, 60}},      {{10, 200, 350}, {10, 200, 350}},
        {{-30, -90, 0}, {330, 270, 0}}, {{0, 720, 0}, {0, 0, 0}},         {{80, 10, 5}, {80, 10, 5}},
        {{300, 0, 0}, {300, 0, 0}},    {{0, 359.5f, 0}, {0, 359.5f, 0}},
    };
    for (const Case& c : cases) {
        Vector3 e = Quaternion::Euler(c.in).EulerAngles();
        ExpectNear(e, c.out, 2e-3f);
        // Comparing the rotations as well catches a set of angles that looks plausible but
        // describes another turn.
        EXPECT_LT(AngleDeg(Quaternion::Euler(e), Quaternion::Euler(c.in)), 0.01f);
    }
    // At the pole only the combined turn is defined: the rotation must survive.
    for (Vector3 pole : {Vector3{90, 30, 0}, Vector3{-90, 40, 20}, Vector3{90, 0, 45}}) {
        // With x at 90 or -90 the y and z turns share one axis, so many pairs of angles give the
        // same rotation and the angles themselves cannot be compared.
        Vector3 e = Quaternion::Euler(pole).EulerAngles();
        EXPECT_LT(AngleDeg(Quaternion::Euler(e), Quaternion::Euler(pole)), 0.05f)
            << pole.x << "," << pole.y << "," << pole.z;
    }
}

TEST(MathTest, LookRotationPointsForwardWithUpKeptUp) {
    // The last direction is parallel to the world's up, where up and forward alone leave the
    // sideways axis undefined.
    for (Vector3 dir : {Vector3{0, 0, 1}, Vector3{1, 0, 0}, Vector3{0, 0, -1}, Vector3{-3, 0, 0.001f},
                        Vector3{1, 2, 3}, Vector3{0, -1, 0.2f}, Vector3{0, 5, 0}}) {
        Quaternion q = Quaternion::LookRotation(dir);
        ExpectNear(q * Vector3{0, 0, 1}, dir.Normalized());
        Vector3 up = q * Vector3{0, 1, 0};
        EXPECT_NEAR(Vector3::Dot(up, dir.Normalized()), 0, 1e-4f);
        // Looking almost straight up or down tilts the up vector nearly level, so its sign says
        // little there. {0, -1, 0.2} normalises to y of about -0.98 and is still checked.
        if (std::fabs(dir.Normalized().y) < 0.99f) {
            EXPECT_GT(up.y, 0) << "upright, not upside down";
        }
    }
    EXPECT_LT(AngleDeg(Quaternion::LookRotation({0, 0, 1}), Quaternion::Identity()), 0.01f);
    // A zero direction has nothing to face and yields w of 1, as in the identity.
    Quaternion none = Quaternion::LookRotation({0, 0, 0});
    EXPECT_EQ(none.w, 1);
}

TEST(MathTest, SlerpTakesTheShortWayAndExtrapolates) {
    Quaternion a = Quaternion::Identity();
    Quaternion b = Quaternion::AngleAxis(90, {0, 1, 0});
    // Halfway to negB must also be 45 degrees. Without flipping the sign, the blend would go the
    // long way round, 270 degrees, and stand at 135.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};  // the same rotation
    struct Case {
        Quaternion to;
        float t, angle;  ///< angle from a
    };
    // The measured angle has no sign: t of -0.2 turns 18 degrees backwards and reads as 18, while
    // 1.2 goes past the end to 108.
    for (Case c : {Case{b, 0, 0}, Case{b, 0.5f, 45}, Case{b, 1, 90}, Case{negB, 0.5f, 45}, Case{b, 1.2f, 108},
                   Case{b, -0.2f, 18}})
        EXPECT_NEAR(AngleDeg(Quaternion::SlerpUnclamped(a, c.to, c.t), a), c.angle, 0.01f) << c.t;
    Quaternion tiny = Quaternion::AngleAxis(0.5f, {0, 1, 0});  // the nearly parallel branch
    EXPECT_NEAR(AngleDeg(Quaternion::SlerpUnclamped(a, tiny, 0.5f), a), 0.25f, 0.01f);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90, 1e-3f);
}

TEST(MathTest, ScalarAndVectorHelpers) {
    // Lerp clamps t to between 0 and 1, so 1.5 stops at 4; the unclamped form goes on to 2 + 2 *
    // 1.5 = 5.
    EXPECT_EQ(Mathf::Lerp(2, 4, 1.5f), 4);
    EXPECT_EQ(Mathf::Lerp(2, 4, -1), 2);
    EXPECT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5);
    EXPECT_EQ(Vector3::Cross({1, 0, 0}, {0, 1, 0}), (Vector3{0, 0, 1}));
    EXPECT_EQ(Vector3::Dot({1, 2, 3}, {4, 5, 6}), 32);
    // A zero vector stays zero instead of becoming NaN through a division by its length.
    EXPECT_EQ((Vector3{0, 0, 0}).Normalized(), Vector3::Zero());
    EXPECT_FLOAT_EQ((Vector3{3, 0, 4}).Normalized().Length(), 1);
    EXPECT_EQ(Color::Lerp({0, 0, 0, 0}, {1, 1, 1, 1}, 0.5f), (Color{0.5f, 0.5f, 0.5f, 0.5f}));
}

// --- transforms --------------------------------------------------------------------------

class TransformTest : public ::testing::Test {
protected:
    // Must stay declared before the two references, whose initialisers create their objects
    // through it.
    Runtime rt;
    GameObject& parent = rt.CreateObject("parent");
    GameObject& child = rt.CreateObject("child", &parent);
};

TEST_F(TransformTest, ChildWorldPlacementComposesParentRotationAndScale) {
    parent.transform().SetLocalPosition({10, 0, 0});
    parent.transform().SetLocalRotation(Quaternion::AngleAxis(90, {0, 1, 0}));
    parent.transform().SetLocalScale({2, 2, 2});
    child.transform().SetLocalPosition({0, 0, 1});
    // The child's (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and then moved by the
    // parent's 10, giving x = 12.
    ExpectNear(child.transform().position(), {12, 0, 0});
    ExpectNear(child.transform().lossyScale(), {2, 2, 2});

    child.transform().SetPosition({10, 4, -6});
    ExpectNear(child.transform().position(), {10, 4, -6});
    // The inverse path: the world offset (0, 4, -6) is turned back to (6, 4, 0) and halved by the
    // scale.
    ExpectNear(child.transform().localPosition, {3, 2, 0});

    child.transform().SetRotation(Quaternion::Identity());
    EXPECT_LT(AngleDeg(child.transform().rotation(), Quaternion::Identity()), 0.01f);
    // To stand unrotated in the world, the child has to cancel its parent's 90 degrees.
    EXPECT_LT(AngleDeg(child.transform().localRotation, Quaternion::AngleAxis(-90, {0, 1, 0})), 0.01f);
}

TEST_F(TransformTest, RotateAroundAPointMovesAndTurns) {
    child.SetParent(nullptr);
    child.transform().SetLocalPosition({2, 0, 0});
    // The offset from the pivot, (1, 0, 0), turns to (0, 0, -1); adding the pivot back gives (1,
    // 0, -1).
    child.transform().RotateAround({1, 0, 0}, {0, 1, 0}, 90);
    ExpectNear(child.transform().position(), {1, 0, -1});
    ExpectNear(child.transform().forward(), {1, 0, 0});

    child.transform().Rotate({0, 1, 0}, -90);
    ExpectNear(child.transform().position(), {1, 0, -1});  // Rotate stays in place
    ExpectNear(child.transform().forward(), {0, 0, 1});
}

TEST_F(TransformTest, LookAtFacesTheTarget) {
    parent.transform().SetLocalPosition({0, 0, 5});
    parent.transform().SetLocalRotation(Quaternion::AngleAxis(45, {0, 1, 0}));
    child.transform().SetLocalPosition({0, 1, 0});
    // The child stands at (0, 1, 5), as its offset lies on the parent's turning axis, so the
    // target is straight along x. The parent's 45 degrees must be taken out of the local rotation
    // for forward to come out right.
    child.transform().LookAt({3, 1, 5});
    ExpectNear(child.transform().forward(), {1, 0, 0});
}

TEST_F(TransformTest, ReparentingKeepsLocalValuesAndUpdatesChildren) {
    GameObject& other = rt.CreateObject("other");
    child.transform().SetLocalPosition({1, 1, 1});
    // The local position is kept as it is rather than recomputed to hold the world position.
    child.SetParent(&other);
    EXPECT_EQ(parent.childCount(), 0);
    EXPECT_EQ(other.GetChild(0), &child);
    EXPECT_EQ(child.transform().localPosition, (Vector3{1, 1, 1}));
    // The child's active state in the hierarchy follows its current parent, so moving it back
    // under the active one revives it without a SetActive call.
    other.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    child.SetParent(&parent);
    EXPECT_TRUE(child.activeInHierarchy());
    EXPECT_EQ(parent.FindChild("child"), &child);
}

}  // namespace
}  // namespace engine
