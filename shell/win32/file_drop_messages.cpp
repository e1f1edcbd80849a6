// Turning the drop script's reports into the window's drag-and-drop events.
#include "shell/win32/file_drop_messages.hpp"

#include "modules/event/drag_report.hpp"
#include "shell/win32/file_drop_js.hpp"
#include "shell/win32/com_callback.hpp"
#include "shell/win32/keyed_script.hpp"
#include "shell/win32/wide_text.hpp"

#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using Microsoft::WRL::ComPtr;

// The local paths of the files that came with the message: "Currently a WebMessage object can be
// the ICoreWebView2File type", and entries may be null (WebView2.idl, AdditionalObjects). The page
// cannot make up a path: a File it builds itself has none, and only the engine reads it.
std::vector<std::string> dropped_paths(ICoreWebView2WebMessageReceivedEventArgs* args) {
  std::vector<std::string> paths;
  ComPtr<ICoreWebView2WebMessageReceivedEventArgs2> with_objects;
  ComPtr<ICoreWebView2ObjectCollectionView> objects;
  UINT32 count = 0;
  if (FAILED(args->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventArgs2,
                                  reinterpret_cast<void**>(with_objects.GetAddressOf()))) ||
      !with_objects || FAILED(with_objects->get_AdditionalObjects(&objects)) || !objects ||
      FAILED(objects->get_Count(&count))) {
    return paths;
  }
  count = std::min<UINT32>(count, FileDropMessages::kMostFiles);
  for (UINT32 index = 0; index < count; ++index) {
    ComPtr<IUnknown> object;
    ComPtr<ICoreWebView2File> file;
    LPWSTR raw_path = nullptr;
    if (FAILED(objects->GetValueAtIndex(index, &object)) || !object ||
        FAILED(object->QueryInterface(IID_ICoreWebView2File, reinterpret_cast<void**>(file.GetAddressOf()))) ||
        !file || FAILED(file->get_Path(&raw_path))) {
      continue;
    }
    std::string path = take_engine_string(raw_path);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

// The script posts each report as text that opens with the key (an object would meet the page's
// toJSON on its way).
std::optional<DragReport> read_report(ICoreWebView2WebMessageReceivedEventArgs* args, std::string_view key) {
  const std::optional<std::string> text = keyed_report(args, kDragReportKeyOpening, key, kMaxDragReportBytes);
  return text ? read_drag_report(*text) : std::nullopt;
}

}  // namespace

std::string file_drop_script(std::string_view invoke_key) { return keyed_script(embedded::file_drop_js, invoke_key); }

FileDropMessages::FileDropMessages(std::shared_ptr<FileDropEvents> events, std::string window_label,
                                   std::string invoke_key)
    : events_(std::move(events)), window_label_(std::move(window_label)), invoke_key_(std::move(invoke_key)) {}

FileDropMessages::~FileDropMessages() { self_.reset(); }

HRESULT FileDropMessages::subscribe(ICoreWebView2* view) {
  EventRegistrationToken token{};
  return view->add_WebMessageReceived(
      make_callback<ICoreWebView2WebMessageReceivedEventHandler>(IID_ICoreWebView2WebMessageReceivedEventHandler,
                                                                 guarded(self_, &FileDropMessages::on_message))
          .Get(),
      &token);
}

HRESULT FileDropMessages::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  const std::optional<DragReport> report = read_report(args, invoke_key_);
  if (!report) return S_OK;
  LPWSTR raw_source = nullptr;
  const std::string source = SUCCEEDED(args->get_Source(&raw_source)) ? take_engine_string(raw_source) : std::string();
  switch (report->kind) {
    case DragReport::Kind::enter:
      // The engine shows a page script the dragged files only once they are dropped.
      drag_from_ = source;
      events_->enter(window_label_, {}, report->position);
      break;
    case DragReport::Kind::over:
      if (drag_from_ == source) events_->over(window_label_, report->position);
      break;
    case DragReport::Kind::drop:
      // A drop ends a drag the engine carried into this same document from its start: a drop
      // report alone, or from another document, is no drop of the listener's, and its files'
      // paths are not told.
      if (!drag_from_ || *drag_from_ != source) {
        std::fputs("velmora: ignored a drop report without the drag the engine delivered before it\n", stderr);
        break;
      }
      drag_from_.reset();
      events_->drop(window_label_, dropped_paths(args), report->position);
      break;
    case DragReport::Kind::leave:
      if (drag_from_ != source) break;
      drag_from_.reset();
      events_->leave(window_label_);
      break;
  }
  return S_OK;
}

}  // namespace velmora
