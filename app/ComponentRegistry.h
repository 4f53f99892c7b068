#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Json.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneFields.h"

namespace app {

class ComponentRegistry;

/// The reading context of one template or scene: it names the place of every error (asset,
/// object path, component, field) and holds the references to other objects until the whole
/// tree exists, so a field may point at an object described later in the file.
class RefResolver {
public:
    RefResolver(std::string assetName, engine::GameObject& root, const ComponentRegistry& registry);

    const std::string& assetName() const { return assetName_; }
    engine::GameObject& root() const { return root_; }

    /// Moves the context to an object (path from the root, "" for the root) and component type.
    void Enter(std::string_view objectPath, std::string_view componentType);
    /// Throws std::runtime_error "<asset>: object '<path>', <Component>, field '<field>': <message>".
    [[noreturn]] void Fail(std::string_view field, std::string_view message) const;

    /// The member `key` of `fields`, marked as read; nullptr when absent or null.
    const engine::json::Value* Field(const engine::json::Value& fields, std::string_view key);
    /// Members of `fields` that no reader asked for, other than "type".
    std::vector<std::string> UnreadFields(const engine::json::Value& fields) const;

    /// Calls `assign` with the object at `path` once the tree exists. Paths are relative to the
    /// root ("Man1", "Balls/Ball0", "" for the root); "/Name/..." starts at a root object of the
    /// runtime. A path that names no object is reported by ResolveAll.
    void DeferObject(std::string_view field, std::string path,
                     std::function<void(engine::GameObject&)> assign);
    /// Like DeferObject for a reference entry: a path, {"object": path, "component": type} or null.
    template <class T>
    void DeferRef(std::string_view field, const engine::json::Value& entry, std::function<void(T*)> assign);
    /// Like DeferRef, setting `out` itself (ReadRef) or `(*list)[index]` (ReadRefList).
    template <class T>
    void DeferSlot(std::string_view field, const engine::json::Value& entry, engine::Ref<T>& out);
    template <class T>
    void DeferSlot(std::string_view field, const engine::json::Value& entry, std::vector<engine::Ref<T>>& list,
                   size_t index);
    /// Sets every queued reference, in the order they were read.
    void ResolveAll();

    /// The component registered as `type` on `obj`; fails when the type or the component is missing.
    engine::Component& ComponentNamed(engine::GameObject& obj, const std::string& type,
                                      std::string_view field) const;

private:
    struct Pending;
    // Sets a reference slot of one type: a plain function per type, so that references to a type
    // add no std::function class (code, vtable and type name) per type and per call site.
    using AssignSlot = void (*)(RefResolver&, const Pending&, engine::GameObject&);
    struct Pending {
        std::string objectPath;
        std::string componentType;
        std::string field;
        std::string target;
        std::function<void(engine::GameObject&)> assign;  // when slot is null
        std::string component;                             // the entry's "component", for a slot
        void* slot = nullptr;  // engine::Ref<T>* or, with an index, std::vector<engine::Ref<T>>*
        size_t index = 0;
        AssignSlot assignSlot = nullptr;
    };
    /// Reads a reference entry into `path` and `component`; false for null.
    bool ParseRef(std::string_view field, const engine::json::Value& entry, std::string& path,
                  std::string& component) const;
    Pending& QueuePending(std::string_view field, std::string path);
    void QueueSlot(std::string_view field, const engine::json::Value& entry, void* slot, size_t index,
                   AssignSlot assign);
    /// The object, or its component of type T (named by `component` or found by type); fails else.
    template <class T>
    T* TargetOf(engine::GameObject& obj, const std::string& component, const std::string& field) const;
    template <class T>
    static void AssignOne(RefResolver& r, const Pending& p, engine::GameObject& obj) {
        *static_cast<engine::Ref<T>*>(p.slot) = r.TargetOf<T>(obj, p.component, p.field);
    }
    template <class T>
    static void AssignInList(RefResolver& r, const Pending& p, engine::GameObject& obj) {
        (*static_cast<std::vector<engine::Ref<T>>*>(p.slot))[p.index] = r.TargetOf<T>(obj, p.component, p.field);
    }
    engine::GameObject* Lookup(const std::string& path) const;

    std::string assetName_;
    engine::GameObject& root_;
    const ComponentRegistry& registry_;
    std::string objectPath_;
    std::string componentType_;
    std::vector<std::string_view> read_;  // keys of the members Field found, inside the fields read
    std::vector<Pending> pending_;
};

/// Maps a component type name of the asset files to the code that adds the component to an
/// object and sets its fields. Every reader below leaves a field that is absent unchanged and
/// fails with the place named when it has the wrong kind; a field that no reader asks for is
/// reported as unknown, so a misspelt field name never passes silently.
class ComponentRegistry {
public:
    /// The reader a type adds to its declared fields (a captureless lambda converts to it).
    template <class T>
    using ReadFields = void (*)(T&, const engine::json::Value&, RefResolver&);

    /// Adds a component to an object and reads its fields. Plain function pointers, not
    /// std::function: one small builder per type rather than a type-erased class (with its
    /// vtable and type name) per type and per lambda.
    class Factory {
    public:
        using Build = void (*)(engine::GameObject&, const engine::json::Value& fields, RefResolver&);
        Factory() = default;
        explicit Factory(Build build) : run_(&RunPlain), build_(build) {}

        void operator()(engine::GameObject& obj, const engine::json::Value& fields, RefResolver& refs) const {
            run_(*this, obj, fields, refs);
        }

    private:
        friend class ComponentRegistry;
        // The type's reader, stored as one pointer type and cast back by the builder of its
        // own type (a round trip between function pointer types keeps the pointer).
        using Erased = void (*)();
        using Run = void (*)(const Factory&, engine::GameObject&, const engine::json::Value&, RefResolver&);
        static void RunPlain(const Factory& f, engine::GameObject& obj, const engine::json::Value& fields,
                             RefResolver& refs) {
            f.build_(obj, fields, refs);
        }
        template <class T>
        static void RunOf(const Factory& f, engine::GameObject& obj, const engine::json::Value& fields,
                          RefResolver& refs);

        Run run_ = nullptr;
        Build build_ = nullptr;
        Erased readFields_ = nullptr;
    };

    /// Registers a type built by `build`, which adds the component and reads its fields.
    /// Such a type cannot be named in a {"object", "component"} reference.
    void Add(std::string type, Factory::Build build);
    /// Registers component T: added to the object, then the fields it declares with
    /// ENGINE_SCENE_FIELDS are read, then `readFields` sets the others.
    template <class T>
    void Add(std::string type, ReadFields<T> readFields = nullptr);

    bool Has(std::string_view type) const { return entries_.find(type) != entries_.end(); }
    /// The factory of `type`, or nullptr.
    const Factory* Find(std::string_view type) const;
    /// The component of `type` on `obj`, or nullptr (also for types registered without T).
    engine::Component* FindOn(engine::GameObject& obj, std::string_view type) const;

    /// The engine's components (Renderer, MeshFilter, ParticleEffect, TextMesh, VirtualCamera,
    /// Camera, RectTransform, Text, Image, Button, Slider, AudioSource, Animator).
    void AddEngineComponents();
    /// The juggler's components (JuggleController, MoneyEarn).
    void AddJugglerComponents();
    /// A registry with the engine's and the juggler's components.
    static ComponentRegistry Default();

private:
    using FindFn = engine::Component* (*)(engine::GameObject&);
    template <class T>
    static engine::Component* FindOf(engine::GameObject& obj) {
        return obj.GetComponent<T>();
    }
    struct Entry {
        Factory build;
        FindFn find = nullptr;
    };
    std::map<std::string, Entry, std::less<>> entries_;
};

// --- field readers, for factories -------------------------------------------------------------

void ReadBool(const engine::json::Value& fields, std::string_view key, bool& out, RefResolver& refs);
void ReadInt(const engine::json::Value& fields, std::string_view key, int& out, RefResolver& refs);
void ReadFloat(const engine::json::Value& fields, std::string_view key, float& out, RefResolver& refs);
void ReadString(const engine::json::Value& fields, std::string_view key, std::string& out, RefResolver& refs);
void ReadStringList(const engine::json::Value& fields, std::string_view key, std::vector<std::string>& out,
                    RefResolver& refs);
void ReadFloatList(const engine::json::Value& fields, std::string_view key, std::vector<float>& out,
                   RefResolver& refs);
/// [x, y]
void ReadVector2(const engine::json::Value& fields, std::string_view key, engine::Vector2& out,
                 RefResolver& refs);
/// [x, y, z]
void ReadVector3(const engine::json::Value& fields, std::string_view key, engine::Vector3& out,
                 RefResolver& refs);
/// [r, g, b] or [r, g, b, a], components 0..1.
void ReadColor(const engine::json::Value& fields, std::string_view key, engine::Color& out,
               RefResolver& refs);

/// An enumeration written by name ("FirstLevel") or by its number.
template <class E>
void ReadEnum(const engine::json::Value& fields, std::string_view key, E& out,
              std::initializer_list<std::pair<std::string_view, E>> names, RefResolver& refs);
/// A reference to an object (T = engine::GameObject) or to a component of type T.
template <class T>
void ReadRef(const engine::json::Value& fields, std::string_view key, engine::Ref<T>& out, RefResolver& refs);
/// A list of references; null entries stay empty.
template <class T>
void ReadRefList(const engine::json::Value& fields, std::string_view key, std::vector<engine::Ref<T>>& out,
                 RefResolver& refs);

/// One declared scene field, read by the reader of its member's type.
inline void ReadField(const engine::json::Value& f, std::string_view k, bool& out, RefResolver& r) {
    ReadBool(f, k, out, r);
}
inline void ReadField(const engine::json::Value& f, std::string_view k, int& out, RefResolver& r) {
    ReadInt(f, k, out, r);
}
inline void ReadField(const engine::json::Value& f, std::string_view k, float& out, RefResolver& r) {
    ReadFloat(f, k, out, r);
}
inline void ReadField(const engine::json::Value& f, std::string_view k, std::string& out, RefResolver& r) {
    ReadString(f, k, out, r);
}
inline void ReadField(const engine::json::Value& f, std::string_view k, std::vector<std::string>& out,
                      RefResolver& r) {
    ReadStringList(f, k, out, r);
}
inline void ReadField(const engine::json::Value& f, std::string_view k, std::vector<float>& out,
                      RefResolver& r) {
    ReadFloatList(f, k, out, r);
}
inline void ReadField(const engine::json::Value& f, std::string_view k, engine::Vector2& out,
                      RefResolver& r) {
    ReadVector2(f, k, out, r);
}
inline void ReadField(const engine::json::Value& f, std::string_view k, engine::Vector3& out,
                      RefResolver& r) {
    ReadVector3(f, k, out, r);
}
inline void ReadField(const engine::json::Value& f, std::string_view k, engine::Color& out, RefResolver& r) {
    ReadColor(f, k, out, r);
}
template <class T>
void ReadField(const engine::json::Value& f, std::string_view k, engine::Ref<T>& out, RefResolver& r) {
    ReadRef(f, k, out, r);
}
template <class T>
void ReadField(const engine::json::Value& f, std::string_view k, std::vector<engine::Ref<T>>& out,
               RefResolver& r) {
    ReadRefList(f, k, out, r);
}

// --- template definitions -----------------------------------------------------------------------

template <class T>
void ComponentRegistry::Factory::RunOf(const Factory& f, engine::GameObject& obj, const engine::json::Value& fields,
                                       RefResolver& refs) {
    T& component = obj.AddComponent<T>();
    if constexpr (engine::HasSceneFields<T>)
        std::apply(
            [&](const auto&... field) { (ReadField(fields, field.name, component.*field.member, refs), ...); },
            T::SceneFields());
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): back to the type Add stored
    if (f.readFields_) reinterpret_cast<ReadFields<T>>(f.readFields_)(component, fields, refs);
}

template <class T>
void ComponentRegistry::Add(std::string type, ReadFields<T> readFields) {
    Entry entry;
    entry.build.run_ = &Factory::RunOf<T>;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): cast back by RunOf<T>
    entry.build.readFields_ = reinterpret_cast<Factory::Erased>(readFields);
    entry.find = &FindOf<T>;
    entries_[std::move(type)] = entry;
}

template <class T>
T* RefResolver::TargetOf(engine::GameObject& obj, const std::string& component, const std::string& field) const {
    if constexpr (std::is_same_v<T, engine::GameObject>) {
        if (!component.empty()) Fail(field, "an object reference names no component");
        return &obj;
    } else {
        T* target = nullptr;
        if (component.empty()) {
            target = obj.GetComponent<T>();
            if (!target) Fail(field, "object '" + obj.name + "' has no component of the field's type");
        } else {
            target = dynamic_cast<T*>(&ComponentNamed(obj, component, field));
            if (!target) Fail(field, "component " + component + " does not fit the field's type");
        }
        return target;
    }
}

template <class T>
void RefResolver::DeferRef(std::string_view field, const engine::json::Value& entry,
                           std::function<void(T*)> assign) {
    std::string path;
    std::string component;
    if (!ParseRef(field, entry, path, component)) return;
    std::string fieldName(field);
    DeferObject(field, std::move(path),
                [this, fieldName, component, assign = std::move(assign)](engine::GameObject& obj) {
                    assign(TargetOf<T>(obj, component, fieldName));
                });
}

template <class T>
void RefResolver::DeferSlot(std::string_view field, const engine::json::Value& entry, engine::Ref<T>& out) {
    QueueSlot(field, entry, &out, 0, &AssignOne<T>);
}

template <class T>
void RefResolver::DeferSlot(std::string_view field, const engine::json::Value& entry,
                            std::vector<engine::Ref<T>>& list, size_t index) {
    QueueSlot(field, entry, &list, index, &AssignInList<T>);
}

template <class E>
void ReadEnum(const engine::json::Value& fields, std::string_view key, E& out,
              std::initializer_list<std::pair<std::string_view, E>> names, RefResolver& refs) {
    const engine::json::Value* v = refs.Field(fields, key);
    if (!v) return;
    for (const auto& [name, value] : names) {
        if ((v->IsString() && v->AsString() == name) ||
            (v->IsNumber() && v->AsExactInteger() == static_cast<int64_t>(value))) {
            out = value;
            return;
        }
    }
    std::string known;
    for (const auto& entry : names) known += (known.empty() ? "" : ", ") + std::string(entry.first);
    refs.Fail(key, "expected one of " + known);
}

template <class T>
void ReadRef(const engine::json::Value& fields, std::string_view key, engine::Ref<T>& out,
             RefResolver& refs) {
    const engine::json::Value* v = refs.Field(fields, key);
    if (!v) return;
    refs.DeferSlot<T>(key, *v, out);
}

template <class T>
void ReadRefList(const engine::json::Value& fields, std::string_view key, std::vector<engine::Ref<T>>& out,
                 RefResolver& refs) {
    const engine::json::Value* v = refs.Field(fields, key);
    if (!v) return;
    if (!v->IsArray()) refs.Fail(key, "expected a list of references");
    out.assign(v->AsArray().size(), engine::Ref<T>());
    for (size_t i = 0; i < out.size(); i++)
        refs.DeferSlot<T>(key, v->AsArray()[i], out, i);
}

}  // namespace app
