#pragma once
// Downloads with libcurl on a worker thread of their own: the game's thread
// only queues requests and, in deliver(), emits what has arrived. Certificates
// are verified; the size, time and low-speed limits and the redirect count of
// HttpLimits hold, and each redirect's address is checked by isDownloadUrl
// before it is followed. No compressed transfer is asked for, so what arrives
// is what is counted. Destroying the client stops every download at once.
#include <memory>

#include "../Http.h"

namespace ts {

class CurlHttpClient : public HttpClient {
 public:
  CurlHttpClient();
  ~CurlHttpClient() override;

 protected:
  void start(std::uint64_t id, const std::string& url, const HttpLimits& limits,
             std::weak_ptr<const void> alive) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ts
