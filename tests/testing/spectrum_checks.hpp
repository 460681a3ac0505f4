#pragma once
// Test support for the wave models: building an object with its console
// notices kept out of the test log, and comparing half spectra bin by bin.

#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "numerics/complex.hpp"

namespace testing_support {

// A new Model(args...) whose console lines are captured and dropped.
template <class Model, class... Args>
std::unique_ptr<Model> quiet(Args&&... args) {
  ::testing::internal::CaptureStdout();
  auto m = std::make_unique<Model>(std::forward<Args>(args)...);
  ::testing::internal::GetCapturedStdout();
  return m;
}

// Every bin of got within tol of want.
inline void expect_spectra_near(const std::vector<complex>& got,
                                const std::vector<complex>& want, double tol, const std::string& what) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t q = 0; q < got.size(); ++q)
    ASSERT_NEAR(std::abs(got[q] - want[q]), 0.0, tol) << what << ", bin " << q;
}

}  // namespace testing_support
