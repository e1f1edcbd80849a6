// The opener behind the hand-over budget.
#include "shell/common/budgeted_opener.hpp"

#include <stdexcept>
#include <utility>

namespace velmora {

BudgetedOpener::BudgetedOpener(std::shared_ptr<CommandModule> opener, std::shared_ptr<HandoverBudget> budget)
    : opener_(std::move(opener)), budget_(std::move(budget)) {
  if (!opener_ || !budget_) throw std::invalid_argument("the budgeted opener needs an opener and a budget");
}

bool BudgetedOpener::handle(CommandCall& call, Responder& responder) {
  // A call from the top-level document itself carries no separate top-level address.
  if (call.cmd == "open" && !budget_->spend(call.top_page_address.value_or(call.page_address), call.page_address)) {
    responder.reject_text(std::string(kOverBudgetText));
    return true;
  }
  return opener_->handle(call, responder);
}

void put_opener_behind_budget(ModuleRegistry& modules, std::shared_ptr<HandoverBudget> budget) {
  if (std::shared_ptr<CommandModule> opener = modules.shared("shell")) {
    modules.add(std::make_shared<BudgetedOpener>(std::move(opener), std::move(budget)));
  }
}

}  // namespace velmora
