// The opener as pages and the engine's hand-overs reach it: an "open" that would hand an address
// over is first admitted by the hand-over rule (handover_budget.hpp): a listener's fresh activation,
// or the budget of the top-level page and the caller.
#pragma once

#include "bridge/dispatch/module_registry.hpp"
#include "shell/policy/handover_budget.hpp"

#include <memory>
#include <string_view>

namespace velmora {

inline constexpr std::string_view kOverBudgetText =
    "Command open refused: this page has handed 3 addresses to the system in the last 10 seconds, the most it may";

// Puts the registry's "shell" module, when it has one, behind the budget: a call that passes its
// arguments and the scope takes the listener's activation or spends one hand-over, or is refused
// with kOverBudgetText when neither is left.
void put_opener_behind_budget(ModuleRegistry& modules, std::shared_ptr<HandoverBudget> budget);

}  // namespace velmora
