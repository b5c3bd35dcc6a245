// Pictures and text copied elsewhere, pasted into the chat of the real
// executable. A browser's "Copy image" offers the image's HTML (an <img> tag)
// beside the image itself, and the web view hands the page only the HTML: the
// composer asks for the desktop clipboard's image instead and attaches the
// PNG as a PNG, without pasting the markup; sent, the model gets one PNG.
// Cells copied from a spreadsheet offer a picture of them beside their HTML
// and text: the text is pasted, and no image goes with it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// The app on the chat page and, owned by another X client, the clipboard of
// the program something was copied in.
class ChatPasteDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    model.on("POST", "/v1/chat/completions", answer_stream());
    desktop.write_config(model.url("/v1"));
    std::string why;
    ASSERT_TRUE(desktop.start(why)) << why << "\n" << (desktop.app ? desktop.app->output() : "");
    auto opened = platform::linux_desktop::X11Clipboard::open();
    ASSERT_TRUE(opened) << opened.error();
    other_program = std::move(*opened);
  }

  // Pasted and sent: the last message's parts as the model got them.
  void paste(const platform::ClipboardSnapshot& copied, const std::string& shown_as) {
    ASSERT_TRUE(other_program->write_snapshot(copied));
    ASSERT_TRUE(desktop.activate());
    ASSERT_TRUE(desktop.keys("ctrl+v"));
    ASSERT_TRUE(desktop.app->wait_for_output(shown_as, 30s)) << desktop.app->output();
  }
  json sent_content() {
    if (!desktop.keys("Return") || !desktop.turn_report(1, 60s) || model.requests().empty()) return nullptr;
    return json::parse(model.requests().front().body)["messages"].back()["content"];
  }

  const std::string png = test::read_file(test::fixture_path("platform/pages/logo.png"));
  test::HttpTestServer model;
  test::ChatAppDesktop desktop{"A small logo."};
  std::unique_ptr<platform::linux_desktop::X11Clipboard> other_program;
};

TEST_F(ChatPasteDesktop, AnImageCopiedInABrowserPastesAsOnePngAttachment) {
  const std::string html = R"(<meta http-equiv="content-type" content="text/html; charset=utf-8"><img src="https://example.com/logo.png" alt="logo">)";
  ASSERT_NO_FATAL_FAILURE(paste({{"text/html", "text/html", 8, html}, {"image/png", "image/png", 8, png}}, "[Probe] attachments [\"data:image/png;base64"));
  EXPECT_EQ(desktop.attachments(), json::array({"data:image/png;base64,"}));

  // Sent alone: the model gets one image, the PNG as it was copied, and no markup.
  const json content = sent_content();
  ASSERT_TRUE(content.is_array()) << content.dump() << desktop.app->output();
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

TEST_F(ChatPasteDesktop, CellsCopiedFromASpreadsheetPasteAsTheirText) {
  // As LibreOffice Calc offers copied cells: a picture of them, their HTML and
  // their plain text (under the names GTK and Qt programs read text by).
  const std::string html = R"(<meta http-equiv="content-type" content="text/html; charset=utf-8"><table><tr><td>Q1</td><td>1200</td></tr><tr><td>Q2</td><td>1350</td></tr></table>)";
  const std::string text = "Q1\t1200\nQ2\t1350\n";
  platform::ClipboardSnapshot cells = {{"image/png", "image/png", 8, png}, {"text/html", "text/html", 8, html}};
  for (const char* name : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"}) cells.push_back({name, name, 8, text});
  ASSERT_NO_FATAL_FAILURE(paste(cells, R"([Probe] composer "Q1\t1200\nQ2\t1350\n")"));
  EXPECT_EQ(desktop.attachments(), json::array());

  // Sent: the model gets the cells' text and no image.
  const json content = sent_content();
  ASSERT_FALSE(content.is_null()) << desktop.app->output();
  EXPECT_EQ(content.dump().find("image_url"), std::string::npos) << content.dump();
  EXPECT_NE(content.dump().find("Q2\\t1350"), std::string::npos) << content.dump();
}

}  // namespace chat_paste_desktop_test
}  // namespace orvane
