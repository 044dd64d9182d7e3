#include "common/random.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(SystemRandom, FillsAndDiffers) {
  const auto a = system_random().bytes(32);
  const auto b = system_random().bytes(32);
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_EQ(a->size(), 32u);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(system_random().bytes(0).value(), "");
}

}  // namespace
}  // namespace quillon
