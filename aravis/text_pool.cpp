// text_pool.cpp - interned texts.
#include "aravis/text_pool.h"

namespace kvxarv {

const char* TextPool::Intern(const char* text) { return Intern(std::string(text ? text : "")); }

const char* TextPool::Intern(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A std::set never moves its elements, so the pointer survives later insertions; a duplicate
    // yields the existing copy.
    return texts_.insert(text).first->c_str();
}

}  // namespace kvxarv
