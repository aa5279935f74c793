/*
 * Stores hooks in one function-local list and calls each in subscription order.
 */
#include "platform/blocking.h"

#include <utility>
#include <vector>

namespace plat::blocking {
namespace {

std::vector<std::function<void()>>& Hooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

}  // namespace

void AboutToBlock() {
  for (const auto& hook : Hooks()) hook();
}

void Subscribe(std::function<void()> hook) {
  // Empty hooks are dropped, so running them never throws.
  if (hook) Hooks().push_back(std::move(hook));
}

}  // namespace plat::blocking
