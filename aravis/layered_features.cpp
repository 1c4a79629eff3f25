// layered_features.cpp - the listing of two layered feature sets.
#include "aravis/layered_features.h"

namespace kvxarv {

KvxError_t LayeredFeatures::List(std::vector<KvxFeatureInfo>* features) {
    KvxError_t status = first_.List(features);
    if (status != KvxErrorSuccess) return status;
    std::vector<KvxFeatureInfo> beneath;
    status = second_.List(&beneath);
    if (status != KvxErrorSuccess) return status;
    for (const KvxFeatureInfo& info : beneath)
        if (!first_.Has(info.name)) features->push_back(info);
    return KvxErrorSuccess;
}

}  // namespace kvxarv
