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

}  // namespace

bool RowPathAvailable(RowPath path) { return path != RowPath::kAvx2 || ProcessorHasAvx2(); }

bool UseAvx2(RowPath path) { return path != RowPath::kScalar && ProcessorHasAvx2(); }

}  // namespace imaging
