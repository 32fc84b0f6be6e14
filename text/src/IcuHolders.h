// Each of ICU's objects is closed by its holder whatever way the code that opened it ends.
#pragma once

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <memory>

namespace qm {

struct CollatorCloser {
    void operator()(UCollator* icu) const { ucol_close(icu); }
};
struct ElementsCloser {
    void operator()(UCollationElements* elements) const { ucol_closeElements(elements); }
};
struct SetCloser {
    void operator()(USet* set) const { uset_close(set); }
};

using CollatorHolder = std::unique_ptr<UCollator, CollatorCloser>;
using ElementsHolder = std::unique_ptr<UCollationElements, ElementsCloser>;
using SetHolder = std::unique_ptr<USet, SetCloser>;

}  // namespace qm
