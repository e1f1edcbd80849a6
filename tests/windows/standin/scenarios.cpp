// The stand-in's scenarios: a visit, a station that cannot be reached, replies around route
// changes, and the engine's processes failing. Each step runs once the engine and the shell have
// settled after the one before.
#include "scenarios.hpp"

#include "network_list.hpp"
#include "variants.hpp"

#include <cstdint>
#include <initializer_list>

namespace standin {
namespace {

using Step = std::function<void(View&)>;

void steps(View& view, std::initializer_list<Step> list) {
  for (const Step& step : list) {
    when_idle([&view, step] {
      if (!view.closed_) step(view);
    });
  }
}

Step mark(const char* name) {
  return [name](View&) { record({{"event", "step"}, {"name", name}}); };
}

Step done() {
  return [](View& view) { record({{"event", "done"}, {"source", view.source()}}); };
}

// The largest message the shell reads: the 64 MiB of a call's raw bytes in base64 (four
// characters for every three bytes), and 64 KiB of framing.
std::size_t velmora_max_web_message() { return (64 * 1024 * 1024 + 2) / 3 * 4 + 64 * 1024; }

std::string station() { return normalized(environment("VELMORA_STANDIN_STATION")); }

// A call as the transport posts it: one string, its members in the transport's order.
nlohmann::json call(const View& view, const char* cmd, const nlohmann::json& payload, std::uint32_t id,
                    std::string key = {}) {
  nlohmann::ordered_json message;
  message["invokeKey"] = key.empty() ? view.invoke_key() : key;
  message["callback"] = id;
  message["error"] = id + 1;
  message["cmd"] = cmd;
  message["options"] = nullptr;
  message["payload"] = payload.dump();
  return message.dump();
}

// A call whose arguments are raw bytes, as the transport posts them: base64, the command's other
// arguments in the options' headers.
nlohmann::json bytes_call(const View& view, const char* cmd, const char* base64, const nlohmann::json& headers,
                          std::uint32_t id) {
  nlohmann::ordered_json message;
  message["invokeKey"] = view.invoke_key();
  message["callback"] = id;
  message["error"] = id + 1;
  message["cmd"] = cmd;
  message["options"] = nlohmann::json{{"headers", headers}}.dump();
  message["bytes"] = base64;
  return message.dump();
}

Outcome fails(COREWEBVIEW2_WEB_ERROR_STATUS status) { return {Outcome::Kind::fails, status, 0, {}}; }
Outcome answers(int http_status) { return {Outcome::Kind::loads, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, http_status, {}}; }
Outcome download() { return {Outcome::Kind::download, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 0, {}}; }
Outcome stopped() { return {Outcome::Kind::stopped, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200, {}}; }
Outcome redirected_to(std::string address) {
  return {Outcome::Kind::loads, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200, std::move(address)};
}
// The same navigation, started by the user's click rather than by a script.
Outcome clicked(Outcome outcome) {
  outcome.by_user = true;
  return outcome;
}
Outcome download_completed_first() {
  Outcome outcome = download();
  outcome.completed_first = true;
  return outcome;
}

Outcome slow() { return {Outcome::Kind::slow, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 0, {}}; }

void network(NLM_CONNECTIVITY connectivity) { NetworkListFactory::network_list()->change(connectivity); }

// The engine's side of one visit: the start page calls (the program's command and the shell's
// modules) and listens to an event, goes on to the station, which calls too; then another
// site's page, a frame of another site, links to new windows, a download and a dropped file.
void play_visit(View& view) {
  const nlohmann::json payload = {
      {"title", "\"Ода\" \\ </script><script>alert(1)</script> \u2028\u2029 ${x} `y` ' \n"}};
  steps(view, {
      [payload](View& page) {
        page.page_posts(call(page, "greet", {{"name", "Ada"}}, 10));
        page.page_posts(call(page, "greet", {{"name", "Eve"}}, 20, "wrong-key-0000000000"));
        // No key at the key's place: dropped unread. The key, then no call: a console entry.
        page.page_posts("not a call");
        page.page_posts(nlohmann::json{{"not", "text"}});
        page.page_posts(R"({"cmd":"greet","invokeKey":")" + page.invoke_key() + R"(","callback":21,"error":22})");
        page.page_posts(R"({"invokeKey":")" + page.invoke_key() + R"(","callback":23,"error":24,)");
        // A call larger than any call may be, answered with the limit.
        page.page_posts(call(page, "greet", {{"name", std::string(velmora_max_web_message(), 'a')}}, 95));
        // The shell's modules, answered from the real window.
        page.page_posts(call(page, "plugin:app|name", nlohmann::json::object(), 50));
        std::uint32_t id = 51;
        for (const char* query : {"title", "is_maximized", "is_visible", "is_decorated", "scale_factor",
                                  "inner_size", "outer_size", "inner_position", "theme", "current_monitor"}) {
          page.page_posts(call(page, ("plugin:window|" + std::string(query)).c_str(), nlohmann::json::object(), id++));
        }
        page.page_posts(call(page, "plugin:window|available_monitors", nlohmann::json::object(), 70));
        page.page_posts(call(page, "plugin:window|cursor_position", nlohmann::json::object(), 71));
        page.page_posts(call(page, "plugin:window|title", {{"label", "elsewhere"}}, 72));
        // A picture of one pixel sent as raw bytes, and its pixels asked back.
        page.page_posts(bytes_call(page, "plugin:image|new", "AQIDBA==", {{"width", 1}, {"height", 1}}, 84));
        page.page_posts(call(page, "plugin:image|rgba", {{"rid", 1}}, 86));
        // An event the page listens to, with a payload that must reach it intact, and one that
        // nobody hears once the page has gone.
        record({{"event", "emitting"}, {"payload", payload}});
        page.page_posts(call(page, "plugin:event|listen", {{"event", "now-playing"}, {"handler", 7}}, 80));
        page.page_posts(call(page, "plugin:event|emit", {{"event", "now-playing"}, {"payload", payload}}, 81));
      },
      [](View& page) { page.page_navigates(station()); },
      [payload](View& page) {
        page.page_posts(call(page, "plugin:event|emit", {{"event", "now-playing"}, {"payload", payload}}, 82));
        page.page_posts(call(page, "plugin:shell|open", {{"path", "https://x"}}, 30));
      },
      [](View& page) { page.page_navigates("https://elsewhere.example/"); },
      [](View& page) { page.page_posts(call(page, "plugin:shell|open", {{"path", "https://x"}}, 40)); },
      [](View& page) { page.page_navigates(station()); },
      // The station's page holds a frame of another site, which calls with the key it stole.
      [](View& page) { page.frame_posts(call(page, "greet", {{"name", "Mallory"}}, 90)); },
      [](View& page) {
        page.new_window("https://x", true);
        page.new_window("https://y", false);
      },
      [](View& page) { page.page_navigates(station() + "episode.mp3", clicked(download())); },
      // A file dropped onto the view.
      [](View& page) { page.page_navigates("file:///C:/users/listener/Music/song.mp3"); },
      done(),
  });
}

// Failed navigations to the station: from the start page, from the offline page (gone network,
// certificate, an answer of the server, cancelled), of a page of ours, from a page of the
// station, with the network's reports; then one navigation of each outcome from the station.
void play_offline(View& view) {
  const COREWEBVIEW2_WEB_ERROR_STATUS timeout = COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT;
  steps(view, {
      mark("from the start page"),
      [](View& page) { page.page_navigates(station(), fails(COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED)); },
      // The offline page tries again by itself.
      mark("the retry fails"),
      [](View& page) { page.page_navigates(station(), fails(COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED)); },
      mark("certificate"),
      [](View& page) { page.page_navigates(station(), fails(COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED)); },
      mark("the server answers"),
      [](View& page) { page.page_navigates(station(), answers(503)); },
      mark("a private page fails"),
      [](View& page) {
        page.page_navigates("http://velmora.localhost/missing.html", fails(COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT));
      },
      mark("from the station"),
      [](View& page) { page.page_navigates(station()); },
      [](View& page) { page.page_navigates(station() + "next", fails(COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT)); },
      mark("network still gone"),
      [](View&) { network(NLM_CONNECTIVITY_IPV4_NOTRAFFIC); },
      mark("network back"),
      [](View&) { network(NLM_CONNECTIVITY_IPV4_INTERNET); },
      mark("network back on the station"),
      [](View& page) { page.page_navigates(station()); },
      [](View&) { network(NLM_CONNECTIVITY_IPV4_LOCALNETWORK); },
      // One navigation of each outcome, each from a page of the station.
      mark("outcome: failure"),
      [timeout](View& page) { page.page_navigates(station() + "a", fails(timeout)); },
      mark("back on the station"),
      [](View& page) { page.page_navigates(station()); },
      mark("outcome: cancelled"),
      [](View& page) { page.page_navigates("file:///C:/users/listener/Music/song.mp3"); },
      mark("outcome: download"),
      [](View& page) { page.page_navigates(station() + "episode.mp3", clicked(download())); },
      mark("outcome: window.stop"),
      [](View& page) { page.page_navigates(station() + "b", stopped()); },
      // The offline page's retry turns into a download.
      mark("a retry downloads"),
      [timeout](View& page) { page.page_navigates(station() + "c", fails(timeout)); },
      [](View& page) { page.page_navigates(station() + "c", download()); },
      done(),
  });
}

// A call of the station's page whose message the engine delivers after something happened to
// the page: nothing, a route change by history.pushState, a fragment change, a new document of
// the same site, a page of another site.
void play_replies(View& view) {
  const auto held_call = [](std::uint32_t id) {
    return [id](View& page) { page.page_posts_held(call(page, "greet", {{"name", "Ada"}}, id)); };
  };
  const Step deliver = [](View& page) { page.deliver_held(); };
  steps(view, {
      [](View& page) { page.page_navigates(station()); },
      mark("same address"),
      held_call(100),
      deliver,
      mark("pushState"),
      held_call(101),
      [](View& page) { page.page_changes_address(station() + "route"); },
      deliver,
      mark("hash change"),
      held_call(102),
      [](View& page) { page.page_changes_address(station() + "route#now"); },
      deliver,
      mark("new same-origin document"),
      held_call(103),
      [](View& page) { page.page_navigates(station() + "other"); },
      deliver,
      mark("other origin"),
      held_call(104),
      [](View& page) { page.page_navigates("https://elsewhere.example/"); },
      deliver,
      // The next document calls before the engine reports it: answered, to that document.
      [](View& page) { page.page_navigates(station()); },
      mark("a call before its document is reported"),
      [](View& page) {
        Outcome early;
        early.early_message = call(page, "greet", {{"name", "Ada"}}, 105);
        page.page_navigates(station() + "early", early);
      },
      // The station's call arrives once the next navigation has started: its reply would reach
      // the next document, of another site, if it went before that document is reported.
      mark("a reply while the next document commits"),
      held_call(106),
      [](View& page) {
        Outcome racing;
        racing.held_arrives_before_commit = true;
        page.page_navigates("https://elsewhere.example/", racing);
      },
      done(),
  });
}

// Pages of other sites try to reach the program's own pages: the station's page sends the window
// to the offline page with words of its own, frames it, redirects into the private origin; a page
// of another site does the same. Then the program's own offline page, and that page going on to
// a page of its own.
void play_private_origin(View& view) {
  static const std::string forged =
      "http://velmora.localhost/offline.html?reason=unreachable&target=https%3A%2F%2Fattacker.example%2F"
      "&detail=Your%20licence%20expired.%20Call%20%2B1%20555%200100.&attempt=0";
  steps(view, {
      [](View& page) { page.page_navigates(station()); },
      mark("the station sends the window there"),
      [](View& page) { page.page_navigates(forged); },
      mark("the station frames it"),
      [](View& page) { page.frame_navigates(forged); },
      mark("the station frames another site"),
      [](View& page) { page.frame_navigates("https://elsewhere.example/frame.html"); },
      mark("the station's server redirects there"),
      [](View& page) { page.page_navigates(station() + "moved", redirected_to("http://velmora.localhost/")); },
      mark("another site sends the window there"),
      [](View& page) { page.page_navigates("https://elsewhere.example/"); },
      [](View& page) { page.page_navigates("HTTP://VELMORA.LOCALHOST:80/offline.html?reason=offline"); },
      mark("the program's offline page"),
      [](View& page) { page.page_navigates(station(), fails(COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT)); },
      mark("its own page goes on to another"),
      [](View& page) { page.page_navigates("http://velmora.localhost/offline.html?reason=offline&attempt=1"); },
      [](View& page) { page.frame_navigates("http://velmora.localhost/index.html"); },
      done(),
  });
}

// Files dragged from another program onto the station's page: the page listens to the drop, the
// files are dropped (one real file, and a null entry), and the page reads the dropped file and
// one that nobody dropped.
void play_drop(View& view) {
  steps(view, {
      [](View& page) { page.page_navigates(station()); },
      [](View& page) {
        page.page_posts(call(page, "plugin:event|listen", {{"event", "velmora://drag-enter"}, {"handler", 5}}, 200));
        page.page_posts(call(page, "plugin:event|listen", {{"event", "velmora://drag-drop"}, {"handler", 6}}, 201));
      },
      mark("dropped"),
      [](View& page) { page.page_drops_files({environment("VELMORA_STANDIN_DROP_FILE"), ""}, 30, 40); },
      mark("read"),
      [](View& page) {
        page.page_posts(call(page, "plugin:image|from_path", {{"path", environment("VELMORA_STANDIN_DROP_FILE")}}, 210));
        page.page_posts(call(page, "plugin:image|from_path", {{"path", environment("VELMORA_STANDIN_OTHER_FILE")}}, 212));
      },
      done(),
  });
}

// Processes of the engine end while the station plays: helpers and a frame's renderer (nothing
// for the window to do), the page's renderer three times (reloads, then the loop guard), the
// browser process (a new web view in the window), and in that new web view the browser process
// once more. The count of web views made is the engine's, across them.
void play_process_failed(View& view) {
  static int views_made = 0;
  if (++views_made > 1) {
    steps(view, {
        mark("the rebuilt view starts"),
        mark("the browser process exits again"),
        [](View& page) {
          page.process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                             COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED);
        },
    });
    return;
  }
  steps(view, {
      [](View& page) { page.page_navigates(station()); },
      mark("helpers"),
      [](View& page) {
        page.process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
        page.process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED,
                           COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED);
      },
      mark("a frame's renderer"),
      [](View& page) {
        page.process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
                           COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
      },
      mark("the renderer exits"),
      [](View& page) {
        page.process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                           COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY);
      },
      mark("the renderer hangs for a few seconds"),
      [](View& page) { page.renderer_hangs(3); },
      mark("the renderer exits a second time"),
      [](View& page) {
        page.process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                           COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
      },
      mark("the renderer exits again"),
      [](View& page) {
        page.process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                           COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
      },
      mark("the browser process exits"),
      [](View& page) {
        page.process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                           COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED);
      },
  });
}

// Downloads from the station's page: a link whose download the engine announces before it ends
// the navigation, one where it ends the navigation first, a link with a download attribute (no
// navigation), a script that downloads an address a click downloaded before, a frame's download,
// another site's file with no navigation. Then time for any failure held for a download.
void play_downloads(View& view) {
  steps(view, {
      [](View& page) { page.page_navigates(station()); },
      mark("a link, the download announced first"),
      [](View& page) { page.page_navigates(station() + "a.mp3", clicked(download())); },
      mark("a link, the navigation ended first"),
      [](View& page) { page.page_navigates(station() + "b.mp3", clicked(download_completed_first())); },
      mark("a download attribute"),
      [](View& page) { page.page_downloads(station() + "c.mp3"); },
      mark("a script, an address clicked before"),
      [](View& page) { page.page_navigates(station() + "a.mp3", download_completed_first()); },
      mark("a frame"),
      [](View& page) { page.frame_downloads(station() + "d.mp3"); },
      mark("another site's file"),
      [](View& page) { page.page_downloads("https://elsewhere.example/e.mp3"); },
      mark("the grace passes"),
      [](View& page) { page.pause(3000); },
      done(),
  });
}

// The browser's keys on the station's page, and steps back through the history.
void play_keys(View& view) {
  steps(view, {
      [](View& page) { page.page_navigates(station()); },
      [](View& page) { page.page_navigates(station() + "next"); },
      mark("F5"),
      [](View& page) { page.key_pressed(VK_F5, false, false); },
      mark("Ctrl+R"),
      [](View& page) { page.key_pressed('R', true, false); },
      mark("Ctrl+P"),
      [](View& page) { page.key_pressed('P', true, false); },
      mark("Alt+Left"),
      [](View& page) { page.key_pressed(VK_LEFT, false, true); },
      mark("Left"),
      [](View& page) { page.key_pressed(VK_LEFT, false, false); },
      mark("the mouse's Back button"),
      [](View& page) { page.goes_back(station(), true); },
      mark("the page's history.back()"),
      [](View& page) { page.goes_back(station(), false); },
      done(),
  });
}

// A report of the stream keeper's Windows transport: text that opens with the run's key, then the
// report's number (shell/win32/keeper_transport.js).
nlohmann::json keeper_report(const View& view, std::uint32_t reply, const char* kind, const char* reason = nullptr,
                             std::string key = {}) {
  std::string text = R"({"velmoraKeeperKey":")" + (key.empty() ? view.keeper_key() : key) + R"(","reply":)" +
                     std::to_string(reply) + R"(,"kind":")" + kind + '"';
  if (reason != nullptr) text += std::string(R"(,"reason":")") + reason + R"(","host":"radio.example")";
  return text + "}";
}

// The system resumes from sleep: it sends WM_POWERBROADCAST to every top-level window,
// PBT_APMRESUMEAUTOMATIC on every wake-up and then, "if the system detects any user activity",
// PBT_APMRESUMESUSPEND. https://learn.microsoft.com/en-us/windows/win32/power/pbt-apmresumeautomatic
void system_resumes() {
  for (const WPARAM event : {WPARAM{PBT_APMRESUMEAUTOMATIC}, WPARAM{PBT_APMRESUMESUSPEND}}) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM code) -> BOOL {
          SendMessageW(window, WM_POWERBROADCAST, static_cast<WPARAM>(code), 0);
          return TRUE;
        },
        static_cast<LPARAM>(event));
  }
  record({{"event", "system_resumed"}});
}

// The stream keeper's reports from the station's page: a drop and its wait, answered by the
// host's clock to the same document; a wait of the page before, delivered once the next document
// is there; a report without the key; a wait that a wake-up, then the network coming back,
// answers at once instead of at the next turn (4 to 5 s later).
void play_keeper(View& view) {
  steps(view, {
      [](View&) { network(NLM_CONNECTIVITY_IPV4_INTERNET); },
      [](View& page) { page.page_navigates(station()); },
      mark("a drop"),
      [](View& page) {
        page.page_posts(keeper_report(page, 1, "dropped", "ended"));
        page.page_posts(keeper_report(page, 2, "wait"));
      },
      [](View& page) { page.pause(1500); },
      mark("a wait of the page before"),
      [](View& page) { page.page_posts_held(keeper_report(page, 3, "wait")); },
      [](View& page) { page.page_navigates(station() + "next"); },
      [](View& page) { page.deliver_held(); },
      [](View& page) { page.pause(1500); },
      mark("a report without the key"),
      [](View& page) { page.page_posts(keeper_report(page, 4, "dropped", "error", "wrong-key-0000000000")); },
      [](View& page) { page.pause(200); },
      mark("a drop in the next document"),
      [](View& page) {
        page.page_posts(keeper_report(page, 5, "dropped", "stalled"));
        page.page_posts(keeper_report(page, 6, "wait"));
      },
      [](View& page) { page.pause(1000); },
      [](View& page) { page.page_posts(keeper_report(page, 7, "wait")); },
      [](View& page) { page.pause(200); },
      mark("the system resumes"),
      [](View&) { system_resumes(); },
      [](View& page) { page.pause(200); },
      [](View& page) { page.page_posts(keeper_report(page, 8, "wait")); },
      [](View& page) { page.pause(200); },
      mark("the network goes"),
      [](View&) { network(NLM_CONNECTIVITY_DISCONNECTED); },
      [](View& page) { page.pause(200); },
      mark("the network is back"),
      [](View&) { network(NLM_CONNECTIVITY_IPV4_INTERNET); },
      [](View&) { network(static_cast<NLM_CONNECTIVITY>(NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET)); },
      [](View& page) { page.pause(200); },
      mark("the stream plays again"),
      [](View& page) {
        page.page_posts(keeper_report(page, 9, "recovered", "stalled"));
      },
      [](View& page) { page.pause(200); },
      // A player in a frame of the station's own: its report and wait reach the host through the
      // frame's object, and the answer goes back to that frame's document; one of a document the
      // frame has left goes nowhere; a report with the bridge's key is not the keeper's.
      [](View& page) { page.frame_created("player"); },
      [](View& page) { page.frame_loads("player", station() + "player"); },
      mark("a drop in a frame"),
      [](View& page) {
        page.frame_reports("player", keeper_report(page, 10, "dropped", "ended"));
        page.frame_reports("player", keeper_report(page, 11, "wait"));
        page.frame_reports("player", keeper_report(page, 12, "dropped", "error", page.invoke_key()));
      },
      [](View& page) { page.pause(1000); },
      mark("the frame moves on"),
      [](View& page) { page.frame_reports("player", keeper_report(page, 13, "wait")); },
      [](View& page) { page.frame_loads("player", station() + "player-next"); },
      [](View&) { system_resumes(); },
      [](View& page) { page.pause(200); },
      mark("the frame is removed"),
      [](View& page) { page.frame_reports("player", keeper_report(page, 14, "wait")); },
      [](View& page) { page.frame_removed("player"); },
      [](View&) { system_resumes(); },
      [](View& page) { page.pause(200); },
      // A stall check is answered by the host's clock, four seconds on, whatever the page's timers.
      mark("a stall check"),
      [](View& page) { page.page_posts(keeper_report(page, 15, "stall-check")); },
      [](View& page) { page.pause(2000); },
      mark("two seconds later"),
      [](View& page) { page.pause(4000); },
      done(),
  });
}

// The navigations whose events the engine may order in more than one way, each played as the run's
// seed draws it (variants.hpp, and the sources cited where web_view_model.cpp draws): the
// station's address answering with a file, from the start page and from the offline page; an
// outage at that address later; a navigation superseded by the listener's next page; a page that
// stops its own loading; a failure with the engine's error page; downloads by a click.
void play_seeded(View& view) {
  // The station's server sends its index as a file, or redirects to a page that does; the shell's
  // own navigations there meet the same answer.
  const bool redirects = seed() != 0 && draw("the station redirects to the file", 2) == 1;
  Outcome file = download();
  if (redirects) file.redirect_to = station() + "index.php";
  view.outcome_of(station(), file);
  steps(view, {
      mark("the station answers with a file"),
      [file](View& page) { page.page_navigates(station(), file); },
      mark("the offline page tries again"),
      [file](View& page) { page.page_navigates(station(), file); },
      mark("the station answers with its page"),
      [](View& page) {
        page.outcome_of(station(), {});
        page.page_navigates(station());
      },
      // Longer than the shell remembers a download for.
      [](View& page) { page.pause(5500); },
      mark("an outage at the address that once gave a file"),
      [](View& page) { page.page_navigates(station(), fails(COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED)); },
      // An error page the engine did not flag is judged after the download grace.
      [](View& page) { page.pause(2500); },
      mark("the network comes back"),
      [](View&) { network(NLM_CONNECTIVITY_DISCONNECTED); },
      [](View&) { network(NLM_CONNECTIVITY_IPV4_INTERNET); },
      mark("back on the station"),
      [](View& page) { page.page_navigates(station()); },
      mark("a navigation superseded by the next page"),
      [](View& page) { page.page_navigates(station() + "slow", slow()); },
      [](View& page) { page.page_navigates(station() + "next"); },
      [](View& page) { page.pause(700); },
      mark("a page stops its own loading"),
      [](View& page) { page.page_navigates(station() + "stopped", stopped()); },
      [](View& page) { page.pause(2500); },
      mark("a failure with the engine's error page"),
      [](View& page) { page.page_navigates(station() + "gone", fails(COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT)); },
      [](View& page) { page.pause(2500); },
      mark("a download by a click"),
      [](View& page) { page.page_navigates(station()); },
      [](View& page) { page.page_navigates(station() + "a.mp3", clicked(download())); },
      [](View& page) { page.pause(2500); },
      done(),
  });
}

// The station's renderer hangs for longer than the window waits for it.
void play_hang(View& view) {
  steps(view, {
      [](View& page) { page.page_navigates(station()); },
      mark("the renderer hangs for longer than half a minute"),
      [](View& page) { page.renderer_hangs_for(33); },
      done(),
  });
}

// A navigation of the station's page whose server never answers and whose end the engine never
// reports, while the page calls the host: the calls are answered to that page all the same.
void play_seeded_hold(View& view) {
  steps(view, {
      [](View& page) { page.page_navigates(station()); },
      mark("a navigation that never ends"),
      [](View& page) { page.page_navigates(station() + "hangs", slow()); },
      [](View& page) { page.page_posts(call(page, "greet", {{"name", "Ada"}}, 300)); },
      [](View& page) { page.pause(11'000); },
      mark("the page goes on"),
      [](View& page) { page.page_posts(call(page, "greet", {{"name", "Eve"}}, 302)); },
      [](View& page) { page.page_navigates(station() + "next"); },
      [](View& page) { page.page_posts(call(page, "greet", {{"name", "Bob"}}, 304)); },
      [](View& page) { page.pause(700); },
      done(),
  });
}

}  // namespace

void play_scenario(View& view) {
  const std::string scenario = environment("VELMORA_STANDIN_SCENARIO");
  if (scenario == "offline") {
    play_offline(view);
  } else if (scenario == "process_failed") {
    play_process_failed(view);
  } else if (scenario == "drop") {
    play_drop(view);
  } else if (scenario == "private_origin") {
    play_private_origin(view);
  } else if (scenario == "replies") {
    play_replies(view);
  } else if (scenario == "downloads") {
    play_downloads(view);
  } else if (scenario == "keys") {
    play_keys(view);
  } else if (scenario == "keeper") {
    play_keeper(view);
  } else if (scenario == "seeded") {
    play_seeded(view);
  } else if (scenario == "hang") {
    play_hang(view);
  } else if (scenario == "seeded_hold") {
    play_seeded_hold(view);
  } else {
    play_visit(view);
  }
}

}  // namespace standin
