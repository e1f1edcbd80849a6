// The event module: the name rule, routing to listening pages, and its commands' arguments.
#include "module_call.hpp"

#include "modules/event/event_module.hpp"
#include "modules/event/event_name.hpp"
#include "modules/event/file_drop_events.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {
namespace {

using nlohmann::json;

// The edge that cannot run here is the page: the sink keeps what it would have been handed.
struct Delivery {
  std::string webview;
  json message;
  std::string document;
};

struct RecordingSink final : EventSink {
  std::vector<Delivery> deliveries;
  void deliver(std::string_view webview_label, std::string_view message) override {
    deliveries.push_back({std::string(webview_label), json::parse(message), {}});
  }
  void deliver_to(const DocumentId& document, std::string_view message) override {
    deliveries.push_back({document.webview_label, json::parse(message), document.name});
  }
};

// A sink whose engine takes each message later, when the test says: a page that does not keep up.
struct HoldingSink final : EventSink {
  std::vector<std::function<void()>> held;
  void deliver(std::string_view, std::string_view) override {}
  void deliver_counted(const DocumentId&, std::string_view, std::function<void()> delivered) override {
    held.push_back(std::move(delivered));
  }
  void take_all() {
    for (auto& delivered : std::exchange(held, {})) delivered();
  }
};

struct Fixture {
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::shared_ptr<EventRouter> router = std::make_shared<EventRouter>(sink);
  std::shared_ptr<PageDocuments> documents = [this] {
    auto made = std::make_shared<PageDocuments>();
    made->on_document_gone([router = router](const DocumentId& gone) { router->forget_document(gone); });
    return made;
  }();
  EventModule module{router, documents};

  // `document` names the calling document as a transport that names documents does; empty for
  // one that knows only the web view's top-level document.
  Reply call(std::string cmd, json args, std::string label = "main", std::string document = {}) {
    CommandCall call;
    call.cmd = std::move(cmd);
    call.payload = std::move(args);
    call.window_label = label;
    call.webview_label = label;
    call.document = std::move(document);
    Settlements settled;
    Responder responder = settled.responder();
    EXPECT_TRUE(module.handle(call, responder));
    EXPECT_EQ(settled.count(), 1u);
    return settled.only();
  }
};

TEST(EventName, LettersDigitsAndFourMarks) {
  for (const std::string name : {"a", "Z9", "velmora://drag-drop", "a_b-c/d:e", "0"}) {
    EXPECT_TRUE(is_valid_event_name(name)) << name;
  }
  using namespace std::string_literals;
  for (const std::string& name : {""s, " "s, "a b"s, "a.b"s, "name!"s, "ev\n"s, "событие"s, "a\0b"s, "*"s}) {
    EXPECT_FALSE(is_valid_event_name(name)) << name;
  }
}

TEST(EventModule, EmitReachesEveryListenerOfTheNameAndEmitToOnlyTheTarget) {
  Fixture f;
  const json main_id = value_of(f.call("listen", {{"event", "song"}, {"handler", 1}}, "main"));
  f.call("listen", {{"event", "song"}, {"handler", 7}}, "other");
  f.call("listen", {{"event", "news"}, {"handler", 2}}, "main");

  EXPECT_EQ(value_of(f.call("emit", {{"event", "song"}, {"payload", {{"title", "Ода"}}}})), nullptr);
  ASSERT_EQ(f.sink->deliveries.size(), 2u);
  EXPECT_EQ(f.sink->deliveries[0].webview, "main");
  EXPECT_EQ(f.sink->deliveries[0].message,
            (json{{"event", "song"}, {"handler", 1}, {"payload", {{"title", "Ода"}}}}));
  EXPECT_EQ(f.sink->deliveries[1].webview, "other");

  f.sink->deliveries.clear();
  f.call("emit_to", {{"target", "other"}, {"event", "song"}});
  ASSERT_EQ(f.sink->deliveries.size(), 1u);
  EXPECT_EQ(f.sink->deliveries[0].webview, "other");
  EXPECT_EQ(f.sink->deliveries[0].message["payload"], nullptr);

  f.sink->deliveries.clear();
  // Another page cannot remove main's listener; main itself can.
  f.call("unlisten", {{"event", "song"}, {"event_id", main_id}}, "other");
  f.call("emit", {{"event", "song"}});
  EXPECT_EQ(f.sink->deliveries.size(), 2u);
  f.sink->deliveries.clear();
  EXPECT_EQ(value_of(f.call("unlisten", {{"event", "song"}, {"event_id", main_id}}, "main")), nullptr);
  f.call("emit", {{"event", "song"}});
  ASSERT_EQ(f.sink->deliveries.size(), 1u);
  EXPECT_EQ(f.sink->deliveries[0].webview, "other");
}

TEST(EventModule, ANewDocumentForgetsTheOldOnesListeners) {
  Fixture f;
  f.call("listen", {{"event", "song"}, {"handler", 1}}, "main");
  f.documents->document_gone("main");
  f.call("emit", {{"event", "song"}});
  EXPECT_TRUE(f.sink->deliveries.empty());
  EXPECT_EQ(f.router->listener_count(), 0u);
}

// Documents as the Linux extension names them: the page "p1" with the frame "f1", which then shows
// "f2"; then the next page "p2". Each is its own document: its listeners, its cap, its events.
TEST(EventModule, EachDocumentFramesIncludedHoldsItsOwnListeners) {
  Fixture f;
  f.documents->document_began("main", "p1", true, "");
  f.documents->document_began("main", "f1", false, "");
  const json page_id = value_of(f.call("listen", {{"event", "song"}, {"handler", 1}}, "main", "p1"));
  const json frame_id = value_of(f.call("listen", {{"event", "song"}, {"handler", 1}}, "main", "f1"));
  // A frame can neither remove the page's listener nor fill the page's cap.
  f.call("unlisten", {{"event", "song"}, {"event_id", page_id}}, "main", "f1");
  for (std::size_t handler = 2; handler <= kMaxListenersPerDocument; ++handler) {
    ASSERT_TRUE(value_of(f.call("listen", {{"event", "news"}, {"handler", handler}}, "main", "f1")).is_number());
  }
  EXPECT_TRUE(value_of(f.call("listen", {{"event", "news"}, {"handler", 2}}, "main", "p1")).is_number());

  f.call("emit", {{"event", "song"}});
  ASSERT_EQ(f.sink->deliveries.size(), 2u);
  EXPECT_EQ(f.sink->deliveries[0].document, "p1");
  EXPECT_EQ(f.sink->deliveries[1].document, "f1");

  // The frame shows another document: its listeners go, the page's stay.
  f.documents->document_began("main", "f2", false, "f1");
  EXPECT_EQ(f.router->listener_count(DocumentId{"main", "f1"}), 0u);
  EXPECT_EQ(f.router->listener_count(DocumentId{"main", "p1"}), 2u);
  EXPECT_EQ(value_of(f.call("unlisten", {{"event", "song"}, {"event_id", frame_id}}, "main", "f2")), nullptr);
  EXPECT_EQ(f.router->listener_count(DocumentId{"main", "p1"}), 2u);
}

// A listen still on its way when the next page committed is not charged to that page: its events
// would reach a document that never asked for them.
TEST(EventModule, ACallOfADocumentThatIsGoneIsChargedToNoOne) {
  Fixture f;
  f.documents->document_began("main", "p1", true, "");
  f.documents->document_began("main", "f1", false, "");
  f.documents->document_gone("main");  // the commit of the next page
  for (const char* late : {"p1", "f1"}) {
    EXPECT_EQ(rejection_of(f.call("listen", {{"event", "velmora://drag-drop"}, {"handler", 1}}, "main", late)),
              kCallerGoneText);
  }
  f.documents->document_began("main", "p2", true, "");
  EXPECT_EQ(rejection_of(f.call("listen", {{"event", "song"}, {"handler", 1}}, "main", "p1")), kCallerGoneText);
  EXPECT_EQ(f.router->listener_count(), 0u);
  EXPECT_TRUE(value_of(f.call("listen", {{"event", "song"}, {"handler", 1}}, "main", "p2")).is_number());
}

TEST(EventModule, CapsTheNameAndTheListenersOfOneDocument) {
  Fixture f;
  const std::string bad_name = "invalid args `event` for command `listen`: " + std::string(kInvalidEventNameDetail);
  EXPECT_TRUE(value_of(f.call("listen", {{"event", std::string(kMaxEventNameBytes, 'n')}, {"handler", 1}})).is_number());
  EXPECT_EQ(rejection_of(f.call("listen", {{"event", std::string(kMaxEventNameBytes + 1, 'n')}, {"handler", 2}})), bad_name);
  EXPECT_EQ(rejection_of(f.call("emit", {{"event", std::string(1 << 20, 'n')}})),
            "invalid args `event` for command `emit`: " + std::string(kInvalidEventNameDetail));

  for (std::size_t handler = 2; handler <= kMaxListenersPerDocument; ++handler) {
    ASSERT_TRUE(value_of(f.call("listen", {{"event", "song"}, {"handler", handler}})).is_number()) << handler;
  }
  const std::string full = rejection_of(f.call("listen", {{"event", "song"}, {"handler", 5000}}));
  EXPECT_EQ(full.rfind("too many event listeners: this page holds 1024", 0), 0u) << full;
  // Another document has a budget of its own, and a new document in this web view starts afresh.
  EXPECT_TRUE(value_of(f.call("listen", {{"event", "song"}, {"handler", 1}}, "other")).is_number());
  f.documents->document_gone("main");
  EXPECT_TRUE(value_of(f.call("listen", {{"event", "song"}, {"handler", 1}})).is_number());
}

TEST(EventModule, BoundsWhatOneEmitDeliversByPayloadTimesListeners) {
  Fixture f;
  constexpr std::size_t kListeners = 64;
  for (std::size_t handler = 1; handler <= kListeners; ++handler) {
    f.call("listen", {{"event", "song"}, {"handler", handler}});
  }
  f.call("listen", {{"event", "news"}, {"handler", 100}});
  // As written, a text payload is its characters and two quotes.
  const std::size_t fits = kMaxEmitDeliveryBytes / kListeners - 2;
  EXPECT_EQ(value_of(f.call("emit", {{"event", "song"}, {"payload", std::string(fits, 'x')}})), nullptr);
  EXPECT_EQ(f.sink->deliveries.size(), kListeners);
  f.sink->deliveries.clear();

  const std::string over = rejection_of(f.call("emit", {{"event", "song"}, {"payload", std::string(fits + 1, 'x')}}));
  EXPECT_EQ(over.rfind("Command emit refused: its payload of " + std::to_string(fits + 3) + " bytes to 64 listeners", 0), 0u)
      << over;
  EXPECT_TRUE(f.sink->deliveries.empty());
  // Only the listeners the emit reaches count: the same payload to one listener passes.
  EXPECT_EQ(value_of(f.call("emit_to", {{"target", "main"}, {"event", "news"}, {"payload", std::string(fits + 1, 'x')}})),
            nullptr);
  EXPECT_EQ(f.sink->deliveries.size(), 1u);
}

// Emits not awaited pile up in the window's process until the engine takes them: what waits,
// across all emits, is bounded, and an emit goes again once earlier ones arrived.
TEST(EventModule, BoundsWhatWaitsForDeliveryAcrossEmits) {
  auto sink = std::make_shared<HoldingSink>();
  auto router = std::make_shared<EventRouter>(sink);
  EventModule module{router, std::make_shared<PageDocuments>()};
  const auto call = [&](std::string cmd, json args) {
    CommandCall made;
    made.cmd = std::move(cmd);
    made.payload = std::move(args);
    made.window_label = made.webview_label = "main";
    Settlements settled;
    Responder responder = settled.responder();
    module.handle(made, responder);
    return settled.only();
  };
  call("listen", {{"event", "song"}, {"handler", 1}});
  call("listen", {{"event", "song"}, {"handler", 2}});
  const json payload = {{"event", "song"}, {"payload", std::string(kMaxWaitingEventBytes / 6, 'x')}};
  EXPECT_EQ(value_of(call("emit", payload)), nullptr);
  EXPECT_EQ(value_of(call("emit", payload)), nullptr);
  EXPECT_GT(router->waiting_bytes(), 2 * kMaxWaitingEventBytes / 3);
  const std::string refused = rejection_of(call("emit", payload));
  EXPECT_EQ(refused.rfind("Command emit refused: " + std::to_string(router->waiting_bytes()) +
                              " bytes of earlier events still wait for delivery",
                          0),
            0u)
      << refused;
  EXPECT_EQ(sink->held.size(), 4u);
  sink->take_all();
  EXPECT_EQ(router->waiting_bytes(), 0u);
  EXPECT_EQ(value_of(call("emit", payload)), nullptr);
}

TEST(EventModule, RejectsBadArgumentsWithTheInvalidArgsText) {
  Fixture f;
  const std::string bad_name = "invalid args `event` for command `listen`: " + std::string(kInvalidEventNameDetail);
  const std::vector<std::tuple<std::string, json, std::string>> cases{
      {"listen", {{"event", "a b"}, {"handler", 1}}, bad_name},
      {"listen", {{"event", ""}, {"handler", 1}}, bad_name},
      {"listen", {{"handler", 1}}, "invalid args `event` for command `listen`: command listen missing required key event"},
      {"listen", {{"event", "x"}}, "invalid args `handler` for command `listen`: command listen missing required key handler"},
      {"listen", {{"event", "x"}, {"handler", -1}}, ""},
      {"listen", {{"event", "x"}, {"handler", 1.5}}, ""},
      {"emit", {{"event", "bad event"}}, "invalid args `event` for command `emit`: " + std::string(kInvalidEventNameDetail)},
      {"emit_to", {{"event", "x"}}, "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
      {"unlisten", {{"event", "x"}, {"event_id", "1"}}, ""},
  };
  for (const auto& [command, args, text] : cases) {
    const std::string rejection = rejection_of(f.call(command, args));
    if (text.empty()) {
      EXPECT_EQ(rejection.rfind("invalid args `", 0), 0u) << command << " " << args << ": " << rejection;
    } else {
      EXPECT_EQ(rejection, text) << command << " " << args;
    }
  }
  EXPECT_EQ(f.router->listener_count(), 0u);
  EXPECT_TRUE(f.sink->deliveries.empty());
}

TEST(EventModule, LeavesOtherCommandsToTheDispatcher) {
  Fixture f;
  EXPECT_FALSE(recognises(f.module, "listen_all"));
}

TEST(FileDropEvents, TellTheWindowsPagesAndRememberOnlyDroppedPaths) {
  Fixture f;
  auto dropped = std::make_shared<DroppedFiles>();
  FileDropEvents drops(f.router, dropped);
  for (const std::string_view name : {kDragEnterEvent, kDragOverEvent, kDragDropEvent, kDragLeaveEvent}) {
    ASSERT_TRUE(is_valid_event_name(name));
    f.call("listen", {{"event", name}, {"handler", 1}}, "main");
  }
  drops.enter("main", {"/home/u/a.png"}, {10, 20});
  drops.over("main", {11, 21});
  EXPECT_FALSE(dropped->contains("/home/u/a.png"));
  drops.drop("main", {"/home/u/a.png"}, {12, 22});
  drops.leave("elsewhere");
  EXPECT_TRUE(dropped->contains("/home/u/a.png"));

  ASSERT_EQ(f.sink->deliveries.size(), 3u);
  EXPECT_EQ(f.sink->deliveries[0].message["payload"],
            (json{{"paths", {"/home/u/a.png"}}, {"position", {{"x", 10}, {"y", 20}}}}));
  EXPECT_EQ(f.sink->deliveries[1].message["payload"], (json{{"position", {{"x", 11}, {"y", 21}}}}));
  EXPECT_EQ(f.sink->deliveries[2].message["event"], kDragDropEvent);
}

}  // namespace
}  // namespace velmora::testing
