#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/http/http_client.h"
#include "wombat/platform/runloop/cancellation.h"
#include "wombat/platform/ui/image.h"
#include "wombat/platform/ui/image_view.h"

namespace wombat::ui {

/// How a downloaded picture is processed before it is shown (and cached).
struct ImageOptions {
  /// Rounds the picture's corners by this many points.
  std::optional<double> roundCornerRadius;
  /// Pixels a point of the decoded picture.
  double scale = 1;
  /// The points the picture is shown in: it is decoded only as finely as covering them at
  /// `scale` takes (a view's bounds by default, see `setImage`). None: in full.
  std::optional<Size> fitSize;
  friend bool operator==(const ImageOptions&, const ImageOptions&) = default;
};

/// Loads pictures from http and https URLs for image targets (image views): the placeholder at
/// once, the processed picture later through the main queue. Pictures are decoded and processed
/// off the main queue (a picture of many megapixels takes seconds) at the size they are shown at. Each target has at
/// most one load: a newer request for the same target cancels the older one, whose result is then never shown. Decoded
/// and processed pictures are kept in memory by URL and processing. Main thread only.
class ImageDownloader {
 public:
  /// Runs with the shown picture, or none when the URL was refused or the load failed.
  using Completion = std::function<void(const std::optional<Image>&)>;
  /// Puts a picture into a target.
  using Setter = std::function<void(const Image&)>;

  /// Where decoding runs: a function that runs its job away from the main queue.
  using OffMainRunner = std::function<void(std::function<void()> job)>;

  /// Decodes on `offMain`, or on the process's `ImageDecodeWorker` when none is given.
  explicit ImageDownloader(http::HttpClient& client = http::HttpClient::shared(), std::size_t cacheBytes = 32u << 20,
                           OffMainRunner offMain = {});
  ~ImageDownloader();
  ImageDownloader(const ImageDownloader&) = delete;
  ImageDownloader& operator=(const ImageDownloader&) = delete;

  /// The process-wide downloader.
  static ImageDownloader& shared();

  /// Loads `url` for the target `owner`: `set` gets `placeholder` at once (when given, and the
  /// picture is not cached), then the processed picture when it arrives, unless `owner` is gone or
  /// a newer load for it began. A URL that is absent, does not parse or is not http(s) fetches
  /// nothing and leaves the placeholder.
  void load(const std::shared_ptr<void>& owner, const std::optional<std::string>& url,
            const std::optional<Image>& placeholder, const ImageOptions& options, Setter set,
            Completion completion = {});
  /// Shows `url` in `imageView`: `placeholder` at once, the processed picture when it arrives.
  /// The view is the load's target, so a newer call for the same view wins. Without a `fitSize`
  /// the picture is decoded for the view's bounds (when it has any).
  void setImage(const std::shared_ptr<ImageView>& imageView, const std::optional<std::string>& url,
                const std::optional<Image>& placeholder, const ImageOptions& options = {}, Completion completion = {});
  /// Cancels the target's load, if any; its picture will not be set.
  void cancel(const void* owner);

  /// Pictures in the memory cache, and their bytes.
  std::size_t cachedCount() const { return cache_.size(); }
  std::size_t cachedBytes() const { return cachedBytes_; }
  void clearCache();
  /// Loads in flight.
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  struct Pending {
    std::uint64_t generation = 0;
    http::HttpTask task;
  };
  struct Cached {
    Image image;
    std::size_t bytes = 0;
    std::list<std::string>::iterator age;
  };

  void finish(const void* owner, std::uint64_t generation, const std::string& key, const ImageOptions& options,
              const std::weak_ptr<void>& target, const Setter& set, const Completion& completion,
              http::HttpResult result);
  void deliver(const void* owner, std::uint64_t generation, const std::string& key, const std::weak_ptr<void>& target,
               const Setter& set, const Completion& completion, const std::optional<Image>& image);
  void store(const std::string& key, const Image& image);

  http::HttpClient& client_;
  std::size_t cacheLimit_;
  OffMainRunner offMain_;
  std::map<const void*, Pending> pending_;
  std::uint64_t nextGeneration_ = 1;
  std::map<std::string, Cached> cache_;
  std::list<std::string> ages_;  // oldest first
  std::size_t cachedBytes_ = 0;
  runloop::CancellationSource cancellation_;
};

/// True for an absolute http or https URL (any letter case of the scheme) with a host.
bool isDownloadableImageUrl(const std::string& url);

}  // namespace wombat::ui
