// Texts handed to page scripts as values, run for real in the engine's JavaScript interpreter: the
// function receives exactly the text, whatever it holds, and nothing of it runs as script.
#include "bridge/transport/script_call.hpp"
#include "modules/event/deliver_event_js.hpp"
#include "tests/case_name.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace velmora {
namespace {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

// A page with the event module's dispatcher stood in by one that keeps what it is given.
class Page {
 public:
  Page() : context_(jsc_context_new()) {
    run("var window = globalThis; var received = []; var ran = false;"
        "window.__VELMORA_EVENT_INTERNALS__ = { dispatch(message) { received.push(message); } };");
  }

  // The script's exception message, or "" when it ran through.
  std::string run(const std::string& script) {
    jsc_context_clear_exception(context_.get());
    Ref<JSCValue> ignored(jsc_context_evaluate(context_.get(), script.data(), static_cast<gssize>(script.size())));
    JSCException* exception = jsc_context_get_exception(context_.get());
    return exception != nullptr ? jsc_exception_get_message(exception) : "";
  }

  // An expression's value, carried out of the interpreter as JSON so that any text survives.
  nlohmann::json value(const std::string& expression) {
    const std::string script = "JSON.stringify(" + expression + ")";
    Ref<JSCValue> result(jsc_context_evaluate(context_.get(), script.data(), static_cast<gssize>(script.size())));
    char* text = jsc_value_to_string(result.get());
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    return parsed;
  }

 private:
  Ref<JSCContext> context_;
};

struct Text {
  const char* label;
  std::string text;
};

class TextAsValue : public ::testing::TestWithParam<Text> {};

TEST_P(TextAsValue, TheEventDispatcherReceivesTheTextExactly) {
  Page page;
  ASSERT_EQ(page.run(function_call_script(embedded::deliver_event_js, "message", GetParam().text)), "");
  EXPECT_EQ(page.value("received"), nlohmann::json::array({GetParam().text}));
  EXPECT_EQ(page.value("ran"), false);
}

INSTANTIATE_TEST_SUITE_P(
    ScriptCall, TextAsValue,
    ::testing::Values(Text{"event_json", R"({"event":"now-playing","handler":7,"payload":{"title":"Ода"}})"},
                      Text{"quotes_and_backslashes", R"(" ' ` \" \\ \u0041 ${ran = true} ")"},
                      Text{"script_end_tag", "</script><script>ran = true</script><!--"},
                      Text{"line_terminators", "a\nb\rc\u2028d\u2029e"},
                      Text{"code_that_closes_the_call", "\"); ran = true; (\""},
                      Text{"nul_and_controls", std::string("a\0b\x01\x1f", 5)},
                      Text{"outside_the_basic_plane", "🎵 Радио «Велмора»"}, Text{"empty", ""}),
    test::CaseName());

TEST(ScriptCall, InvalidUtf8ArrivesAsReplacementCharacters) {
  Page page;
  ASSERT_EQ(page.run(function_call_script(embedded::deliver_event_js, "message", "a\xff" "b")), "");
  EXPECT_EQ(page.value("received"), nlohmann::json::array({"a\uFFFDb"}));
}

TEST(ScriptCall, ABodyEndingInALineCommentStillMakesTheCall) {
  Page page;
  ASSERT_EQ(page.run(function_call_script("received.push(text); // the last line", "text", "x")), "");
  EXPECT_EQ(page.value("received"), nlohmann::json::array({"x"}));
}

}  // namespace
}  // namespace velmora
