/*
 * Turns clip JSON into engine animation clips and hands them to the runtime. RegisterClips walks
 * the index, fetches each listed text through the asset source and passes it to ParseClip, which
 * checks the shape and sends event entries through ParseEvent. A broken rule ends in an exception,
 * so a clip reaches the runtime only once its whole file has passed.
 */
#include "app/ClipLoader.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <stdexcept>

#include "app/ObjectLoader.h"

namespace app {

using engine::json::Value;

namespace {

// Declared as not returning, which lets callers use a pointer right after the check that would
// have failed on null.
[[noreturn]] void Fail(std::string_view fileName, const std::string& where, const std::string& message) {
    throw std::runtime_error(std::string(fileName) + ": " + where + ": " + message);
}

// Rejects misspelt keys, which would otherwise be ignored and leave an optional setting such as
// "loop" at its default.
void CheckKeys(const Value& entry, std::initializer_list<std::string_view> allowed, std::string_view fileName,
               const std::string& where) {
    for (const auto& [key, value] : entry.AsMembers()) {
        bool known = false;
        for (std::string_view k : allowed) known = known || k == key;
        if (!known) Fail(fileName, where, "unknown key '" + key + "'");
    }
}

engine::AnimationEvent ParseEvent(const Value& entry, std::string_view fileName, const std::string& where) {
    if (!entry.IsObject()) Fail(fileName, where, "expected {\"time\", \"method\"[, \"argument\"]}");
    CheckKeys(entry, {"time", "method", "argument"}, fileName, where);
    const Value* time = entry.Find("time");
    const Value* method = entry.Find("method");
    const Value* argument = entry.Find("argument");
    // A point of the cycle: 1 would be the next cycle's 0, so it is written as 0.
    if (!time || !time->IsNumber() || !(time->AsFloat() >= 0 && time->AsFloat() < 1))
        Fail(fileName, where, "\"time\" must be a number in [0, 1)");
    if (!method || !method->IsString() || method->AsString().empty())
        Fail(fileName, where, "\"method\" must name a method");
    if (argument && !argument->IsString()) Fail(fileName, where, "\"argument\" must be a string");
    // A missing argument and an empty one give the same event.
    return {time->AsFloat(), method->AsString(), argument ? argument->AsString() : std::string()};
}

}  // namespace

engine::AnimationClip ParseClip(std::string_view text, std::string_view fileName) {
    Value root = ParseAsset(text, fileName);
    if (!root.IsObject()) Fail(fileName, "clip", "expected an object");
    CheckKeys(root, {"name", "length", "loop", "events"}, fileName, "clip");
    engine::AnimationClip clip;
    const Value* name = root.Find("name");
    if (!name || !name->IsString() || name->AsString().empty())
        Fail(fileName, "clip", "\"name\" must be a string");
    clip.name = name->AsString();
    const Value* length = root.Find("length");
    // The negated comparison makes NaN fail too; infinity needs the separate finite check.
    if (!length || !length->IsNumber() || !(length->AsFloat() > 0) || !std::isfinite(length->AsFloat()))
        Fail(fileName, "clip", "\"length\" must be a number of seconds above 0");
    clip.length = length->AsFloat();
    if (const Value* loop = root.Find("loop")) {
        if (!loop->IsBool()) Fail(fileName, "clip", "\"loop\" must be true or false");
        clip.loop = loop->AsBool();
    }
    // Events keep the file's order, and error messages count them from 0.
    if (const Value* events = root.Find("events")) {
        if (!events->IsArray()) Fail(fileName, "clip", "\"events\" must be a list");
        for (size_t i = 0; i < events->AsArray().size(); i++)
            clip.events.push_back(ParseEvent(events->AsArray()[i], fileName, "event " + std::to_string(i)));
    }
    return clip;
}

// Clips are registered one by one, so when the third file is faulty the first two stay registered
// although the call throws.
std::vector<std::string> RegisterClips(engine::Runtime& runtime, const AssetSource& assets) {
    std::vector<std::string> names;
    for (const std::string& file : ReadIndex(assets, "clips/index.json")) {
        std::string path = "clips/" + file;
        std::optional<std::string> text = assets(path);
        if (!text) throw std::runtime_error(path + ": missing");
        engine::AnimationClip clip = ParseClip(*text, path);
        // The name comes from the clip's own "name" key, not the file name, and is copied before
        // the clip is moved away.
        names.push_back(clip.name);
        runtime.RegisterClip(std::move(clip));
    }
    return names;
}

}  // namespace app
