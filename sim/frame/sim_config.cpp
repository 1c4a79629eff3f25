// sim_config.cpp - JSON parsing of the configuration and the file look-up.
#include "sim/frame/sim_config.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sim/frame/sim_immortal.h"
#include "sim/frame/sim_lock.h"

namespace kvxsim {

namespace {

using nlohmann::json;

// Every parse error leaves through here as a std::exception, which LookUp and LoadExplicit catch.
// The noreturn mark lets functions such as ToInt and ParseAccess end on a call to it without a
// return value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(where + ": " + what);
}

// A key set to null counts as missing, so writing null asks for the fallback. The pointer returned
// points into `object` and holds only while that object lives unchanged.
const json* Find(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// The fallback stands in for a missing or null key only. An empty string in the file is a value
// and is kept, so callers that need text test for empty themselves.
std::string GetString(const json& object, const char* key, const std::string& fallback, const std::string& where) {
    const json* value = Find(object, key);
    if (value == nullptr) return fallback;
    if (!value->is_string()) Fail(where, std::string("\"") + key + "\" must be a string");
    return value->get<std::string>();
}

int64_t ToInt(const json& value, const std::string& where, const char* key) {
    // The parser stores non-negative integers as unsigned and negative ones as signed. The
    // unsigned case comes first so that 9223372036854775808 is refused here instead of wrapping to
    // a negative number.
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            Fail(where, std::string("\"") + key + "\" too large");
        return static_cast<int64_t>(value.get<uint64_t>());
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    // true and false read as 1 and 0. A number written as 5.0 is a floating-point value to the
    // parser and falls through to the error.
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    Fail(where, std::string("\"") + key + "\" must be an integer");
}

int64_t GetInt(const json& object, const char* key, int64_t fallback, const std::string& where) {
    const json* value = Find(object, key);
    return value == nullptr ? fallback : ToInt(*value, where, key);
}

int32_t GetInt32(const json& object, const char* key, int32_t fallback, const std::string& where) {
    // Reads at 64 bits and narrows after the check, so 2147483648 is an error and not -2147483648.
    const int64_t value = GetInt(object, key, fallback, where);
    if (value < INT32_MIN || value > INT32_MAX) Fail(where, std::string("\"") + key + "\" out of range");
    return static_cast<int32_t>(value);
}

uint32_t GetUInt32(const json& object, const char* key, uint32_t fallback, const std::string& where) {
    const int64_t value = GetInt(object, key, fallback, where);
    // A negative number is refused instead of wrapping: -1 would otherwise become 4294967295.
    if (value < 0 || value > static_cast<int64_t>(UINT32_MAX)) Fail(where, std::string("\"") + key + "\" out of range");
    return static_cast<uint32_t>(value);
}

double GetDouble(const json& object, const char* key, double fallback, const std::string& where) {
    const json* value = Find(object, key);
    if (value == nullptr) return fallback;
    // Integers pass too, so 30 reads as 30.0. Unlike in ToInt, true and false are refused.
    if (!value->is_number()) Fail(where, std::string("\"") + key + "\" must be a number");
    return value->get<double>();
}

bool GetBool(const json& object, const char* key, bool fallback, const std::string& where) {
    const json* value = Find(object, key);
    if (value == nullptr) return fallback;
    if (value->is_boolean()) return value->get<bool>();
    // An integer other than 0 counts as true, so 0 and 1 may stand for false and true. A string
    // such as "true" fails in ToInt.
    return ToInt(*value, where, key) != 0;
}

// Takes a word or a number of milliseconds. A missing key and "immediate" both leave the default
// mode of Completion.
Completion GetCompletion(const json& object, const char* key, const std::string& where) {
    Completion completion;
    const json* value = Find(object, key);
    if (value == nullptr) return completion;
    if (value->is_string()) {
        const std::string mode = value->get<std::string>();
        if (mode == "immediate") return completion;
        if (mode == "never") {
            completion.mode = Completion::Never;
            return completion;
        }
        Fail(where, std::string("\"") + key + "\" must be \"immediate\", \"never\" or milliseconds");
    }
    const int64_t ms = ToInt(*value, where, key);
    if (ms < 0 || ms > static_cast<int64_t>(UINT32_MAX)) Fail(where, std::string("\"") + key + "\" out of range");
    // A number selects AfterDelay even when it is 0, so 0 and "immediate" give different modes.
    // 250 gives AfterDelay with delayMs 250.
    completion.mode = Completion::AfterDelay;
    completion.delayMs = static_cast<uint32_t>(ms);
    return completion;
}

struct TypeName {
    const char* name;
    FeatureKind kind;
    uint32_t code;
};

// Links the "type" text of the file to the kind that steers parsing and to the type code reported
// by default. ParseFeature compares names exactly, so "int" is not "Int".
constexpr TypeName kTypes[] = {
    {"Unknown", FeatureKind::Unknown, 0}, {"Int", FeatureKind::Int, 1},       {"Float", FeatureKind::Float, 2},
    {"Enum", FeatureKind::Enum, 3},       {"String", FeatureKind::String, 4}, {"Bool", FeatureKind::Bool, 5},
    {"Command", FeatureKind::Command, 6}, {"Raw", FeatureKind::Raw, 7},       {"None", FeatureKind::None, 8},
};

}  // namespace

Access ParseAccess(const std::string& text, const std::string& where) {
    if (text == "RW") return Access::ReadWrite;
    if (text == "RO") return Access::ReadOnly;
    if (text == "WO") return Access::WriteOnly;
    if (text == "NA") return Access::None;
    Fail(where, "\"access\" must be RW, RO, WO or NA");
}

namespace {

// Works in two steps: it fills `entries`, then sets `enumCurrent` as an index into them, either
// from "value" or by choosing a default.
void ParseEnumEntries(const json& object, FeatureDef& feature, const std::string& where) {
    const json* entries = Find(object, "entries");
    if (entries == nullptr) {
        // An enumeration always has a current entry; a bare one gets a single placeholder.
        feature.entries.push_back(EnumEntry{"Default", 0, true});
    } else {
        // An empty array is an enumeration without entries: it has no current entry either.
        if (!entries->is_array()) Fail(where, "\"entries\" must be an array");
        // Names must be unique because the current entry and the keys of "values" are looked up by
        // name, and a second entry of the same name could not be reached.
        std::set<std::string> names;
        for (size_t i = 0; i < entries->size(); ++i) {
            const json& item = (*entries)[i];
            EnumEntry entry;
            // An entry without its own number gets its position: "Off", "On" become 0 and 1. The
            // position counts whatever earlier entries say, so after an entry with value 5 a plain
            // second name still gets 1.
            entry.value = static_cast<int64_t>(i);
            if (item.is_string()) {
                entry.name = item.get<std::string>();
            } else if (item.is_object()) {
                entry.name = GetString(item, "name", "", where);
                entry.value = GetInt(item, "value", entry.value, where);
                entry.available = GetBool(item, "available", true, where);
            } else {
                Fail(where, "enumeration entries must be names or objects");
            }
            if (entry.name.empty()) Fail(where, "enumeration entry without a name");
            if (!names.insert(entry.name).second) Fail(where, "enumeration entry \"" + entry.name + "\" twice");
            feature.entries.push_back(entry);
        }
    }
    const json* value = Find(object, "value");
    if (value == nullptr) {
        // Without "value" the first available entry is current: if entry 0 is unavailable and
        // entry 1 is not, the result is 1. When no entry is available, or there are none, the
        // index stays 0, so a reader must check that `entries` is not empty before using it.
        feature.enumCurrent = 0;
        for (size_t i = 0; i < feature.entries.size(); ++i) {
            if (feature.entries[i].available) {
                feature.enumCurrent = i;
                break;
            }
        }
        return;
    }
    if (!value->is_string()) Fail(where, "\"value\" of an enumeration must be an entry name");
    const std::string current = value->get<std::string>();
    for (size_t i = 0; i < feature.entries.size(); ++i) {
        // An entry named outright is taken even when it is marked unavailable; availability
        // matters only for the default choice above.
        if (feature.entries[i].name == current) {
            feature.enumCurrent = i;
            return;
        }
    }
    Fail(where, "\"value\" \"" + current + "\" is not an entry");
}

// Declared ahead because ParseFeature and ParseSelection call each other.
void ParseSelection(const json& object, FeatureDef& feature, const std::string& where);

// Reads the fields common to all kinds, then those of the one kind, and last the values per
// selector entry. `context` names the surrounding object; once the name is known, errors use the
// longer `where`.
FeatureDef ParseFeature(const json& object, const std::string& context) {
    if (!object.is_object()) Fail(context, "a feature must be an object");
    FeatureDef feature;
    feature.name = GetString(object, "name", "", context);
    if (feature.name.empty()) Fail(context, "feature without a name");
    const std::string where = context + " feature \"" + feature.name + "\"";

    const std::string type = GetString(object, "type", "Int", where);
    bool known = false;
    for (const TypeName& entry : kTypes) {
        if (type == entry.name) {
            feature.kind = entry.kind;
            feature.typeCode = entry.code;
            known = true;
        }
    }
    if (!known) Fail(where, "unknown \"type\" \"" + type + "\"");
    // "typeCode" replaces only the reported number. The kind found from "type" still decides which
    // fields are read below, so a feature can report a code that differs from how it behaves.
    feature.typeCode = GetUInt32(object, "typeCode", feature.typeCode, where);

    feature.access = ParseAccess(GetString(object, "access", "RW", where), where);
    feature.category = GetString(object, "category", feature.category, where);
    feature.displayName = GetString(object, "displayName", feature.name, where);
    feature.description = GetString(object, "description", "", where);
    // The tooltip falls back to the description, so the description has to be read first.
    feature.tooltip = GetString(object, "tooltip", feature.description, where);
    feature.unit = GetString(object, "unit", "", where);
    feature.representation = GetString(object, "representation", "", where);
    feature.sfncNamespace = GetString(object, "sfncNamespace", feature.sfncNamespace, where);
    feature.flags = GetUInt32(object, "flags", 0, where);
    feature.pollingTime = GetUInt32(object, "pollingTime", 0, where);
    feature.visibility = GetUInt32(object, "visibility", 0, where);
    feature.streamable = GetBool(object, "streamable", false, where);
    const int64_t trueByte = GetInt(object, "trueByte", 1, where);
    // Zero is refused because a true flag handed out as 0 would read as false; the upper bound is
    // what fits the uint8_t field.
    if (trueByte < 1 || trueByte > 255) Fail(where, "\"trueByte\" outside 1..255");
    feature.trueByte = static_cast<uint8_t>(trueByte);

    // "value", "min", "max" and "increment" mean different things per kind, so they are read only
    // here. Raw, None and Unknown read no value and keep the defaults of FeatureDef.
    switch (feature.kind) {
        case FeatureKind::Int:
            feature.intValue = GetInt(object, "value", 0, where);
            feature.intMin = GetInt(object, "min", INT64_MIN, where);
            feature.intMax = GetInt(object, "max", INT64_MAX, where);
            feature.intIncrement = GetInt(object, "increment", 1, where);
            if (feature.intMin > feature.intMax) Fail(where, "\"min\" above \"max\"");
            if (feature.intIncrement < 1) Fail(where, "\"increment\" must be at least 1");
            break;
        case FeatureKind::Float:
            feature.floatValue = GetDouble(object, "value", 0.0, where);
            feature.floatMin = GetDouble(object, "min", feature.floatMin, where);
            feature.floatMax = GetDouble(object, "max", feature.floatMax, where);
            // The flag tells "no increment" apart from a number. Once the key is present, its
            // value has to be above 0.
            if (Find(object, "increment") != nullptr) {
                feature.hasFloatIncrement = true;
                feature.floatIncrement = GetDouble(object, "increment", 0.0, where);
                // Written as a negated comparison so that a NaN would fail as well; the check of
                // "min" against "max" below does the same.
                if (!(feature.floatIncrement > 0)) Fail(where, "\"increment\" must be positive");
            }
            if (!(feature.floatMin <= feature.floatMax)) Fail(where, "\"min\" above \"max\"");
            break;
        case FeatureKind::Enum: ParseEnumEntries(object, feature, where); break;
        case FeatureKind::String: {
            feature.stringValue = GetString(object, "value", "", where);
            // The default length grows with the text: an 80 character value gets 80, a short one
            // 64. So the check below can fail only when the file sets "maxLength" itself.
            const uint32_t fallback = std::max<uint32_t>(64, static_cast<uint32_t>(feature.stringValue.size()));
            feature.maxLength = GetUInt32(object, "maxLength", fallback, where);
            if (feature.stringValue.size() > feature.maxLength) Fail(where, "\"value\" longer than \"maxLength\"");
            feature.unterminated = GetBool(object, "unterminated", false, where);
            break;
        }
        case FeatureKind::Bool: feature.boolValue = GetBool(object, "value", false, where); break;
        case FeatureKind::Command: feature.completion = GetCompletion(object, "completion", where); break;
        case FeatureKind::Raw:
        case FeatureKind::None:
        case FeatureKind::Unknown: break;
    }
    ParseSelection(object, feature, where);
    return feature;
}

// "selector" names the feature that selects this one; "values" maps selector entries to the
// value each holds, written as "value" would be.
void ParseSelection(const json& object, FeatureDef& feature, const std::string& where) {
    feature.selector = GetString(object, "selector", "", where);
    const json* values = Find(object, "values");
    // A selector without "values" is valid: no entry has a value of its own, and `selectedValues`
    // stays empty.
    if (values == nullptr) return;
    if (feature.selector.empty()) Fail(where, "\"values\" without a \"selector\"");
    if (!values->is_object()) Fail(where, "\"values\" must be an object of selector entries");
    // Each value is parsed by running the whole feature again with "value" replaced, so it meets
    // the same type checks as a plain one. Both keys must go from the copy: if they stayed, the
    // nested ParseFeature would come back here without end.
    json single = object;
    single.erase("selector");
    single.erase("values");
    for (const auto& item : values->items()) {
        single["value"] = item.value();
        // Only the value part of the nested result is kept. For an enumeration with entries "Off"
        // and "On", the value "On" is stored as enumCurrent 1. A null takes the default of the
        // kind, such as 0 for Int, and not the feature's own "value".
        feature.selectedValues.emplace_back(item.key(), ValueOf(ParseFeature(single, where)));
    }
}

// A selector is an enumeration of the same camera, and "values" names only its entries.
void CheckSelections(const CameraDef& camera, const std::string& where) {
    for (const FeatureDef& feature : camera.features) {
        if (feature.selector.empty()) continue;
        const std::string place = where + " feature \"" + feature.name + "\"";
        // The selector is searched by name among all features of the camera, so it may stand after
        // the feature it selects. A feature may not select itself.
        auto selector = std::find_if(camera.features.begin(), camera.features.end(),
                                     [&](const FeatureDef& other) { return other.name == feature.selector; });
        if (selector == camera.features.end() || selector->kind != FeatureKind::Enum || selector->name == feature.name)
            Fail(place, "\"selector\" \"" + feature.selector + "\" is no other enumeration of the camera");
        // Checks only that the listed names exist. Entries of the selector that "values" leaves
        // out are accepted.
        for (const auto& value : feature.selectedValues) {
            const bool known = std::any_of(selector->entries.begin(), selector->entries.end(),
                                           [&](const EnumEntry& entry) { return entry.name == value.first; });
            if (!known) Fail(place, "\"" + value.first + "\" is not an entry of \"" + feature.selector + "\"");
        }
    }
}

StreamKind ParseStreams(const std::string& text, const std::string& where) {
    if (text == "gige") return StreamKind::Gige;
    if (text == "plain") return StreamKind::Plain;
    if (text == "none") return StreamKind::None;
    Fail(where, "\"streams\" must be gige, plain or none");
}

// The limit holds for each generator separately, not for the sum over a camera.
constexpr int64_t kMaxGeneratedFeatures = 100000;

std::vector<std::string> GetNames(const json& object, const char* key, std::vector<std::string> fallback,
                                  const std::string& where) {
    const json* names = Find(object, key);
    // A missing key and an empty array differ: the first gives the fallback list, the second an
    // empty list. For "lockedWhileStreaming" that is the way to lock no feature.
    if (names == nullptr) return fallback;
    if (!names->is_array()) Fail(where, "\"" + std::string(key) + "\" must be an array of feature names");
    std::vector<std::string> result;
    for (const json& name : *names) {
        if (!name.is_string()) Fail(where, "\"" + std::string(key) + "\" must be an array of feature names");
        result.push_back(name.get<std::string>());
    }
    return result;
}

// The id is read first so that later errors can name the camera. The features come last, and the
// selector check runs once all of them are known.
CameraDef ParseCameraObject(const json& object) {
    if (!object.is_object()) Fail("cameras", "a camera must be an object");
    CameraDef camera;
    camera.id = GetString(object, "id", "", "camera");
    if (camera.id.empty()) Fail("camera", "\"id\" missing");
    const std::string where = "camera \"" + camera.id + "\"";
    camera.name = GetString(object, "name", camera.id, where);
    camera.model = GetString(object, "model", "", where);
    camera.serial = GetString(object, "serial", "", where);
    camera.interfaceType = GetString(object, "interface", "GigE", where);
    camera.interfaceId = GetString(object, "interfaceId", camera.interfaceType, where);
    // Missing or null leaves `hasTlVendor` false, while an empty string sets it with an empty
    // text, so the two cases stay distinct.
    if (const json* vendor = Find(object, "tlVendor")) {
        if (!vendor->is_string()) Fail(where, "\"tlVendor\" must be a string or null");
        camera.hasTlVendor = true;
        camera.tlVendor = vendor->get<std::string>();
    }
    camera.streams =
        ParseStreams(GetString(object, "streams", camera.interfaceType == "GigE" ? "gige" : "plain", where), where);
    camera.packetSize = GetInt(object, "packetSize", 8228, where);
    camera.packetSizeCompletion = GetCompletion(object, "packetSizeCompletion", where);
    camera.openStatus = GetInt32(object, "openStatus", 0, where);
    camera.closeStatus = GetInt32(object, "closeStatus", 0, where);
    camera.closeFailures = GetInt32(object, "closeFailures", -1, where);
    camera.accessModes = GetUInt32(object, "accessModes", 1, where);
    camera.volatileFeatureTexts = GetBool(object, "volatileFeatureTexts", false, where);
    camera.payloadFeatures = GetNames(object, "lockedWhileStreaming", DefaultPayloadFeatures(), where);
    camera.lockedWhileAnnounced = GetBool(object, "lockedWhileAnnounced", false, where);
    camera.capture.frameRate = GetDouble(object, "frameRate", 0, where);
    // The first half is negated so that a NaN is refused along with negative numbers. The two
    // checks below are built the same way.
    if (!(camera.capture.frameRate >= 0) || camera.capture.frameRate > 1e6) Fail(where, "\"frameRate\" out of range");
    camera.capture.maxFrameRate = GetDouble(object, "maxFrameRate", 0, where);
    if (!(camera.capture.maxFrameRate >= 0) || camera.capture.maxFrameRate > 1e6)
        Fail(where, "\"maxFrameRate\" out of range");
    camera.capture.readoutMicroseconds = GetDouble(object, "readoutTime", 0, where);
    if (!(camera.capture.readoutMicroseconds >= 0) || camera.capture.readoutMicroseconds > 1e8)
        Fail(where, "\"readoutTime\" out of range");
    const std::string timing = GetString(object, "timing", "camera", where);
    // The text is checked before the choice on the next line, which could not tell a misspelt word
    // from "buffers". "image" is handled in the same way.
    if (timing != "camera" && timing != "buffers") Fail(where, "\"timing\" must be \"camera\" or \"buffers\"");
    camera.capture.timing = timing == "camera" ? Timing::Camera : Timing::Buffers;
    const std::string image = GetString(object, "image", "scene", where);
    if (image != "scene" && image != "pattern") Fail(where, "\"image\" must be \"scene\" or \"pattern\"");
    camera.capture.image = image == "scene" ? ImageContent::Scene : ImageContent::Pattern;
    camera.capture.incompleteEvery = GetUInt32(object, "incompleteEvery", 0, where);
    camera.capture.chunkBytes = GetUInt32(object, "chunkBytes", 0, where);
    camera.capture.startReturnsAfterFrame = GetBool(object, "startReturnsAfterFrame", false, where);

    // Listed and generated features share this set, so a generated name that equals a listed one
    // is refused too. Unique names are what lets CheckSelections find a selector by name.
    std::set<std::string> names;
    auto add = [&](FeatureDef feature) {
        if (!names.insert(feature.name).second) Fail(where, "feature \"" + feature.name + "\" twice");
        camera.features.push_back(std::move(feature));
    };
    if (const json* features = Find(object, "features")) {
        if (!features->is_array()) Fail(where, "\"features\" must be an array");
        for (const json& feature : *features) add(ParseFeature(feature, where));
    }
    if (const json* generators = Find(object, "generatedFeatures")) {
        if (!generators->is_array()) Fail(where, "\"generatedFeatures\" must be an array");
        for (const json& generator : *generators) {
            if (!generator.is_object()) Fail(where, "a feature generator must be an object");
            const int64_t count = GetInt(generator, "count", 0, where);
            if (count < 0 || count > kMaxGeneratedFeatures) Fail(where, "generator \"count\" out of range");
            const std::string prefix = GetString(generator, "prefix", "Gen", where);
            // The rest of the generator object is the template of every feature it makes.
            json pattern = generator;
            pattern.erase("count");
            pattern.erase("prefix");
            // Index width: as many digits as the last index needs, but at least 3. A count of 10
            // gives Gen000 to Gen009; 1001 ends at 1000 and so starts with Gen0000. The max with 0
            // keeps a count of 0 from measuring "-1".
            const int width =
                std::max<int>(3, static_cast<int>(std::to_string(std::max<int64_t>(0, count - 1)).size()));
            for (int64_t i = 0; i < count; ++i) {
                const std::string index = std::to_string(i);
                // Overwrites a "name" in the template. No index is longer than `width`, so the
                // unsigned subtraction cannot wrap.
                pattern["name"] =
                    std::string(prefix).append(static_cast<size_t>(width) - index.size(), '0').append(index);
                add(ParseFeature(pattern, where));
            }
        }
    }
    // Has to wait for the generated features, since a selector or a selected feature may be one of
    // them.
    CheckSelections(camera, where);
    return camera;
}

// Keeps the faults in file order and drops no duplicates. An entry name is required, but its text
// is not compared with a list of known ones.
std::vector<FaultDef> ParseFaults(const json& faults) {
    if (!faults.is_array()) Fail("faults", "must be an array");
    std::vector<FaultDef> result;
    for (const json& item : faults) {
        if (!item.is_object()) Fail("faults", "a fault must be an object");
        FaultDef fault;
        fault.entry = GetString(item, "entry", "", "fault");
        if (fault.entry.empty()) Fail("fault", "\"entry\" missing");
        const std::string where = "fault on " + fault.entry;
        // `hasFeature` separates a fault without a feature (missing or null) from one that names a
        // feature, even by an empty string.
        if (const json* feature = Find(item, "feature")) {
            if (!feature->is_string()) Fail(where, "\"feature\" must be a string or null");
            fault.hasFeature = true;
            fault.feature = feature->get<std::string>();
        }
        fault.status = GetInt32(item, "status", -1, where);
        fault.times = GetInt32(item, "times", -1, where);
        fault.skip = GetInt32(item, "skip", 0, where);
        fault.delayMs = GetInt32(item, "delay", 0, where);
        if (fault.delayMs < 0) Fail(where, "\"delay\" must not be negative");
        result.push_back(fault);
    }
    return result;
}

uint32_t ParseTransformVersion(const json& value) {
    if (value.is_number()) {
        const int64_t packed = ToInt(value, "imageTransformVersion", "imageTransformVersion");
        if (packed < 0 || packed > static_cast<int64_t>(UINT32_MAX)) Fail("imageTransformVersion", "out of range");
        return static_cast<uint32_t>(packed);
    }
    if (!value.is_string()) Fail("imageTransformVersion", "must be \"a.b.c.d\" or a number");
    const std::string text = value.get<std::string>();
    uint32_t parts[4] = {0, 0, 0, 0};
    size_t part = 0, digits = 0;
    for (char c : text) {
        if (c == '.') {
            // A dot needs a digit before it, which refuses ".1" and "1..2". The count is raised
            // and tested here, so a fourth dot fails before `parts` could be indexed with 4.
            if (digits == 0 || ++part >= 4) Fail("imageTransformVersion", "must be \"a.b.c.d\"");
            digits = 0;
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + static_cast<uint32_t>(c - '0');
            // Testing after each digit keeps the sum small, so it cannot overflow. The limit of
            // three digits also refuses "0001", whose value alone would pass.
            if (parts[part] > 255 || ++digits > 3) Fail("imageTransformVersion", "parts must be 0..255");
        } else {
            Fail("imageTransformVersion", "must be \"a.b.c.d\"");
        }
    }
    // The loop checks digits only at a dot, so the last part needs its own test: it refuses "" and
    // "1.2.3.".
    if (digits == 0) Fail("imageTransformVersion", "must be \"a.b.c.d\"");
    return parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}

// Syntax errors are thrown as exceptions derived from std::exception, so callers handle them
// together with those from Fail.
json ParseJson(const std::string& text) {
    // Comments are allowed: configurations are written by hand.
    return json::parse(text, nullptr, true, true);
}

}  // namespace

// Builds the result in a local object and throws on the first error, so a caller gets a complete
// configuration or none.
Configuration ParseConfiguration(const std::string& text) {
    const json root = ParseJson(text);
    if (!root.is_object()) Fail("configuration", "must be a JSON object");
    Configuration configuration;
    if (const json* version = Find(root, "sdkVersion")) {
        if (!version->is_array() || version->size() > 3) Fail("sdkVersion", "must be [major, minor, patch]");
        // A given array replaces the whole default version, with missing parts set to 0: [2] means
        // 2.0.0, not 2.5.0.
        for (size_t i = 0; i < 3; ++i) {
            configuration.sdkVersion[i] = 0;
            if (i < version->size()) {
                const int64_t part = ToInt((*version)[i], "sdkVersion", "sdkVersion");
                if (part < 0 || part > static_cast<int64_t>(UINT32_MAX)) Fail("sdkVersion", "out of range");
                configuration.sdkVersion[i] = static_cast<uint32_t>(part);
            }
        }
    }
    if (const json* version = Find(root, "imageTransformVersion")) {
        configuration.imageTransformVersion = ParseTransformVersion(*version);
    }
    configuration.startupStatus = GetInt32(root, "startupStatus", 0, "configuration");
    configuration.keepSettings = GetBool(root, "keepSettings", false, "configuration");
    if (const json* faults = Find(root, "faults")) configuration.faults = ParseFaults(*faults);
    if (const json* cameras = Find(root, "cameras")) {
        if (!cameras->is_array()) Fail("cameras", "must be an array");
        std::set<std::string> ids;
        for (const json& camera : *cameras) {
            configuration.cameras.push_back(ParseCameraObject(camera));
            if (!ids.insert(configuration.cameras.back().id).second) {
                Fail("cameras", "camera \"" + configuration.cameras.back().id + "\" twice");
            }
        }
    }
    // Dumping the parsed tree drops comments and spacing and writes keys in sorted order.
    // InstallLocked compares this text, so reformatting the file does not count as a change.
    configuration.canonical = root.dump();
    return configuration;
}

// Parses one camera object on its own, with the same checks as inside a configuration except that
// its id is not compared with others.
CameraDef ParseCamera(const std::string& text) { return ParseCameraObject(ParseJson(text)); }

// --- Look-up and the configuration in force ------------------------------------------------------

namespace {

// False means the file could not be opened or reading broke off. In the second case `text` holds
// the part read so far and must not be used.
bool ReadFile(const std::string& path, std::string& text) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    text.clear();
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    // fread returns 0 both at the end and on an error, so only ferror tells them apart.
    const bool ok = std::ferror(file) == 0;
    // Read only: nothing is lost by a failed close.
    (void)std::fclose(file);
    return ok;
}

// Tests whether the file can be opened for reading. A file that is there but may not be read
// counts as absent, and LookUp then takes the demo without a note.
bool FileExists(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    // Read only: nothing is lost by a failed close.
    (void)std::fclose(file);
    return true;
}

std::atomic<bool> g_fallbackNoted{false};
std::atomic<bool> g_notesFallback{true};

void NoteFallback(const std::string& path, const std::string& reason) {
    // The exchange returns the old value and sets the flag in one step, so of several threads only
    // one prints. With notes turned off it is not reached.
    if (!g_notesFallback || g_fallbackNoted.exchange(true)) return;
    (void)std::fprintf(stderr, "KvxSim: configuration \"%s\" not used (%s); using the built-in demo cameras\n",
                       path.c_str(), reason.c_str());
}

// The home's configuration (its file or the demo) keeps its cameras' settings in a file beside
// that file, where it asks for it and KVXSIM_KEEP_SETTINGS does not say "0".
std::shared_ptr<const Configuration> FromHome(Configuration configuration, const std::string& home) {
    const char* keep = std::getenv("KVXSIM_KEEP_SETTINGS");
    // The path is set before the configuration is wrapped as const, since it can't be changed
    // through the shared pointer later. An empty `home` leaves it empty; an unset variable, or a
    // text other than "0", lets the setting of the configuration decide.
    if (configuration.keepSettings && !home.empty() && !(keep != nullptr && std::string(keep) == "0"))
        configuration.settingsPath = home + "/config/kvxsim-settings.json";
    return std::make_shared<const Configuration>(std::move(configuration));
}

// Order of choice: KVXSIM_CONFIG, then config/cameras.json under KORVEX_HOME, then the built-in
// demo. An empty variable counts as unset. When KVXSIM_CONFIG is used, KORVEX_HOME is not looked
// at, so `home` stays empty even if the demo steps in.
std::shared_ptr<const Configuration> LookUp() {
    std::string path, home;
    if (const char* configured = std::getenv("KVXSIM_CONFIG"); configured != nullptr && *configured != '\0') {
        path = configured;
    } else if (const char* named = std::getenv("KORVEX_HOME"); named != nullptr && *named != '\0') {
        home = named;
        const std::string candidate = home + "/config/cameras.json";
        if (FileExists(candidate)) path = candidate;
    }
    if (!path.empty()) {
        std::string text;
        if (!ReadFile(path, text)) {
            NoteFallback(path, "cannot be read");
        } else {
            // A refused file is noted and control falls through to the demo. `home` is kept, so
            // the demo may still get a settings path there.
            try {
                return FromHome(ParseConfiguration(text), home);
            } catch (const std::exception& error) {
                NoteFallback(path, error.what());
            }
        }
    }
    return FromHome(ParseConfiguration(kDemoConfiguration), home);
}

}  // namespace

// All fields are read and written under `mutex`. `current` is null until the first look-up or
// load, and a `generation` of 0 means that nothing has been installed.
struct ConfigStore::State {
    ExitSafeMutex mutex;
    std::shared_ptr<const Configuration> current;
    bool isExplicit = false;
    uint64_t generation = 0;
};

// Affects only later notes, so it has to run before the first look-up that could fail.
void LeaveConfigurationNotesToTheCameraLibrary() { g_notesFallback = false; }

ConfigStore& ConfigStore::Get() {
    // The language runs this initializer once even when threads arrive together, and `state_` is
    // set inside it, so no caller sees a store without state. The static is a mere pointer, so
    // program exit runs no destructor for the store through it.
    static ConfigStore* const store = [] {
        auto* created = Immortal(new ConfigStore);
        created->state_ = new State;
        return created;
    }();
    return *store;
}

// The caller must hold the mutex. An equal canonical text returns early and leaves the generation
// and the configured faults alone; `always` skips that test, so an explicit load of the same text
// installs it anew.
void ConfigStore::InstallLocked(std::shared_ptr<const Configuration> configuration, bool always) {
    if (!always && state_->current && state_->current->canonical == configuration->canonical) return;
    state_->current = std::move(configuration);
    ++state_->generation;
    // Reads the faults from `current` because `configuration` was emptied by the move above.
    Faults::Get().ReplaceConfigured(state_->current->faults);
}

void ConfigStore::LookUpLocked() { InstallLocked(LookUp(), false); }

// The number is copied under the same lock as the pointer, so the two belong together. The
// caller's shared pointer keeps its configuration alive after a newer one is installed.
std::shared_ptr<const Configuration> ConfigStore::Current(uint64_t* generation) {
    ExitSafeLock lock(state_->mutex);
    if (!state_->current) LookUpLocked();
    if (generation != nullptr) *generation = state_->generation;
    return state_->current;
}

void ConfigStore::Refresh() {
    ExitSafeLock lock(state_->mutex);
    // Once LoadExplicit has succeeded nothing sets this flag back, so later refreshes leave the
    // loaded configuration in place.
    if (!state_->isExplicit) LookUpLocked();
}

bool ConfigStore::LoadExplicit(const char* json) {
    if (json == nullptr) return false;
    std::shared_ptr<const Configuration> parsed;
    try {
        // Parsing comes before the lock and before any change, so a refused text leaves the
        // configuration in force and `isExplicit` as they were. FromHome is not involved, so
        // `settingsPath` stays empty.
        parsed = std::make_shared<const Configuration>(ParseConfiguration(json));
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "KvxSim: configuration refused: %s\n", error.what());
        return false;
    }
    ExitSafeLock lock(state_->mutex);
    state_->isExplicit = true;
    // Passes true so that the generation rises even for an equal text.
    InstallLocked(std::move(parsed), true);
    return true;
}

// Serves both as the initial value in CameraDef and as the fallback for "lockedWhileStreaming".
// GetNames does not compare names with the camera's features, so a camera may lack some of these.
std::vector<std::string> DefaultPayloadFeatures() {
    return {"Width",
            "Height",
            "OffsetX",
            "OffsetY",
            "PixelFormat",
            "BinningHorizontal",
            "BinningVertical",
            "DecimationHorizontal",
            "DecimationVertical",
            "ChunkModeActive",
            "ChunkSelector",
            "ChunkEnable"};
}

}  // namespace kvxsim
