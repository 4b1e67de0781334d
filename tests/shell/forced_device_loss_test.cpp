// The test hooks that lose the device on purpose: once at a poll, or every
// so many seconds, by the millisecond clock (also across its wrap), and what
// the environment variables accept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "shell/forced_device_loss.h"

namespace mossvale {
namespace {

// The polls (by their millisecond clock readings) at which a loss is due.
std::vector<std::uint32_t> due_at(ForcedDeviceLoss loss, const std::vector<std::uint32_t>& clock) {
  std::vector<std::uint32_t> due;
  for (const std::uint32_t now : clock) {
    if (loss.poll(now)) due.push_back(now);
  }
  return due;
}

TEST(ForcedDeviceLoss, OnceAtThePollNamed) {
  EXPECT_EQ(due_at(ForcedDeviceLoss(3, 0), {10, 20, 30, 40, 50}), (std::vector<std::uint32_t>{30}));
  EXPECT_TRUE(due_at(ForcedDeviceLoss(), {10, 20, 30}).empty());
}

TEST(ForcedDeviceLoss, EveryPeriodCountedFromTheFirstPollAndTheLastLoss) {
  ForcedDeviceLoss loss(0, 1000);
  EXPECT_EQ(due_at(loss, {500, 900, 1499, 1500, 1600, 2499, 2500, 9000}),
            (std::vector<std::uint32_t>{1500, 2500, 9000}));
  // Across the wrap of the 32-bit clock.
  EXPECT_EQ(due_at(ForcedDeviceLoss(0, 1000), {0xFFFFFF00u, 0xFFFFFFFFu, 0x000002E7u, 0x000002E8u}),
            (std::vector<std::uint32_t>{0x000002E8u}));
  ForcedDeviceLoss counted(0, 10);
  for (std::uint32_t now = 0; now <= 100; now += 5) counted.poll(now);
  EXPECT_EQ(counted.losses(), 10);
}

TEST(ForcedDeviceLoss, EnvironmentTakesOnlyPositiveNumbers) {
  struct Case {
    const char* at;
    const char* every;
    std::vector<std::uint32_t> due;  // over polls at 0, 250, 500, ... 2000 ms
  };
  const Case cases[] = {
      {nullptr, nullptr, {}},
      {"3", nullptr, {500}},
      {nullptr, "1", {1000, 2000}},
      {nullptr, "0.5", {500, 1000, 1500, 2000}},
      {"2", "1", {250, 1000, 2000}},
      {"0", "0", {}},
      {"-4", "-1", {}},
      {"3x", "1s", {}},
      {"", "", {}},
      {"nan", "inf", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.at ? c.at : "(unset)") + " / " + (c.every ? c.every : "(unset)"));
    c.at ? setenv("MOSSVALE_FORCE_DEVICE_LOSS", c.at, 1) : unsetenv("MOSSVALE_FORCE_DEVICE_LOSS");
    c.every ? setenv("MOSSVALE_FORCE_DEVICE_LOSS_EVERY", c.every, 1) : unsetenv("MOSSVALE_FORCE_DEVICE_LOSS_EVERY");
    std::vector<std::uint32_t> clock;
    for (std::uint32_t now = 0; now <= 2000; now += 250) clock.push_back(now);
    EXPECT_EQ(due_at(ForcedDeviceLoss::from_environment(), clock), c.due);
  }
  unsetenv("MOSSVALE_FORCE_DEVICE_LOSS");
  unsetenv("MOSSVALE_FORCE_DEVICE_LOSS_EVERY");
}

}  // namespace
}  // namespace mossvale
