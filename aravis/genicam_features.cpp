// genicam_features.cpp - typed access to GenICam nodes through Aravis.
#include "aravis/genicam_features.h"

#include <cmath>
#include <cstring>
#include <set>

#include "aravis/arv_status.h"

namespace kvxarv {

namespace {

// featureFlags: what the node's access mode allows in principle; KvxFeatureAccessQuery tells
// what it allows now.
constexpr uint32_t kFlagReadable = 0x1;
// The same bit values as in the fixed tables, so a caller decodes featureFlags alike for both
// kinds of set.
constexpr uint32_t kFlagWritable = 0x2;

// Visibility in GenICam's order of growing expertise: 0 Beginner, 1 Expert, 2 Guru, 3 Invisible.
uint32_t VisibilityCode(ArvGcVisibility visibility) {
    switch (visibility) {
        case ARV_GC_VISIBILITY_EXPERT: return 1;
        case ARV_GC_VISIBILITY_GURU: return 2;
        case ARV_GC_VISIBILITY_INVISIBLE: return 3;
        // Beginner and an undefined visibility both end here.
        default: return 0;
    }
}

// An undefined representation gives an empty text. Describe relies on that for nodes that are
// neither integer nor float.
const char* RepresentationName(ArvGcRepresentation representation) {
    switch (representation) {
        case ARV_GC_REPRESENTATION_LINEAR: return "Linear";
        case ARV_GC_REPRESENTATION_LOGARITHMIC: return "Logarithmic";
        case ARV_GC_REPRESENTATION_BOOLEAN: return "Boolean";
        case ARV_GC_REPRESENTATION_PURE_NUMBER: return "PureNumber";
        case ARV_GC_REPRESENTATION_HEX_NUMBER: return "HexNumber";
        case ARV_GC_REPRESENTATION_IPV4_ADDRESS: return "IPV4Address";
        case ARV_GC_REPRESENTATION_MAC_ADDRESS: return "MACAddress";
        default: return "";
    }
}

// The entries of an enumeration in the node map's order (Aravis keeps them the other way round).
std::vector<ArvGcFeatureNode*> EntriesOf(ArvGcFeatureNode* enumeration) {
    // The vector holds plain pointers to nodes the node map owns; nothing here is to be released.
    // The final copy through reverse iterators restores the order: a list C, B, A becomes A, B, C.
    std::vector<ArvGcFeatureNode*> entries;
    for (const GSList* item = arv_gc_enumeration_get_entries(ARV_GC_ENUMERATION(enumeration)); item; item = item->next)
        entries.push_back(ARV_GC_FEATURE_NODE(item->data));
    return std::vector<ArvGcFeatureNode*>(entries.rbegin(), entries.rend());
}

// A mode that is none of RO, WO and RW is refused by both tests.
bool CanRead(ArvGcAccessMode mode) { return mode == ARV_GC_ACCESS_MODE_RO || mode == ARV_GC_ACCESS_MODE_RW; }
bool CanWrite(ArvGcAccessMode mode) { return mode == ARV_GC_ACCESS_MODE_WO || mode == ARV_GC_ACCESS_MODE_RW; }

}  // namespace

// Gives a node exactly one type, which Resolve compares for equality. An enumeration is therefore
// refused by IntGet, although Aravis could read it as an integer.
uint32_t TypeCodeOf(ArvGcNode* node) {
    // Order matters: an enumeration is also an integer and a string, a string register a register.
    if (ARV_IS_GC_CATEGORY(node)) return KvxFeatureDataNone;
    if (ARV_IS_GC_COMMAND(node)) return KvxFeatureDataCommand;
    if (ARV_IS_GC_BOOLEAN(node)) return KvxFeatureDataBool;
    if (ARV_IS_GC_ENUMERATION(node)) return KvxFeatureDataEnum;
    if (ARV_IS_GC_FLOAT(node)) return KvxFeatureDataFloat;
    if (ARV_IS_GC_INTEGER(node)) return KvxFeatureDataInt;
    if (ARV_IS_GC_STRING(node)) return KvxFeatureDataString;
    if (ARV_IS_GC_REGISTER(node)) return KvxFeatureDataRaw;
    // Such a node can still be listed and described, but no typed call asks for this code, so each
    // of them answers KvxErrorWrongType for it.
    return KvxFeatureDataUnknown;
}

namespace {

// Calls visit(node) for every GenICam node below `parent`, in the document's order.
template <typename Visit>
void EachNode(ArvDomNode* parent, Visit&& visit) {
    // A node is visited before its children, which gives the document's order.
    for (ArvDomNode* child = arv_dom_node_get_first_child(parent); child;
         child = arv_dom_node_get_next_sibling(child)) {
        // Other DOM nodes, such as text, are skipped together with whatever lies below them.
        if (!ARV_IS_GC_NODE(child)) continue;
        visit(ARV_GC_NODE(child));
        EachNode(child, visit);
    }
}

// An enumeration's entries are its values and a port the way to the device: neither is a feature.
bool IsFeature(ArvGcNode* node) {
    // The filter works by exclusion: any other feature node passes, even one TypeCodeOf has no
    // type for.
    return ARV_IS_GC_FEATURE_NODE(node) && !ARV_IS_GC_CATEGORY(node) && !ARV_IS_GC_ENUM_ENTRY(node) &&
           !ARV_IS_GC_PORT(node);
}

}  // namespace

// Builds listed_ in three passes that share `walked`: the tree below Root, then the categories
// nobody holds, then the features left over. Each feature is thus listed once, under the category
// that reached it first; a feature in both Root's tree and a separate category keeps its path in
// Root's tree.
GenicamFeatures::GenicamFeatures(ArvGc* genicam, TextPool& texts) : genicam_(genicam), texts_(texts) {
    std::set<ArvGcNode*> walked;
    // Root's own path is empty so that its subcategories become "/Name" and not "//Name". Collect
    // writes "/" for the features directly in it.
    Collect("Root", "", walked);
    ArvDomNode* description = ARV_DOM_NODE(arv_dom_document_get_document_element(ARV_DOM_DOCUMENT(genicam_)));
    if (description == nullptr) return;
    // Categories that no category holds stand beside Root, each a path of its own.
    std::set<std::string> held;
    // The held names are gathered over the whole document before any category is judged, because a
    // category may be held by one that comes later. Names are compared, not nodes, since a
    // category lists its members by name.
    EachNode(description, [&](ArvGcNode* node) {
        if (!ARV_IS_GC_CATEGORY(node)) return;
        for (const GSList* item = arv_gc_category_get_features(ARV_GC_CATEGORY(node)); item; item = item->next)
            held.insert(static_cast<const char*>(item->data));
    });
    EachNode(description, [&](ArvGcNode* node) {
        if (!ARV_IS_GC_CATEGORY(node)) return;
        const char* name = arv_gc_feature_node_get_name(ARV_GC_FEATURE_NODE(node));
        // A Root that no category holds gets here as well, but the first pass has already put it
        // in `walked`, so Collect returns at once and no "/Root" path appears.
        if (name != nullptr && held.count(name) == 0) Collect(name, std::string("/") + name, walked);
    });
    // Every other feature node, in no category, in the document's order.
    const char* none = texts_.Intern("");
    EachNode(description, [&](ArvGcNode* node) {
        // IsFeature comes first so that only features enter `walked`; the insert then both tests
        // for a node already listed and marks this one. The empty category tells these apart from
        // the features directly in Root, which have "/".
        if (IsFeature(node) && walked.insert(node).second) listed_.push_back({ARV_GC_FEATURE_NODE(node), none});
    });
}

// Walks one category depth first, in the order of its own list, and extends the path on the way
// down: from "/A", a subcategory B is collected with "/A/B". The path has to be the category's
// own, not its parent's.
void GenicamFeatures::Collect(const char* categoryName, const std::string& path, std::set<ArvGcNode*>& walked) {
    ArvGcNode* category = arv_gc_get_node(genicam_, categoryName);
    // A category listed twice, or inside itself, is walked once.
    if (category == nullptr || !ARV_IS_GC_CATEGORY(category) || !walked.insert(category).second) return;
    // Interned once per category; all features listed directly in it share this pointer.
    const char* categoryText = texts_.Intern(path.empty() ? "/" : path);
    for (const GSList* item = arv_gc_category_get_features(ARV_GC_CATEGORY(category)); item; item = item->next) {
        const char* name = static_cast<const char*>(item->data);
        ArvGcNode* node = arv_gc_get_node(genicam_, name);
        // A category can name a node that the document does not define, or one that is no feature;
        // it is passed over and the rest of the list still counts.
        if (node == nullptr || !ARV_IS_GC_FEATURE_NODE(node)) continue;
        if (ARV_IS_GC_CATEGORY(node)) {
            // Repeats need no test here, as the callee checks `walked` itself. The first path to a
            // category is the one that stays.
            Collect(name, path + "/" + name, walked);
        } else if (walked.insert(node).second) {
            listed_.push_back({ARV_GC_FEATURE_NODE(node), categoryText});
        }
    }
}

// Looks in the whole node map, not in listed_, so a category or an enumeration entry is found by
// its name too. The typed calls then turn it away by its type.
ArvGcFeatureNode* GenicamFeatures::Node(const char* name) {
    ArvGcNode* node = arv_gc_get_node(genicam_, name);
    return node != nullptr && ARV_IS_GC_FEATURE_NODE(node) ? ARV_GC_FEATURE_NODE(node) : nullptr;
}

// Decides whether a feature can be used now. KvxErrorInvalidAccess means the state was evaluated
// and forbids the use; any other failure means it could not be evaluated, a difference Access
// depends on. Use::Query asks only for an implemented and available node, so a read-only feature
// passes Read and Query but fails Write.
KvxError_t GenicamFeatures::Allows(ArvGcFeatureNode* node, Use use) {
    ArvError error;
    const bool implemented = arv_gc_feature_node_is_implemented(node, error.out());
    // The error is looked at before the answer after each question: evaluating a node may need the
    // device, and a failed read must not pass for a feature that is merely unavailable.
    if (error.failed()) return error.status();
    const bool available = implemented && arv_gc_feature_node_is_available(node, error.out());
    if (error.failed()) return error.status();
    if (!available) return KvxErrorInvalidAccess;
    const ArvGcAccessMode mode = arv_gc_feature_node_get_actual_access_mode(node);
    if (use == Use::Read && !CanRead(mode)) return KvxErrorInvalidAccess;
    if (use == Use::Write) {
        if (!CanWrite(mode)) return KvxErrorInvalidAccess;
        // The lock matters for writing alone; a locked feature can still be read and queried.
        const bool locked = arv_gc_feature_node_is_locked(node, error.out());
        if (error.failed()) return error.status();
        if (locked) return KvxErrorInvalidAccess;
    }
    return KvxErrorSuccess;
}

// Checks in a fixed order: absence, type, then access. A read-only integer written as a float
// therefore reports the wrong type, not the missing access. *node may be set although the status
// is a failure, so callers must go by the status.
KvxError_t GenicamFeatures::Resolve(const char* name, uint32_t type, Use use, ArvGcFeatureNode** node) {
    *node = Node(name);
    if (*node == nullptr) return KvxErrorNotFound;
    if (TypeCodeOf(ARV_GC_NODE(*node)) != type) return KvxErrorWrongType;
    return Allows(*node, use);
}

const char* GenicamFeatures::CategoryOf(ArvGcFeatureNode* node) {
    // A linear search through listed_. Nodes that were never listed, such as categories, get the
    // same empty text as features without a category.
    for (const Listed& l : listed_)
        if (l.node == node) return l.category;
    return texts_.Intern("");
}

// Describes a node of any type in any state. Unlike Allows, it does not ask whether the node is
// implemented, available or locked, so a feature that cannot be used now still has its
// description.
KvxFeatureInfo GenicamFeatures::Describe(ArvGcFeatureNode* node, const char* category) {
    KvxFeatureInfo info = {};
    const uint32_t type = TypeCodeOf(ARV_GC_NODE(node));
    info.name = texts_.Intern(arv_gc_feature_node_get_name(node));
    info.category = category;
    info.displayName = texts_.Intern(arv_gc_feature_node_get_display_name(node));
    info.tooltip = texts_.Intern(arv_gc_feature_node_get_tooltip(node));
    info.description = texts_.Intern(arv_gc_feature_node_get_description(node));
    // Anything not marked custom counts as standard, an undefined name space included.
    info.sfncNamespace =
        texts_.Intern(arv_gc_feature_node_get_name_space(node) == ARV_GC_NAME_SPACE_CUSTOM ? "Custom" : "Standard");
    // Unit and representation exist for integers and floats alone. For other types the unit stays
    // null, so Intern must accept a null pointer.
    const char* unit = nullptr;
    ArvGcRepresentation representation = ARV_GC_REPRESENTATION_UNDEFINED;
    if (type == KvxFeatureDataInt) {
        unit = arv_gc_integer_get_unit(ARV_GC_INTEGER(node));
        representation = arv_gc_integer_get_representation(ARV_GC_INTEGER(node));
    } else if (type == KvxFeatureDataFloat) {
        unit = arv_gc_float_get_unit(ARV_GC_FLOAT(node));
        representation = arv_gc_float_get_representation(ARV_GC_FLOAT(node));
    }
    info.unit = texts_.Intern(unit);
    info.representation = texts_.Intern(RepresentationName(representation));
    info.featureDataType = type;
    const ArvGcAccessMode mode = arv_gc_feature_node_get_actual_access_mode(node);
    info.featureFlags = (CanRead(mode) ? kFlagReadable : 0) | (CanWrite(mode) ? kFlagWritable : 0);
    info.visibility = VisibilityCode(arv_gc_feature_node_get_visibility(node));
    // Having the selector interface is not enough: the node must also select something. Selected
    // applies the same test, so this flag tells in advance whether that call will be refused for
    // its type.
    info.hasSelectedFeatures =
        static_cast<KvxBool_t>(ARV_IS_GC_SELECTOR(node) && arv_gc_selector_is_selector(ARV_GC_SELECTOR(node)));
    return info;
}

KvxError_t GenicamFeatures::List(std::vector<KvxFeatureInfo>* features) {
    features->clear();
    // The order and the categories were settled in the constructor; the rest is asked of the nodes
    // again at each call, so access flags can differ between two lists.
    for (const Listed& l : listed_) features->push_back(Describe(l.node, l.category));
    return KvxErrorSuccess;
}

KvxError_t GenicamFeatures::Info(const char* name, KvxFeatureInfo* info) {
    ArvGcFeatureNode* node = Node(name);
    if (node == nullptr) return KvxErrorNotFound;
    *info = Describe(node, CategoryOf(node));
    return KvxErrorSuccess;
}

KvxError_t GenicamFeatures::Selected(const char* name, std::vector<KvxFeatureInfo>* features) {
    ArvGcFeatureNode* node = Node(name);
    if (node == nullptr) return KvxErrorNotFound;
    if (!ARV_IS_GC_SELECTOR(node) || !arv_gc_selector_is_selector(ARV_GC_SELECTOR(node))) return KvxErrorWrongType;
    // Cleared only after both checks, so a refused call leaves the caller's vector as it was.
    features->clear();
    for (const GSList* item = arv_gc_selector_get_selected_features(ARV_GC_SELECTOR(node)); item; item = item->next) {
        ArvGcFeatureNode* selected = ARV_GC_FEATURE_NODE(item->data);
        features->push_back(Describe(selected, CategoryOf(selected)));
    }
    return KvxErrorSuccess;
}

KvxError_t GenicamFeatures::Access(const char* name, bool* readable, bool* writable) {
    ArvGcFeatureNode* node = Node(name);
    if (node == nullptr) return KvxErrorNotFound;
    // Both uses are evaluated before anything is written to the outputs. For an available
    // read-only node, read succeeds and write gives KvxErrorInvalidAccess, which becomes readable
    // true, writable false. An unavailable node gives false for both and still returns success.
    const KvxError_t read = Allows(node, Use::Read);
    const KvxError_t write = Allows(node, Use::Write);
    // A node whose state cannot be evaluated (the device gone) reports that instead.
    for (KvxError_t status : {read, write})
        if (status != KvxErrorSuccess && status != KvxErrorInvalidAccess) return status;
    *readable = read == KvxErrorSuccess;
    *writable = write == KvxErrorSuccess;
    return KvxErrorSuccess;
}

// --- The shapes of every typed call ----------------------------------------------------------------

namespace {

// These casts assume a node whose type was checked: they are applied to nodes that have passed
// Resolve.
ArvGcInteger* AsInteger(ArvGcFeatureNode* node) { return ARV_GC_INTEGER(node); }
ArvGcFloat* AsFloat(ArvGcFeatureNode* node) { return ARV_GC_FLOAT(node); }
ArvGcString* AsString(ArvGcFeatureNode* node) { return ARV_GC_STRING(node); }
ArvGcRegister* AsRegister(ArvGcFeatureNode* node) { return ARV_GC_REGISTER(node); }

// Carries two limits as one value, so that ReadNode can hand over both or neither.
template <typename T>
struct Bounds {
    T min, max;
};

// read(node, GError**) gives a value; *out changes only on success.
template <typename Value, typename Read>
KvxError_t ReadNode(ArvGcFeatureNode* node, Value* out, Read&& read) {
    // The value goes into a local first because what Aravis returns along with an error is no
    // result.
    ArvError error;
    const Value value = read(node, error.out());
    if (error.failed()) return error.status();
    *out = value;
    return KvxErrorSuccess;
}

// act(node, GError**) writes or reads into a buffer of the caller's; the status is its error's.
template <typename Act>
KvxError_t Apply(ArvGcFeatureNode* node, Act&& act) {
    ArvError error;
    act(node, error.out());
    return error.status();
}

// Maximum is not asked for once the minimum has failed: GLib does not allow a second error to be
// set over a first. The 0 put in its place is not seen by anyone, since ReadNode drops the value
// when there is an error.
Bounds<int64_t> IntBounds(ArvGcFeatureNode* node, GError** e) {
    const int64_t low = arv_gc_integer_get_min(AsInteger(node), e);
    return {low, *e ? 0 : arv_gc_integer_get_max(AsInteger(node), e)};
}
int64_t IntIncrementOf(ArvGcFeatureNode* node, GError** e) { return arv_gc_integer_get_inc(AsInteger(node), e); }
Bounds<double> FloatBounds(ArvGcFeatureNode* node, GError** e) {
    const double low = arv_gc_float_get_min(AsFloat(node), e);
    return {low, *e ? 0.0 : arv_gc_float_get_max(AsFloat(node), e)};
}
int64_t MaxLengthOf(ArvGcFeatureNode* node, GError** e) { return arv_gc_string_get_max_length(AsString(node), e); }
uint64_t LengthOf(ArvGcFeatureNode* node, GError** e) { return arv_gc_register_get_length(AsRegister(node), e); }

// The check of *e between the two questions keeps the second from running with an error already
// set. An entry the device does not implement is simply unavailable, without an error.
bool EntryAvailable(ArvGcFeatureNode* entry, GError** e) {
    const bool implemented = arv_gc_feature_node_is_implemented(entry, e);
    return implemented && !*e && arv_gc_feature_node_is_available(entry, e);
}

// Saturates instead of wrapping: -1 becomes 0 and 5000000000 becomes 4294967295.
uint32_t Clamp32(int64_t value) {
    return value < 0 ? 0 : value > int64_t{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(value);
}

}  // namespace

// The common path of the calls that read one value: Resolve finds and checks the node, ReadNode
// reads it. *out keeps its old content on any failure, whether in the lookup, the access check or
// the read.
template <typename Value, typename Read>
KvxError_t GenicamFeatures::Fetch(const char* name, uint32_t type, Use use, Value* out, Read&& read) {
    ArvGcFeatureNode* node;
    const KvxError_t status = Resolve(name, type, use, &node);
    return status != KvxErrorSuccess ? status : ReadNode(node, out, read);
}

// --- Integer and Float ----------------------------------------------------------------------------

KvxError_t GenicamFeatures::IntGet(const char* name, int64_t* value) {
    return Fetch(name, KvxFeatureDataInt, Use::Read, value,
                 [](ArvGcFeatureNode* node, GError** e) { return arv_gc_integer_get_value(AsInteger(node), e); });
}

KvxError_t GenicamFeatures::IntSet(const char* name, int64_t value) {
    ArvGcFeatureNode* node;
    // From here each step runs only while the status is still success, so `node` is not used
    // unless Resolve accepted it.
    KvxError_t status = Resolve(name, KvxFeatureDataInt, Use::Write, &node);
    Bounds<int64_t> bounds = {};
    int64_t inc = 1;
    // Limits and increment are read at each write because in GenICam they can depend on other
    // features, as the largest width can on the offset.
    if (status == KvxErrorSuccess) status = ReadNode(node, &bounds, IntBounds);
    if (status == KvxErrorSuccess) status = ReadNode(node, &inc, IntIncrementOf);
    if (status != KvxErrorSuccess) return status;
    // This test must stay ahead of the next one, whose unsigned subtraction needs a value that is
    // not below the minimum.
    if (value < bounds.min || value > bounds.max) return KvxErrorInvalidValue;
    // Steps count from the minimum: with min 16 and inc 8, 40 passes (24 % 8 = 0) and 42 is
    // refused (26 % 8 = 2). The subtraction is unsigned because the distance can exceed int64_t,
    // for example from INT64_MIN to INT64_MAX. An increment of 1 or less sets no grid and would be
    // unfit as a divisor at 0.
    if (inc > 1 && (static_cast<uint64_t>(value) - static_cast<uint64_t>(bounds.min)) % static_cast<uint64_t>(inc) != 0)
        return KvxErrorInvalidValue;
    return Apply(node, [value](ArvGcFeatureNode* n, GError** e) { arv_gc_integer_set_value(AsInteger(n), value, e); });
}

KvxError_t GenicamFeatures::IntRange(const char* name, int64_t* min, int64_t* max) {
    Bounds<int64_t> bounds = {};
    // Use::Query asks for neither read nor write access, so the range of a locked feature can be
    // had as well.
    const KvxError_t status = Fetch(name, KvxFeatureDataInt, Use::Query, &bounds, IntBounds);
    if (status == KvxErrorSuccess) *min = bounds.min, *max = bounds.max;
    return status;
}

KvxError_t GenicamFeatures::IntIncrement(const char* name, int64_t* increment) {
    return Fetch(name, KvxFeatureDataInt, Use::Query, increment, IntIncrementOf);
}

KvxError_t GenicamFeatures::FloatGet(const char* name, double* value) {
    return Fetch(name, KvxFeatureDataFloat, Use::Read, value,
                 [](ArvGcFeatureNode* node, GError** e) { return arv_gc_float_get_value(AsFloat(node), e); });
}

// Unlike IntSet, this checks the range but not the increment: a value between two steps goes on to
// Aravis as it is.
KvxError_t GenicamFeatures::FloatSet(const char* name, double value) {
    ArvGcFeatureNode* node;
    KvxError_t status = Resolve(name, KvxFeatureDataFloat, Use::Write, &node);
    Bounds<double> bounds = {};
    if (status == KvxErrorSuccess) status = ReadNode(node, &bounds, FloatBounds);
    if (status != KvxErrorSuccess) return status;
    // NaN needs its own test, as it compares false with both limits and would pass them.
    if (std::isnan(value) || value < bounds.min || value > bounds.max) return KvxErrorInvalidValue;
    return Apply(node, [value](ArvGcFeatureNode* n, GError** e) { arv_gc_float_set_value(AsFloat(n), value, e); });
}

KvxError_t GenicamFeatures::FloatRange(const char* name, double* min, double* max) {
    Bounds<double> bounds = {};
    const KvxError_t status = Fetch(name, KvxFeatureDataFloat, Use::Query, &bounds, FloatBounds);
    if (status == KvxErrorSuccess) *min = bounds.min, *max = bounds.max;
    return status;
}

KvxError_t GenicamFeatures::FloatIncrement(const char* name, bool* has, double* increment) {
    double inc = 0.0;
    const KvxError_t status =
        Fetch(name, KvxFeatureDataFloat, Use::Query, &inc,
              [](ArvGcFeatureNode* node, GError** e) { return arv_gc_float_get_inc(AsFloat(node), e); });
    if (status != KvxErrorSuccess) return status;
    // Aravis answers G_MINDOUBLE for a node without an increment.
    *has = inc > G_MINDOUBLE;
    *increment = *has ? inc : 0.0;
    return KvxErrorSuccess;
}

// --- Enumeration ----------------------------------------------------------------------------------

ArvGcFeatureNode* GenicamFeatures::Entry(ArvGcFeatureNode* enumeration, const char* entryName) {
    // Compares whole names, case included. The entry's state is not looked at; callers that care
    // about availability ask for it themselves.
    for (ArvGcFeatureNode* entry : EntriesOf(enumeration)) {
        const char* name = arv_gc_feature_node_get_name(entry);
        if (name != nullptr && std::strcmp(name, entryName) == 0) return entry;
    }
    return nullptr;
}

KvxError_t GenicamFeatures::EnumGet(const char* name, const char** entry) {
    // Starts as null and can still be null after a successful read, so the status alone does not
    // prove there is an entry.
    const char* value = nullptr;
    const KvxError_t status =
        Fetch(name, KvxFeatureDataEnum, Use::Read, &value, [](ArvGcFeatureNode* node, GError** e) {
            return arv_gc_enumeration_get_string_value(ARV_GC_ENUMERATION(node), e);
        });
    if (status != KvxErrorSuccess) return status;
    if (value == nullptr) return KvxErrorInvalidValue;  // the camera's value matches no entry
    *entry = texts_.Intern(value);
    return KvxErrorSuccess;
}

KvxError_t GenicamFeatures::EnumSet(const char* name, const char* entryName) {
    ArvGcFeatureNode* node;
    KvxError_t status = Resolve(name, KvxFeatureDataEnum, Use::Write, &node);
    if (status != KvxErrorSuccess) return status;
    ArvGcFeatureNode* entry = Entry(node, entryName);
    // Stays false when the name matches no entry, so an unknown entry and an unavailable one both
    // end in KvxErrorInvalidValue. If the availability cannot be evaluated, that error is returned
    // instead, before this flag is looked at.
    bool available = false;
    if (entry != nullptr) status = ReadNode(entry, &available, EntryAvailable);
    if (status != KvxErrorSuccess) return status;
    if (!available) return KvxErrorInvalidValue;
    return Apply(node, [entryName](ArvGcFeatureNode* n, GError** e) {
        arv_gc_enumeration_set_string_value(ARV_GC_ENUMERATION(n), entryName, e);
    });
}

KvxError_t GenicamFeatures::EnumEntries(const char* name, std::vector<const char*>* entries) {
    ArvGcFeatureNode* node;
    KvxError_t status = Resolve(name, KvxFeatureDataEnum, Use::Query, &node);
    if (status != KvxErrorSuccess) return status;
    // The old content goes only once the node is accepted. An error at a later entry ends the loop
    // early, so the list is complete only if the status is success.
    entries->clear();
    for (ArvGcFeatureNode* entry : EntriesOf(node)) {
        // Entries unavailable now are listed too (KvxFeatureEnumIsAvailable tells); an entry the
        // device does not implement is not one of its entries at all.
        ArvError error;
        const bool implemented = arv_gc_feature_node_is_implemented(entry, error.out());
        if (error.failed()) return error.status();
        if (implemented) entries->push_back(texts_.Intern(arv_gc_feature_node_get_name(entry)));
    }
    return KvxErrorSuccess;
}

KvxError_t GenicamFeatures::EnumIsAvailable(const char* name, const char* entryName, bool* available) {
    ArvGcFeatureNode* node;
    const KvxError_t status = Resolve(name, KvxFeatureDataEnum, Use::Query, &node);
    if (status != KvxErrorSuccess) return status;
    ArvGcFeatureNode* entry = Entry(node, entryName);
    // An unknown name is an error here and not merely "unavailable"; *available is then left
    // alone.
    return entry == nullptr ? KvxErrorInvalidValue : ReadNode(entry, available, EntryAvailable);
}

// Translates a name to its number without asking whether the entry can be selected now. The
// enumeration itself must be available.
KvxError_t GenicamFeatures::EnumAsInt(const char* name, const char* entryName, int64_t* value) {
    ArvGcFeatureNode* node;
    const KvxError_t status = Resolve(name, KvxFeatureDataEnum, Use::Query, &node);
    if (status != KvxErrorSuccess) return status;
    ArvGcFeatureNode* entry = Entry(node, entryName);
    return entry == nullptr ? KvxErrorInvalidValue : ReadNode(entry, value, [](ArvGcFeatureNode* n, GError** e) {
        return arv_gc_enum_entry_get_value(ARV_GC_ENUM_ENTRY(n), e);
    });
}

KvxError_t GenicamFeatures::EnumAsString(const char* name, int64_t value, const char** entryName) {
    ArvGcFeatureNode* node;
    KvxError_t status = Resolve(name, KvxFeatureDataEnum, Use::Query, &node);
    if (status != KvxErrorSuccess) return status;
    // If two entries share a value, the first in the node map's order gives the name. As in
    // EnumAsInt, an entry unavailable now still counts.
    for (ArvGcFeatureNode* entry : EntriesOf(node)) {
        ArvError error;
        const int64_t entryValue = arv_gc_enum_entry_get_value(ARV_GC_ENUM_ENTRY(entry), error.out());
        if (error.failed()) return error.status();
        if (entryValue == value) {
            *entryName = texts_.Intern(arv_gc_feature_node_get_name(entry));
            return KvxErrorSuccess;
        }
    }
    return KvxErrorInvalidValue;
}

// --- String, Boolean, Command, Register -----------------------------------------------------------

KvxError_t GenicamFeatures::StringGet(const char* name, std::string* value) {
    const char* read = nullptr;
    const KvxError_t status =
        Fetch(name, KvxFeatureDataString, Use::Read, &read,
              [](ArvGcFeatureNode* node, GError** e) { return arv_gc_string_get_value(AsString(node), e); });
    // A null pointer must not reach std::string::assign, so it becomes an empty string. The assign
    // copies the text, which makes the caller's value independent of the node.
    if (status == KvxErrorSuccess) value->assign(read ? read : "");
    return status;
}

KvxError_t GenicamFeatures::StringSet(const char* name, const char* value) {
    ArvGcFeatureNode* node;
    KvxError_t status = Resolve(name, KvxFeatureDataString, Use::Write, &node);
    int64_t maxLength = 0;
    if (status == KvxErrorSuccess) status = ReadNode(node, &maxLength, MaxLengthOf);
    if (status != KvxErrorSuccess) return status;
    // Counts bytes without the terminator, and the limit itself is allowed: with a maximum of 16,
    // a text of 16 bytes passes and one of 17 is refused.
    if (static_cast<int64_t>(std::strlen(value)) > maxLength) return KvxErrorInvalidValue;
    return Apply(node, [value](ArvGcFeatureNode* n, GError** e) { arv_gc_string_set_value(AsString(n), value, e); });
}

KvxError_t GenicamFeatures::StringMaxLength(const char* name, uint32_t* length) {
    // Aravis gives a signed 64-bit length, so it is fetched at that width and clamped to the
    // caller's 32 bits afterwards.
    int64_t maxLength = 0;
    const KvxError_t status = Fetch(name, KvxFeatureDataString, Use::Query, &maxLength, MaxLengthOf);
    if (status == KvxErrorSuccess) *length = Clamp32(maxLength);
    return status;
}

KvxError_t GenicamFeatures::BoolGet(const char* name, bool* value) {
    return Fetch(name, KvxFeatureDataBool, Use::Read, value, [](ArvGcFeatureNode* node, GError** e) -> bool {
        return arv_gc_boolean_get_value(ARV_GC_BOOLEAN(node), e);
    });
}

KvxError_t GenicamFeatures::BoolSet(const char* name, bool value) {
    ArvGcFeatureNode* node;
    // Access is all there is to check: unlike the numeric setters, a bool has no range or step.
    const KvxError_t status = Resolve(name, KvxFeatureDataBool, Use::Write, &node);
    return status != KvxErrorSuccess ? status : Apply(node, [value](ArvGcFeatureNode* n, GError** e) {
        arv_gc_boolean_set_value(ARV_GC_BOOLEAN(n), value, e);
    });
}

KvxError_t GenicamFeatures::CommandRun(const char* name) {
    ArvGcFeatureNode* node;
    // Running counts as a write, so a command that is locked or unavailable is refused before
    // anything is sent to the device.
    const KvxError_t status = Resolve(name, KvxFeatureDataCommand, Use::Write, &node);
    return status != KvxErrorSuccess
               ? status
               : Apply(node, [](ArvGcFeatureNode* n, GError** e) { arv_gc_command_execute(ARV_GC_COMMAND(n), e); });
}

KvxError_t GenicamFeatures::CommandIsDone(const char* name, bool* done) {
    ArvGcFeatureNode* node;
    // Use::Query and not Use::Read, because a command is commonly write-only and would fail a read
    // check.
    KvxError_t status = Resolve(name, KvxFeatureDataCommand, Use::Query, &node);
    // Aravis runs a command by writing its register and tells nothing of its completion.
    if (status == KvxErrorSuccess) *done = true;
    return status;
}

KvxError_t GenicamFeatures::RawGet(const char* name, std::vector<char>* bytes) {
    ArvGcFeatureNode* node;
    KvxError_t status = Resolve(name, KvxFeatureDataRaw, Use::Read, &node);
    uint64_t length = 0;
    // The register's own length sizes the buffer, so it has to be known before the read.
    if (status == KvxErrorSuccess) status = ReadNode(node, &length, LengthOf);
    if (status != KvxErrorSuccess) return status;
    std::vector<char> read(length, '\0');
    status = Apply(
        node, [&](ArvGcFeatureNode* n, GError** e) { arv_gc_register_get(AsRegister(n), read.data(), length, e); });
    // Bytes are read into a local vector and swapped in only on success; a failed read leaves the
    // caller's bytes and their count as they were.
    if (status == KvxErrorSuccess) bytes->swap(read);
    return status;
}

KvxError_t GenicamFeatures::RawSet(const char* name, const char* bytes, uint32_t length) {
    ArvGcFeatureNode* node;
    KvxError_t status = Resolve(name, KvxFeatureDataRaw, Use::Write, &node);
    uint64_t registerLength = 0;
    if (status == KvxErrorSuccess) status = ReadNode(node, &registerLength, LengthOf);
    if (status != KvxErrorSuccess) return status;
    // The length must match exactly; nothing is padded or cut. For a register of 8 bytes, both 4
    // and 9 are refused.
    if (length != registerLength) return KvxErrorInvalidValue;
    return Apply(node, [&](ArvGcFeatureNode* n, GError** e) { arv_gc_register_set(AsRegister(n), bytes, length, e); });
}

KvxError_t GenicamFeatures::RawLength(const char* name, uint32_t* length) {
    uint64_t registerLength = 0;
    // Asks for the length without read access, so the size for RawSet can be learned for a
    // write-only register too.
    const KvxError_t status = Fetch(name, KvxFeatureDataRaw, Use::Query, &registerLength, LengthOf);
    if (status == KvxErrorSuccess)
        *length = registerLength > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(registerLength);
    return status;
}

}  // namespace kvxarv
