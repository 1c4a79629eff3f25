// text_pool.h - texts handed out through the contract, kept at a stable address.
//
// Names, descriptions, entry names and record texts stay valid until the library is unloaded,
// also after their camera was closed: callers keep feature records across a close. Equal texts
// share one copy, so repeated listings do not grow the pool.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace kvxarv {

class TextPool {
public:
    // The pool's copy of `text` (null gives ""), valid for the life of the pool.
    const char* Intern(const char* text);
    const char* Intern(const std::string& text);

private:
    std::mutex mutex_;
    std::set<std::string> texts_;
};

}  // namespace kvxarv
