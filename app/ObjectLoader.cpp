#include "app/ObjectLoader.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include "app/TemplateOrigins.h"

namespace app {

using engine::json::Value;

namespace {

constexpr std::string_view kObjectKeys[] = {"name",  "active",     "position", "rotation",
                                            "scale", "components", "children"};

// Walks an object entry; builds it when `refs` is set, else only checks its shape.
class TreeReader {
public:
    TreeReader(RefResolver* refs, const ComponentRegistry& registry, std::string_view assetName)
        : refs_(refs), registry_(registry), assetName_(assetName) {}

    void Read(const Value& desc, const std::string& path, engine::GameObject* obj) {
        if (!desc.IsObject()) Fail(path, "", "expected an object entry");
        for (const auto& [key, value] : desc.AsMembers())
            if (!IsObjectKey(key)) Fail(path, key, "unknown key");
        if (const Value* name = desc.Find("name"); name && !name->IsString())
            Fail(path, "name", "expected a string");
        ReadTransform(desc, path, obj);
        if (const Value* components = desc.Find("components")) {
            if (!components->IsArray()) Fail(path, "components", "expected a list of component entries");
            for (const Value& entry : components->AsArray()) ReadComponent(entry, path, obj);
        }
        if (const Value* children = desc.Find("children")) {
            if (!children->IsArray()) Fail(path, "children", "expected a list of object entries");
            for (const Value& child : children->AsArray()) ReadChild(child, path, obj);
        }
        if (const Value* active = desc.Find("active")) {
            if (!active->IsBool()) Fail(path, "active", "expected true or false");
            // Last, so an inactive object's components never wake during the build.
            if (obj && !active->AsBool()) obj->SetActive(false);
        }
    }

private:
    static bool IsObjectKey(std::string_view key) {
        for (std::string_view k : kObjectKeys)
            if (k == key) return true;
        return false;
    }

    [[noreturn]] void Fail(const std::string& path, std::string_view field, std::string_view message) const {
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

    void ReadTransform(const Value& desc, const std::string& path, engine::GameObject* obj) const {
        auto position = ReadVector(desc, path, "position");
        auto rotation = ReadVector(desc, path, "rotation");
        auto scale = ReadVector(desc, path, "scale");
        if (!obj) return;
        engine::Transform& t = obj->transform();
        if (position) t.localPosition = *position;
        if (rotation) t.localRotation = engine::Quaternion::Euler(*rotation);
        if (scale) t.localScale = *scale;
    }

    void ReadComponent(const Value& entry, const std::string& path, engine::GameObject* obj) const {
        const Value* type = entry.IsObject() ? entry.Find("type") : nullptr;
        if (!type || !type->IsString()) Fail(path, "components", "a component entry needs a \"type\"");
        const ComponentRegistry::Factory* factory = registry_.Find(type->AsString());
        if (!factory) Fail(path, "components", "unknown component type " + type->AsString());
        if (!obj) return;
        refs_->Enter(path, type->AsString());
        bool enabled = true;
        ReadBool(entry, "enabled", enabled, *refs_);
        size_t before = obj->components().size();
        (*factory)(*obj, entry, *refs_);
        std::vector<std::string> unread = refs_->UnreadFields(entry);
        if (!unread.empty()) refs_->Fail(unread.front(), "unknown field");
        if (!enabled && obj->components().size() > before) obj->components().back()->SetEnabled(false);
    }

    void ReadChild(const Value& child, const std::string& path, engine::GameObject* obj) {
        const Value* name = child.IsObject() ? child.Find("name") : nullptr;
        if (!name || !name->IsString() || name->AsString().empty())
            Fail(path, "children", "a child entry needs a \"name\"");
        std::string childPath = path.empty() ? name->AsString() : path + "/" + name->AsString();
        engine::GameObject* built = obj ? &obj->runtime().CreateObject(name->AsString(), obj) : nullptr;
        Read(child, childPath, built);
    }

    RefResolver* refs_;
    const ComponentRegistry& registry_;
    std::string_view assetName_;
};

std::string RegisterSharedTemplate(engine::Runtime& runtime,
                                   std::shared_ptr<const ComponentRegistry> registry, std::string_view text,
                                   std::string_view fileName) {
    auto tree = std::make_shared<const Value>(ParseAsset(text, fileName));
    const Value* name = tree->Find("name");
    if (!name || !name->IsString() || name->AsString().empty())
        throw std::runtime_error(std::string(fileName) + ": a template needs a \"name\"");
    std::string templateName = name->AsString();
    ValidateObjectTree(*tree, *registry, templateName);
    // The runtime owns both the origins and this builder, so the builder never outlives them.
    TemplateOrigins* origins = &runtime.Global<TemplateOrigins>();
    int32_t number = origins->Number(templateName);
    runtime.RegisterTemplate(templateName, [=](engine::GameObject& root) {
        origins->Record(root.Id(), number);
        try {
            FillObjectTree(root, *tree, *registry, templateName);
        } catch (...) {
            // A half-built copy must never wake, whenever the build around it ends.
            root.runtime().Destroy(root);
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
    engine::GameObject* root = nullptr;
    runtime.BeginBuild();
    try {
        root = &runtime.CreateObject(name && name->IsString() ? name->AsString() : "GameObject", parent);
        FillObjectTree(*root, description, registry, assetName);
    } catch (...) {
        if (root) runtime.Destroy(*root);
        runtime.EndBuild();
        throw;
    }
    runtime.EndBuild();
    return *root;
}

void FillObjectTree(engine::GameObject& root, const Value& description, const ComponentRegistry& registry,
                    std::string_view assetName) {
    RefResolver refs(std::string(assetName), root, registry);
    TreeReader(&refs, registry, assetName).Read(description, "", &root);
    refs.ResolveAll();
}

void ValidateObjectTree(const Value& description, const ComponentRegistry& registry,
                        std::string_view assetName) {
    TreeReader(nullptr, registry, assetName).Read(description, "", nullptr);
}

std::string RegisterTemplate(engine::Runtime& runtime, const ComponentRegistry& registry,
                             std::string_view text, std::string_view fileName) {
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
    for (const Value& item : index.AsArray()) {
        if (!item.IsString() || item.AsString().empty())
            throw std::runtime_error(indexPath + ": expected a list of file names");
        files.push_back(item.AsString());
    }
    return files;
}

}  // namespace app
