// The record of documents: which document a call came from, and which go when.
#include "modules/page_documents.hpp"

#include "bridge/dispatch/command_failure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::testing {
namespace {

CommandCall call_from(std::string document, std::string webview = "main") {
  CommandCall call;
  call.webview_label = std::move(webview);
  call.document = std::move(document);
  return call;
}

struct Recorded {
  PageDocuments documents;
  std::vector<std::string> gone;
  Recorded() {
    documents.on_document_gone([this](const DocumentId& d) { gone.push_back(d.webview_label + "/" + d.name); });
  }
};

// A transport that names no documents: the web view's top-level document, counted by commits.
TEST(PageDocuments, UnnamedCallsBelongToTheTopLevelDocumentShownNow) {
  Recorded r;
  const DocumentId first = r.documents.caller(call_from(""));
  EXPECT_TRUE(r.documents.is_current(first));
  r.documents.document_gone("main");
  EXPECT_FALSE(r.documents.is_current(first));
  EXPECT_NE(r.documents.caller(call_from("")), first);
  EXPECT_EQ(r.gone, (std::vector<std::string>{"main/#0"}));
}

TEST(PageDocuments, ACommitTakesThePageWithItsFramesAndANewPageTakesTheRest) {
  Recorded r;
  r.documents.document_began("main", "p1", true, "");
  r.documents.document_began("main", "f1", false, "");
  r.documents.document_began("other", "q1", true, "");
  r.gone.clear();  // each first top-level document took the web view's unnamed one, "#0"
  r.documents.document_gone("main");
  EXPECT_EQ(r.gone, (std::vector<std::string>{"main/#1", "main/p1", "main/f1"}));
  EXPECT_THROW((void)r.documents.caller(call_from("p1")), CommandFailure);
  EXPECT_EQ(r.documents.caller(call_from("q1", "other")).name, "q1");
  r.gone.clear();
  // A new top-level document without a commit seen first: the old ones go all the same.
  r.documents.document_began("other", "q2", true, "");
  EXPECT_EQ(r.gone, (std::vector<std::string>{"other/#1", "other/q1"}));
}

// Frames removed without another document stay until their page goes, but no more of them than
// the cap: a page that makes frames without end costs the host a bounded record.
TEST(PageDocuments, KeepsABoundedRecordOfFramesOldestGoingFirst) {
  Recorded r;
  r.documents.document_began("main", "top", true, "");
  r.gone.clear();
  for (std::size_t i = 0; i <= kMaxNamedDocumentsPerWebview; ++i) {
    r.documents.document_began("main", "f" + std::to_string(i), false, "");
  }
  EXPECT_EQ(r.gone, (std::vector<std::string>{"main/f0"}));
  EXPECT_EQ(r.documents.caller(call_from("top")).name, "top");
  EXPECT_EQ(r.documents.caller(call_from("f1")).name, "f1");
}

}  // namespace
}  // namespace velmora::testing
