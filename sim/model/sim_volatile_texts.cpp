// sim_volatile_texts.cpp - feature texts that die with the camera's close.
#include "sim/model/sim_volatile_texts.h"

#include <cstring>

namespace kvxsim {

namespace {

constexpr char kOverwritten = '\xDD';

}  // namespace

const char* VolatileTexts::Copy(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t size = std::strlen(text) + 1;
    copies_.emplace_back(new char[size]);
    std::memcpy(copies_.back().get(), text, size);
    return copies_.back().get();
}

void VolatileTexts::HandOut(KvxFeatureInfo& record) {
    for (const char** text : {&record.name, &record.category, &record.displayName, &record.tooltip, &record.description,
                              &record.sfncNamespace, &record.unit, &record.representation})
        *text = Copy(*text);
}

void VolatileTexts::Invalidate() {
    for (std::unique_ptr<char[]>& copy : copies_) {
        // Overwritten first, so that a reader without a memory checker sees the change as well.
        char* text = copy.get();
        std::memset(text, kOverwritten, std::strlen(text));
    }
    copies_.clear();
}

}  // namespace kvxsim
