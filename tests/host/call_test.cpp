#include "src/framework/call.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

namespace quorvane::framework {
namespace {

using nlohmann::json;

void drain_main_context() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// When no thread runs the main loop (before it starts, or once it has ended), an answer given on
// a worker thread waits in the main context; it never reaches the page from the worker.
TEST(CallAnswer, FromAWorkerIsDeliveredOnTheMainThreadOnly) {
  drain_main_context();
  const auto main_thread = std::this_thread::get_id();
  std::thread::id delivered_on;
  int deliveries = 0;
  auto call =
      std::make_unique<Call>("x", json::object(), false, "main", [&](bool ok, const json& value) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(value, 7);
        delivered_on = std::this_thread::get_id();
        ++deliveries;
      });
  std::thread([&call] {
    call->resolve(7);
    call.reset();
  }).join();
  EXPECT_EQ(deliveries, 0);
  drain_main_context();
  EXPECT_EQ(deliveries, 1);
  EXPECT_EQ(delivered_on, main_thread);
}

}  // namespace
}  // namespace quorvane::framework
