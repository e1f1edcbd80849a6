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

// The record is bounded for each place a frame sits in (its origin and the origins around it): an
// advertisement that makes frames without end, of its own origin or the station's, fills its own
// places only; a removed frame frees its slot; no document still shown is pushed out.
TEST(PageDocuments, EachPlaceHasBoundedSlotsOfItsOwnAndARemovedFrameFreesOne) {
  const std::string station_frame = "https://velmora.radio https://velmora.radio";
  const std::string ad_frame = "https://ads.example https://velmora.radio";
  const std::string station_in_ad = "https://velmora.radio https://ads.example https://velmora.radio";
  Recorded r;
  r.documents.document_began("main", "top", true, "");
  r.documents.document_began("main", "player", false, "", station_frame);
  r.gone.clear();
  // 1,100 frames in the advertisement, half of its own origin, half of the station's.
  for (int i = 0; i < 1100; ++i) {
    r.documents.document_began("main", "ad" + std::to_string(i), false, "", i % 2 == 0 ? ad_frame : station_in_ad);
  }
  // Places beyond the bound, each a new origin.
  for (std::size_t i = 0; i < kMaxPlacesPerWebview; ++i) {
    r.documents.document_began("main", "o" + std::to_string(i), false, "", "https://o" + std::to_string(i) + ".example " + ad_frame);
  }
  EXPECT_EQ(r.gone, std::vector<std::string>{}) << "a document still shown was pushed out";
  EXPECT_EQ(r.documents.caller(call_from("top")).name, "top");
  EXPECT_EQ(r.documents.caller(call_from("player")).name, "player");
  EXPECT_EQ(r.documents.caller(call_from("ad0")).name, "ad0");
  EXPECT_THROW((void)r.documents.caller(call_from("ad1098")), CommandFailure) << "past its place's slots";
  EXPECT_THROW((void)r.documents.caller(call_from("o63")), CommandFailure) << "past the places";
  // The advertisement removes one of its frames: one of its own may take the slot, and the
  // station's next frame has its own slots all along.
  r.documents.document_ended("main", "ad0");
  EXPECT_EQ(r.gone, std::vector<std::string>{"main/ad0"});
  EXPECT_THROW((void)r.documents.caller(call_from("ad0")), CommandFailure);
  r.documents.document_began("main", "ad-again", false, "", ad_frame);
  EXPECT_EQ(r.documents.caller(call_from("ad-again")).name, "ad-again");
  r.documents.document_began("main", "chat", false, "", station_frame);
  EXPECT_EQ(r.documents.caller(call_from("chat")).name, "chat");
  // A frame that shows its next document frees the old one's slot; one removed twice, or never
  // known, frees nothing else.
  r.documents.document_began("main", "player2", false, "player", station_frame);
  r.documents.document_ended("main", "ad0");
  r.documents.document_ended("main", "nobody");
  EXPECT_EQ(r.gone, (std::vector<std::string>{"main/ad0", "main/player"}));
  // The page's commit takes every frame, and the next page starts with every slot free.
  r.documents.document_gone("main");
  r.documents.document_began("main", "next", true, "");
  r.documents.document_began("main", "next-frame", false, "", station_frame);
  EXPECT_EQ(r.documents.caller(call_from("next-frame")).name, "next-frame");
}

}  // namespace
}  // namespace velmora::testing
