/*
 * Checks the process-wide configuration against a constant table that pairs a test with a message,
 * and ends the run at the first match. An input that selects two such features is told only about
 * the entry that stands earlier.
 */
#include "driver/feature_availability.hpp"

#include <string_view>

#include "driver/state/config.hpp"
#include "driver/state/error_stop.hpp"
#include "frame/io.hpp"

namespace {

using namespace std::literals;

struct missing_feature {
  // A plain function pointer, so the lambdas in the table can capture nothing and decide from the
  // configuration passed in.
  bool (*selected)(const config_state& c);
  const char* line;
};

// ---------------------------------------------------------------------------
// Features not available in this build. Remove an entry when its feature
// lands.
// ---------------------------------------------------------------------------
constexpr missing_feature missing_features[] = {
    {[](const config_state& c) { return c.ITYPE == 6; },
     "Error in input file: itype = 6 (influxing) is not available in this build."},
    {[](const config_state& c) { return c.VARDEPTH == 1 || c.VARDEPTH == 2; },
     "Error in input file: vardepth = 1 or 2 (variable depth) is not available in this build."},
};

}  // namespace

void refuse_features_not_built(int unit) {
  for (const auto& feature : missing_features) {
    if (feature.selected(config())) {
      io::write_free(unit, feature.line);
      error_stop();
    }
  }
}
