// An image copied in a browser, pasted into the chat of the real executable:
// a browser's "Copy image" offers the image's HTML (an <img> tag) beside
// the image itself, and the web view hands the page only the HTML. The
// composer asks for the desktop clipboard's image instead and attaches the
// PNG as a PNG, without pasting the markup; sent, the model gets one PNG.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/chat_app_desktop.h"
#include "platform_linux/x11_clipboard.h"
#include "support/files.h"
#include "support/http_test_server.h"

namespace orvane {
namespace chat_paste_desktop_test {

using nlohmann::json;
using namespace std::chrono_literals;

test::HttpReply answer_stream() {
  const auto chunk = [](const json& delta, const json& finish) {
    return test::SseEvent{json{{"id", "c"}, {"object", "chat.completion.chunk"}, {"model", "gpt-test"},
                               {"choices", {{{"index", 0}, {"delta", delta}, {"finish_reason", finish}}}}}
                              .dump()};
  };
  return test::HttpReply::sse({chunk({{"content", "A small logo.\n\nEnd of answer 1."}}, nullptr),
                               chunk(json::object(), "stop"), {"[DONE]"}});
}

TEST(ChatPasteDesktop, AnImageCopiedInABrowserPastesAsOnePngAttachment) {
  test::HttpTestServer model;
  model.on("POST", "/v1/chat/completions", answer_stream());
  test::ChatAppDesktop desktop("A small logo.");
  desktop.write_config(model.url("/v1"));
  std::string why;
  ASSERT_TRUE(desktop.start(why)) << why << "\n" << (desktop.app ? desktop.app->output() : "");

  // The browser's clipboard: the image's tag and the image, owned by another X client.
  const std::string png = test::read_file(test::fixture_path("platform/pages/logo.png"));
  auto browser = platform::linux_desktop::X11Clipboard::open();
  ASSERT_TRUE(browser) << browser.error();
  const std::string html = R"(<meta http-equiv="content-type" content="text/html; charset=utf-8"><img src="https://example.com/logo.png" alt="logo">)";
  ASSERT_TRUE((*browser)->write_snapshot({{"text/html", "text/html", 8, html}, {"image/png", "image/png", 8, png}}));

  ASSERT_TRUE(desktop.activate());
  ASSERT_TRUE(desktop.keys("ctrl+v"));
  ASSERT_TRUE(desktop.app->wait_for_output("[Probe] attachments [\"data:image/png;base64", 30s)) << desktop.app->output();
  EXPECT_EQ(desktop.attachments(), json::array({"data:image/png;base64,"}));

  // Sent alone: the model gets one image, the PNG as it was copied, and no markup.
  ASSERT_TRUE(desktop.keys("Return"));
  ASSERT_TRUE(desktop.turn_report(1, 60s)) << desktop.app->output();
  ASSERT_FALSE(model.requests().empty());
  const json body = json::parse(model.requests().front().body);
  const json& content = body["messages"].back()["content"];
  ASSERT_TRUE(content.is_array()) << content.dump();
  std::vector<std::string> images;
  for (const json& part : content) {
    if (part.value("type", "") == "image_url") images.push_back(part["image_url"]["url"]);
    if (part.value("type", "") == "text") {
      EXPECT_EQ(part["text"].get<std::string>().find("<img"), std::string::npos);
    }
  }
  ASSERT_EQ(images.size(), 1u) << content.dump();
  EXPECT_TRUE(images[0].starts_with("data:image/png;base64,")) << images[0].substr(0, 40);
}

}  // namespace chat_paste_desktop_test
}  // namespace orvane
