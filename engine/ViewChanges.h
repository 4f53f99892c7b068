#pragma once

#include <cstdint>
#include <vector>

#include "engine/ObjectId.h"

namespace engine {

/// What may look different since a view last looked, kept by the runtime for a host that draws
/// its objects: the slots of objects whose own drawn state was given a new value (transform,
/// material, mesh, a component enabled or disabled), each listed once; the objects made and the
/// objects destroyed; and a count that moves on whenever the tree changes shape otherwise (an
/// object that was there when the view last looked re-parented, activated or deactivated, or
/// given a component). Nothing is listed until a view watches, so a game that nobody draws pays a
/// test per changed value and keeps no list.
class ViewChanges {
public:
    /// From now on, changed objects are listed until the view takes them (Clear).
    void Watch() { watching_ = true; }
    bool watching() const { return watching_; }
    /// Lists the object in slot `index` as changed, once until Clear.
    void Mark(uint32_t index) {
        if (watching_) List(index);
    }
    /// The object in `index` moved in the tree, changed its activation or gained a component:
    /// which objects are drawn, and what they are, may differ. Nothing for an object made since
    /// the view looked, which the view reads whole.
    void Reshape(uint32_t index) {
        if (watching_ && index < made_.size() && made_[index]) return;
        shape_++;
    }
    uint64_t shape() const { return shape_; }
    /// A new object, in creation order.
    void Made(ObjectId id) {
        if (!watching_) return;
        if (id.index >= made_.size()) made_.resize(id.index + 1, 0);
        made_[id.index] = 1;
        madeList_.push_back(id);
    }
    /// An object marked for destruction (its fields stay readable until the end of the frame).
    void Destroyed(ObjectId id) {
        if (watching_) destroyedList_.push_back(id);
    }
    /// Objects made since the last Clear; some may be gone again (their slot's generation moved on).
    const std::vector<ObjectId>& made() const { return madeList_; }
    /// Objects destroyed since the last Clear, made ones among them.
    const std::vector<ObjectId>& destroyed() const { return destroyedList_; }
    /// Slot indices marked since the last Clear, in the order of their first change. A slot may
    /// since have been emptied or taken by another object; the shape has moved on then.
    const std::vector<uint32_t>& marked() const { return list_; }
    void Clear() {
        for (uint32_t index : list_) marked_[index] = 0;
        list_.clear();
        for (ObjectId id : madeList_) made_[id.index] = 0;
        madeList_.clear();
        destroyedList_.clear();
        clears_++;
    }
    /// How many times the list was taken: a view that did not take it last has missed marks.
    uint64_t clears() const { return clears_; }

private:
    void List(uint32_t index);

    bool watching_ = false;
    uint64_t shape_ = 0;
    uint64_t clears_ = 0;
    std::vector<uint8_t> marked_;  ///< by slot index: listed in list_
    std::vector<uint32_t> list_;
    std::vector<uint8_t> made_;  ///< by slot index: in madeList_
    std::vector<ObjectId> madeList_, destroyedList_;
};

}  // namespace engine
