// Serving the private origin from the asset store: request address, asset, content type, response.
#include "frontend/asset_serving.hpp"

#include <array>
#include <optional>

#include "frontend/asset_key.hpp"
#include "frontend/content_sniffer.hpp"
#include "frontend/text_decoding.hpp"

namespace velmora {

namespace {

// Answers a request by cutting its address down to a path, normalising that path, trying up to
// four keys in the store and choosing a content type for the bytes found. The last function drives
// this chain and turns its result into a 200 or 400 response. The normalised path travels along to
// the end, because both the type choice and the not-found text use it. The store is only read, and
// nothing is kept between requests.
constexpr std::string_view kStartPageKey = "/index.html";
constexpr std::string_view kNotFoundPrefix = "asset not found: ";

struct FoundAsset {
  std::string key;
  std::string bytes;
};

// Keys that no store can hold (with ".." components, or a drive letter) are not looked up.
std::optional<FoundAsset> look_up(const AssetStore& store, std::string key) {
  if (!is_storable_asset_key(key)) {
    return std::nullopt;
  }
  std::optional<std::string> bytes = store.get(key);
  if (!bytes) {
    return std::nullopt;
  }
  return FoundAsset{std::move(key), std::move(*bytes)};
}

// The first key that yields bytes wins: "docs" tries "/docs", "/docs.html", "/docs/index.html" and
// then "/index.html". An entry that fails to decode counts as absent, so the search moves on.
std::optional<FoundAsset> find_with_fallbacks(const AssetStore& store,
                                              const std::string& normalised) {
  if (auto found = look_up(store, make_asset_key(normalised))) {
    return found;
  }
  if (auto found = look_up(store, make_asset_key(normalised + ".html"))) {
    return found;
  }
  if (auto found = look_up(store, make_asset_key(normalised + "/index.html"))) {
    return found;
  }
  return look_up(store, std::string(kStartPageKey));
}

struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array kExtensionTypes{
    ExtensionType{"js", "text/javascript"},
    ExtensionType{"mjs", "text/javascript"},
    ExtensionType{"css", "text/css"},
    ExtensionType{"less", "text/css"},
    ExtensionType{"sass", "text/css"},
    ExtensionType{"styl", "text/css"},
    ExtensionType{"html", "text/html"},
    ExtensionType{"csv", "text/csv"},
    ExtensionType{"ico", "image/vnd.microsoft.icon"},
    ExtensionType{"json", "application/json"},
    ExtensionType{"jsonld", "application/ld+json"},
    ExtensionType{"mp4", "video/mp4"},
    ExtensionType{"bin", "application/octet-stream"},
    ExtensionType{"rtf", "application/rtf"},
    ExtensionType{"svg", "image/svg+xml"},
    ExtensionType{"txt", "text/plain"},
};

// Paths that name no known extension are taken for pages: the web view asked for an address.
constexpr std::string_view kDefaultType = "text/html";

std::string_view type_for_extension(std::string_view normalised_path) noexcept {
  // The text after the last dot must match a table entry exactly, case included. Without a dot the
  // whole path is compared, so "js" gives text/javascript, while "v1.2/app" yields "2/app" and
  // falls to the default.
  const std::size_t dot = normalised_path.rfind('.');
  const std::string_view extension =
      dot == std::string_view::npos ? normalised_path : normalised_path.substr(dot + 1);
  for (const ExtensionType& entry : kExtensionTypes) {
    if (entry.extension == extension) {
      return entry.type;
    }
  }
  return kDefaultType;
}

}  // namespace

std::string_view request_path_for(std::string_view request_url,
                                  std::string_view private_origin) noexcept {
  // With neither mark present, find_first_of gives npos and substr keeps the whole address. The
  // result is a view into request_url, so the caller's text must outlive it.
  const std::string_view address = request_url.substr(0, request_url.find_first_of("?#"));
  if (!address.starts_with(private_origin)) {
    return {};
  }
  return address.substr(private_origin.size());
}

std::string normalise_request_path(std::string_view request_path) {
  // This runs before decoding, so an escaped "%2F" at the end is not dropped here. "/docs/"
  // becomes "/docs" and finally "docs".
  if (request_path.ends_with('/')) {
    request_path.remove_suffix(1);
  }
  std::string decoded = utf8_lossy(percent_decode(request_path));
  // An empty text has no first character to erase. Both "/" and an address outside the private
  // origin arrive here empty and so ask for the start page.
  if (decoded.empty()) {
    return "index.html";
  }
  // The first character, not byte: after lossy decoding it is always a whole UTF-8 sequence.
  decoded.erase(0, utf8_step(decoded).length);
  return decoded;
}

AssetResolution resolve_asset(const AssetStore& store, std::string_view request_path) {
  std::string normalised = normalise_request_path(request_path);
  std::optional<FoundAsset> found = find_with_fallbacks(store, normalised);
  if (!found) {
    return AssetNotFound{std::string(kNotFoundPrefix) + normalised};
  }
  // A page is decoded as UTF-8 with replacement and encoded again; valid UTF-8 is unchanged.
  if (found->key.ends_with(".html") && !is_valid_utf8(found->bytes)) {
    found->bytes = utf8_lossy(found->bytes);
  }
  // The type follows the bytes sent but the path asked for, not the key that was found.
  const std::string_view type = content_type_for(found->bytes, normalised);
  // The body is moved only after the type is chosen, because content_type_for still reads those
  // bytes.
  return ResolvedAsset{std::move(found->bytes), type};
}

std::string_view content_type_for(std::string_view bytes,
                                  std::string_view normalised_path) noexcept {
  // An SVG file that opens with an XML declaration would be sniffed as text/xml, so its extension
  // decides instead.
  if (!normalised_path.ends_with(".svg")) {
    const std::optional<std::string_view> sniffed = sniff_content_type(bytes);
    if (sniffed && *sniffed != "text/plain") {
      return *sniffed;
    }
  }
  return type_for_extension(normalised_path);
}

void answer_asset_request(const AssetStore& store, std::string_view request_url,
                          std::string_view private_origin, const AssetResponder& respond) {
  AssetResolution resolution = resolve_asset(store, request_path_for(request_url, private_origin));
  AssetResponse response;
  if (auto* asset = std::get_if<ResolvedAsset>(&resolution)) {
    response.status = 200;
    response.headers = {
        {"Access-Control-Allow-Origin", std::string(private_origin)},
        {"Content-Type", std::string(asset->content_type)},
    };
    response.body = std::move(asset->body);
  } else {
    response.status = 400;
    response.headers = {
        {"Content-Type", "text/plain"},
        {"Access-Control-Allow-Origin", std::string(private_origin)},
    };
    // The variant has two alternatives, so once get_if has failed for the first, this get cannot
    // throw.
    response.body = std::move(std::get<AssetNotFound>(resolution).message);
  }
  respond(std::move(response));
}

}  // namespace velmora
