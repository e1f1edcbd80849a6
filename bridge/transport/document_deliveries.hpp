// Replies and events tied to the top-level document they belong to, on an engine that reports a
// new document (its commit) only after the document may already run and post.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// One web view's documents as the engine's events report them, and the work meant for one of
// them: dispatching a page's call, posting its reply, running an event's script. Between the
// start of a top-level navigation and the news of its commit, the engine may already show the
// next document: a script run or a message posted then reaches that one. So work for a document
// waits while a navigation is under way and goes, when it has ended or committed, to the document
// it belongs to, or nowhere when that document is gone. Used on the loop's thread only.
class DocumentDeliveries {
 public:
  // At most this much work waits; beyond it the oldest is dropped (its page is leaving anyway).
  static constexpr std::size_t kMostHeld = 256;
  // A page that changes its address without end keeps only this many of its recent addresses.
  static constexpr std::size_t kRememberedAddresses = 64;
  // The longest a navigation holds work back. An engine may never report a navigation's end
  // (WebView2Feedback #420, #4579: NavigationCompleted that never comes); the backend reports
  // each navigation overdue this long after it started, and what waited for it goes then.
  static constexpr std::chrono::seconds kLongestHold{10};

  // Which document some work is for, fixed when it arrives.
  struct Ticket {
    std::uint64_t document = 0;
    // A navigation was under way: the sender may be the document it commits, whose commit the
    // engine had not reported yet (its messages are not ordered with its events).
    bool maybe_next = false;
    std::string sender;  // the sender's address; empty for work of the host's own
  };

  // What the engine reports. `id` is the engine's navigation id; a redirect keeps its id.
  void navigation_started(std::uint64_t id);
  void navigation_ended(std::uint64_t id);
  // kLongestHold has passed since `id` started: if it is still under way, it holds nothing back
  // any more (the document shown is still the one before it, as no commit was reported).
  void navigation_overdue(std::uint64_t id);
  void document_committed(std::uint64_t id, std::string address);
  // A fragment or history.pushState: the document stays.
  void address_changed(std::string address);
  // A new web view: nothing of the old one is delivered.
  void reset();

  // For a message from the top document at `sender`.
  [[nodiscard]] Ticket ticket_for(std::string_view sender) const;
  // For the host's own work on the document shown now (an event to its listeners).
  [[nodiscard]] Ticket current() const { return {document_, false, {}}; }

  // Runs `work` now, after the navigation under way, or never, as its document decides.
  void deliver(Ticket ticket, std::function<void()> work);

  [[nodiscard]] std::size_t held() const { return held_.size(); }

 private:
  [[nodiscard]] bool belongs(const Ticket& ticket) const;
  void release();

  std::uint64_t document_ = 0;
  std::vector<std::uint64_t> under_way_;
  std::deque<std::string> addresses_;  // of the current document, the latest first
  std::deque<std::string> previous_addresses_;  // of the document before it
  std::deque<std::pair<Ticket, std::function<void()>>> held_;
};

}  // namespace velmora
