// The three web files as the program serves them: the start page's elements, the
// script's three pieces and the stylesheet's rules in source order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "frontend/content_sniffer.hpp"
#include "frontend/embedded_assets.hpp"
#include "frontend/text_decoding.hpp"
#include "test_support.hpp"
#include "velmora/station.hpp"

namespace velmora {
namespace {

using test::kPageKey;
using test::kScriptKey;
using test::kStylesheetKey;

// Checks the start page, script and stylesheet that the embedded store hands out, fetched by key
// through served, which makes a store for each call. The page is cut into start tags and the
// stylesheet into rules by two small readers, and the results are compared with tables whose order
// counts; both readers pass text through collapse_whitespace, so indentation and line breaks don't
// matter there. The script is searched for exact pieces of source text instead, so a change of
// spacing inside such a piece fails a test.
std::string served(std::string_view key) { return make_embedded_asset_store().get(key).value(); }

// Blanks at the start are dropped because out is still empty, a run within the text becomes one
// space, and the loop at the end takes off a trailing one: "  a   b " gives "a b".
std::string collapse_whitespace(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // std::isspace is undefined for negative values other than EOF, and bytes of non-ASCII UTF-8
    // text are negative where char is signed; hence the cast.
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      if (!out.empty() && out.back() != ' ') {
        out.push_back(' ');
      }
    } else {
      out.push_back(c);
    }
  }
  while (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

// ---- The start page -------------------------------------------------------------------------

// One start tag of a page: its name, its attributes (a bare attribute has the empty value), and
// the text between it and the next tag.
struct Tag {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;
};

// Just enough of an HTML tokenizer for the start page: start tags with quoted or bare attributes,
// end tags, the doctype, and the text between tags. Not a general HTML parser.
std::vector<Tag> start_tags(std::string_view html) {
  std::vector<Tag> tags;
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    // The first '>' ends the tag even inside quotes, so the page's attribute values must not
    // contain one.
    const std::size_t close = html.find('>', i);
    if (close == std::string_view::npos) {
      break;
    }
    std::string_view inside = html.substr(i + 1, close - i - 1);
    const std::size_t next = html.find('<', close);
    // Without a later '<', next is npos and the count becomes very large; substr cuts it to the
    // end of the page.
    const std::string_view text = html.substr(close + 1, next - close - 1);
    // Moved on before the skips below, so that continue can't find the same '<' again.
    i = close + 1;
    // Text after an end tag or the doctype is dropped with it; a tag's text stops at the next '<'
    // of whatever kind.
    if (inside.starts_with('/') || inside.starts_with('!')) {
      continue;
    }
    if (inside.ends_with('/')) {
      inside.remove_suffix(1);
    }
    Tag tag;
    // For a tag without attributes p is npos, which makes the whole of inside the name and skips
    // the loop.
    std::size_t p = inside.find_first_of(" \t\n");
    tag.name = std::string(inside.substr(0, p));
    while (p != std::string_view::npos && p < inside.size()) {
      p = inside.find_first_not_of(" \t\n", p);
      if (p == std::string_view::npos) {
        break;
      }
      const std::size_t end = inside.find_first_of("= \t\n", p);
      const std::string name(inside.substr(p, end - p));
      std::string value;
      p = end;
      if (p != std::string_view::npos && inside[p] == '=') {
        // Expects a double quote straight after '=', so the value starts at p + 2. In html
        // lang="en" the '=' is at 9, the value runs from 11 to the quote at 13, and p becomes 14,
        // the size, which ends the loop. Searching for the quote keeps values with spaces whole,
        // as in the viewport's content.
        const std::size_t quote_end = inside.find('"', p + 2);
        value = std::string(inside.substr(p + 2, quote_end - p - 2));
        p = quote_end + 1;
      }
      tag.attributes[name] = value;
    }
    tag.text = collapse_whitespace(text);
    tags.push_back(std::move(tag));
  }
  return tags;
}

TEST(StartPage, IsAnHtml5DocumentInEnglish) {
  const std::string page = served(kPageKey);
  EXPECT_TRUE(page.starts_with("<!doctype html>\n"));
  const std::vector<Tag> tags = start_tags(page);
  ASSERT_FALSE(tags.empty());
  EXPECT_EQ(tags[0].name, "html");
  EXPECT_EQ(tags[0].attributes, (std::map<std::string, std::string>{{"lang", "en"}}));
}

TEST(StartPage, HasTheElementsOfPart22InDocumentOrder) {
  using Attributes = std::map<std::string, std::string>;
  const std::string redirect = "window.location.href = \"" + std::string(kStationUrl) + "\";";
  struct Expected {
    std::string name;
    Attributes attributes;
    std::string text;  // "*" for any text that is not empty
  };
  const std::vector<Expected> expected = {
      {"html", {{"lang", "en"}}, ""},
      {"head", {}, ""},
      {"meta", {{"charset", "UTF-8"}}, ""},
      {"meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1.0"}}, ""},
      {"title", {}, "*"},
      {"script",
       {{"type", "module"}, {"crossorigin", ""}, {"src", "/assets/index-DdG3jFR9.js"}},
       ""},
      {"link",
       {{"rel", "stylesheet"}, {"crossorigin", ""}, {"href", "/assets/index-pSGieOOU.css"}},
       ""},
      {"body", {}, ""},
      {"h1", {}, "..."},
      {"script", {}, redirect},
  };
  // The page is a temporary that lives until the end of this statement; tags can outlive it
  // because Tag holds strings of its own, not views.
  const std::vector<Tag> tags = start_tags(served(kPageKey));
  // Fatal, because the loop uses one index for both lists.
  ASSERT_EQ(tags.size(), expected.size());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    SCOPED_TRACE("element " + std::to_string(i) + " <" + expected[i].name + ">");
    EXPECT_EQ(tags[i].name, expected[i].name);
    EXPECT_EQ(tags[i].attributes, expected[i].attributes);
    if (expected[i].text == "*") {
      EXPECT_FALSE(tags[i].text.empty());
    } else {
      EXPECT_EQ(tags[i].text, expected[i].text);
    }
  }
}

TEST(StartPage, RedirectsToTheStationSetting) {
  // The address comes from VELMORA_STATION_URL through configure_file, not from the source.
  EXPECT_EQ(served(kPageKey), test::expected_start_page());
  // A second address written straight into the source page would appear on both sides of the
  // comparison above, so it is ruled out here.
  EXPECT_EQ(test::read_source_file("frontend/index.html").find("https://"), std::string::npos);
  EXPECT_TRUE(kStationUrl.starts_with("https://"));
  EXPECT_TRUE(kStationUrl.ends_with("/"));
}

TEST(StartPage, IsValidUtf8AndSniffedAsHtml) {
  const std::string page = served(kPageKey);
  EXPECT_TRUE(is_valid_utf8(page));
  EXPECT_EQ(sniff_content_type(page), "text/html");
}

TEST(ScriptAndStylesheet, AreNotSniffedSoTheirExtensionsDecide) {
  EXPECT_EQ(sniff_content_type(served(kScriptKey)), std::nullopt);
  EXPECT_EQ(sniff_content_type(served(kStylesheetKey)), std::nullopt);
}

// ---- The script ------------------------------------------------------------------------------
// Its behaviour runs under Node in script_behaviour.test.mjs; here, the shape the Part fixes.

TEST(Script, HoldsItsThreePiecesInOrder) {
  const std::string script = served(kScriptKey);
  const std::size_t fallback = script.find("relList.supports(\"modulepreload\")");
  const std::size_t wrapper = script.find("function invoke(cmd, args = {}, options) {");
  const std::size_t wiring = script.find("window.addEventListener(\"DOMContentLoaded\"");
  // A missing piece gives npos, the largest value, and EXPECT_LT would accept it as coming last;
  // so all three must be found first.
  ASSERT_NE(fallback, std::string::npos);
  ASSERT_NE(wrapper, std::string::npos);
  ASSERT_NE(wiring, std::string::npos);
  EXPECT_LT(fallback, wrapper);
  EXPECT_LT(wrapper, wiring);
}

TEST(Script, ForwardsToTheInjectedBridgeObjectUnchanged) {
  const std::string script = served(kScriptKey);
  EXPECT_NE(script.find("return window.__VELMORA_INTERNALS__.invoke(cmd, args, options);"),
            std::string::npos);
  EXPECT_NE(script.find("invoke(\"greet\", { name: greetInput.value })"), std::string::npos);
}

TEST(Script, LooksUpTheThreeGreetingElementsById) {
  const std::string script = served(kScriptKey);
  for (const char* selector : {"\"#greet-input\"", "\"#greet-msg\"", "\"#greet-form\""}) {
    EXPECT_NE(script.find(selector), std::string::npos) << selector;
  }
  EXPECT_NE(script.find("addEventListener(\"submit\""), std::string::npos);
  EXPECT_NE(script.find("event.preventDefault();"), std::string::npos);
}

TEST(Script, EndsWithALineFeedAndHasNoImportOrExport) {
  const std::string script = served(kScriptKey);
  EXPECT_TRUE(script.ends_with("\n"));
  // The trailing space limits this to the word followed by a space; import( would not be found.
  EXPECT_EQ(script.find("import "), std::string::npos);
  EXPECT_EQ(script.find("export "), std::string::npos);
}

// ---- The stylesheet --------------------------------------------------------------------------

struct Rule {
  std::string selector;
  std::vector<std::string> declarations;
  // Compares declarations in order as well, since in CSS a later declaration of the same property
  // wins.
  bool operator==(const Rule&) const = default;
};

// GoogleTest uses this to print rules when a comparison fails; without it, a failure would show
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Rule& rule) {
  out << rule.selector << " {";
  for (const std::string& d : rule.declarations) {
    out << " " << d << ";";
  }
  return out << " }";
}

// Rules in source order, each block of an at-rule flattened behind its prelude: enough for the
// plain stylesheet (comments, rules, one @media block), not a general CSS parser.
std::vector<Rule> css_rules(std::string css) {
  // Comments go first, as a brace or semicolon in one would be taken for structure.
  for (std::size_t at; (at = css.find("/*")) != std::string::npos;) {
    css.erase(at, css.find("*/", at) + 2 - at);
  }
  std::vector<Rule> rules;
  std::string prelude;
  std::size_t i = 0;
  while (i < css.size()) {
    const std::size_t open = css.find('{', i);
    const std::size_t close = css.find('}', i);
    if (open == std::string::npos && close == std::string::npos) {
      break;
    }
    // Also true at the block's end when no rule follows, where open is npos, the largest value.
    if (close < open) {  // the end of an at-rule's block
      prelude.clear();
      i = close + 1;
      continue;
    }
    std::string selector = collapse_whitespace(css.substr(i, open - i));
    // Brings "input, button" to "input,button", the form the expected table uses.
    for (std::size_t comma; (comma = selector.find(", ")) != std::string::npos;) {
      selector.erase(comma + 1, 1);
    }
    // Steps into the block instead of over it: the rules inside are read by the same loop, with
    // the prelude put before their selectors until a lone '}' clears it.
    if (selector.starts_with("@")) {
      prelude = selector + " ";
      i = open + 1;
      continue;
    }
    const std::size_t end = css.find('}', open);
    Rule rule{prelude + selector, {}};
    std::string_view body = std::string_view(css).substr(open + 1, end - open - 1);
    while (!body.empty()) {
      const std::size_t semicolon = body.find(';');
      // The piece after the final semicolon is blank and gets dropped, while a last declaration
      // without a semicolon is kept. Spacing around the colon is collapsed but not added, so
      // color:red and color: red stay different.
      std::string declaration = collapse_whitespace(body.substr(0, semicolon));
      if (!declaration.empty()) {
        rule.declarations.push_back(std::move(declaration));
      }
      body.remove_prefix(semicolon == std::string_view::npos ? body.size() : semicolon + 1);
    }
    rules.push_back(std::move(rule));
    i = end + 1;
  }
  return rules;
}

// Source order is part of the check because it decides between rules of equal specificity: a media
// query adds none, so the dark rules must follow those they override. A selector that occurs
// twice, such as input,button, stays as two entries.
TEST(Stylesheet, HasTheRulesOfPart22InSourceOrder) {
  const std::string dark = "@media (prefers-color-scheme: dark) ";
  const std::vector<Rule> expected = {
      {".logo.station:hover", {"filter: drop-shadow(0 0 2em #747bff)"}},
      {".logo.stream:hover", {"filter: drop-shadow(0 0 2em #2d79c7)"}},
      {":root",
       {"font-family: Inter, Avenir, Helvetica, Arial, sans-serif", "font-size: 16px",
        "line-height: 24px", "font-weight: 400", "color: #0f0f0f", "background-color: #f6f6f6",
        "font-synthesis: none", "text-rendering: optimizeLegibility",
        "-webkit-font-smoothing: antialiased", "-moz-osx-font-smoothing: grayscale",
        "-webkit-text-size-adjust: 100%"}},
      {".container",
       {"margin: 0", "padding-top: 10vh", "display: flex", "flex-direction: column",
        "justify-content: center", "text-align: center"}},
      {".logo", {"height: 6em", "padding: 1.5em", "will-change: filter", "transition: .75s"}},
      {".logo.velmora:hover", {"filter: drop-shadow(0 0 2em #24c8db)"}},
      {".row", {"display: flex", "justify-content: center"}},
      {"a", {"font-weight: 500", "color: #646cff", "text-decoration: inherit"}},
      {"a:hover", {"color: #535bf2"}},
      {"h1", {"text-align: center"}},
      {"input,button",
       {"border-radius: 8px", "border: 1px solid transparent", "padding: .6em 1.2em",
        "font-size: 1em", "font-weight: 500", "font-family: inherit", "color: #0f0f0f",
        "background-color: #fff", "transition: border-color .25s", "box-shadow: 0 2px 2px #0003"}},
      {"button", {"cursor: pointer"}},
      {"button:hover", {"border-color: #396cd8"}},
      {"button:active", {"border-color: #396cd8", "background-color: #e8e8e8"}},
      {"input,button", {"outline: none"}},
      {"#greet-input", {"margin-right: 5px"}},
      {dark + ":root", {"color: #f6f6f6", "background-color: #2f2f2f"}},
      {dark + "a:hover", {"color: #24c8db"}},
      {dark + "input,button", {"color: #fff", "background-color: #0f0f0f98"}},
      {dark + "button:active", {"background-color: #0f0f0f69"}},
  };
  EXPECT_EQ(css_rules(served(kStylesheetKey)), expected);
}

}  // namespace
}  // namespace velmora
