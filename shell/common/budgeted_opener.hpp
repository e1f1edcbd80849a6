// The opener module as pages and the engine's hand-overs reach it: each "open" first spends from
// the hand-over budget of the top-level page and the caller.
#pragma once

#include "bridge/dispatch/command_module.hpp"
#include "bridge/dispatch/module_registry.hpp"
#include "shell/common/handover_budget.hpp"

#include <memory>

namespace velmora {

class BudgetedOpener final : public CommandModule {
 public:
  BudgetedOpener(std::shared_ptr<CommandModule> opener, std::shared_ptr<HandoverBudget> budget);

  [[nodiscard]] std::string_view name() const override { return opener_->name(); }
  // "open" with the budget spent, or refused with kOverBudgetText when it is spent; every other
  // command as the opener answers it.
  bool handle(CommandCall& call, Responder& responder) override;
  [[nodiscard]] std::string_view page_script() const override { return opener_->page_script(); }

 private:
  std::shared_ptr<CommandModule> opener_;
  std::shared_ptr<HandoverBudget> budget_;
};

inline constexpr std::string_view kOverBudgetText =
    "Command open refused: this page has handed 3 addresses to the system in the last 10 seconds, the most it may";

// Puts the registry's "shell" module, when it has one, behind the budget.
void put_opener_behind_budget(ModuleRegistry& modules, std::shared_ptr<HandoverBudget> budget);

}  // namespace velmora
