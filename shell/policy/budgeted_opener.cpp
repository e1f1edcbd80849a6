// The opener behind the hand-over budget.
#include "shell/policy/budgeted_opener.hpp"

#include "bridge/opener/shell_module.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace velmora {

void put_opener_behind_budget(ModuleRegistry& modules, std::shared_ptr<HandoverBudget> budget) {
  if (!budget) throw std::invalid_argument("the opener's budget is missing");
  auto opener = std::dynamic_pointer_cast<ShellModule>(modules.shared("shell"));
  if (!opener) return;
  opener->set_admission([budget = std::move(budget)](const CommandCall& call) -> std::optional<std::string> {
    // A call from the top-level document itself carries no separate top-level address.
    if (budget->admit(call.top_page_address.value_or(call.page_address), call.page_address, call.user_activation)) {
      return std::nullopt;
    }
    return std::string(kOverBudgetText);
  });
}

}  // namespace velmora
