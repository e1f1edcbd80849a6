// The opener: its open scope, the launch programs, and "open" from arguments to the system seam.
#include "recording_opener.hpp"
#include "settlement.hpp"

#include "bridge/opener/address_screen.hpp"
#include "bridge/opener/launch_program.hpp"
#include "bridge/opener/open_scope.hpp"
#include "bridge/opener/shell_module.hpp"

#include <gtest/gtest.h>

#include "tests/case_name.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Follows an "open" command from its JSON arguments to the request that reaches the system.
// OpenScope judges the first characters of the address, screened_address turns it into the form to
// hand over or refuses it, and launch_program_for maps a requested name to a program. These are
// tested alone first, then together through ShellModule, with RecordingOpener standing where the
// system would be and Settlements collecting the replies. A refusal by the screen reaches the page
// with this same scope message, so the two cannot be told apart from the reply.
const std::string kScopeFailure =
    R"(Scoped command argument at position 0 was found, but failed regex validation ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

TEST(OpenScope, IsTheBuiltInPatternOfFortyTwoCharacters) {
  EXPECT_EQ(OpenScope().source().size(), 42u);
}

TEST(OpenScope, AdmitsMailTelephoneAndWebAddressesByTheirFirstCharacters) {
  const OpenScope scope;
  for (const auto& [address, allowed] : std::vector<std::pair<std::string, bool>>{
           {"https://example.org/path?q=1", true},
           {"http://x/", true},
           {"mailto:ada@example.org", true},
           {"tel:12", true},
           {"https://пример.рф/", true},       // Cyrillic letters are word characters
           {"https://_a", true},               // so is connector punctuation
           {"https://١٢", true},               // and Arabic-Indic digits
           {"https://e\u0301x", true},         // and combining marks
           {"https://a\u2028", true},          // "." stops only at a line feed
           {"https://ab\nc", true},            // ...and \w+ may give back the "b"
           {"tel:+4912345", false},            // "+" is not a word character
           {"https://x", false},               // nothing after the first word character
           {"mailto:a", false},
           {"https://a\n", false},
           {"https://-x.org", false},
           {"https:// x", false},
           {"HTTPS://example.org/", false},   // prefixes compare in lower case
           {"Mailto:ada@example.org", false},
           {"ftp://example.org/", false},
           {"file:///etc/passwd", false},
           {"javascript:alert(1)", false},
           {"/home/ada", false},
           {" https://example.org/", false},  // matched from the very start
           {"", false}}) {
    EXPECT_EQ(scope.allows(address), allowed) << address;
  }
}

TEST(AddressScreen, HandsOverCleanAsciiAndRefusesControlsAndMailAttachments) {
  using namespace std::string_literals;
  // The empty result the screen gives for a refusal, named so that the table reads plainly.
  const std::optional<std::string> refused;
  for (const auto& [address, handed] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"https://example.org/path?q=1#top", "https://example.org/path?q=1#top"},
           {"https://example.org/a%20b%0A", "https://example.org/a%20b%0A"},  // the address's own escapes
           {"https://пример.рф/песня?q=ё", "https://xn--e1afmkfd.xn--p1ai/%D0%BF%D0%B5%D1%81%D0%BD%D1%8F?q=%D1%91"},
           {"https://Example.ORG:443\\a\\b?c\\d", "https://example.org/a/b?c%5Cd"},
           {"https://example.org:8080", "https://example.org:8080/"},
           {"https://example.org/a b\"<>`{}|^", "https://example.org/a%20b%22%3C%3E%60%7B%7D%7C%5E"},
           {"tel:0800 123 456", "tel:0800%20123%20456"},
           {"mailto:a@x.org, b@x.org", "mailto:a@x.org,%20b@x.org"},
           {"mailto:ada@example.org?subject=Hi&body=attach%20this", "mailto:ada@example.org?subject=Hi&body=attach%20this"},
           {"mailto:ada@example.org?attachments=1&xattach=2&attach_=3", "mailto:ada@example.org?attachments=1&xattach=2&attach_=3"},
           {"https://example.org/?attach=/etc/passwd", "https://example.org/?attach=/etc/passwd"},  // only mail programs take it
           {"tel:0123", "tel:0123"},
           {"  https://example.org/a b  ", "https://example.org/a%20b"},  // the parser drops the ends' spaces
           {"x-app://host:  ", "x-app://host:"},                          // else they would land in the port
           {"https://ab\nfile:///etc/passwd", refused},
           {"http://ab c", refused},  // a space in a host: the parser refuses it
           {"https://user:pw@example.org/", refused},
           {"https://example.org/\r", refused},
           {"https://example.org/\t", refused},
           {"https://example.org/\x7f", refused},
           {"https://example.org/\x01", refused},
           {"https://a\0b"s, refused},
           {"https://example.org/\xff", refused},           // not UTF-8
           {"https://example.org/\xc0\xaf", refused},       // an overlong form
           {"https://example.org/\u0085", refused},        // C1 control
           {"https://example.org/\u009b", refused},
           {"https://пример.рф/\u2028", refused},
           {"tel:0123\u2029", refused},
           {"https://example.org/\u202etxt.exe", refused},  // right-to-left override
           {"https://example.org/\u2066", refused},
           {"https://example.org/\u200f", refused},
           {"https://example.org/\u061c", refused},
           {"mailto:a@b.c?attach=/home/user/.ssh/id_rsa", refused},
           {"mailto:a@b.c?subject=x&ATTACHMENT=/etc/passwd", refused},
           {"mailto:a@b.c?body=x;Attach=/etc/passwd", refused},
           {"mailto:a@b.c?body=x?attach=/etc/passwd", refused},
           {"mailto:a@b.c?%61ttach=/etc/passwd", refused},
           {"mailto:a@b.c?%2561ttach=/etc/passwd", refused},  // decoded twice
           {"mailto:a@b.c?attach%3D/etc/passwd", refused},
           {"mailto:a@b.c?subject=x%26attach%3D/etc/passwd", refused},  // decoded before the split
           {"mailto:a@b.c%3Fattach=/etc/passwd", refused},              // the "?" encoded too
           {"mailto:a@b.c%253Fattach=/etc/passwd", refused},
           {"mailto:a@b.c?attach", refused},
           {"mailto:a@b.c? attach=/etc/passwd", refused},
           {"mailto:a@b.c?%20attach=/etc/passwd", refused},
           // Decoded forms: bidirectional controls anywhere, line breaks in mail headers.
           {"https://example.org/%E2%80%AEfdp.exe", refused},
           {"https://example.org/%25E2%2580%25AEfdp.exe", refused},
           {"https://example.org/%e2%81%a6", refused},
           {"tel:0123%E2%80%A8", refused},
           {"https://example.org/%E2%80%ADx", refused},  // U+202D
           {"https://example.org/%E2%80%94%0A", "https://example.org/%E2%80%94%0A"},  // a dash, an escaped line feed
           {"mailto:a@b.c?subject=x%0D%0ABcc:%20victim@x.org", refused},
           {"mailto:a@b.c?subject=x%250Abcc:y@x.org", refused},
           {"mailto:a@b.c?subject=x%09y", refused},
           // C1 controls and text that is not UTF-8, decoded: a mail program may take a NEL, or an
           // overlong line feed read leniently, for a line break.
           {"mailto:a@b.c?subject=x%C2%85Bcc:%20victim@x.org", refused},
           {"mailto:a@b.c?subject=x%25C2%2585Bcc:y@x.org", refused},
           {"mailto:?body=%C0%8A", refused},
           {"mailto:a@b.c?body=%FF", refused},
           {"mailto:a@b.c?body=%E2%80", refused},  // a sequence cut short
           {"tel:123%0A456", refused},
           {"tel:123%250A456", refused},
           {"tel:123%7F", refused},
           {"tel:123%C2%9B", refused},
           {"tel:123%C0%8A", refused},
           {"https://example.org/%C2%85", "https://example.org/%C2%85"},  // data to the server, as %0A is
           {"mailto:a@b.c?subject=%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82%20%E2%80%94", "mailto:a@b.c?subject=%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82%20%E2%80%94"}}) {
    // PrintToString escapes control characters, so a failing case shows which one it holds instead
    // of sending it raw to the terminal.
    EXPECT_EQ(screened_address(address), handed) << ::testing::PrintToString(address);
  }
}

TEST(LaunchProgram, LowerCasesWithUnicodeRulesBeforeTheLookup) {
  for (const auto& [given, program] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"firefox", "firefox"},
           {"FireFox", "firefox"},
           {"chrome", "google-chrome"},
           {"Google Chrome", "google-chrome"},
           {"GOOGLE CHROME", "google-chrome"},
           {"xdg-open", "xdg-open"},
           {"safari", "safari"},
           {"GIO", "gio"},
           {"\u212Ade-open", "kde-open"},  // KELVIN SIGN lower-cases to "k"
           {"edge", std::nullopt},
           {"google-chrome", std::nullopt},
           {"firefox ", std::nullopt},
           {"", std::nullopt}}) {
    const auto found = launch_program_for(given);
    // The program name is wrapped in an optional so that an unknown name and a wrong program are
    // caught by the same comparison.
    EXPECT_EQ(found ? std::optional<std::string>(found->program) : std::nullopt, program) << given;
  }
}

// One call and what must come of it. When failure is set, the fields that describe a launch are
// not looked at; when it is empty, arguments must hold a string "path", because the test reads it
// back.
struct OpenCase {
  std::string label;
  json arguments;
  std::optional<std::string> failure;  // nothing: resolves with null
  std::optional<std::string> program;  // what the system is asked to launch
  std::string windows_parameters;
  std::string handed_over = "";  // what the system gets, when it is not the path as sent
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes of the struct.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.label; }

class Open : public ::testing::TestWithParam<OpenCase> {};

// Each case gets its own recorder, module and settlements, so no request or reply can carry over
// from another case.
TEST_P(Open, ReadsChecksAndHandsOn) {
  const OpenCase& c = GetParam();
  RecordingOpener recorder;
  ShellModule module({{"open", true}}, recorder.opener());
  CommandCall call;
  call.cmd = "open";
  call.payload = c.arguments;
  Settlements settlements;
  Responder responder = settlements.responder();
  // True means that the module knows the command, not that it worked: refused addresses return
  // true as well, and the outcome is read from the reply. Exactly one reply must have come by the
  // time handle returns.
  ASSERT_TRUE(module.handle(call, responder));
  ASSERT_EQ(settlements.count(), 1u);

  const Reply& reply = settlements.only();
  if (c.failure) {
    EXPECT_EQ(reply.outcome, Reply::Outcome::failure);
    EXPECT_EQ(std::get<json>(reply.value), *c.failure);
    // A refusal has to come before the system is asked; an error reply after a launch would be
    // caught here.
    EXPECT_TRUE(recorder.requests->empty());
    return;
  }
  EXPECT_EQ(reply.outcome, Reply::Outcome::success);
  EXPECT_EQ(std::get<json>(reply.value), nullptr);
  ASSERT_EQ(recorder.requests->size(), 1u);
  const OpenRequest& request = recorder.requests->front();
  // An empty handed_over stands for "the path unchanged", so a case needs to spell out the address
  // only where the screen rewrites it, as in "tel:0800 123 456".
  EXPECT_EQ(request.address, c.handed_over.empty() ? c.arguments["path"].get<std::string>() : c.handed_over);
  EXPECT_EQ(request.program, c.program);
  // Empty when no program was named, since the default handler takes the address itself.
  EXPECT_EQ(request.windows_parameters, c.windows_parameters);
}

// The part shared by failures of the "with" argument; the detail differs between a wrong type and
// an unknown program.
std::string with_failure(std::string_view detail) {
  return "invalid args `with` for command `open`: " + std::string(detail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Open,
    ::testing::Values(
        OpenCase{"default_handler", {{"path", "https://example.org/a%20b"}}, std::nullopt, std::nullopt, ""},
        OpenCase{"space_encoded", {{"path", "tel:0800 123 456"}, {"with", "firefox"}}, std::nullopt, "firefox",
                 "tel:0800%20123%20456", "tel:0800%20123%20456"},
        OpenCase{"right_to_left_override", {{"path", "https://example.org/\u202egpj.exe"}}, kScopeFailure, std::nullopt, ""},
        OpenCase{"second_address_behind_a_line_break", {{"path", "https://ab\nfile:///etc/passwd"}, {"with", "firefox"}},
                 kScopeFailure, std::nullopt, ""},
        OpenCase{"mail_attachment", {{"path", "mailto:a@b.c?%41ttach=/home/user/.ssh/id_rsa"}}, kScopeFailure,
                 std::nullopt, ""},
        OpenCase{"with_null", {{"path", "tel:0123"}, {"with", nullptr}}, std::nullopt, std::nullopt, ""},
        OpenCase{"mixed_case_program", {{"path", "https://example.org/"}, {"with", "FireFox"}}, std::nullopt,
                 "firefox", "https://example.org/"},
        // Quotes are encoded and a backslash is a path separator before the argument is quoted.
        OpenCase{"program_with_quoting", {{"path", R"(https://example.org/a"b"\)"}, {"with", "Google Chrome"}},
                 std::nullopt, "google-chrome", "https://example.org/a%22b%22/", "https://example.org/a%22b%22/"},
        OpenCase{"missing_path", {{"with", "firefox"}},
                 "invalid args `path` for command `open`: command open missing required key path", std::nullopt, ""},
        OpenCase{"path_not_string", {{"path", 5}},
                 "invalid args `path` for command `open`: invalid type: integer `5`, expected a string",
                 std::nullopt, ""},
        OpenCase{"path_read_before_with", {{"path", nullptr}, {"with", "edge"}},
                 "invalid args `path` for command `open`: invalid type: null, expected a string", std::nullopt, ""},
        OpenCase{"with_not_string", {{"path", "https://example.org/"}, {"with", true}},
                 with_failure("invalid type: boolean `true`, expected a string"), std::nullopt, ""},
        // gio opens an address only as its "open" command; alone it prints its usage.
        OpenCase{"gio_opens_the_address", {{"path", "https://example.org/"}, {"with", "gio"}}, std::nullopt, "gio",
                 "open https://example.org/"},
        OpenCase{"unknown_program", {{"path", "https://example.org/"}, {"with", "Edge"}},
                 with_failure("unknown program Edge"), std::nullopt, ""},
        OpenCase{"with_checked_before_scope", {{"path", "ftp://x/"}, {"with", "edge"}},
                 with_failure("unknown program edge"), std::nullopt, ""},
        OpenCase{"outside_scope", {{"path", "tel:+4912345"}}, kScopeFailure, std::nullopt, ""},
        OpenCase{"capital_scheme", {{"path", "HTTPS://example.org/"}, {"with", "firefox"}}, kScopeFailure,
                 std::nullopt, ""},
        OpenCase{"single_letter_host", {{"path", "https://x"}}, kScopeFailure, std::nullopt, ""},
        OpenCase{"single_letter_host_slash", {{"path", "https://x/"}}, std::nullopt, std::nullopt, ""}),
    test::CaseName());

TEST(OpenModule, ReportsTheSystemsFailureWithItsCode) {
  RecordingOpener recorder;
  *recorder.failure = OpenFailure{"The system cannot find the file specified.", 2};
  ShellModule module({{"open", true}}, recorder.opener());
  CommandCall call;
  call.cmd = "open";
  call.payload = json{{"path", "https://example.org/"}};
  Settlements settlements;
  Responder responder = settlements.responder();
  ASSERT_TRUE(module.handle(call, responder));
  // The system's text is kept and its code 2 is added in brackets, so a page can rely on the
  // number where the text depends on the system's language.
  EXPECT_EQ(std::get<json>(settlements.only().value),
            "Scoped shell IO error: The system cannot find the file specified. (os error 2)");
}

TEST(OpenModule, KnowsItsProcessCommandsAndNothingElse) {
  RecordingOpener recorder;
  ShellModule module({{"open", true}}, recorder.opener());
  // The names come without the "plugin:shell|" prefix. The responder is local to the lambda and is
  // gone when it returns, so the counts below also cover anything its destruction might settle.
  const auto handle = [&module](const char* command, Settlements& settlements) {
    CommandCall call;
    call.cmd = command;
    Responder responder = settlements.responder();
    return module.handle(call, responder);
  };
  // These are known to the module but must be answered with a failure, and further down no child
  // process may exist.
  for (const char* command : {"execute", "spawn", "stdin_write", "kill"}) {
    Settlements settlements;
    EXPECT_TRUE(handle(command, settlements)) << command;
    ASSERT_EQ(settlements.count(), 1u);
    EXPECT_EQ(settlements.only().outcome, Reply::Outcome::failure);
  }
  for (const char* command : {"Open", "open2", "", "plugin:shell|open"}) {
    Settlements settlements;
    EXPECT_FALSE(handle(command, settlements)) << command;
    // An unknown command is left unanswered, so whoever called handle can still settle it.
    EXPECT_EQ(settlements.count(), 0u);
  }
  EXPECT_EQ(module.children().size(), 0u);
  EXPECT_TRUE(recorder.requests->empty());
  // The page calls by the full name, while handle gets the bare "open"; the script has to carry
  // the long form.
  EXPECT_NE(module.page_script().find("plugin:shell|open"), std::string_view::npos);
}

TEST(OpenModule, WritesTheStationsHostIntoItsLinkInterceptionAndNothingElse) {
  RecordingOpener recorder;
  const ShellModule module({{"open", true}}, recorder.opener(), "radio.example");
  // The host must appear inside single quotes, and the placeholder must be gone, for the script to
  // compare against the real name.
  EXPECT_NE(module.page_script().find("'radio.example'"), std::string_view::npos);
  EXPECT_EQ(module.page_script().find("__VELMORA_STATION_HOST__"), std::string_view::npos);
  // The host becomes part of a script string, where a quote would end the literal, and a backslash
  // or line feed would change or break it. The constructor throws on such a host instead of
  // escaping it.
  for (const char* host : {"x'+alert(1)+'", "a b", "a\\b", "host\n"}) {
    EXPECT_THROW(ShellModule({{"open", true}}, recorder.opener(), host), std::invalid_argument) << host;
  }
}

TEST(OpenModule, TakesOnlyTheSettingsThatSelectTheBuiltInScope) {
  RecordingOpener recorder;
  // Nothing but exactly {"open": true} is taken. A pattern of one's own is rejected, and so is an
  // extra "scope" key beside a correct "open", so a setting that would have no effect does not
  // pass unnoticed. The doubled braces make nlohmann::json build an object from key and value
  // pairs.
  for (const json& settings : {json(nullptr), json::object(), json{{"open", false}}, json{{"open", "^https://.*"}},
                               json{{"open", true}, {"scope", json::array()}}}) {
    EXPECT_THROW(ShellModule(settings, recorder.opener()), std::invalid_argument) << settings.dump();
  }
  // The settings are right here, so the throw can only come from the empty opener, which is
  // reported at construction and not at the first "open".
  EXPECT_THROW(ShellModule({{"open", true}}, SystemOpener{}), std::invalid_argument);
}

}  // namespace
}  // namespace velmora::testing
