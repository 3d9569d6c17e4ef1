#include "pixels/row_path.h"

namespace imaging {
namespace {

bool ProcessorHasAvx2() {
#ifdef ZC9_AVX2_CODE
  static const bool kHas = __builtin_cpu_supports("avx2");
  return kHas;
#else
  return false;
#endif
}

bool ProcessorHasAvx512() {
#ifdef ZC9_AVX2_CODE
  static const bool kHas = ProcessorHasAvx2() && __builtin_cpu_supports("avx512f") &&
                           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return kHas;
#else
  return false;
#endif
}

}  // namespace

bool RowPathAvailable(RowPath path) {
  switch (path) {
    case RowPath::kAvx2:
      return ProcessorHasAvx2();
    case RowPath::kAvx512:
      return ProcessorHasAvx512();
    case RowPath::kBest:
    case RowPath::kScalar:
      break;
  }
  return true;
}

bool UseAvx2(RowPath path) { return path != RowPath::kScalar && ProcessorHasAvx2(); }

bool UseAvx512(RowPath path) {
  return (path == RowPath::kBest || path == RowPath::kAvx512) && ProcessorHasAvx512();
}

}  // namespace imaging
