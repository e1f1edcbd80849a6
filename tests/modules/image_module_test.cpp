// The image and resources modules together, as pages use them: make, ask, read, close.
#include "module_call.hpp"

#include "resources/file_bytes.hpp"
#include "modules/image/image_module.hpp"
#include "modules/resources/resources_module.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

namespace velmora::testing {
namespace {

using nlohmann::json;

// Runs the image and resources modules over one shared table and checks their replies and the
// bytes the table then holds. Each test builds a Modules and sends commands to it by name.
// call_module needs the reply before handle returns, while call_later lets it come when MainLoop
// runs the posted work. An id made by the image module is closed through the resources module, so
// both must get the same table and document record. Members are built in declaration order, so the
// table, the dropped files and the documents must stay above the two modules that take them.
struct Modules {
  DroppedFiles dropped;
  std::shared_ptr<ResourceTable> table;
  std::shared_ptr<PageDocuments> documents = std::make_shared<PageDocuments>();
  ImageModule image;
  ResourcesModule resources;

  // With the default empty post, from_bytes settles before handle returns, which is what
  // call_module requires. A test that passes a real post must use call_later for decodes that
  // succeed in being queued.
  explicit Modules(std::size_t budget = kHeldImagesBudget, PostToMainThread post = {})
      : table(std::make_shared<ResourceTable>(budget)), image(table, dropped, documents, std::move(post)), resources(table, documents) {
    // This link is what frees a document's images and its budget when the document goes. The
    // callback keeps its own shared_ptr to the table, so it stays valid however long the document
    // record lives.
    documents->on_document_gone([table = table](const DocumentId& gone) { table->forget_owner(gone); });
  }
};

// The main thread's side of a backend's post: what the decoding thread hands back waits here until
// the test, standing in for the event loop, runs it.
class MainLoop {
 public:
  // The returned function holds a bare pointer to this loop, so the loop must outlive every module
  // that may still post to it. Declare it before the Modules.
  PostToMainThread post() {
    return [this](std::function<void()> work) {
      const std::lock_guard lock(mutex_);
      posted_.push_back(std::move(work));
      arrived_.notify_all();
    };
  }
  // Waits for `count` posts in all, then runs what is waiting.
  void run_after(std::size_t count) {
    std::vector<std::function<void()>> work;
    {
      std::unique_lock lock(mutex_);
      // The count covers the loop's whole life, jobs already run included: after run_after(4),
      // run_after(5) waits for one more. The two-minute bound turns a lost post into a failure
      // instead of a hang. A failed ASSERT returns from this function only, so callers must still
      // check their settlements.
      ASSERT_TRUE(arrived_.wait_for(lock, std::chrono::minutes(2), [&] { return total_ + posted_.size() >= count; }));
      work.swap(posted_);
      total_ += work.size();
    }
    // Jobs run on the test's thread in order of arrival, after the lock is released. A job that
    // posted again under the lock would block on this non-recursive mutex; now its post waits for
    // the next run_after.
    for (auto& job : work) job();
  }

 private:
  // Guards posted_ and total_, which the decoding thread and the test's thread both reach.
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::function<void()>> posted_;
  // Jobs already taken out to run; those still waiting are counted by posted_.size().
  std::size_t total_ = 0;
};

// Sends a command without asking for a reply yet, so one test can have several calls in flight.
// The caller owns the Settlements and reads its count once the loop has run.
Responder call_later(CommandModule& module, const Settlements& settled, std::string command, nlohmann::json payload,
                     std::string webview = "main") {
  CommandCall call;
  call.cmd = std::move(command);
  call.payload = std::move(payload);
  call.window_label = "main";
  call.webview_label = std::move(webview);
  Responder responder = settled.responder();
  EXPECT_TRUE(module.handle(call, responder));
  return responder;
}

TEST(ImageModule, MakesAsksReadsAndClosesAnImage) {
  Modules modules;
  const std::vector<std::uint8_t> rgba{1, 2, 3, 4, 5, 6, 7, 8};
  const json rid = value_of(call_module(modules.image, "new", json{{"rgba", rgba}, {"width", 2}, {"height", 1}}));
  // An ASSERT, because the texts below name id 1 literally.
  ASSERT_EQ(rid, 1);
  EXPECT_EQ(value_of(call_module(modules.image, "size", json{{"rid", rid}})), (json{{"width", 2}, {"height", 1}}));
  const Reply pixels = call_module(modules.image, "rgba", json{{"rid", rid}});
  EXPECT_EQ(pixels.outcome, Reply::Outcome::success);
  // std::get throws if the reply holds JSON, so this also proves that pixels come back as raw
  // bytes and not as an array of numbers.
  EXPECT_EQ(std::get<RawBytes>(pixels.value), rgba);
  EXPECT_EQ(modules.table->held_bytes(), 8u);

  // A close resolves with JSON null. A second close of the same id, below, is a rejection and not
  // a silent success.
  EXPECT_EQ(value_of(call_module(modules.resources, "close", json{{"rid", rid}})), nullptr);
  EXPECT_EQ(modules.table->held_bytes(), 0u);
  const std::string gone = "resource id 1 is not held (closed, or never made)";
  EXPECT_EQ(rejection_of(call_module(modules.image, "size", json{{"rid", rid}})), gone);
  EXPECT_EQ(rejection_of(call_module(modules.image, "rgba", json{{"rid", rid}})), gone);
  EXPECT_EQ(rejection_of(call_module(modules.resources, "close", json{{"rid", rid}})), gone);
  EXPECT_EQ(rejection_of(call_module(modules.resources, "close", json{{"rid", 77}})),
            "resource id 77 is not held (closed, or never made)");
  // Ids are never reused: the closed id cannot reach the next image.
  EXPECT_EQ(value_of(call_module(modules.image, "new", json{{"rgba", rgba}, {"width", 1}, {"height", 2}})), 2);
}

TEST(ImageModule, ChecksTheSizeOfNewImagesAgainstTheirBytes) {
  Modules modules;
  EXPECT_EQ(rejection_of(call_module(modules.image, "new", json{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}})),
            "rgba holds 3 bytes, but a 1 x 1 image needs 4 (4 a pixel)");
  // An empty buffer would match 0 x 1 x 4 = 0 bytes, so only the range check on the width can
  // refuse this image.
  EXPECT_EQ(rejection_of(call_module(modules.image, "new", json{{"rgba", json::array()}, {"width", 0}, {"height", 1}})),
            "invalid args `width` for command `new`: invalid value: integer `0`, expected a width from 1 to 16384");
  // Each side is within 16384, but 8192 x 8192 is 67108864 pixels, four times the bound. The
  // buffer is empty too, so the reply shows that the size is judged before the byte count.
  EXPECT_EQ(rejection_of(call_module(modules.image, "new", json{{"rgba", json::array()}, {"width", 8192}, {"height", 8192}})),
            "image too large: 8192 x 8192 pixels; at most 16777216 pixels (4096 x 4096) and 16384 on a side");
  EXPECT_EQ(rejection_of(call_module(modules.image, "new", json{{"width", 1}, {"height", 1}})),
            "invalid args `rgba` for command `new`: command new missing required key rgba");
  // The text "1" is not converted to the number 1.
  EXPECT_EQ(rejection_of(call_module(modules.image, "size", json{{"rid", "1"}})),
            "invalid args `rid` for command `size`: invalid type: a string, expected a resource id");
  EXPECT_EQ(modules.table->held_bytes(), 0u);
}

TEST(ImageModule, DecodesBytesAndRefusesBadOnes) {
  Modules modules;
  const auto png = read_file_bytes(VELMORA_SOURCE_DIR "/resources/icons/32x32.png");
  const json rid = value_of(call_module(modules.image, "from_bytes", json{{"bytes", png}}));
  EXPECT_EQ(value_of(call_module(modules.image, "size", json{{"rid", rid}})), (json{{"width", 32}, {"height", 32}}));
  EXPECT_EQ(rejection_of(call_module(modules.image, "from_bytes", json{{"bytes", {1, 2, 3}}})),
            "unsupported image format: expected PNG or ICO");
}

// What the page's script library sends for a buffer: the bytes as the payload, the rest as headers.
TEST(ImageModule, TakesRawBytesWithTheOtherArgumentsAsHeaders) {
  Modules modules;
  const auto png = read_file_bytes(VELMORA_SOURCE_DIR "/resources/icons/32x32.png");
  // from_bytes needs no argument besides the bytes, so the headers may be empty.
  const json from_file = value_of(call_module(modules.image, "from_bytes", RawBytes(png), json{{"headers", json::object()}}));
  EXPECT_EQ(value_of(call_module(modules.image, "size", json{{"rid", from_file}})), (json{{"width", 32}, {"height", 32}}));
  const json dot = value_of(call_module(modules.image, "new", RawBytes{1, 2, 3, 4},
                                        json{{"headers", {{"width", 1}, {"height", 1}}}}));
  // Comparing whole payloads checks the kind of the reply as well as its four bytes.
  EXPECT_EQ(call_module(modules.image, "rgba", json{{"rid", dot}}).value, Payload(RawBytes{1, 2, 3, 4}));
  EXPECT_EQ(rejection_of(call_module(modules.image, "new", RawBytes{1, 2, 3, 4})),
            "invalid args `width` for command `new`: command new expected a value for key width but the IPC call used "
            "a bytes payload");
  // Parentheses make a buffer of that length; braces, as above, would list its bytes. It is one
  // byte over the bound and is no image, so the text shows that length is checked before format.
  EXPECT_EQ(rejection_of(call_module(modules.image, "from_bytes", RawBytes(kMaxEncodedImageBytes + 1))),
            "invalid args `bytes` for command `from_bytes`: invalid length 16777217, expected at most 16777216 bytes");
}

TEST(ImageModule, ReadsOnlyFilesDroppedOnTheWindow) {
  Modules modules;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velmora-image-module-test";
  std::filesystem::create_directories(folder);
  const std::filesystem::path cover = folder / "cover.png";
  // Overwriting, like create_directories accepting a folder that exists, lets the test run again
  // after a run that stopped before its cleanup.
  std::filesystem::copy_file(VELMORA_SOURCE_DIR "/resources/icons/32x32.png", cover,
                             std::filesystem::copy_options::overwrite_existing);
  const std::string path = cover.string();
  const std::string refused = ": pages may read only files the user dropped on the window in this run";

  // The file exists and can be read here, so the refusal comes from the record of drops alone.
  EXPECT_EQ(rejection_of(call_module(modules.image, "from_path", json{{"path", path}})), "refused to read " + path + refused);
  modules.dropped.add(path);
  const json rid = value_of(call_module(modules.image, "from_path", json{{"path", path}}));
  EXPECT_EQ(value_of(call_module(modules.image, "size", json{{"rid", rid}})), (json{{"width", 32}, {"height", 32}}));

  // The same file by another spelling, or a file beside it, is not what was dropped.
  const std::string other_spelling = (folder / ".." / folder.filename() / "cover.png").string();
  EXPECT_EQ(rejection_of(call_module(modules.image, "from_path", json{{"path", other_spelling}})),
            "refused to read " + other_spelling + refused);
  // A dropped file that is gone by now, or a dropped folder, rejects without a read.
  const std::string gone = (folder / "gone.png").string();
  modules.dropped.add(gone);
  // Only the start is compared, because the rest is the system's own error text and differs
  // between platforms.
  EXPECT_EQ(rejection_of(call_module(modules.image, "from_path", json{{"path", gone}})).rfind("cannot read " + gone + ": ", 0), 0u);
  // A dropped file over the bound is refused with its size, not with what was read of it.
  const std::filesystem::path large = folder / "large.png";
  { std::ofstream(large, std::ios::binary).write("\x89PNG", 4); }
  // Stretches the four-byte file to 20 x 1024 x 1024 = 20971520 bytes without writing them. The
  // stream above sits in its own block so that it is closed first.
  std::filesystem::resize_file(large, 20 * 1024 * 1024);
  modules.dropped.add(large.string());
  EXPECT_EQ(rejection_of(call_module(modules.image, "from_path", json{{"path", large.string()}})),
            "image file too large: 20971520 bytes; at most 16777216");
  modules.dropped.add(folder.string());
  EXPECT_EQ(rejection_of(call_module(modules.image, "from_path", json{{"path", folder.string()}})),
            "cannot read " + folder.string() + ": not a regular file");
  std::filesystem::remove_all(folder);
}

TEST(ImageModule, HoldsNoMoreThanItsBudget) {
  // Twelve bytes hold one image of 2 x 1 x 4 = 8 bytes and leave 4, too few for a second.
  Modules modules(12);
  const json two_pixels{{"rgba", std::vector<std::uint8_t>(8, 9)}, {"width", 2}, {"height", 1}};
  const json first = value_of(call_module(modules.image, "new", two_pixels));
  EXPECT_EQ(rejection_of(call_module(modules.image, "new", two_pixels)),
            "too much held: this resource needs 8 bytes, 4 of the 12 bytes a page may hold are left; close resources no "
            "longer needed");
  EXPECT_EQ(value_of(call_module(modules.resources, "close", json{{"rid", first}})), nullptr);
  // The id is 2, not 3: the refused image used up no id.
  EXPECT_EQ(value_of(call_module(modules.image, "new", two_pixels)), 2);
}

TEST(ImageModule, ImagesBelongToTheDocumentThatMadeThem) {
  // Sixteen bytes are four images of one pixel for each web view.
  Modules modules(16);
  const json one_pixel{{"rgba", std::vector<std::uint8_t>(4, 9)}, {"width", 1}, {"height", 1}};
  const json mine = value_of(call_module(modules.image, "new", one_pixel, std::nullopt, "main"));
  const json theirs = value_of(call_module(modules.image, "new", one_pixel, std::nullopt, "other"));
  const std::string unknown = "resource id " + mine.dump() + " is not held (closed, or never made)";
  // Another document's id fails as an unknown one, for every command that takes one.
  EXPECT_EQ(rejection_of(call_module(modules.resources, "close", json{{"rid", mine}}, std::nullopt, "other")), unknown);
  EXPECT_EQ(rejection_of(call_module(modules.image, "size", json{{"rid", mine}}, std::nullopt, "other")), unknown);
  EXPECT_EQ(rejection_of(call_module(modules.image, "rgba", json{{"rid", mine}}, std::nullopt, "other")), unknown);
  // Each document has a budget of its own.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(value_of(call_module(modules.image, "new", one_pixel, std::nullopt, "main")).is_number());
  EXPECT_TRUE(rejection_of(call_module(modules.image, "new", one_pixel, std::nullopt, "main")).starts_with("too much held"));
  EXPECT_TRUE(value_of(call_module(modules.image, "new", one_pixel, std::nullopt, "other")).is_number());

  // The document goes: all it held goes, and the next document starts with the whole budget.
  modules.documents->document_gone("main");
  EXPECT_EQ(modules.table->held_bytes("main"), 0u);
  // What is left is the two images of "other", 4 bytes each.
  EXPECT_EQ(modules.table->held_bytes(), 8u);
  EXPECT_EQ(rejection_of(call_module(modules.image, "size", json{{"rid", mine}}, std::nullopt, "main")), unknown);
  // Four images fit only if all 16 bytes came back.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(value_of(call_module(modules.image, "new", one_pixel, std::nullopt, "main")).is_number());
  EXPECT_EQ(value_of(call_module(modules.image, "size", json{{"rid", theirs}}, std::nullopt, "other")), (json{{"width", 1}, {"height", 1}}));
}

// Documents as the Linux extension names them: the page "p1" and its frame "f1". A picture is its
// document's alone; the page's budget holds for all its documents together, and a frame's
// pictures go when the frame shows another document.
TEST(ImageModule, APictureBelongsToItsDocumentAndAFramesGoWithIt) {
  Modules modules(16);
  modules.documents->document_began("main", "p1", true, "");
  modules.documents->document_began("main", "f1", false, "");
  const json one_pixel{{"rgba", std::vector<std::uint8_t>(4, 9)}, {"width", 1}, {"height", 1}};
  // All calls come from the web view "main"; only the document name differs.
  const auto make = [&](const char* document) {
    return call_module(modules.image, "new", one_pixel, std::nullopt, "main", document);
  };
  const json pages = value_of(make("p1"));
  const json frames = value_of(make("f1"));
  const std::string unknown = "resource id " + pages.dump() + " is not held (closed, or never made)";
  EXPECT_EQ(rejection_of(call_module(modules.resources, "close", json{{"rid", pages}}, std::nullopt, "main", "f1")), unknown);
  EXPECT_EQ(rejection_of(call_module(modules.image, "size", json{{"rid", pages}}, std::nullopt, "main", "f1")), unknown);
  EXPECT_TRUE(value_of(make("p1")).is_number());
  EXPECT_TRUE(value_of(make("f1")).is_number());
  // p1 holds just 8 bytes itself, but two images of its own and two of f1 make 16 for the page.
  EXPECT_TRUE(rejection_of(make("p1")).starts_with("too much held")) << "a frame's pictures count for its page";

  // The last argument names the document that f2 replaces. Both of f1's images go and the page's 8
  // bytes stay.
  modules.documents->document_began("main", "f2", false, "f1");
  EXPECT_EQ(modules.table->held_bytes("main"), 8u);
  EXPECT_EQ(rejection_of(call_module(modules.image, "size", json{{"rid", frames}}, std::nullopt, "main", "f2")),
            "resource id " + frames.dump() + " is not held (closed, or never made)");
  // A late call from the replaced document is refused as such, although the budget now has room.
  EXPECT_EQ(rejection_of(make("f1")), kCallerGoneText);
  EXPECT_TRUE(value_of(make("p1")).is_number());
  EXPECT_EQ(value_of(call_module(modules.image, "size", json{{"rid", pages}}, std::nullopt, "main", "p1")),
            (json{{"width", 1}, {"height", 1}}));
}

TEST(ImageModule, DecodesOffTheMainThreadAndSettlesOnItOnce) {
  MainLoop loop;
  Modules modules(kHeldImagesBudget, loop.post());
  const auto png = read_file_bytes(VELMORA_SOURCE_DIR "/resources/icons/32x32.png");
  Settlements decoded;
  call_later(modules.image, decoded, "from_bytes", json{{"bytes", png}});
  Settlements refused;
  // These eight bytes are the PNG signature with nothing after it: enough to be taken for a PNG,
  // so the failure comes from the decoder and not from the format check.
  call_later(modules.image, refused, "from_bytes", json{{"bytes", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}}});
  // The page that asked goes while its picture decodes: the picture is not held for anyone.
  Settlements orphan;
  call_later(modules.image, orphan, "from_bytes", json{{"bytes", png}}, "leaving");
  Settlements fourth;
  call_later(modules.image, fourth, "from_bytes", json{{"bytes", png}});
  modules.documents->document_gone("leaving");
  // At most four wait at once; the fifth is refused at once, the queue untouched.
  EXPECT_EQ(rejection_of(call_module(modules.image, "from_bytes", json{{"bytes", png}})),
            "too many images are being decoded: at most 4 at once; wait for one to finish");
  // Even if the thread has finished some of them, no reply may be given before the loop runs.
  EXPECT_EQ(decoded.count() + refused.count() + orphan.count() + fourth.count(), 0u);

  // Four posts for four accepted calls: a failed decode and one whose page is gone come back
  // through the loop too.
  loop.run_after(4);
  ASSERT_EQ(decoded.count(), 1u);
  const json rid = value_of(decoded.only());
  EXPECT_EQ(value_of(call_module(modules.image, "size", json{{"rid", rid}})), (json{{"width", 32}, {"height", 32}}));
  ASSERT_EQ(refused.count(), 1u);
  EXPECT_TRUE(rejection_of(refused.only()).starts_with("corrupt PNG: ")) << rejection_of(refused.only());
  // The call of a page that is gone is still settled, once, with a rejection.
  ASSERT_EQ(orphan.count(), 1u);
  EXPECT_EQ(rejection_of(orphan.only()), "the page that asked for this image is gone");
  EXPECT_EQ(modules.table->held_bytes("leaving"), 0u);
  EXPECT_EQ(fourth.count(), 1u);
  // Two images of 32 x 32 x 4 = 4096 bytes, from the first and fourth calls; the corrupt one and
  // the orphan hold nothing.
  EXPECT_EQ(modules.table->held_bytes(), 2u * 32 * 32 * 4);
}

TEST(ImageModule, RecognisesItsFiveCommandsAndResourcesItsOne) {
  Modules modules;
  // recognises also checks that a command the module does not take settles nothing, leaving the
  // responder unused.
  EXPECT_FALSE(recognises(modules.image, "from_file"));
  EXPECT_FALSE(recognises(modules.resources, "close_all"));
  EXPECT_EQ(modules.image.name(), "image");
  EXPECT_EQ(modules.resources.name(), "resources");
}

}  // namespace
}  // namespace velmora::testing
