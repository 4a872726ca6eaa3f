// Test support: every byte mask checked in its plain form and, where it is built, its vector
// form, over the same table.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace reelwright::testing {

// Expects each of `forms` (name, mask function) to give `expected` for `bytes`.
template <class Mask, class Forms>
void checkForms(const Forms& forms, const std::string& bytes, Mask expected) {
  for (const auto& [name, form] : forms) {
    SCOPED_TRACE(name);
    EXPECT_EQ(form(bytes.data()), expected);
  }
}

}  // namespace reelwright::testing
