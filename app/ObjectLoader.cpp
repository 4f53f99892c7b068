/*
 * Turns JSON object entries into engine objects in two passes. TreePreparer checks an entry tree
 * and reads it into PreparedObject nodes; TreeBuilder then fills an existing object from those
 * nodes and resolves the references once the whole tree stands. BuildObjectTree and FillObjectTree
 * run both passes in one call and ValidateObjectTree runs the first alone, while a registered
 * template runs the first at registration and the second for each copy. The nodes point into the
 * JSON tree and the registry, so both must outlive them and stay where they are.
 */
#include "app/ObjectLoader.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/TemplateOrigins.h"

namespace app {

using engine::json::Value;

namespace {

// Prepare refuses a key that is not listed here, so a newly supported key has to be added here as
// well as read there.
constexpr std::string_view kObjectKeys[] = {"name",  "active",     "position", "rotation",
                                            "scale", "components", "children"};

// An object entry read and checked once: what building a copy of it takes, in build order.
// Templates keep theirs, so a copy made during play never reads the JSON tree again.
struct PreparedObject {
    struct Component {
        std::string type;
        const ComponentRegistry::Factory* factory;  // held by the registry the entry was read with
        const Value* fields;                        // inside the description, which outlives this
    };
    std::string name;  // of a child; the root keeps its own
    std::string path;  // from the root ("" for the root), for the messages of field faults
    // Empty when the entry lacks the key. Fill then leaves that part of the transform alone, so a
    // root keeps the value it already had.
    std::optional<engine::Vector3> position;
    std::optional<engine::Quaternion> rotation;
    std::optional<engine::Vector3> scale;
    std::vector<Component> components;
    std::vector<PreparedObject> children;
    // Fill acts on this only when it is true: an entry with "active": true does not switch on a
    // root that is already inactive.
    bool inactive = false;
};

// Checks the shape of an object entry and its component types, and reads it into a
// PreparedObject. Component fields are read only when a copy is built.
class TreePreparer {
public:
    TreePreparer(const ComponentRegistry& registry, std::string_view assetName)
        : registry_(registry), assetName_(assetName) {}

    // Recurses through ReadChild, depth first, and throws at the first fault, so the order of the
    // checks decides which fault is reported. `path` is taken by value because the node keeps it
    // in the end.
    PreparedObject Prepare(const Value& desc, std::string path) const {
        if (!desc.IsObject()) Fail(path, "", "expected an object entry");
        for (const auto& [key, value] : desc.AsMembers())
            if (!IsObjectKey(key)) Fail(path, key, "unknown key");
        // Only a root can fail here: ReadChild has already insisted on a string name for a child.
        // The root's name is checked but not stored.
        if (const Value* name = desc.Find("name"); name && !name->IsString())
            Fail(path, "name", "expected a string");
        PreparedObject node;
        ReadTransform(desc, path, node);
        if (const Value* components = desc.Find("components")) {
            if (!components->IsArray()) Fail(path, "components", "expected a list of component entries");
            for (const Value& entry : components->AsArray()) node.components.push_back(ReadComponent(entry, path));
        }
        if (const Value* children = desc.Find("children")) {
            if (!children->IsArray()) Fail(path, "children", "expected a list of object entries");
            for (const Value& child : children->AsArray()) node.children.push_back(ReadChild(child, path));
        }
        if (const Value* active = desc.Find("active")) {
            if (!active->IsBool()) Fail(path, "active", "expected true or false");
            node.inactive = !active->AsBool();
        }
        // Moved last, because the readers and Fail calls above still need the path.
        node.path = std::move(path);
        return node;
    }

private:
    static bool IsObjectKey(std::string_view key) {
        for (std::string_view k : kObjectKeys)
            if (k == key) return true;
        return false;
    }

    [[noreturn]] void Fail(const std::string& path, std::string_view field, std::string_view message) const {
        // A bad scale on child Hat of child Man1 in asset "scene" reads: scene: object 'Man1/Hat',
        // field 'scale': expected [x, y, z].
        std::string where = std::string(assetName_) + ": object '" + (path.empty() ? "(root)" : path) + "'";
        if (!field.empty()) where += ", field '" + std::string(field) + "'";
        throw std::runtime_error(where + ": " + std::string(message));
    }

    std::optional<engine::Vector3> ReadVector(const Value& desc, const std::string& path,
                                              std::string_view key) const {
        const Value* v = desc.Find(key);
        if (!v) return std::nullopt;
        if (!v->IsArray() || v->AsArray().size() != 3) Fail(path, key, "expected [x, y, z]");
        float n[3];
        for (size_t i = 0; i < 3; i++) {
            if (!v->AsArray()[i].IsNumber()) Fail(path, key, "expected [x, y, z]");
            n[i] = v->AsArray()[i].AsFloat();
        }
        return engine::Vector3{n[0], n[1], n[2]};
    }

    void ReadTransform(const Value& desc, const std::string& path, PreparedObject& node) const {
        node.position = ReadVector(desc, path, "position");
        // Converted once here, so template copies set a ready quaternion and do not repeat the
        // conversion.
        if (auto rotation = ReadVector(desc, path, "rotation")) node.rotation = engine::Quaternion::Euler(*rotation);
        node.scale = ReadVector(desc, path, "scale");
    }

    PreparedObject::Component ReadComponent(const Value& entry, const std::string& path) const {
        // An entry that is not an object takes the same way out as one without a type, so both get
        // the same message.
        const Value* type = entry.IsObject() ? entry.Find("type") : nullptr;
        if (!type || !type->IsString()) Fail(path, "components", "a component entry needs a \"type\"");
        const ComponentRegistry::Factory* factory = registry_.Find(type->AsString());
        if (!factory) Fail(path, "components", "unknown component type " + type->AsString());
        // Keeps the address of the entry inside the JSON tree, not a copy; moving or changing the
        // tree after this would leave the pointer stale.
        return {type->AsString(), factory, &entry};
    }

    PreparedObject ReadChild(const Value& child, const std::string& path) const {
        const Value* name = child.IsObject() ? child.Find("name") : nullptr;
        if (!name || !name->IsString() || name->AsString().empty())
            Fail(path, "children", "a child entry needs a \"name\"");
        // The name is needed before the child is prepared, since faults inside it are reported
        // under its path. Under the root, "Man1" stays "Man1"; its child "Hat" becomes "Man1/Hat".
        PreparedObject node = Prepare(child, path.empty() ? name->AsString() : path + "/" + name->AsString());
        node.name = name->AsString();
        return node;
    }

    const ComponentRegistry& registry_;
    std::string_view assetName_;
};

// Builds a prepared entry into an existing object: transform, components and their fields,
// then the children, and the references between them once the whole tree exists.
class TreeBuilder {
public:
    TreeBuilder(engine::GameObject& root, const ComponentRegistry& registry, std::string_view assetName)
        : refs_(std::string(assetName), root, registry) {}

    void Build(const PreparedObject& root) {
        // References wait until Fill has made every object, since a component may refer to one
        // that comes later in the tree.
        Fill(root, refs_.root());
        refs_.ResolveAll();
    }

private:
    // Works depth first: the components of an object are made before its children exist, so a
    // factory cannot count on finding them. A throw leaves the partial tree in place; destroying
    // it is up to whoever started the build.
    void Fill(const PreparedObject& node, engine::GameObject& obj) {
        engine::Transform& t = obj.transform();
        if (node.position) t.SetLocalPosition(*node.position);
        if (node.rotation) t.SetLocalRotation(*node.rotation);
        if (node.scale) t.SetLocalScale(*node.scale);
        for (const PreparedObject::Component& component : node.components) AddComponent(component, node.path, obj);
        for (const PreparedObject& child : node.children) Fill(child, obj.runtime().CreateObject(child.name, &obj));
        // Last, so an inactive object's components never wake during the build.
        if (node.inactive) obj.SetActive(false);
    }

    void AddComponent(const PreparedObject::Component& component, const std::string& path,
                      engine::GameObject& obj) {
        // Comes before any field is read, so that faults in the fields are reported against this
        // object and component type.
        refs_.Enter(path, component.type);
        bool enabled = true;
        ReadBool(*component.fields, "enabled", enabled, refs_);
        // Tells whether the factory added a component. If two were there and it adds none, back()
        // would still be the second one, and "enabled": false would switch off the wrong
        // component. If it adds several, only the last is switched off.
        size_t before = obj.components().size();
        (*component.factory)(obj, *component.fields, refs_);
        // Asked only after the factory has run, since what it read decides which fields are known.
        // A misspelt field thus stops the build, and only the first one is named.
        std::vector<std::string> unread = refs_.UnreadFields(*component.fields);
        if (!unread.empty()) refs_.Fail(unread.front(), "unknown field");
        if (!enabled && obj.components().size() > before) obj.components().back()->SetEnabled(false);
    }

    RefResolver refs_;
};

PreparedObject Prepare(const Value& description, const ComponentRegistry& registry, std::string_view assetName) {
    return TreePreparer(registry, assetName).Prepare(description, "");
}

/// A registered template: its tree, read once, and what its copies are built with.
struct PreparedTemplate {
    // Members are initialised in the order they are declared, and `root` is prepared from the
    // members, not from the moved-from parameters. It must therefore stay declared after the other
    // three.
    PreparedTemplate(std::shared_ptr<const ComponentRegistry> sharedRegistry, Value description,
                     std::string templateName)
        : registry(std::move(sharedRegistry)), tree(std::move(description)), name(std::move(templateName)),
          root(Prepare(tree, *registry, name)) {}

    std::shared_ptr<const ComponentRegistry> registry;
    Value tree;
    std::string name;
    PreparedObject root;  // points into `tree` and `registry`
};

std::string RegisterSharedTemplate(engine::Runtime& runtime,
                                   std::shared_ptr<const ComponentRegistry> registry, std::string_view text,
                                   std::string_view fileName) {
    Value tree = ParseAsset(text, fileName);
    const Value* name = tree.Find("name");
    if (!name || !name->IsString() || name->AsString().empty())
        throw std::runtime_error(std::string(fileName) + ": a template needs a \"name\"");
    // Copied out, because `name` points into the tree that is moved away below.
    std::string templateName = name->AsString();
    // Prepares the whole tree now, so a faulty template throws before the origins or the runtime
    // have heard of it. The builder below shares this one reading among all copies.
    auto prepared = std::make_shared<const PreparedTemplate>(std::move(registry), std::move(tree), templateName);
    // The runtime owns both the origins and this builder, so the builder never outlives them.
    TemplateOrigins* origins = &runtime.Global<TemplateOrigins>();
    int32_t number = origins->Number(templateName);
    runtime.RegisterTemplate(templateName, [origins, number, prepared](engine::GameObject& root) {
        origins->Record(root.Id(), number);
        try {
            TreeBuilder(root, *prepared->registry, prepared->name).Build(prepared->root);
        } catch (...) {
            // A half-built copy must never wake, whenever the build around it ends.
            root.runtime().Destroy(root);
            // Passed on, so whoever asked for the copy learns of the fault.
            throw;
        }
    });
    return templateName;
}

}  // namespace

engine::GameObject& BuildObjectTree(engine::Runtime& runtime, const Value& description,
                                    const ComponentRegistry& registry, engine::GameObject* parent,
                                    std::string_view assetName) {
    const Value* name = description.Find("name");
    // Stays null until CreateObject has returned, which tells the handler whether there is
    // anything to destroy.
    engine::GameObject* root = nullptr;
    runtime.BeginBuild();
    try {
        // A name of the wrong type only falls back here; FillObjectTree then refuses it, and the
        // new object is destroyed again.
        root = &runtime.CreateObject(name && name->IsString() ? name->AsString() : "GameObject", parent);
        FillObjectTree(*root, description, registry, assetName);
    } catch (...) {
        // Must come before EndBuild, which would otherwise let the half-built tree wake. EndBuild
        // is called on both ways out to match BeginBuild.
        if (root) runtime.Destroy(*root);
        runtime.EndBuild();
        throw;
    }
    runtime.EndBuild();
    return *root;
}

void FillObjectTree(engine::GameObject& root, const Value& description, const ComponentRegistry& registry,
                    std::string_view assetName) {
    // The prepared tree is a temporary that lives until Build returns. It is complete before Build
    // starts, so a fault of shape leaves the root unchanged.
    TreeBuilder(root, registry, assetName).Build(Prepare(description, registry, assetName));
}

void ValidateObjectTree(const Value& description, const ComponentRegistry& registry,
                        std::string_view assetName) {
    // The result is dropped: returning without a throw is the answer.
    Prepare(description, registry, assetName);
}

std::string RegisterTemplate(engine::Runtime& runtime, const ComponentRegistry& registry,
                             std::string_view text, std::string_view fileName) {
    // Copied because the builder may run long after this call, when the caller's registry could be
    // gone.
    return RegisterSharedTemplate(runtime, std::make_shared<const ComponentRegistry>(registry), text,
                                  fileName);
}

std::vector<std::string> RegisterTemplates(engine::Runtime& runtime, const ComponentRegistry& registry,
                                           const AssetSource& assets) {
    // One copy of the registry serves every template, for as long as the runtime keeps them.
    auto shared = std::make_shared<const ComponentRegistry>(registry);
    std::vector<std::string> names;
    for (const std::string& file : ReadIndex(assets, "templates/index.json")) {
        std::string path = "templates/" + file;
        std::optional<std::string> text = assets(path);
        if (!text) throw std::runtime_error(path + ": missing");
        // Registered one by one in index order: when a later file throws, the earlier templates
        // remain registered.
        names.push_back(RegisterSharedTemplate(runtime, shared, *text, path));
    }
    return names;
}

Value ParseAsset(std::string_view text, std::string_view fileName) {
    std::string error;
    std::optional<Value> value = engine::json::Parse(text, &error);
    if (!value) throw std::runtime_error(std::string(fileName) + ": not JSON: " + error);
    return std::move(*value);
}

std::vector<std::string> ReadIndex(const AssetSource& assets, const std::string& indexPath) {
    std::optional<std::string> text = assets(indexPath);
    if (!text) throw std::runtime_error(indexPath + ": missing");
    Value index = ParseAsset(*text, indexPath);
    if (!index.IsArray()) throw std::runtime_error(indexPath + ": expected a list of file names");
    std::vector<std::string> files;
    // One bad item refuses the whole index, while an empty list is accepted and gives no files.
    for (const Value& item : index.AsArray()) {
        if (!item.IsString() || item.AsString().empty())
            throw std::runtime_error(indexPath + ": expected a list of file names");
        files.push_back(item.AsString());
    }
    return files;
}

}  // namespace app
