// The text of the fatal error that an operation raises, for tests that
// compare it; "(no fatal error)" when the operation returns.
#pragma once

#include <string>
#include <utility>

#include "util/fatal.h"

namespace pictorix::testing {

template <typename Operation>
std::string FatalText(Operation&& operation) {
  try {
    std::forward<Operation>(operation)();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "(no fatal error)";
}

}  // namespace pictorix::testing
