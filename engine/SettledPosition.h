#pragma once

#include <cassert>
#include <cstring>
#include <vector>

#include "engine/Object.h"

namespace engine {

/// For a world-position write that a component repeats every frame ("keep this object at that
/// height"): the inputs of the last write that left the object where it was.
///
/// Invariant: while the object's local position, the local transform of each of its ancestors
/// (the same objects) and the caller's own inputs `a` and `b` are bit for bit the remembered
/// ones, the write computes what it computed then, and so again leaves the object where it is:
/// it can be skipped. The sanitizer build writes anyway and checks that nothing moved.
class SettledPosition {
public:
    /// Runs `write` (which sets `t`'s world position from `a`, `b` and where `t` is) unless it is
    /// known to leave `t` where it is.
    template <class Write>
    void Keep(Transform& t, float a, float b, Write write) {
        if (Settled(t, a, b)) {
#ifndef NDEBUG
            const Vector3 kept = t.localPosition;
            write();
            assert(Same(kept, t.localPosition) && "a settled position moved");
#endif
            return;
        }
        const Vector3 before = t.localPosition;
        write();
        if (Same(before, t.localPosition)) Remember(t, a, b);
    }

private:
    struct Link {
        ObjectId id;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };

    // Bits, not values: 0 and -0 compare equal yet need not give the same result.
    template <class T>
    static bool Same(const T& x, const T& y) {
        return std::memcmp(&x, &y, sizeof(T)) == 0;
    }

    bool Settled(const Transform& t, float a, float b) const {
        if (!settled_ || !Same(a, a_) || !Same(b, b_) || !Same(t.localPosition, position_)) return false;
        size_t i = 0;
        for (const GameObject* p = t.gameObject().parent(); p; p = p->parent(), i++) {
            if (i == ancestors_.size()) return false;
            const Link& link = ancestors_[i];
            const Transform& up = p->transform();
            if (p->Id() != link.id || !Same(up.localPosition, link.position) ||
                !Same(up.localRotation, link.rotation) || !Same(up.localScale, link.scale))
                return false;
        }
        return i == ancestors_.size();
    }

    void Remember(const Transform& t, float a, float b) {
        settled_ = true;
        a_ = a;
        b_ = b;
        position_ = t.localPosition;
        ancestors_.clear();
        for (const GameObject* p = t.gameObject().parent(); p; p = p->parent())
            ancestors_.push_back({p->Id(), p->transform().localPosition, p->transform().localRotation,
                                  p->transform().localScale});
    }

    bool settled_ = false;
    float a_ = 0;
    float b_ = 0;
    Vector3 position_;
    std::vector<Link> ancestors_;  ///< parent first
};

}  // namespace engine
