// Work for a document: now, after the navigation under way, or never.
#include "bridge/transport/document_deliveries.hpp"

#include <algorithm>
#include <cstdio>

namespace velmora {

void DocumentDeliveries::navigation_started(std::uint64_t id) {
  if (std::find(under_way_.begin(), under_way_.end(), id) == under_way_.end()) under_way_.push_back(id);
}

void DocumentDeliveries::navigation_ended(std::uint64_t id) {
  std::erase(under_way_, id);
  release();
}

void DocumentDeliveries::navigation_overdue(std::uint64_t id) {
  if (std::find(under_way_.begin(), under_way_.end(), id) == under_way_.end()) return;
  std::fputs("velmora: a navigation never ended; work held for it goes to the page shown\n", stderr);
  navigation_ended(id);
}

void DocumentDeliveries::document_committed(std::uint64_t id, std::string address) {
  ++document_;
  previous_addresses_ = std::move(addresses_);
  addresses_.clear();
  addresses_.push_front(std::move(address));
  // Once its commit is known, the new document is the one shown; only another start replaces it.
  std::erase(under_way_, id);
  release();
}

void DocumentDeliveries::address_changed(std::string address) {
  addresses_.push_front(std::move(address));
  if (addresses_.size() > kRememberedAddresses) addresses_.pop_back();
}

void DocumentDeliveries::reset() {
  ++document_;
  addresses_.clear();
  previous_addresses_.clear();
  under_way_.clear();
  held_.clear();
}

DocumentDeliveries::Ticket DocumentDeliveries::ticket_for(std::string_view sender) const {
  const auto known = [sender](const std::deque<std::string>& list) {
    return std::find(list.begin(), list.end(), sender) != list.end();
  };
  // A message of the document before, arriving after the engine reported the next one: it
  // belongs to no document shown. An address of neither is the current one's, not reported yet.
  if (document_ > 0 && !known(addresses_) && known(previous_addresses_)) {
    return {document_ - 1, false, std::string(sender)};
  }
  return {document_, !under_way_.empty(), std::string(sender)};
}

bool DocumentDeliveries::belongs(const Ticket& ticket) const {
  if (ticket.document == document_) return true;
  // The next document sent it before its commit reached us; a sender of the same address as the
  // document before is the same page of the same site either way.
  return ticket.maybe_next && document_ == ticket.document + 1 &&
         std::find(addresses_.begin(), addresses_.end(), ticket.sender) != addresses_.end();
}

void DocumentDeliveries::deliver(Ticket ticket, std::function<void()> work) {
  if (under_way_.empty()) {
    if (belongs(ticket)) work();
    return;
  }
  if (held_.size() >= kMostHeld) {
    held_.pop_front();
    std::fputs("velmora: dropped work for a page that navigates away: too much waited\n", stderr);
  }
  held_.emplace_back(std::move(ticket), std::move(work));
}

void DocumentDeliveries::release() {
  // Work may start a navigation, or deliver more: take the list first, and stop when one starts.
  while (under_way_.empty() && !held_.empty()) {
    auto [ticket, work] = std::move(held_.front());
    held_.pop_front();
    if (belongs(ticket)) work();
  }
}

}  // namespace velmora
