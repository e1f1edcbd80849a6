// Work for a top-level document reaches that document, never the one after it, and a call that
// arrives before its document's commit is reported still reaches it.
#include "bridge/transport/document_deliveries.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

constexpr const char* kStationAddress = "https://station.example/";

// A document shown at the station's address, with the work delivered so far.
struct StationDocument {
  DocumentDeliveries deliveries;
  std::vector<std::string> done;
  StationDocument() {
    deliveries.navigation_started(1);
    deliveries.document_committed(1, kStationAddress);
    deliveries.navigation_ended(1);
  }
  void deliver(const DocumentDeliveries::Ticket& ticket, std::string name) {
    deliveries.deliver(ticket, [this, name] { done.push_back(name); });
  }
};

using DocumentSteps = std::function<void(DocumentDeliveries&)>;

// Work ticketed on the station's page, then what happens before it is delivered, then the
// navigation (if one started) is over: whether the work reached a document.
TEST(DocumentDeliveries, WorkReachesItsOwnDocumentOnlyWhateverHappensBetween) {
  const struct {
    const char* name;
    DocumentSteps before_ticket;
    const char* sender;
    DocumentSteps after_ticket;
    bool delivered;
  } kCases[] = {
      {"nothing happens", [](DocumentDeliveries&) {}, kStationAddress, [](DocumentDeliveries&) {}, true},
      {"pushState keeps the document", [](DocumentDeliveries&) {}, kStationAddress,
       [](DocumentDeliveries& d) { d.address_changed("https://station.example/route"); }, true},
      {"a pushState address not reported yet", [](DocumentDeliveries&) {}, "https://station.example/route",
       [](DocumentDeliveries&) {}, true},
      {"a navigation starts and commits a new document", [](DocumentDeliveries&) {}, kStationAddress,
       [](DocumentDeliveries& d) {
         d.navigation_started(2);
         d.document_committed(2, "https://elsewhere.example/");
       },
       false},
      {"a navigation starts and becomes a download", [](DocumentDeliveries&) {}, kStationAddress,
       [](DocumentDeliveries& d) {
         d.navigation_started(2);
         d.navigation_ended(2);
       },
       true},
      {"the next document calls before its commit is reported",
       [](DocumentDeliveries& d) { d.navigation_started(2); }, "https://station.example/next",
       [](DocumentDeliveries& d) { d.document_committed(2, "https://station.example/next"); }, true},
      {"the old document calls while the navigation is under way",
       [](DocumentDeliveries& d) { d.navigation_started(2); }, kStationAddress,
       [](DocumentDeliveries& d) { d.document_committed(2, "https://elsewhere.example/"); }, false},
      {"two documents later", [](DocumentDeliveries& d) { d.navigation_started(2); }, "https://station.example/next",
       [](DocumentDeliveries& d) {
         d.document_committed(2, "https://station.example/next");
         d.navigation_started(3);
         d.document_committed(3, "https://station.example/next");
       },
       false},
      {"the document before calls after the next one is reported",
       [](DocumentDeliveries& d) {
         d.navigation_started(2);
         d.document_committed(2, "https://station.example/next");
         d.navigation_ended(2);
       },
       kStationAddress, [](DocumentDeliveries&) {}, false},
      {"a new web view", [](DocumentDeliveries&) {}, kStationAddress, [](DocumentDeliveries& d) { d.reset(); }, false},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    StationDocument page;
    each.before_ticket(page.deliveries);
    const DocumentDeliveries::Ticket ticket = page.deliveries.ticket_for(each.sender);
    each.after_ticket(page.deliveries);
    page.deliver(ticket, "reply");
    EXPECT_EQ(page.done.size(), each.delivered ? 1u : 0u);
    EXPECT_EQ(page.deliveries.held(), 0u);
  }
}

// Between a navigation's start and the news of its commit, work waits: the engine may show the
// next document already, and a script run then would run there.
TEST(DocumentDeliveries, WorkWaitsWhileANavigationIsUnderWayAndGoesInOrder) {
  StationDocument page;
  const DocumentDeliveries::Ticket event = page.deliveries.current();
  page.deliveries.navigation_started(2);
  page.deliver(event, "first");
  page.deliver(page.deliveries.ticket_for(kStationAddress), "second");
  EXPECT_TRUE(page.done.empty());
  page.deliveries.navigation_started(3);  // a second one, before the first ended
  page.deliveries.navigation_ended(2);
  EXPECT_TRUE(page.done.empty()) << "one is still under way";
  page.deliveries.navigation_ended(3);
  EXPECT_EQ(page.done, (std::vector<std::string>{"first", "second"}));
}

// An engine may never report a navigation's end: past the deadline, work held for it goes to the
// document still shown, and nothing else changes.
TEST(DocumentDeliveries, ANavigationThatNeverEndsHoldsWorkOnlyUntilItIsOverdue) {
  const struct {
    const char* name;
    DocumentSteps before_overdue;
    std::uint64_t overdue;
    std::vector<std::string> done;
  } kCases[] = {
      {"never ends, nothing committed", [](DocumentDeliveries&) {}, 2, {"call", "event"}},
      {"another navigation is still under way", [](DocumentDeliveries& d) { d.navigation_started(3); }, 2, {}},
      {"both overdue in turn",
       [](DocumentDeliveries& d) {
         d.navigation_started(3);
         d.navigation_overdue(3);
       },
       2, {"call", "event"}},
      {"an overdue report of a navigation that already ended",
       [](DocumentDeliveries& d) {
         d.navigation_started(3);
         d.navigation_ended(2);
       },
       2, {}},
      {"the next document committed: the work was not its",
       [](DocumentDeliveries& d) { d.document_committed(2, "https://elsewhere.example/"); }, 2, {}},
  };
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.name);
    StationDocument page;
    page.deliveries.navigation_started(2);
    page.deliver(page.deliveries.ticket_for(kStationAddress), "call");
    page.deliver(page.deliveries.current(), "event");
    each.before_overdue(page.deliveries);
    page.deliveries.navigation_overdue(each.overdue);
    EXPECT_EQ(page.done, each.done);
  }
}

TEST(DocumentDeliveries, OnlyTheNewestWorkWaitsPastTheCap) {
  StationDocument page;
  page.deliveries.navigation_started(2);
  for (std::size_t i = 0; i < DocumentDeliveries::kMostHeld + 5; ++i) {
    page.deliver(page.deliveries.current(), std::to_string(i));
  }
  EXPECT_EQ(page.deliveries.held(), DocumentDeliveries::kMostHeld);
  page.deliveries.navigation_ended(2);
  ASSERT_EQ(page.done.size(), DocumentDeliveries::kMostHeld);
  EXPECT_EQ(page.done.front(), "5");
}

}  // namespace
}  // namespace velmora
