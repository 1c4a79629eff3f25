// sim_volatile_texts.h - feature record texts that live only while their camera is open.
//
// An SDK may hand out texts that belong to the open camera and die with its close. A camera
// configured with "volatileFeatureTexts" lists its features with texts of this kind, so that
// a caller who keeps such a pointer past the close reads overwritten, freed memory.
#pragma once

#include <memory>
#include <vector>

#include "sdk/kvx_api.h"

namespace kvxsim {

class VolatileTexts {
public:
    // Points every text of the record at a copy of its own, valid until Invalidate.
    void HandOut(KvxFeatureInfo& record);
    // Overwrites every copy handed out, then frees them.
    void Invalidate();

private:
    const char* Copy(const char* text);
    std::vector<std::unique_ptr<char[]>> copies_;
};

}  // namespace kvxsim
