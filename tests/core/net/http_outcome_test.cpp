// The POST that also tells whether the request went out.
#include <gtest/gtest.h>

#include "common/core/net/http.h"
#include "tests/support/core/fake_web_api.h"

namespace shop {
namespace {

// Half-second connect and receive limits keep the stalled case short. getTimeout keeps its default
// because only HttpPostOutcome is called here.
HttpOptions Short() {
  HttpOptions o;
  o.postConnectTimeout = std::chrono::milliseconds(500);
  o.postReceiveTimeout = std::chrono::milliseconds(500);
  return o;
}

TEST(HttpPostOutcome, ReplyAndSentTellTheThreeCases) {
  FakeWebApi api;
  api.setReply("/ok", {R"({"success":"true"})"});
  api.setReply("/stall", FakeReply::Stall());
  const PostOutcome ok = HttpPostOutcome(api.url("/ok"), "{}", Short());
  EXPECT_TRUE(ok.sent);
  EXPECT_EQ(ok.reply, R"({"success":"true"})");

  // The stall path takes the request and never answers, so sent is true and reply is empty, which
  // tells the caller not to send it again.
  const PostOutcome stalled = HttpPostOutcome(api.url("/stall"), "{}", Short());
  EXPECT_TRUE(stalled.sent);
  EXPECT_EQ(stalled.reply, "");

  // Taken before stop, so this address points at a port where nothing listens and the request
  // fails before it goes out.
  const std::string closed = api.baseUrl();
  api.stop();
  EXPECT_EQ(api.requestsTo("/stall").size(), 1u);
  const PostOutcome never = HttpPostOutcome(closed + "/ok", "{}", Short());
  EXPECT_FALSE(never.sent);
  EXPECT_EQ(never.reply, "");
}

}  // namespace
}  // namespace shop
