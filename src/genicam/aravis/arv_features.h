#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "genicam/feature_link.h"

typedef struct _ArvCamera ArvCamera;  // NOLINT(modernize-use-using): as Aravis declares it

namespace genicam {

// The feature tree of an open camera through Aravis's GenICam node map.
// Every call takes `callMutex` (the link's, so features and frames take
// turns on the camera) and fails at once when `gone` says the camera has
// gone away.
std::unique_ptr<FeatureLink> MakeArvFeatures(ArvCamera* camera, std::recursive_mutex* callMutex,
                                             std::function<bool()> gone);

}  // namespace genicam
