/*
 * Fetches pictures by URL for owner objects and hands them to a setter, keeping recent ones in a
 * cache bounded by bytes. `load` answers from the cache at once or sends a request; `finish` takes
 * the response and has it decoded through `offMain_`; `deliver`, posted to the main queue, caches
 * and hands over the result. An owner has at most one entry in `pending_`, and its generation
 * number tells a current result from a superseded one. `cache_` and `ages_` hold the same keys,
 * least recently used first in `ages_`. This state has no lock, so calls belong on the main queue.
 */
#include "wombat/platform/ui/image_downloader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/image_codec.h"
#include "wombat/platform/ui/image_decode_worker.h"
#include "wombat/platform/ui/image_processing.h"

namespace wombat::ui {
namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The cache key: the URL and every processing step that changes the pixels.
std::string cacheKey(const std::string& url, const ImageOptions& options) {
  // Absent options are written as -1, so a key may end in "|scale=2|round=-1|fit=40x40".
  char processing[128];
  std::snprintf(processing, sizeof processing, "|scale=%g|round=%g|fit=%gx%g", options.scale,
                options.roundCornerRadius.value_or(-1), options.fitSize ? options.fitSize->width : -1,
                options.fitSize ? options.fitSize->height : -1);
  return url + processing;
}

}  // namespace

bool isDownloadableImageUrl(const std::string& url) {
  const std::string head = lowered(url.substr(0, 8));
  std::size_t hostStart = 0;
  if (head.rfind("http://", 0) == 0) {
    hostStart = 7;
  } else if (head.rfind("https://", 0) == 0) {
    hostStart = 8;
  } else {
    return false;
  }
  if (hostStart >= url.size()) return false;
  const char first = url[hostStart];
  if (first == '/' || first == '?' || first == '#') return false;
  // Spaces and control characters are refused; as unsigned values, bytes above 0x7f pass.
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

ImageDownloader::ImageDownloader(http::HttpClient& client, std::size_t cacheBytes, OffMainRunner offMain)
    : client_(client), cacheLimit_(cacheBytes), offMain_(std::move(offMain)) {
  if (!offMain_) offMain_ = [](std::function<void()> job) { ImageDecodeWorker::shared().run(std::move(job)); };
}

ImageDownloader::~ImageDownloader() {
  // Cancelled before the tasks, so that a completion arriving from here on returns before it
  // touches this object.
  cancellation_.cancel();
  for (auto& [owner, pending] : pending_) pending.task.cancel();
}

ImageDownloader& ImageDownloader::shared() {
  static ImageDownloader* instance = new ImageDownloader();
  return *instance;
}

void ImageDownloader::load(const std::shared_ptr<void>& owner, const std::optional<std::string>& url,
                           const std::optional<Image>& placeholder, const ImageOptions& options, Setter set,
                           Completion completion) {
  if (!owner || !set) return;
  // Comes before the cache and URL checks, so that an older download cannot later replace a cached
  // picture or a placeholder.
  cancel(owner.get());
  const bool fetchable = url && isDownloadableImageUrl(*url);
  if (fetchable) {
    const std::string key = cacheKey(*url, options);
    if (auto found = cache_.find(key); found != cache_.end()) {
      // Marks the entry as most recently used; `splice` moves the node without invalidating the
      // iterator stored in the entry.
      ages_.splice(ages_.end(), ages_, found->second.age);
      // A copy, because the setter or completion may call back and evict the entry.
      const Image image = found->second.image;
      set(image);
      if (completion) completion(image);
      return;
    }
  }
  if (placeholder) set(*placeholder);
  if (!fetchable) {
    if (completion) completion(std::nullopt);
    return;
  }

  // Distinguishes successive loads of one owner, which share the same address as key.
  const std::uint64_t generation = nextGeneration_++;
  const void* key = owner.get();
  std::weak_ptr<void> target = owner;
  const runloop::CancellationToken alive = cancellation_.token();
  http::HttpRequest request;
  request.url = *url;
  request.timeout = std::chrono::seconds(30);
  const std::string cached = cacheKey(*url, options);
  auto task = client_.send(std::move(request), [this, alive, key, generation, cached, options, target, set,
                                                completion](http::HttpResult result) {
    if (alive.isCancelled()) return;
    finish(key, generation, cached, options, target, set, completion, std::move(result));
  });
  pending_[key] = Pending{generation, std::move(task)};
}

void ImageDownloader::setImage(const std::shared_ptr<ImageView>& imageView, const std::optional<std::string>& url,
                               const std::optional<Image>& placeholder, const ImageOptions& options,
                               Completion completion) {
  std::weak_ptr<ImageView> weak = imageView;
  ImageOptions sized = options;
  const Size bounds = imageView ? imageView->bounds().size() : Size{};
  // A view without bounds yet gets the picture in full. The fit is part of the cache key, so one
  // URL shown at two sizes takes two entries.
  if (!sized.fitSize && bounds.width > 0 && bounds.height > 0) sized.fitSize = bounds;
  load(
      imageView, url, placeholder, sized,
      [weak](const Image& image) {
        if (auto view = weak.lock()) view->setImage(image);
      },
      std::move(completion));
}

// Ends a pending load without calling its setter or completion; an owner with none is ignored.
void ImageDownloader::cancel(const void* owner) {
  auto found = pending_.find(owner);
  if (found == pending_.end()) return;
  // Erased first: the cancelled transfer's completion finds no matching load and does nothing.
  http::HttpTask task = found->second.task;
  pending_.erase(found);
  task.cancel();
}

void ImageDownloader::finish(const void* owner, std::uint64_t generation, const std::string& key,
                             const ImageOptions& options, const std::weak_ptr<void>& target, const Setter& set,
                             const Completion& completion, http::HttpResult result) {
  auto found = pending_.find(owner);
  if (found == pending_.end() || found->second.generation != generation) return;  // superseded
  // The owner is gone, so the load ends without decoding or calling the completion.
  if (target.expired()) {
    pending_.erase(found);
    return;
  }
  auto* response = std::get_if<http::HttpResponse>(&result);
  // A transport error or a status outside 200 to 299 delivers no image: the placeholder stays and
  // the completion gets an empty value.
  if (!response || response->statusCode < 200 || response->statusCode >= 300) {
    return deliver(owner, generation, key, target, set, completion, std::nullopt);
  }
  // The load stays pending while it decodes, so that a newer load or a cancel still wins.
  auto queue = runloop::MainQueue::sharedPtr();
  const runloop::CancellationToken alive = cancellation_.token();
  // The job works on captured copies and leaves this object alone; only the posted step uses it,
  // after checking `alive`.
  offMain_([this, alive, queue, owner, generation, key, options, target, set, completion,
            bytes = std::move(response->body)]() {
    const double scale = options.scale > 0 ? options.scale : 1;
    std::optional<PixelSize> fit;
    if (options.fitSize) {
      // Rounded up so the pixels cover the view: 33.3 points at scale 2 are 66.6, hence 67.
      fit = PixelSize{static_cast<int>(std::ceil(options.fitSize->width * scale)),
                      static_cast<int>(std::ceil(options.fitSize->height * scale))};
    }
    std::optional<Image> image = decodeImage(bytes, scale, fit);
    if (image && options.roundCornerRadius) image = roundedCorners(*image, *options.roundCornerRadius);
    queue->post([this, alive, owner, generation, key, target, set, completion, image = std::move(image)] {
      if (alive.isCancelled()) return;
      deliver(owner, generation, key, target, set, completion, image);
    });
  });
}

void ImageDownloader::deliver(const void* owner, std::uint64_t generation, const std::string& key,
                              const std::weak_ptr<void>& target, const Setter& set, const Completion& completion,
                              const std::optional<Image>& image) {
  auto found = pending_.find(owner);
  if (found == pending_.end() || found->second.generation != generation) return;  // superseded
  // Erased before the callbacks, so a new load they start for the same owner keeps its own entry.
  pending_.erase(found);
  // Holds the owner alive until both callbacks have returned.
  auto alive = target.lock();
  if (!alive) return;
  if (image) {
    store(key, *image);
    set(*image);
  }
  if (completion) completion(image);
}

void ImageDownloader::store(const std::string& key, const Image& image) {
  const std::size_t bytes = image.bitmap ? image.bitmap->rgba.size() : 0;
  // A picture larger than the whole cache is not kept; otherwise the loop below would evict
  // everything for it.
  if (bytes > cacheLimit_) return;
  // Removes an entry with the same key first, so its bytes are not counted twice nor its key
  // listed twice.
  if (auto old = cache_.find(key); old != cache_.end()) {
    cachedBytes_ -= old->second.bytes;
    ages_.erase(old->second.age);
    cache_.erase(old);
  }
  // With a limit of 100, 80 bytes cached and 30 to add, the oldest entries go until at most 70
  // remain.
  while (cachedBytes_ + bytes > cacheLimit_ && !ages_.empty()) {
    auto oldest = cache_.find(ages_.front());
    cachedBytes_ -= oldest->second.bytes;
    cache_.erase(oldest);
    ages_.pop_front();
  }
  ages_.push_back(key);
  cache_[key] = Cached{image, bytes, std::prev(ages_.end())};
  cachedBytes_ += bytes;
}

// Pending loads carry on and may fill the cache again.
void ImageDownloader::clearCache() {
  cache_.clear();
  ages_.clear();
  cachedBytes_ = 0;
}

}  // namespace wombat::ui
